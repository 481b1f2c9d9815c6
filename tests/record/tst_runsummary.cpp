// Per-reader figures of a run, from a scripted run source.
#include "session/runsummary.h"
#include "record/scriptedsource.h"

#include <QSignalSpy>
#include <QTest>

using korvi::BoxState;
using korvi::LinkState;

namespace {

const QByteArray kTag1 = "2010072910309001";
const QByteArray kTag2 = "2010072910309002";

QList<korvi::RunDevice> twoReaders()
{
    return {{3, QStringLiteral("Hall"), 1, QStringLiteral("127.0.0.1:5001")},
            {7, QStringLiteral("Garage"), 2, QStringLiteral("COM3")}};
}

} // namespace

class TestRunSummary : public QObject
{
    Q_OBJECT
private slots:
    void valueFigures_data();
    void valueFigures();
    void reportsLinkAndNoReadingShare();
    void startsAfreshAndIgnoresStrangers();
};

void TestRunSummary::valueFigures_data()
{
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("median");
    QTest::addColumn<int>("max");
    QTest::newRow("none") << QList<int>{} << -1 << -1 << -1 << -1;
    QTest::newRow("one") << QList<int>{180} << 180 << 180 << 180 << 180;
    QTest::newRow("odd") << QList<int>{200, 0, 255, 120, 121} << 121 << 0 << 121 << 255;
    QTest::newRow("even, lower median") << QList<int>{10, 40, 30, 20} << 20 << 10 << 20 << 40;
    QTest::newRow("repeats") << QList<int>{7, 7, 7, 9} << 9 << 7 << 7 << 9;
}

void TestRunSummary::valueFigures()
{
    QFETCH(QList<int>, values);
    korvi::RunSession session;
    ScriptedSource &source = *startScripted(session);
    korvi::RunSummary &summary = session.summary();
    source.begin(0, QString::fromLatin1(kTag1), QString::fromLatin1(kTag2), twoReaders());
    quint32 t = 100;
    for (int v : values) {
        source.reading(t, 7, 2, kTag2, v, 1);
        source.reading(t, 7, 0, "OTHER", 255, 8); // another tag never counts for a box
        t += 100;
    }
    const korvi::TagFigures &tag = summary.figures(7).tags[1];
    QCOMPARE(tag.readings, quint64(values.size()));
    QTEST(tag.last, "last");
    QTEST(tag.min, "min");
    QTEST(tag.median, "median");
    QTEST(tag.max, "max");
    QCOMPARE(summary.figures(7).tags[0].readings, quint64(0));
    QCOMPARE(summary.figures(3).tags[1].readings, quint64(0));
}

