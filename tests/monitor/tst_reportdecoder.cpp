/*
 * Checks that decodeReport turns one frame into the expected tag ID and signal value, for the QL
 * text format and the RM800 binary format. Each row of decode_data pairs a device type and a frame
 * with the expected result, and decode runs once per row. rm800Report builds binary frames from a
 * flags word, an ID and a signal. The last test passes a view that ends before the memory behind
 * it does.
 */
#include "core/devicerecord.h"
#include "monitor/reportdecoder.h"

#include <QTest>

using namespace korvi;

namespace {

// An RM800 report with the given flags word: k - 6 extra bytes before the tag ID, as the flags ask.
QByteArray rm800Report(quint16 flags, const QByteArray &id, quint8 signal)
{
    // k is 6, 8, 10 or 12, and the tag ID starts at byte k + 7: at 13 for flags 0, at 15 for
    // 0x0800, at 17 for 0x0400 and at 19 for both.
    const int k = 6 + ((flags & 0x0800) ? 2 : 0) + ((flags & 0x0400) ? 4 : 0);
    QByteArray frame(k + 7, '\0');
    frame[0] = 0x06;
    frame[3] = char(flags >> 8);
    frame[4] = char(flags & 0xFF);
    frame += id;
    frame += char(signal);
    // The length leaves out the start byte and the two length bytes, and it can only be taken once
    // the ID and signal are appended. Flags 0 with an 8-byte ID give 22 - 3 = 19, or 0x13.
    const int length = int(frame.size()) - 3;
    frame[1] = char(length >> 8);
    frame[2] = char(length & 0xFF);
    return frame;
}

} // namespace

