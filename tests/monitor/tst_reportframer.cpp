/*
 * Checks that ReportFramer cuts a byte stream into whole reports, whatever the pieces it arrives
 * in. Each row of frames_data pairs a stream with the frames expected from it, and frames feeds
 * that stream whole, bytewise and in two parts. The other tests follow the state a framer keeps
 * between feeds, seen through fill(), and what a callback may do while it is handed a frame. QL
 * frames run from STX to CR, while RM800 frames start with 0x06 and end where their length bytes
 * say.
 */
#include "core/devicerecord.h"
#include "monitor/reportframer.h"

#include <QTest>
#include <optional>

using namespace korvi;

namespace {

using Frames = QList<QByteArray>;

// The sizes matter to the tests that cut these frames: kQl1 has 24 bytes, kQl2 has 25, kRm1 has 22
// and kRm2 has 24.
const QByteArray kQl1("\x02R0012010072910309001B4\r");
const QByteArray kQl2("\x02R001T201007291030900264\r");
const QByteArray kRm1 = QByteArray::fromHex("060013000000000000000000002010072910309001C8");
const QByteArray kRm2 = QByteArray::fromHex("0600150800000000000000000000002010072910309002AA");

// An RM800 frame of `size` bytes whose body is full of 0x06 bytes.
QByteArray rm800OfSize(int size)
{
    // Filling with the start byte makes any wrong restart inside the body show up as an extra or
    // broken frame. The size must be at least 3, as the length bytes are written unconditionally.
    QByteArray frame(size, '\x06');
    frame[1] = char((size - 3) >> 8);
    frame[2] = char((size - 3) & 0xFF);
    return frame;
}

// The pieces go through the same framer in order, so a frame may start in one piece and end in
// another. Each frame is copied inside the callback, because the view it gets owns no data.
Frames feedPieces(ReportFramer &framer, const QList<QByteArrayView> &pieces)
{
    Frames frames;
    for (const QByteArrayView piece : pieces) {
        framer.feed(piece, [&](QByteArrayView frame) { frames.append(frame.toByteArray()); });
    }
    return frames;
}

} // namespace

