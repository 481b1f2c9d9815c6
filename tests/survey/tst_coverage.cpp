// Interpolation of survey values over the floor plan, the holes below a threshold, and the
// points taken from a run's readings: plain data.
#include "survey/coverage.h"
#include "survey/pointtaker.h"

#include <QRandomGenerator>
#include <QTest>
#include <cmath>

using namespace korvi;

namespace {

SurveyPoint pointAt(int number, QPoint pos, QList<QPair<int, int>> slotValues)
{
    SurveyPoint p;
    p.number = number;
    p.pos = pos;
    for (const auto &[slot, value] : slotValues)
        p.readings.append({slot, QStringLiteral("R%1").arg(slot), value, value >= 0 ? 1 : 0});
    return p;
}

Reading tag1(int slot, quint32 tick, int value, int box = 1)
{
    Reading r;
    r.time.tick = tick;
    r.slot = slot;
    r.box = box;
    r.value = value;
    return r;
}

} // namespace

class TstCoverage : public QObject
{
    Q_OBJECT
private slots:
    void exactAtPointsBetweenExtremesNoneFarAway()
    {
        const std::vector<CoverageSample> samples{
            {{20, 20}, 60}, {{80, 20}, 230}, {{50, 70}, 150}, {{50, 70}, 170}, {{130, 90}, 110}};
        const double reach = 60;
        // At each point its own value; two points on one spot give their mean.
        QCOMPARE(*interpolateAt(samples, {20, 20}, reach), 60.0);
        QCOMPARE(*interpolateAt(samples, {80, 20}, reach), 230.0);
        QCOMPARE(*interpolateAt(samples, {50, 70}, reach), 160.0);
        QCOMPARE(*interpolateAt(samples, {130, 90}, reach), 110.0);
        // Everywhere else within reach of a point: strictly between the extremes of the points
        // within reach.
        const CoverageGrid grid = computeCoverage(samples, QSize(200, 140), {2, reach});
        int withValue = 0;
        for (int r = 0; r < grid.rows(); ++r) {
            for (int c = 0; c < grid.columns(); ++c) {
                const QPointF at = grid.cellCentre(c, r);
                double lo = 255, hi = 0, nearest = 1e9;
                for (const CoverageSample &s : samples) {
                    const double d = std::hypot(s.pos.x() - at.x(), s.pos.y() - at.y());
                    nearest = std::min(nearest, d);
                    if (d < reach) {
                        lo = std::min(lo, s.value);
                        hi = std::max(hi, s.value);
                    }
                }
                if (nearest >= reach) {
                    QVERIFY2(!grid.hasValue(c, r),
                             qPrintable(QStringLiteral("value far away at %1,%2").arg(c).arg(r)));
                    continue;
                }
                QVERIFY(grid.hasValue(c, r));
                ++withValue;
                QVERIFY(grid.value(c, r) >= lo - 1e-3 && grid.value(c, r) <= hi + 1e-3);
            }
        }
        QVERIFY(withValue > 100);
        // Nothing at all without points.
        QVERIFY(!interpolateAt({}, {10, 10}, reach));
        const CoverageGrid empty = computeCoverage({}, QSize(40, 40), {4, reach});
        QVERIFY(!empty.hasValue(3, 3));
    }

    void holeShareOnCoarseGrid()
    {
        // A 60 x 40 plan in 10-pixel cells (centres at 5, 15, 25, ...), reach 11: each point reaches
        // its own cell and the four next to it (10 away), not the diagonal ones (14.1 away).
        //   A (15,15) = 200: 5 cells            B (45,15) = 90: 5 cells, all below 141
        //   C (15,35) = 150: (5,35), (15,35), (25,35); (15,25) is 10 from A and C: (200+150)/2
        //   (15,45) lies outside the plan.
        // Surveyed: 5 + 5 + 3 = 13 cells; below "at least 141": B's 5.
        const QList<SurveyPoint> points{pointAt(1, {15, 15}, {{1, 200}}), pointAt(2, {45, 15}, {{1, 90}}),
                                        pointAt(3, {15, 35}, {{1, 150}})};
        const CoverageGrid grid = computeCoverage(coverageSamples(points, 1), QSize(60, 40), {10, 11});
        QCOMPARE(grid.columns(), 6);
        QCOMPARE(grid.rows(), 4);
        QCOMPARE(grid.value(1, 2), 175.0f);
        const HoleSummary at141 = summariseHoles(grid, 3);
        QCOMPARE(at141.surveyedArea, 13 * 100.0);
        QCOMPARE(at141.holeArea, 5 * 100.0);
        QCOMPARE(bandLowerBound(3), 141);
        QCOMPARE(thresholdBandFor(141), 3);
        QCOMPARE(thresholdBandFor(150), 4); // inside a band: the next band's start
        QCOMPARE(thresholdBandFor(255), 7);
        // "at least 161": C's three cells (150) join the holes; the shared cell (175) does not.
        QCOMPARE(summariseHoles(grid, 4).holeArea, 8 * 100.0);
        QCOMPARE(summariseHoles(grid, 0).holeArea, 0.0);
        // Cells cut by the plan's edge count with their part inside: a 55-wide plan halves the
        // last column, where B reaches (55,15) only.
        const CoverageGrid cut = computeCoverage(coverageSamples(points, 1), QSize(55, 40), {10, 11});
        QCOMPARE(summariseHoles(cut, 3).holeArea, 4 * 100.0 + 50.0);
    }