class TestReportDecoder : public QObject
{
    Q_OBJECT

private slots:
    void decode_data()
    {
        QTest::addColumn<int>("deviceType");
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("tagId");
        QTest::addColumn<int>("value");

        // QL
        QTest::newRow("QL layout A") << kTypeQL << QByteArray("\x02R0012010072910309001B4\r")
                                     << "2010072910309001" << 180;
        // The T at index 5 moves the ID to index 6 and the signal to index 22; layout A has them
        // at 5 and 21. Hex 64 is 100.
        QTest::newRow("QL layout B") << kTypeQL << QByteArray("\x02R001T201007291030900264\r")
                                     << "2010072910309002" << 100;
        QTest::newRow("QL lower-case signal")
            << kTypeQL << QByteArray("\x02R0012010072910309001b4\r") << "2010072910309001" << 180;
        // One bad digit makes the whole signal 0; the good digit next to it does not count,
        // whichever side it is on.
        QTest::newRow("QL signal G1")
            << kTypeQL << QByteArray("\x02R0012010072910309001G1\r") << "2010072910309001" << 0;
        QTest::newRow("QL signal 1G") << kTypeQL
                                      << QByteArray("\x02R0012010072910309001"
                                                    "1G\r")
                                      << "2010072910309001" << 0;
        QTest::newRow("QL signal with blank")
            << kTypeQL << QByteArray("\x02R0012010072910309001 4\r") << "2010072910309001" << 0;
        QTest::newRow("QL text after signal")
            << kTypeQL << QByteArray("\x02R0012010072910309001FF,-42\r") << "2010072910309001" << 255;
        QTest::newRow("QL layout B, any letter")
            << kTypeQL << QByteArray("\x02R001:ABCDEFGHIJKLMNOP0a\r") << "ABCDEFGHIJKLMNOP" << 10;
        // A CR in place of the second digit gives 0, while a frame that simply ends after the B
        // gives 11, as a row below shows.
        QTest::newRow("QL signal digit then CR")
            << kTypeQL << QByteArray("\x02R0012010072910309001B\r") << "2010072910309001" << 0;
        QTest::newRow("QL no signal")
            << kTypeQL << QByteArray("\x02R0012010072910309001\r") << "2010072910309001" << 0;
        QTest::newRow("QL one signal digit, no CR")
            << kTypeQL << QByteArray("\x02R0012010072910309001B") << "2010072910309001" << 11;
        // A short ID takes what the frame still holds from index 5 on, and that includes the CR.
        QTest::newRow("QL short ID ends in CR") << kTypeQL << QByteArray("\x02R0012010\r") << "2010\r" << 0;
        QTest::newRow("QL short layout B") << kTypeQL << QByteArray("\x02R001T20\r") << "20\r" << 0;
        QTest::newRow("QL too short for an ID") << kTypeQL << QByteArray("\x02R00\r") << "" << 0;
        QTest::newRow("QL empty frame") << kTypeQL << QByteArray("\x02\r") << "" << 0;
        // Enough bytes follow for a full ID and signal, yet the ID ends with the first CR and the
        // signal stays 0.
        QTest::newRow("QL nothing read past the CR")
            << kTypeQL << QByteArray("\x02R0012010\r072910309001B4\r") << "2010\r" << 0;
        // The literals are split because a hex escape takes in every hex digit after it: \xE9
        // followed directly by 72 would be read as one escape.
        QTest::newRow("QL non-ASCII byte as Latin-1") << kTypeQL
                                                      << QByteArray("\x02R001"
                                                                    "2010\xE9"
                                                                    "72910309001B4\r")
                                                      << QString::fromLatin1("2010\xE9"
                                                                             "72910309001")
                                                      << 180;

        // RM800
        const QByteArray id = QByteArray::fromHex("2010072910309001");
        // This frame is written out by hand, so the layout is also checked without rm800Report.
        QTest::newRow("RM800 flags 0")
            << kTypeRM800 << QByteArray::fromHex("060013000000000000000000002010072910309001C8")
            << "2010072910309001" << 200;
        QTest::newRow("RM800 flags 0800")
            << kTypeRM800 << rm800Report(0x0800, id, 200) << "2010072910309001" << 200;
        QTest::newRow("RM800 flags 0400")
            << kTypeRM800 << rm800Report(0x0400, id, 200) << "2010072910309001" << 200;
        QTest::newRow("RM800 flags 0C00")
            << kTypeRM800 << rm800Report(0x0C00, id, 200) << "2010072910309001" << 200;
        // 0xF3FF sets every bit except 0x0800 and 0x0400, so the ID stays at byte 13.
        QTest::newRow("RM800 other flag bits ignored")
            << kTypeRM800 << rm800Report(0xF3FF, id, 7) << "2010072910309001" << 7;
        // A signal of 255 also shows that the byte is read as unsigned; as a signed char it would
        // be -1.
        QTest::newRow("RM800 hex digits upper case")
            << kTypeRM800 << rm800Report(0, QByteArray::fromHex("ABCDEF0A1B2C3DFF"), 255)
            << "ABCDEF0A1B2C3DFF" << 255;
        // Sixteen bytes leave only 20 10 07 of the ID, which starts at byte 13; the other five
        // bytes and the signal count as 0.
        QTest::newRow("RM800 short frame reads zeros")
            << kTypeRM800 << rm800Report(0, id, 200).first(16) << "2010070000000000" << 0;
        QTest::newRow("RM800 header only")
            << kTypeRM800 << QByteArray::fromHex("060000") << "0000000000000000" << 0;
        QTest::newRow("type 0 decodes as RM800") << 0 << rm800Report(0, id, 200) << "2010072910309001" << 200;
        QTest::newRow("type 7 decodes as RM800")
            << 7 << rm800Report(0x0800, id, 9) << "2010072910309001" << 9;
    }
    void decode()
    {
        QFETCH(int, deviceType);
        QFETCH(QByteArray, frame);
        QFETCH(QString, tagId);
        QFETCH(int, value);

        const TagReport report = decodeReport(deviceType, frame);
        QCOMPARE(report.tagId, tagId);
        QCOMPARE(report.value, value);
    }

    // Only the frame is read: whatever lies in memory after it counts as zero.
    void rm800BytesPastTheFrameAreZero()
    {
        const QByteArray full = rm800Report(0x0C00, QByteArray::fromHex("2010072910309001"), 200);
        // With flags 0x0C00 the ID starts at byte 19, so 22 bytes hold three bytes of it. The rest
        // of the ID and the signal still lie right behind the view, and reading too far would
        // bring them into the result.
        const TagReport report = decodeReport(kTypeRM800, QByteArrayView(full).first(22));
        QCOMPARE(report.tagId, QStringLiteral("2010070000000000"));
        QCOMPARE(report.value, 0);
    }
};

// No application object is created, as decoding needs no event loop.
QTEST_APPLESS_MAIN(TestReportDecoder)
#include "tst_reportdecoder.moc"
