// Report encoders and start-command recognition of the simulated readers.

#include "reportframes.h"

#include <QTest>

using namespace korvi::sim;

class TestSimFrames : public QObject
{
    Q_OBJECT

private slots:
    void qlReportFrames_data();
    void qlReportFrames();
    void rm800ReportFrames_data();
    void rm800ReportFrames();
    void commandFrames();
    void scanner_data();
    void scanner();
};

void TestSimFrames::qlReportFrames_data()
{
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("layoutB");
    QTest::addColumn<QByteArray>("suffix");
    QTest::addColumn<QByteArray>("expected");

    // A frame is STX, the reader's name, the ID, two hex digits, the optional suffix and a
    // carriage return. Layout B puts a T before the ID. The value is padded to two digits, so 10
    // becomes 0A.
    QTest::newRow("layout A") << QByteArray("2010072910309001") << 0xB4 << false << QByteArray()
                              << QByteArray("\x02R0012010072910309001B4\r");
    QTest::newRow("layout B") << QByteArray("2010072910309002") << 0x64 << true << QByteArray()
                              << QByteArray("\x02R001T201007291030900264\r");
    QTest::newRow("low value, suffix") << QByteArray("2010072910309001") << 0x0A << false << QByteArray("x1")
                                       << QByteArray("\x02R0012010072910309001"
                                                     "0Ax1\r");
    QTest::newRow("top value") << QByteArray("2010072910309001") << 0xFF << false << QByteArray()
                               << QByteArray("\x02R0012010072910309001"
                                             "FF\r");
}

void TestSimFrames::qlReportFrames()
{
    QFETCH(QByteArray, id);
    QFETCH(int, value);
    QFETCH(bool, layoutB);
    QFETCH(QByteArray, suffix);
    QFETCH(QByteArray, expected);
    QCOMPARE(qlReport("R001", id, quint8(value), layoutB, suffix), expected);
}

void TestSimFrames::rm800ReportFrames_data()
{
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QByteArray>("trailer");
    QTest::addColumn<QByteArray>("expectedHex");

    const QByteArray id = "2010072910309001";
    // Gives two hex digits per byte, since the expected frames are written as hex text.
    const auto zeros = [](int bytes) { return QByteArray(2 * bytes, '0'); };
    // The documented example frame, byte for byte.
    QTest::newRow("flags 0") << id << 200 << 0 << QByteArray()
                             << QByteArray("0600130000000000000000000020100729103090"
                                           "01C8");
    // Flag 0x0800 adds two zero bytes before the ID, 8 becoming 10, and the length grows from 0x13
    // to 0x15. Flag 0x0400 adds four, and both together six, giving 14.
    QTest::newRow("flags 0x0800") << id << 200 << 0x0800 << QByteArray()
                                  << "060015"
                                     "0800" +
                                         zeros(10) +
                                         "2010072910309001"
                                         "C8";
    QTest::newRow("flags 0x0400") << id << 7 << 0x0400 << QByteArray()
                                  << "060017"
                                     "0400" +
                                         zeros(12) +
                                         "2010072910309001"
                                         "07";
    // The lowest bit is passed on in the flags field but adds no bytes: the length 0x19 comes from
    // the two known flags alone.
    QTest::newRow("flags 0x0C00, other bits") << id << 0 << 0x0C01 << QByteArray()
                                              << "060019"
                                                 "0C01" +
                                                     zeros(14) +
                                                     "2010072910309001"
                                                     "00";
    // The trailer counts towards the declared length: 0x13 plus two bytes is 0x15. The case of the
    // ID's digits is lost, as they are packed into eight raw bytes.
    QTest::newRow("lower-case ID, trailer")
        << QByteArray("00ff10aa20bb30cc") << 255 << 0 << QByteArray("\x01\x02", 2)
        << "060015"
           "0000" +
               zeros(8) +
               "00FF10AA20BB30CC"
               "FF"
               "0102";
    // An ID that is not exactly 16 hex digits gives an empty frame, not a shortened one.
    QTest::newRow("ID not hex") << QByteArray("201007291030900G") << 1 << 0 << QByteArray() << QByteArray();
    QTest::newRow("ID too short") << QByteArray("201007291030900") << 1 << 0 << QByteArray() << QByteArray();
}

void TestSimFrames::rm800ReportFrames()
{
    QFETCH(QByteArray, id);
    QFETCH(int, value);
    QFETCH(int, flags);
    QFETCH(QByteArray, trailer);
    QFETCH(QByteArray, expectedHex);
    const QByteArray frame = rm800Report(id, quint8(value), quint16(flags), trailer);
    QCOMPARE(frame.toHex().toUpper(), expectedHex);
    if (!frame.isEmpty()) // the declared length covers exactly the rest of the frame
        QCOMPARE((quint8(frame[1]) << 8 | quint8(frame[2])) + 3, frame.size());
}