class TestReportFramer : public QObject
{
    Q_OBJECT

private slots:
    void frames_data()
    {
        QTest::addColumn<int>("deviceType");
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<Frames>("frames");

        // QL
        QTest::newRow("QL one report") << kTypeQL << kQl1 << Frames{kQl1};
        QTest::newRow("QL junk before STX") << kTypeQL << QByteArray("\r\nA2xyz\r" + kQl1) << Frames{kQl1};
        QTest::newRow("QL two reports, junk between")
            << kTypeQL << QByteArray(kQl1 + "zz\r\n" + kQl2 + kQl1) << Frames{kQl1, kQl2, kQl1};
        // A second STX drops what was collected so far, so the two parts are never joined into one
        // frame.
        QTest::newRow("QL STX restarts unfinished frame")
            << kTypeQL << QByteArray("\x02R00120100729" + kQl2) << Frames{kQl2};
        QTest::newRow("QL CR without STX") << kTypeQL << QByteArray("R0012010072910309001B4\r") << Frames{};
        QTest::newRow("QL empty frame") << kTypeQL << QByteArray("\x02\r") << Frames{QByteArray("\x02\r")};
        // The literal is split after \x06 because the letters a and b are hex digits and would
        // become part of the escape.
        QTest::newRow("QL 0x06 is plain data") << kTypeQL
                                               << QByteArray("\x02\x06"
                                                             "ab\x06\r")
                                               << Frames{QByteArray("\x02\x06"
                                                                    "ab\x06\r")};
        // STX, 510 data bytes and CR make exactly 512 bytes, the longest QL frame that is still
        // delivered.
        const QByteArray ql512 = '\x02' + QByteArray(510, 'x') + '\r';
        QTest::newRow("QL CR as 512th byte") << kTypeQL << ql512 << Frames{ql512};
        // Here the 512 bytes are STX and 511 data bytes without a CR. They are dropped, and the yy
        // and CR after them count as junk because no STX precedes them.
        QTest::newRow("QL no CR in 512 bytes dropped, next frame recovered")
            << kTypeQL << QByteArray('\x02' + QByteArray(511, 'x') + "yy\r" + kQl1) << Frames{kQl1};
        QTest::newRow("QL ignores RM800 frames") << kTypeQL << kRm1 << Frames{};

        // RM800
        QTest::newRow("RM800 one report") << kTypeRM800 << kRm1 << Frames{kRm1};
        // The junk holds 0x02 and 0x0D, which mean nothing in RM800 framing, but no 0x06, which
        // would start a frame.
        QTest::newRow("RM800 junk before start")
            << kTypeRM800 << QByteArray::fromHex("00FF1302AA0D" + kRm1.toHex()) << Frames{kRm1};
        QTest::newRow("RM800 reports back to back, junk between")
            << kTypeRM800 << QByteArray(kRm1 + kRm2 + QByteArray::fromHex("0013") + "junk" + kRm1)
            << Frames{kRm1, kRm2, kRm1};
        QByteArray signal6 = kRm1;
        // Byte 21 is the last of the frame. It must end this report and not start the next one,
        // which follows at once.
        signal6[21] = 0x06;
        QTest::newRow("RM800 0x06 as signal")
            << kTypeRM800 << QByteArray(signal6 + kRm2) << Frames{signal6, kRm2};
        QByteArray id6 = kRm1;
        // Bytes 13 and 20 are the first and last of the tag ID.
        id6[13] = 0x06;
        id6[20] = 0x06;
        QTest::newRow("RM800 0x06 in tag ID") << kTypeRM800 << id6 << Frames{id6};
        QByteArray flags6 = kRm1;
        flags6[3] = 0x06;
        flags6[4] = 0x06;
        QTest::newRow("RM800 0x06 in flags") << kTypeRM800 << flags6 << Frames{flags6};
        // The length 0x0106 has the start byte as its low byte. The frame is 3 + 262 = 265 bytes
        // long, and kRm1 behind it shows that the end was found exactly.
        const QByteArray length6 = rm800OfSize(3 + 0x0106);
        QTest::newRow("RM800 0x06 in length")
            << kTypeRM800 << QByteArray(length6 + kRm1) << Frames{length6, kRm1};
        // With a length of 0 the frame is complete after its three leading bytes, and the next
        // byte can start another.
        const QByteArray length0 = QByteArray::fromHex("060000");
        QTest::newRow("RM800 declared length 0")
            << kTypeRM800 << QByteArray(length0 + kRm1) << Frames{length0, kRm1};
        // 509 declared bytes and the three before them make 512, the largest size accepted; 510
        // would make 513.
        const QByteArray rm512 = rm800OfSize(512);
        QTest::newRow("RM800 declared 509 completes")
            << kTypeRM800 << QByteArray(rm512 + kRm1) << Frames{rm512, kRm1};
        // The oversized frame is given up right after its length bytes, so a report that follows
        // at once is found.
        QTest::newRow("RM800 declared 510 dropped at once")
            << kTypeRM800 << QByteArray(QByteArray::fromHex("0601FE") + kRm1 + kRm2) << Frames{kRm1, kRm2};
        QTest::newRow("RM800 declared FFFF dropped at once")
            << kTypeRM800 << QByteArray(QByteArray::fromHex("06FFFF") + kRm1) << Frames{kRm1};
        QTest::newRow("RM800 ignores QL frames") << kTypeRM800 << kQl1 << Frames{};
        QTest::newRow("type 0 frames as RM800") << 0 << kRm1 << Frames{kRm1};
        // Type 7 is framed as RM800 too, so the QL report in front is skipped as junk.
        QTest::newRow("type 7 frames as RM800") << 7 << QByteArray(kQl1 + kRm1) << Frames{kRm1};
    }

    // Every stream gives the same frames fed whole, one byte at a time, and cut in two anywhere.
    void frames()
    {
        QFETCH(int, deviceType);
        QFETCH(QByteArray, stream);
        QFETCH(Frames, frames);

        ReportFramer whole(deviceType);
        QCOMPARE(feedPieces(whole, {stream}), frames);
        // -1 means that no frame is being collected: every stream in the table ends between
        // frames.
        QCOMPARE(whole.fill(), -1);

        ReportFramer bytewise(deviceType);
        QList<QByteArrayView> bytes;
        for (qsizetype i = 0; i < stream.size(); ++i)
            bytes.append(QByteArrayView(stream).sliced(i, 1));
        QCOMPARE(feedPieces(bytewise, bytes), frames);

        // Both parts are never empty, and each cut gets a new framer so that nothing is carried
        // over from the cut before.
        for (qsizetype cut = 1; cut < stream.size(); ++cut) {
            ReportFramer split(deviceType);
            const QByteArrayView view(stream);
            const Frames got = feedPieces(split, {view.first(cut), view.sliced(cut)});
            // Compared by hand so that the failure message can name the cut.
            if (got != frames)
                QFAIL(qPrintable(QStringLiteral("differs when cut after byte %1").arg(cut)));
        }
    }