    void samplesForBestAndOneReader()
    {
        // Not heard is a measured 0; a reader not measured at a point gives no sample there.
        const QList<SurveyPoint> points{pointAt(1, {0, 0}, {{1, 120}, {2, 180}}),
                                        pointAt(2, {10, 0}, {{1, -1}, {2, -1}}),
                                        pointAt(3, {20, 0}, {{1, 150}}), pointAt(4, {30, 0}, {})};
        const auto best = coverageSamples(points, 0);
        QCOMPARE(int(best.size()), 3);
        QCOMPARE(best[0].value, 180.0);
        QCOMPARE(best[1].value, 0.0);
        QCOMPARE(best[2].value, 150.0);
        const auto second = coverageSamples(points, 2);
        QCOMPARE(int(second.size()), 2);
        QCOMPARE(second[1].value, 0.0);
    }

    void measureChoosesTheValueMapped_data()
    {
        QTest::addColumn<int>("measure");
        QTest::addColumn<QList<double>>("best");   // the best-of-all samples, point by point
        QTest::addColumn<QList<double>>("reader1"); // reader 1's samples
        // Point 1: reader 1 heard 150 last, mean 130.5, lowest 90; reader 2 heard 140 last, mean
        // 140, lowest 135. Point 2: reader 1 from a file without statistics (newest 170 for all);
        // reader 2 not heard (0). Point 3: nothing heard at all (0), not a gap.
        QTest::newRow("newest") << int(SurveyMeasure::Newest) << QList<double>{150, 170, 0}
                                << QList<double>{150, 170, 0};
        QTest::newRow("mean") << int(SurveyMeasure::Mean) << QList<double>{140, 170, 0}
                              << QList<double>{130.5, 170, 0};
        QTest::newRow("lowest") << int(SurveyMeasure::Lowest) << QList<double>{135, 170, 0}
                                << QList<double>{90, 170, 0};
    }
    void measureChoosesTheValueMapped()
    {
        QFETCH(int, measure);
        QFETCH(QList<double>, best);
        QFETCH(QList<double>, reader1);
        SurveyPoint a = pointAt(1, {0, 0}, {});
        a.readings = {{1, "R1", 150, 4, 130.5, 90, 200}, {2, "R2", 140, 3, 140, 135, 145}};
        const SurveyPoint b = pointAt(2, {10, 0}, {{1, 170}, {2, -1}});
        const SurveyPoint c = pointAt(3, {20, 0}, {{1, -1}, {2, -1}});
        auto values = [](const std::vector<CoverageSample> &samples) {
            QList<double> out;
            for (const CoverageSample &s : samples)
                out.append(s.value);
            return out;
        };
        QCOMPARE(values(coverageSamples({a, b, c}, 0, SurveyMeasure(measure))), best);
        QCOMPARE(values(coverageSamples({a, b, c}, 1, SurveyMeasure(measure))), reader1);
    }

    void reachFollowsThePlanScale()
    {
        // A reach of a fraction of a pixel over samples far apart (a plan of very few pixels per
        // metre): each sample keeps its value, nothing lies between them, and no bins explode.
        const std::vector<CoverageSample> far{{{0, 0}, 100}, {{50000, 40000}, 200}, {{50000, 0}, 150}};
        QCOMPARE(*interpolateAt(far, {50000, 40000}, 0.005), 200.0);
        QCOMPARE(*interpolateAt(far, {50000, 0}, 0.005), 150.0);
        QVERIFY(!interpolateAt(far, {25000, 20000}, 0.005));

        QCOMPARE(coverageReachPixels(0, 3), 120.0);   // no scale: the fixed pixel reach
        QCOMPARE(coverageReachPixels(40, 3), 120.0);  // 3 m at 40 px/m
        QCOMPARE(coverageReachPixels(12.5, 2), 25.0);
        QCOMPARE(coverageReachPixels(12.5, 0), 120.0); // no usable distance
    }

