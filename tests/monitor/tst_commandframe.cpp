/*
 * Checks the bytes a command puts on the wire: the XOR check value, its two hex digits and the
 * whole frame for a given device type. The check and the digits are tested alone first, so that a
 * wrong frame can be told from a wrong check. The frame rows compare buildCommandFrame with
 * literal bytes or with rm800StartFrame, and the last test spells the RM800 frame out again, so
 * that a mistake in that helper cannot hide.
 */
#include "core/devicerecord.h"
#include "monitor/commandframe.h"

#include <QTest>

using namespace korvi;

namespace {

QByteArray rm800StartFrame()
{
    // The two pieces hold 7 and 5 bytes; with the 8 zeros, 0x33 and 18 zeros that follow, the
    // frame comes to 39.
    QByteArray frame = QByteArray::fromHex("05002400006030"
                                           "FFFF010001");
    // Zeros are appended by count, because a plain string literal would end at its first zero
    // byte.
    frame += QByteArray(8, '\0');
    frame += '\x33';
    frame += QByteArray(18, '\0');
    return frame;
}

} // namespace

class TestCommandFrame : public QObject
{
    Q_OBJECT

private slots:
    void xorCheck_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("check");
        QTest::newRow("empty") << QByteArray() << 0;
        QTest::newRow("one byte") << QByteArray::fromHex("5A") << 0x5A;
        // 0x01 ^ 0x41 is 0x40, and ^ 0x32 gives 0x72: the "72" before the CR in the QL start
        // command below.
        QTest::newRow("SOH and A2") << QByteArray::fromHex("014132") << 0x72;
        QTest::newRow("pair cancels") << QByteArray::fromHex("A5A5") << 0x00;
        QTest::newRow("high bits") << QByteArray::fromHex("FF0F80") << 0x70;
    }
    void xorCheck()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, check);
        QCOMPARE(int(XorCheck(reinterpret_cast<const quint8 *>(bytes.constData()), bytes.size())), check);
    }

    void byteToHex_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QByteArray>("digits");
        QTest::newRow("0x00") << 0x00 << QByteArray("00");
        QTest::newRow("0x0A") << 0x0A << QByteArray("0A");
        QTest::newRow("0x72") << 0x72 << QByteArray("72");
        QTest::newRow("0x9F") << 0x9F << QByteArray("9F");
        QTest::newRow("0xFF") << 0xFF << QByteArray("FF");
    }
    void byteToHex()
    {
        QFETCH(int, value);
        QFETCH(QByteArray, digits);
        const auto hex = ByteToHex(quint8(value));
        // The length is given, so the digits need no terminating zero.
        QCOMPARE(QByteArray(hex.data(), 2), digits);
    }

    void buildCommandFrame_data()
    {
        QTest::addColumn<int>("deviceType");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("frame");

        QTest::newRow("QL start command")
            << kTypeQL << QByteArray(kStartCommand) << QByteArray::fromHex("01413237320D");
        // With no text the check covers the leading 0x01 alone, hence the digits "01".
        QTest::newRow("QL empty text") << kTypeQL << QByteArray() << QByteArray::fromHex("0130310D");
        const QByteArray longest(kMaxCommandLength, 'A'); // even count of 'A' cancels: check 01
        QTest::newRow("QL longest text fills 512 bytes")
            << kTypeQL << longest << QByteArray("\x01" + longest + "01\r");
        // One character too many gives an empty array, not a shortened frame.
        QTest::newRow("QL text too long")
            << kTypeQL << QByteArray(kMaxCommandLength + 1, 'A') << QByteArray();

        QTest::newRow("RM800 start command") << kTypeRM800 << QByteArray(kStartCommand) << rm800StartFrame();
        QTest::newRow("RM800 ignores text") << kTypeRM800 << QByteArray("xyz") << rm800StartFrame();
        // The length limit does not apply here, since the text never enters the frame.
        QTest::newRow("RM800 ignores long text")
            << kTypeRM800 << QByteArray(kMaxCommandLength + 1, 'A') << rm800StartFrame();
        QTest::newRow("unknown type 0 is RM800") << 0 << QByteArray(kStartCommand) << rm800StartFrame();
        QTest::newRow("unknown type 7 is RM800") << 7 << QByteArray(kStartCommand) << rm800StartFrame();
    }
    void buildCommandFrame()
    {
        QFETCH(int, deviceType);
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, frame);
        // Qualified, because inside the class the plain name finds this test method. Hex text
        // makes a failure readable.
        QCOMPARE(korvi::buildCommandFrame(deviceType, text).toHex(' '), frame.toHex(' '));
    }

    void rm800FrameIsTheFixed39Bytes()
    {
        // Written out once in full, independent of the helper above.
        const QByteArray expected = QByteArray::fromHex("050024000060"
                                                        "30FFFF010001"
                                                        "0000000000000000"
                                                        "33"
                                                        "000000000000000000000000000000000000");
        QCOMPARE(expected.size(), kRm800CommandFrameSize);
        QCOMPARE(korvi::buildCommandFrame(kTypeRM800, kStartCommand).toHex(' '), expected.toHex(' '));
    }
};

QTEST_APPLESS_MAIN(TestCommandFrame)
#include "tst_commandframe.moc"