void TestSimFrames::commandFrames()
{
    // The check digits fit an XOR over SOH and the text: 01 ^ 41 ^ 32 = 72, written in hex.
    QCOMPARE(qlCommand("A2"), QByteArray("\x01"
                                         "A272\r"));
    // 39 bytes in all: the length 0x24 is 36, plus the three bytes of the head.
    QCOMPARE(rm800StartCommand().toHex().toUpper(), QByteArray("05002400006030"
                                                               "FFFF010001"
                                                               "0000000000000000"
                                                               "33") +
                                                        QByteArray(36, '0'));
}

void TestSimFrames::scanner_data()
{
    QTest::addColumn<bool>("rm800");
    QTest::addColumn<QByteArray>("stream");
    // An empty list means the bytes pass without any event, which is not the same as a rejected
    // command.
    QTest::addColumn<QList<bool>>("events"); // true: start command, false: rejected command

    const QByteArray a2 = qlCommand("A2");
    const QByteArray start = rm800StartCommand();
    QTest::newRow("QL start") << false << a2 << QList<bool>{true};
    QTest::newRow("QL other well-formed command") << false << qlCommand("Z9 x") << QList<bool>{true};
    QTest::newRow("QL noise and a report around it")
        << false << QByteArray("noise\x02R0012010072910309001B4\r") + a2 + "\r\r" + a2
        << QList<bool>{true, true};
    QTest::newRow("QL wrong check digits") << false
                                           << QByteArray("\x01"
                                                         "A273\r")
                                           << QList<bool>{false};
    // 01 ^ 41 ^ 4B is 0B, so the digits are right and only their case differs.
    QTest::newRow("QL lower-case check digits") << false
                                                << QByteArray("\x01"
                                                              "AK0b\r")
                                                << QList<bool>{true};
    // 01 is the correct check for SOH alone; the command is rejected because it has no text.
    QTest::newRow("QL no text") << false
                                << QByteArray("\x01"
                                              "01\r")
                                << QList<bool>{false};
    // qlCommand computes matching check digits, so only the control character can cause the
    // rejection. The literal is split to keep the 2 out of the hex escape.
    QTest::newRow("QL control character in text") << false
                                                  << qlCommand("A\x03"
                                                               "2")
                                                  << QList<bool>{false};
    // The cut-off command before the second SOH disappears without an event of its own.
    QTest::newRow("QL SOH restarts") << false
                                     << QByteArray("\x01"
                                                   "A2") +
                                            a2
                                     << QList<bool>{true};
    // Unlike the short fragment above, 600 characters without an end are reported as rejected, and
    // the scanner must still recognise the command that follows.
    QTest::newRow("QL unterminated, then start")
        << false << QByteArray("\x01") + QByteArray(600, 'A') + a2 << QList<bool>{false, true};
    // The RM800 frame contains 01 bytes, which look like SOH, but no carriage return, so no
    // command is ever completed.
    QTest::newRow("QL gets the RM800 frame") << false << start << QList<bool>{};
    QTest::newRow("RM800 start") << true << start << QList<bool>{true};
    // The first four bytes match the real frame; the scanner has to drop them and still find the
    // start that follows.
    QTest::newRow("RM800 after a false start")
        << true << QByteArray("\x05\x00\x24\x00", 4) + start << QList<bool>{true};
    QTest::newRow("RM800 twice") << true << start + start << QList<bool>{true, true};
    // The first 38 of 39 bytes match and the last is 01 instead of 00. Such a near miss is not
    // reported as rejected either.
    QTest::newRow("RM800 one byte off") << true << start.left(38) + '\x01' << QList<bool>{};
    QTest::newRow("RM800 gets the QL frame") << true << a2 << QList<bool>{};
}

void TestSimFrames::scanner()
{
    QFETCH(bool, rm800);
    QFETCH(QByteArray, stream);
    QFETCH(QList<bool>, events);
    const ReaderModel model = rm800 ? ReaderModel::RM800 : ReaderModel::QL;

    // Each stream is fed whole and then byte by byte to a new scanner. Equal results show that a
    // command split over several reads is put together again.
    for (bool byteByByte : {false, true}) {
        StartCommandScanner scanner(model);
        QList<StartCommandScanner::Event> got;
        if (byteByByte) {
            for (char b : stream)
                got += scanner.feed(QByteArrayView(&b, 1));
        } else {
            got = scanner.feed(stream);
        }
        QList<bool> kinds;
        for (const auto &event : got) {
            kinds.append(event.start);
            // The reported frame must be an unaltered piece of the input.
            QVERIFY(stream.contains(event.frame));
        }
        QCOMPARE(kinds, events);
    }
}

QTEST_GUILESS_MAIN(TestSimFrames)
#include "tst_simframes.moc"