    void differenceAndChangeOfTwoSurveys()
    {
        // A 40 x 10 plan in 10-pixel cells, values set cell by cell:
        //   cell 0: 150 -> 190 (band 141~160 -> 181~200: two bands up, better)
        //   cell 1: 150 -> 165 (one band up: not counted)
        //   cell 2: 230 -> 130 (>220 -> 121~140: worse)
        //   cell 3: surveyed after only: no difference, not compared
        CoverageGrid before(QSize(40, 10), 10), after(QSize(40, 10), 10);
        const float b[] = {150, 150, 230};
        const float a[] = {190, 165, 130, 200};
        for (int c = 0; c < 3; ++c)
            before.setValue(c, 0, b[c]);
        for (int c = 0; c < 4; ++c)
            after.setValue(c, 0, a[c]);
        const CoverageGrid diff = coverageDifference(after, before);
        QCOMPARE(diff.value(0, 0), 40.0f);
        QCOMPARE(diff.value(1, 0), 15.0f);
        QCOMPARE(diff.value(2, 0), -100.0f);
        QVERIFY(!diff.hasValue(3, 0));
        const ChangeSummary change = summariseChange(after, before);
        QCOMPARE(change.comparedArea, 300.0);
        QCOMPARE(change.betterArea, 100.0);
        QCOMPARE(change.worseArea, 100.0);
        QCOMPARE(change.betterShare(), 1.0 / 3);
        // Swapped, better and worse swap too.
        QCOMPARE(summariseChange(before, after).worseArea, 100.0);
        // Grids of another plan or cell size are not compared cell by cell.
        QCOMPARE(coverageDifference(after, CoverageGrid(QSize(40, 10), 5)).columns(), 0);
        QCOMPARE(summariseChange(after, CoverageGrid(QSize(50, 10), 10)).comparedArea, 0.0);
    }

    void manyMapsAtOnceEqualOneAtATime()
    {
        // Random points on a 300 x 200 plan: readers missing at some points, not heard at others,
        // points on the same spot, and one point with no reading at all.
        QRandomGenerator rng(7);
        QList<SurveyPoint> points;
        for (int n = 1; n <= 150; ++n) {
            SurveyPoint p = pointAt(n, QPoint(int(rng.bounded(300)), int(rng.bounded(200))), {});
            if (n % 10 == 0)
                p.pos = points[n - 5].pos;
            for (int slot = 1; slot <= 4; ++slot) {
                if (rng.bounded(5) == 0)
                    continue; // not measured here
                const int value = rng.bounded(4) == 0 ? -1 : int(rng.bounded(256));
                p.readings.append({slot, QStringLiteral("R%1").arg(slot), value, value < 0 ? 0 : 3,
                                   value < 0 ? -1 : value * 0.9, value < 0 ? -1 : value / 2, value});
            }
            points.append(p);
        }
        points.append(pointAt(151, {150, 100}, {}));
        CoverageOptions options{3, 40, SurveyMeasure::Mean};
        const QList<int> mapSlots{0, 1, 2, 3, 4, 5}; // 5: a reader never measured
        const std::vector<CoverageGrid> maps = computeCoverageMaps(points, mapSlots, QSize(300, 200), options);
        QCOMPARE(int(maps.size()), 6);
        for (qsizetype m = 0; m < mapSlots.size(); ++m) {
            const CoverageGrid one =
                computeCoverage(coverageSamples(points, mapSlots[m], options.measure), QSize(300, 200), options);
            int withValue = 0;
            for (int r = 0; r < one.rows(); ++r) {
                for (int c = 0; c < one.columns(); ++c) {
                    QCOMPARE(maps[size_t(m)].hasValue(c, r), one.hasValue(c, r));
                    if (one.hasValue(c, r)) {
                        QCOMPARE(maps[size_t(m)].value(c, r), one.value(c, r));
                        ++withValue;
                    }
                }
            }
            QCOMPARE(withValue > 0, mapSlots[m] != 5);
        }
    }