void TestRunSummary::reportsLinkAndNoReadingShare()
{
    korvi::RunSession session;
    ScriptedSource &source = *startScripted(session);
    korvi::RunSummary &summary = session.summary();
    QSignalSpy changed(&summary, &korvi::RunSummary::changed);

    // Ticks start near the top of the 32-bit clock and wrap during the run.
    const quint32 t0 = 0xFFFFF000u;
    source.begin(t0, QString::fromLatin1(kTag1), QString(), twoReaders());
    QVERIFY(summary.isRunning());
    QCOMPARE(summary.runSlots(), (QList<int>{3, 7}));
    QCOMPARE(summary.figures(3).name, QStringLiteral("Hall"));
    QVERIFY(!summary.figures(3).linkKnown);

    source.link(t0 + 10, 3, LinkState::Connecting);
    source.link(t0 + 500, 3, LinkState::Connected);
    // Box 1 white until 1000, grey until TAG 1 is first heard at 2000, stale grey from 4000, a
    // reading again at 6000.
    source.box(t0 + 1000, 3, 1, BoxState::Grey);
    source.box(t0 + 1000, 3, 2, BoxState::Grey);
    source.reading(t0 + 1000, 3, 0, "OTHER", 50, 1);
    source.reading(t0 + 2000, 3, 1, kTag1, 150, 4);
    source.box(t0 + 2000, 3, 1, BoxState::Band, 150, 4);
    source.box(t0 + 4000, 3, 1, BoxState::Grey, 0, 0, true);
    // While running, the open no-reading period counts up to "now".
    summary.advanceTo(t0 + 5000);
    QCOMPARE(summary.figures(3).tags[0].noReadingMs, qint64(2000 + 1000));
    QCOMPARE(summary.figures(7).tags[0].noReadingMs, qint64(5000));
    summary.advanceTo(t0 + 3000); // never goes back
    QCOMPARE(summary.figures(7).tags[0].noReadingMs, qint64(5000));
    source.reading(t0 + 6000, 3, 1, kTag1, 90, 1);
    source.box(t0 + 6000, 3, 1, BoxState::Band, 90, 1);
    source.link(t0 + 8000, 7, LinkState::Refused);

    source.end(t0 + 10000);
    QVERIFY(!summary.isRunning());
    QCOMPARE(summary.elapsedMs(), 10000u);
    const korvi::DeviceFigures &hall = summary.figures(3);
    QCOMPARE(hall.reports, quint64(3));
    QCOMPARE(hall.reportsPerSecond, 0.3);
    QVERIFY(hall.linkKnown);
    QCOMPARE(hall.linkState, LinkState::Connected);
    QCOMPARE(hall.linkSince.tick, t0 + 500);
    QCOMPARE(hall.tags[0].last, 90);
    QCOMPARE(hall.tags[0].lastTime.tick, t0 + 6000);
    QCOMPARE(hall.tags[0].noReadingMs, qint64(2000 + 2000));
    QCOMPARE(hall.tags[0].noReadingShare, 0.4);
    // A tag the reader never heard had no value all run, though its box turned grey.
    QCOMPARE(hall.tags[1].noReadingShare, 1.0);
    const korvi::DeviceFigures &garage = summary.figures(7);
    QCOMPARE(garage.reports, quint64(0));
    QCOMPARE(garage.linkState, LinkState::Refused);
    QCOMPARE(garage.tags[0].noReadingShare, 1.0);
    QCOMPARE(summary.totalReports(), quint64(3));
    QCOMPARE(summary.reportingDevices(), 1);
    // Start and stop are told at once; the many events in between at most a few times.
    QVERIFY(changed.size() >= 2 && changed.size() <= 4);

    // Nothing moves after the stop.
    source.reading(t0 + 11000, 3, 1, kTag1, 200, 6);
    summary.advanceTo(t0 + 20000);
    QCOMPARE(summary.figures(3).reports, quint64(3));
    QCOMPARE(summary.figures(3).tags[0].noReadingShare, 0.4);
}

void TestRunSummary::startsAfreshAndIgnoresStrangers()
{
    korvi::RunSession session;
    ScriptedSource &source = *startScripted(session);
    korvi::RunSummary &summary = session.summary();
    source.begin(0, QString::fromLatin1(kTag1), QString(), twoReaders());
    source.reading(100, 3, 1, kTag1, 100, 1);
    source.reading(100, 4, 1, kTag1, 100, 1);   // a slot the run lacks
    source.reading(100, 200, 1, kTag1, 100, 1); // no slot at all
    source.reading(100, 3, 1, kTag1, 999, 8);   // out of range: counted at the top of the scale
    source.end(1000);
    QCOMPARE(summary.totalReports(), quint64(2));
    QCOMPARE(summary.figures(3).tags[0].max, 255);
    QCOMPARE(summary.figures(4).slot, 0);

    source.begin(5000, QString::fromLatin1(kTag1), QString(),
                 {{1, QStringLiteral("Only"), 1, QStringLiteral("COM1")}});
    QCOMPARE(summary.runSlots(), QList<int>{1});
    QVERIFY(!summary.hasSlot(3));
    QCOMPARE(summary.totalReports(), quint64(0));
    QCOMPARE(summary.figures(1).tags[0].readings, quint64(0));
}

QTEST_GUILESS_MAIN(TestRunSummary)
#include "tst_runsummary.moc"