    void frameCompletesInTheFeedThatEndsIt()
    {
        ReportFramer framer(kTypeQL);
        int seen = 0;
        const auto count = [&](QByteArrayView) { ++seen; };
        QCOMPARE(framer.feed(QByteArrayView(kQl1).first(10), count), 0);
        // fill() counts the bytes held for the unfinished frame, the STX included.
        QCOMPARE(framer.fill(), 10);
        QCOMPARE(framer.feed(QByteArrayView(kQl1).sliced(10), count), 1);
        QCOMPARE(seen, 1);
        QCOMPARE(framer.fill(), -1);
    }

    void callbackCanStopTheFeed()
    {
        ReportFramer framer(kTypeRM800);
        Frames got;
        const QByteArray stream = kRm1 + kRm2 + kRm1;
        // Returning false ends the feed after this frame. The frame still counts, so the result is
        // 1, and the two reports behind it are discarded, as the next feed below yields only kRm2.
        const int count = framer.feed(stream, [&](QByteArrayView frame) {
            got.append(frame.toByteArray());
            return false;
        });
        QCOMPARE(count, 1);
        QCOMPARE(got, Frames{kRm1});
        QCOMPARE(framer.fill(), -1); // back to waiting: the next feed starts clean
        QCOMPARE(feedPieces(framer, {kRm2}), Frames{kRm2});
    }

    // The window may close the link, and free the framer with it, while a frame is handled.
    void callbackMayDestroyTheFramer()
    {
        // The optional and the unique_ptr let the callback destroy the framer and the input while
        // feed is still running.
        std::optional<ReportFramer> framer(std::in_place, kTypeQL);
        auto input = std::make_unique<QByteArray>(kQl1 + kQl2);
        QByteArray got;
        const int count = framer->feed(*input, [&](QByteArrayView frame) {
            framer.reset();
            input.reset();
            // Copied only after both are gone, so a view into either of them would read freed
            // memory here.
            got = frame.toByteArray(); // the frame outlives the framer for the call
            // Needed here: kQl2 is still waiting in the input, and both the input and the framer
            // no longer exist.
            return false;
        });
        QCOMPARE(count, 1);
        QCOMPARE(got, kQl1);
    }

    // Without the reset, the tail of another frame would complete the held partial frame.
    void resetDropsThePartialFrame()
    {
        ReportFramer framer(kTypeQL);
        QCOMPARE(feedPieces(framer, {QByteArrayView(kQl1).first(8)}), Frames{});
        framer.reset();
        QCOMPARE(framer.fill(), -1);
        // The 17-byte tail of kQl2 has no STX but ends in CR. Added to the 8 bytes held before, it
        // would have passed as a 25-byte report.
        QCOMPARE(feedPieces(framer, {QByteArrayView(kQl2).sliced(8), kQl1}), Frames{kQl1});
    }

    void setDeviceTypeSwitchesFramingAndResets()
    {
        ReportFramer framer(kTypeQL);
        QVERIFY(framer.isQlFraming());
        QCOMPARE(feedPieces(framer, {QByteArrayView(kQl1).first(8)}), Frames{});
        framer.setDeviceType(kTypeRM800);
        QVERIFY(!framer.isQlFraming());
        QCOMPARE(framer.fill(), -1);
        // The leading CR would end the held QL frame if the switch had kept it; in RM800 framing
        // it is junk.
        QCOMPARE(feedPieces(framer, {QByteArray("\r" + kRm1)}), Frames{kRm1});
        // A framer made without a device type uses RM800 framing.
        QVERIFY(!ReportFramer().isQlFraming());
    }
};

QTEST_APPLESS_MAIN(TestReportFramer)
#include "tst_reportframer.moc"
