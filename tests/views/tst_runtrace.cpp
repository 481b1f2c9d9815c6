// What the views keep of a run: the thinned history with its gaps, and the status tooltip's text.

#include "monitor/colourscale.h"
#include "session/runsummary.h"
#include "session/runtrace.h"
#include "views/statustip.h"

#include <QTest>

using namespace korvi;

namespace {

constexpr qint64 kStartWall = 1'800'000'000'000;
// The counter has 7296 ms left before 2^32, so the wrap falls between the last early reading at
// 2400 ms and the grey box at 12500 ms, and before the tooltip's reading at 10000 ms. A later
// start value could move it out of the tested span.
constexpr quint32 kStartTick = 4'294'960'000u; // the 32-bit clock wraps during the run

// Both clocks come from one offset, so they agree on elapsed time. The tick sum is cut to 32 bits:
// at(10000) has tick 2704, while its wall time simply grows.
EventTime at(qint64 ms)
{
    return {quint32(kStartTick + quint32(ms)), kStartWall + ms};
}

RunStarted twoDevices()
{
    RunStarted run;
    run.time = at(0);
    run.tag1 = QStringLiteral("2010072910309001");
    run.tag2 = QStringLiteral("2010072910309002");
    // Slots 3 and 7 leave a hole, so looking up slot 4 must find no device.
    run.devices = {{3, QStringLiteral("Kitchen"), kTypeQL, QStringLiteral("127.0.0.1:5001")},
                   {7, QStringLiteral("Hall"), kTypeRM800, QStringLiteral("COM3")}};
    return run;
}

Reading reading(qint64 ms, int slot, int box, int value)
{
    Reading r;
    r.time = at(ms);
    r.slot = slot;
    r.box = box;
    r.value = value;
    // signalBandIndex() counts from 0, the reading's band from 1.
    r.band = signalBandIndex(value) + 1;
    return r;
}

BoxChange grey(qint64 ms, int slot, int box, bool stale)
{
    BoxChange c;
    c.time = at(ms);
    c.slot = slot;
    c.box = box;
    c.state = BoxState::Grey;
    c.stale = stale;
    return c;
}

// Flattens a history into pairs that QCOMPARE can compare as a whole; a value of -1 marks a gap.
QList<QPair<qint32, int>> points(const RunTrace::Box &box)
{
    QList<QPair<qint32, int>> list;
    for (const RunTrace::Point &p : box.history)
        list << qMakePair(p.ms, int(p.value));
    return list;
}

} // namespace

class TestRunTrace : public QObject
{
    Q_OBJECT

private slots:
    // Each second keeps its lowest and highest reading in the order they came; a stale box, and
    // the end of the run, start a gap. The history stays after Stop until the next Start.
    void history()
    {
        RunTrace trace;
        trace.onRunStarted(twoDevices());
        for (const auto &[ms, value] : QList<QPair<qint64, int>>{{100, 150},
                                                                 {300, 120},
                                                                 {500, 190},
                                                                 {700, 170},
                                                                 {900, 110},  // one second
                                                                 {1500, 180}, // the next, alone
                                                                 {2200, 200},
                                                                 {2400, 200}}) // equal values
            trace.onReading(reading(ms, 3, 1, value));
        trace.onBoxChange(grey(12500, 3, 1, true));
        trace.onBoxChange(grey(12600, 3, 1, true)); // a second grey adds no second gap
        trace.onReading(reading(20000, 3, 1, 240));
        trace.onReading(reading(20100, 3, 0, 99)); // another tag: counted, not drawn
        trace.onRunStopped({at(21000)});

        const RunTrace::Device *kitchen = trace.device(3);
        QVERIFY(kitchen);
        // Of the five readings from 100 to 900 ms, the highest, 190 at 500, came before the
        // lowest, 110 at 900, so they stay in that order. Times count from the start of the run
        // and go on rising past the tick's wrap.
        const QList<QPair<qint32, int>> expected{{500, 190},  {900, 110},  {1500, 180},  {2200, 200},
                                                 {2400, 200}, {12500, -1}, {20000, 240}, {21000, -1}};
        QCOMPARE(points(kitchen->boxes[0]), expected);
        // A box that heard nothing stays empty: neither the reading for box 0 nor Stop adds a
        // point to it.
        QVERIFY(kitchen->boxes[1].history.empty());

        QVERIFY(!trace.isRunning());
        trace.onReading(reading(22000, 3, 1, 100)); // late event after Stop: ignored
        QCOMPARE(points(trace.device(3)->boxes[0]), expected);
        trace.onRunStarted(twoDevices());
        QVERIFY(trace.device(3)->boxes[0].history.empty());
        QVERIFY(!trace.device(4));
    }

    void statusToolTip_data()
    {
        QTest::addColumn<int>("link");   // -1: none reported yet
        QTest::addColumn<qint64>("now"); // ms since start
        QTest::addColumn<QString>("expected");
        QTest::newRow("connecting, nothing heard")
            << int(LinkState::Connecting) << qint64(500)
            << "Kitchen\n127.0.0.1:5001 · connecting\nTAG 1: not heard\nTAG 2: not heard";
        // The reading has tick 2704 and now is tick 6703: 3999 ms apart, cut down to 3 s, not
        // rounded to 4.
        QTest::newRow("connected, across the clock's wrap")
            << int(LinkState::Connected) << qint64(13999)
            << "Kitchen\n127.0.0.1:5001 · connected\nTAG 1: 182, 3 s ago\nTAG 2: not heard";
        // 300000 ms after the reading the age is given in minutes.
        QTest::newRow("closed by the reader, minutes later")
            << int(LinkState::Closed) << qint64(10000 + 300000)
            << "Kitchen\n127.0.0.1:5001 · closed by the reader\nTAG 1: 182, 5 min ago\nTAG 2: not heard";
        QTest::newRow("refused") << int(LinkState::Refused) << qint64(100)
                                 << "Kitchen\n127.0.0.1:5001 · refused\nTAG 1: not heard\nTAG 2: not heard";
        QTest::newRow("no link state yet")
            << -1 << qint64(100) << "Kitchen\n127.0.0.1:5001\nTAG 1: not heard\nTAG 2: not heard";
    }

    void statusToolTip()
    {
        QFETCH(int, link);
        QFETCH(qint64, now);
        QFETCH(QString, expected);
        RunSummary summary;
        summary.onRunStarted(twoDevices());
        if (link >= 0)
            summary.onLinkChanged({at(50), 3, LinkState(link)});
        // The reading comes at 10000 ms, so rows with an earlier now must show both tags as not
        // heard.
        if (now >= 10000)
            summary.onReading(reading(10000, 3, 1, 182));
        // The korvi:: is needed: inside the class the plain name finds this test slot, which hides
        // the function under test.
        QCOMPARE(korvi::statusToolTip(summary.figures(3), at(now).tick), expected);
    }

    // These states have no row in the tooltip's data, so their words are checked directly.
    void linkStateWordsForEveryState()
    {
        QCOMPARE(linkStateWords(LinkState::PortMissing), QStringLiteral("port missing"));
        QCOMPARE(linkStateWords(LinkState::PortBusy), QStringLiteral("port busy"));
        QCOMPARE(linkStateWords(LinkState::PortError), QStringLiteral("port error"));
    }
};

// Starts a QCoreApplication without a GUI, so tests added here cannot create widgets.
QTEST_GUILESS_MAIN(TestRunTrace)
#include "tst_runtrace.moc"