    void pointTakesTheLastThreeSeconds()
    {
        SurveyPointTaker taker;
        RunStarted start;
        start.devices = {{3, QStringLiteral("Hall"), 1, {}},
                         {7, QStringLiteral("Yard"), 2, {}},
                         {9, QStringLiteral("Loft"), 2, {}}};
        // Ticks close to the 32-bit wrap: ages are what count.
        const quint32 t0 = 0xFFFFF000u;
        taker.runStarted(start);
        taker.reading(tag1(3, t0, 90));
        taker.reading(tag1(3, t0 + 1000, 150));
        taker.reading(tag1(3, t0 + 2500, 160));
        taker.reading(tag1(3, t0 + 3500, 170));
        taker.reading(tag1(7, t0 + 200, 200));
        taker.reading(tag1(9, t0 + 3900, 220, 2)); // TAG 2 does not count
        taker.reading(tag1(9, t0 + 3950, 0, 0));   // nor does another tag

        const SurveyPoint p = taker.take(4, {12, 34}, {t0 + 4000, 1700000000000});
        QCOMPARE(p.number, 4);
        QCOMPARE(p.pos, QPoint(12, 34));
        QCOMPARE(p.wallMs, 1700000000000);
        QCOMPARE(p.readings.size(), 3);
        // Hall: 150 at age 3000 is in, 90 at 4000 is out; the newest is 170.
        QCOMPARE(p.readings[0].slot, 3);
        QCOMPARE(p.readings[0].value, 170);
        QCOMPARE(p.readings[0].reports, 3);
        // The window's statistics: 150, 160, 170.
        QCOMPARE(p.readings[0].mean, 160.0);
        QCOMPARE(p.readings[0].lowest, 150);
        QCOMPARE(p.readings[0].highest, 170);
        // Yard heard only 3.8 s ago: not heard. Loft never heard TAG 1.
        QVERIFY(!p.readings[1].heard());
        QCOMPARE(p.readings[1].reports, 0);
        QVERIFY(!p.readings[1].hasStatistics());
        QVERIFY(!p.readings[2].heard());
        QCOMPARE(p.heardCount(), 1);
        QCOMPARE(p.bestValue(), 170);

        // A new run forgets the old one's reports.
        taker.runStarted(start);
        QCOMPARE(taker.take(5, {0, 0}, {t0 + 4000, 0}).heardCount(), 0);
    }

    void stretchIsCutIntoSamplesAlongTheWalk()
    {
        SurveyPointTaker taker;
        RunStarted start;
        start.devices = {{1, QStringLiteral("A"), 1, {}}, {2, QStringLiteral("B"), 1, {}}};
        taker.runStarted(start);
        // Ticks across the 32-bit wrap; the stretch is clicked at t0 and t0 + 10 s.
        const quint32 t0 = 0xFFFFE000u;
        taker.reading(tag1(1, t0 - 100, 10)); // before the first click: in no sample
        taker.keepFrom(t0);
        // Reader A reports every 100 ms with the value of its tenth of a second; B once, late.
        for (quint32 ms = 0; ms <= 10000; ms += 100)
            taker.reading(tag1(1, t0 + ms, int(ms / 100)));
        taker.reading(tag1(2, t0 + 9800, 77));
        taker.reading(tag1(1, t0 + 10100, 250)); // after the second click: in no sample

        const QList<SurveyPoint> samples =
            taker.takeStretch(11, 3, {100, 200}, {t0, 1000000}, {300, 200}, {t0 + 10000, 1010000});
        // 10 s of walking: 20 samples of 0.5 s, numbered on, on route 3.
        QCOMPARE(samples.size(), 20);
        QCOMPARE(samples.first().number, 11);
        QCOMPARE(samples.last().number, 30);
        for (int k = 0; k < 20; ++k) {
            const SurveyPoint &s = samples[k];
            QCOMPARE(s.route, 3);
            // Where the walker was in the middle of the sample's half second.
            QCOMPARE(s.pos, QPoint(100 + 10 * k + 5, 200));
            QCOMPARE(s.wallMs, 1000000 + 500 * k + 250);
            // A's reports of (500k, 500k + 500] ms; the first sample has the click's report too.
            const SurveyReading &a = s.readings[0];
            const int first = k == 0 ? 0 : 5 * k + 1;
            const int last = 5 * k + 5;
            QCOMPARE(a.reports, last - first + 1);
            QCOMPARE(a.lowest, first);
            QCOMPARE(a.highest, last);
            QCOMPARE(a.value, last);
            QCOMPARE(a.mean, (first + last) / 2.0);
            QCOMPARE(s.readings[1].heard(), k == 19);
        }
        // Standing still: both clicks at one place, one short sample there.
        const QList<SurveyPoint> standing =
            taker.takeStretch(31, 3, {300, 200}, {t0 + 9800, 0}, {300, 200}, {t0 + 10000, 200});
        QCOMPARE(standing.size(), 1);
        QCOMPARE(standing[0].pos, QPoint(300, 200));
        QCOMPARE(standing[0].readings[1].value, 77);
        QCOMPARE(standing[0].readings[0].reports, 3);

        // Without a route the reports beyond the window go again.
        taker.keepFrom(std::nullopt);
        taker.reading(tag1(1, t0 + 10200, 5));
        QCOMPARE(taker.takeStretch(1, 1, {0, 0}, {t0, 0}, {0, 0}, {t0 + 10000, 0})
                     .constFirst()
                     .readings[0]
                     .reports,
                 0);
    }
};

QTEST_GUILESS_MAIN(TstCoverage)
#include "tst_coverage.moc"
