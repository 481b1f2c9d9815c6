// The tag locator: where a tag is from what the readers hear, with and without a survey, how
// the live tracker behaves while a tag stands, walks and falls silent, the site's leave-one-out
// accuracy, and the --locate command line on a case worked out by hand.
#include "support/programrun.h"
#include "survey/locator.h"
#include "survey/surveyfile.h"

#include <QFile>
#include <QLineF>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace korvi;

namespace {

constexpr double kPpm = 30; // pixels per metre of the test site

// Nine readers on a 3 x 3 grid 10 m apart (marker centres at 60, 360, 660).
QList<ModelReader> gridReaders()
{
    QList<ModelReader> readers;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            readers.append({j * 3 + i + 1, QStringLiteral("R%1").arg(j * 3 + i + 1), QPointF(60 + 300 * i, 60 + 300 * j)});
    return readers;
}

LayoutSnapshot gridLayout(double ppm = kPpm)
{
    LayoutSnapshot layout;
    layout.pixelsPerMetre = ppm;
    for (const ModelReader &r : gridReaders()) {
        DeviceRecord d;
        d.UnitNo = r.slot;
        d.DeviceName = r.name;
        d.SavedLeft = qint32(r.position.x()) - 16;
        d.SavedTop = qint32(r.position.y()) - 16;
        layout.devices.append(d);
    }
    return layout;
}

// A site whose readers differ from the default law (offset 200, slope 90, and every reader 8
// units lower left of x = 360, as behind a wall), heard down to 90.
double siteValue(const ModelReader &r, QPointF at)
{
    const double d = std::max(QLineF(r.position, at).length(), kPpm);
    const double wall = (r.position.x() < 360) != (at.x() < 360) ? 8 : 0;
    return 200 - 90 * std::log10(d / kPpm) - wall;
}

std::vector<LocatorInput> inputsAt(QPointF at, double noise = 0, QRandomGenerator *rng = nullptr)
{
    std::vector<LocatorInput> in;
    for (const ModelReader &r : gridReaders()) {
        double v = siteValue(r, at) + (rng ? noise * (rng->generateDouble() * 2 - 1) : 0);
        in.push_back({r.slot, v >= 90 ? std::round(v) : -1});
    }
    return in;
}

// A walked survey of the site: a point every 0.75 m on rows `rows` pixels apart (1.5 m).
QList<SurveyPoint> siteSurvey(int rows = 45)
{
    QList<SurveyPoint> points;
    QRandomGenerator rng(1);
    int n = 0;
    for (int y = 30; y <= 690; y += rows)
        for (int x = 30; x <= 690; x += 22) {
            SurveyPoint p;
            p.number = ++n;
            p.route = 1;
            p.pos = QPoint(x, y);
            for (const LocatorInput &in : inputsAt(QPointF(x, y), 2, &rng)) {
                SurveyReading r;
                r.slot = in.slot;
                r.reader = QStringLiteral("R%1").arg(in.slot);
                if (in.heard()) {
                    r.value = int(in.value);
                    r.mean = in.value;
                    r.lowest = r.highest = r.value;
                    r.reports = 3;
                }
                p.readings.append(r);
            }
            points.append(p);
        }
    return points;
}

double metresBetween(QPointF a, QPointF b) { return QLineF(a, b).length() / kPpm; }

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

using Run = testsupport::ProgramRun;

Run runApp(const QStringList &arguments)
{
    return testsupport::runProgram(QStringLiteral(KORVI_APP_PATH), arguments);
}

} // namespace

class TstLocator : public QObject
{
    Q_OBJECT
private slots:
    void locatesWithAndWithoutSurvey_data()
    {
        QTest::addColumn<bool>("surveyed");
        QTest::addColumn<double>("limit"); // metres, at every place tried
        QTest::newRow("after a survey") << true << 0.75;
        QTest::newRow("readers' places and the default law") << false << 3.0;
    }
    void locatesWithAndWithoutSurvey()
    {
        QFETCH(bool, surveyed);
        QFETCH(double, limit);
        const Locator locator = Locator::forSite(gridLayout(), surveyed ? siteSurvey() : QList<SurveyPoint>());
        QCOMPARE(locator.surveyed(), surveyed);
        // Places between readers, on a reader, and across the wall the law is not told about.
        for (const QPointF at : {QPointF(200, 210), QPointF(360, 360), QPointF(330, 100), QPointF(400, 600), QPointF(60, 660)}) {
            const TagPosition p = locator.locate(inputsAt(at));
            QVERIFY2(p.valid, qPrintable(p.reason));
            QVERIFY2(metresBetween(p.pos, at) <= limit,
                     qPrintable(QStringLiteral("at %1,%2: estimate %3,%4").arg(at.x()).arg(at.y()).arg(p.pos.x()).arg(p.pos.y())));
            QVERIFY(p.radius > 0 && p.radius < 5 * kPpm);
            QVERIFY(p.readersUsed >= 2);
        }
    }

    void symmetricReadingsGiveTheCentre()
    {
        // Four readers round a square hearing the same: the centre, whatever the law.
        QList<ModelReader> readers{{1, "a", {100, 100}}, {2, "b", {400, 100}}, {3, "c", {100, 400}}, {4, "d", {400, 400}}};
        const Locator locator(readers, kPpm, nullptr);
        const TagPosition p = locator.locate({{1, 150}, {2, 150}, {3, 150}, {4, 150}});
        QVERIFY(p.valid);
        QVERIFY(QLineF(p.pos, QPointF(250, 250)).length() < 0.01);
        // One reader louder: the tag is nearer to it.
        const TagPosition q = locator.locate({{1, 190}, {2, 150}, {3, 150}, {4, 150}});
        QVERIFY(QLineF(q.pos, QPointF(100, 100)).length() < QLineF(QPointF(250, 250), QPointF(100, 100)).length() - kPpm);
    }

    void heardByNoReaderHasNoPosition()
    {
        const Locator locator = Locator::forSite(gridLayout(), siteSurvey());
        for (const std::vector<LocatorInput> &in : {std::vector<LocatorInput>{}, std::vector<LocatorInput>{{1, -1}, {5, -1}},
                                                    std::vector<LocatorInput>{{42, 180}}}) { // 42: no reader of the layout
            const TagPosition p = locator.locate(in);
            QVERIFY(!p.valid);
            QCOMPARE(p.reason, QStringLiteral("not heard by any reader"));
        }
        // The tracker: a tag heard, then silent, loses its position once no reader hears it.
        TagTracker tracker(std::make_shared<const Locator>(locator));
        QVERIFY(!tracker.update("T", 1000).valid);
        for (const LocatorInput &in : inputsAt({300, 300}))
            if (in.heard())
                tracker.add("T", in.slot, int(in.value), 1000);
        QVERIFY(tracker.update("T", 1100).valid);
        const TagPosition silent = tracker.update("T", 4000);
        QVERIFY(!silent.valid);
        QCOMPARE(silent.reason, QStringLiteral("not heard by any reader"));
    }

    void steadyWhileStandingAndFollowsAWalk()
    {
        const auto locator = std::make_shared<const Locator>(Locator::forSite(gridLayout(), siteSurvey()));
        TagTracker tracker(locator);
        QRandomGenerator rng(9);
        const auto feed = [&](QPointF at, qint64 ms) {
            for (const LocatorInput &in : inputsAt(at, 4, &rng))
                if (in.heard())
                    tracker.add("T", in.slot, int(in.value), ms);
        };
        // Standing at one place for 10 s, 10 reports a second from every reader that hears it,
        // each off by up to 4 units: estimated every 0.1 s, the estimate stays put.
        const QPointF stand(250, 420);
        QList<QPointF> estimates;
        for (qint64 ms = 0; ms < 10000; ms += 100) {
            feed(stand, ms);
            const TagPosition p = tracker.update("T", ms);
            QVERIFY(p.valid);
            if (ms >= 2000)
                estimates.append(p.pos);
        }
        double worstStep = 0, worstOff = 0;
        for (qsizetype i = 0; i < estimates.size(); ++i) {
            worstOff = std::max(worstOff, metresBetween(estimates[i], stand));
            if (i)
                worstStep = std::max(worstStep, metresBetween(estimates[i], estimates[i - 1]));
        }
        QVERIFY2(worstStep < 0.3, qPrintable(QString::number(worstStep)));
        QVERIFY2(worstOff < 1, qPrintable(QString::number(worstOff)));
        // Walking off at 1.5 m/s along y = 420: within a second the estimate is within 1.5 m
        // of where the tag is, all the way.
        double worstBehind = 0;
        for (qint64 ms = 10000; ms < 18000; ms += 100) {
            const QPointF at(250 + 45 * double(ms - 10000) / 1000, 420);
            feed(at, ms);
            const TagPosition p = tracker.update("T", ms);
            if (ms >= 11000)
                worstBehind = std::max(worstBehind, metresBetween(p.pos, at));
        }
        QVERIFY2(worstBehind < 1.5, qPrintable(QString::number(worstBehind)));
    }

    void leaveOneOutAccuracyOfTheSite()
    {
        const QList<SurveyPoint> survey = siteSurvey(180); // rows 6 m apart
        const LocatingAccuracy a = siteLocatingAccuracy(gridLayout(), survey);
        QVERIFY(a.metres);
        QCOMPARE(a.points, int(survey.size()));
        QVERIFY2(a.median > 0 && a.median < 0.75, qPrintable(QString::number(a.median)));
        QVERIFY(a.median <= a.p90 && a.p90 <= a.worst);
        // Without a scale: pixels.
        const LocatingAccuracy px = siteLocatingAccuracy(gridLayout(0), survey.mid(0, 30));
        QVERIFY(!px.metres);
        QVERIFY(px.median > 1);
        // No survey, no figures.
        QCOMPARE(siteLocatingAccuracy(gridLayout(), {}).points, 0);
        // The median and the 90th percentile between ranks, the worst: 1, 2, 3, 4.
        std::vector<LocatedPoint> four(4);
        for (int i = 0; i < 4; ++i)
            four[size_t(i)].error = i + 1;
        const LocatingAccuracy f = accuracyOf(four, true);
        QCOMPARE(f.median, 2.5);
        QVERIFY(std::abs(f.p90 - 3.7) < 1e-9);
        QCOMPARE(f.worst, 4.0);
    }

    void leaveOneOutOfAWalkHoldsTheTrackersLag()
    {
        // The survey's rows walked left to right at 1.5 m/s, a sample every 0.5 s (0.73 m), each
        // row a route: its samples are located as the live tracker follows a walking tag, so they
        // come out behind where they were taken, as live positions do. Taken standing (no times
        // to walk by), the same points show no such lag.
        QList<SurveyPoint> walked = siteSurvey(180);
        QHash<int, int> sampleOfRow;
        for (SurveyPoint &p : walked) {
            p.route = 1 + p.pos.y() / 180;
            p.wallMs = 1767225600000 + qint64(p.route) * 100000 + 500 * qint64(sampleOfRow[p.route]++);
        }
        const auto meanAlong = [](const std::vector<LocatedPoint> &located) {
            double sum = 0;
            int n = 0;
            for (const LocatedPoint &p : located) {
                if (p.estimate.valid && p.truth.x() >= 120) { // a second of walking behind it
                    sum += (p.estimate.pos.x() - p.truth.x()) / kPpm;
                    ++n;
                }
            }
            return n ? sum / n : 0.0;
        };
        const double walking = meanAlong(leaveOneOutLocated(gridLayout(), walked));
        QList<SurveyPoint> standing = walked;
        for (SurveyPoint &p : standing)
            p.route = 0;
        const double still = meanAlong(leaveOneOutLocated(gridLayout(), standing));
        QVERIFY2(walking < -0.2 && walking > -1.0, qPrintable(QString::number(walking)));
        QVERIFY2(std::abs(still) < 0.15, qPrintable(QString::number(still)));
    }

    void commandLineHandComputed()
    {
        // Four readers round a square of 10 m (30 px/m), no survey: a point where all four hear
        // the same is located at the centre (250, 250). Point 1 stands there (error 0), point 2
        // 30 px to its right (1 m), point 3 is heard by none (no position). Median of 0 and 1:
        // 0.5; 90th percentile 0.9.
        QTemporaryDir dir;
        const QString layout = dir.filePath("square.ini");
        QByteArray ini = "[KORVI]\nPixelsPerMetre=30\n";
        const QPoint corners[] = {{84, 84}, {384, 84}, {84, 384}, {384, 384}};
        for (int i = 0; i < 4; ++i)
            ini += QStringLiteral("[KORVI00%1]\nName=R%1\nCommunication=127.0.0.1:%1\nTop=%2\nLeft=%3\nType=1\n")
                       .arg(i + 1)
                       .arg(corners[i].y())
                       .arg(corners[i].x())
                       .toUtf8();
        QVERIFY(writeFile(layout, ini));
        QList<SurveyPoint> walk;
        for (const auto &[number, pos, value] : {std::tuple{1, QPoint(250, 250), 150}, std::tuple{2, QPoint(280, 250), 150},
                                                 std::tuple{3, QPoint(250, 250), -1}}) {
            SurveyPoint p;
            p.number = number;
            p.pos = pos;
            p.wallMs = 1767225600000 + number * 1000;
            for (int slot = 1; slot <= 4; ++slot) {
                SurveyReading r;
                r.slot = slot;
                r.reader = QStringLiteral("R%1").arg(slot);
                if (value >= 0) {
                    r.value = value;
                    r.mean = value;
                    r.lowest = r.highest = value;
                    r.reports = 3;
                }
                p.readings.append(r);
            }
            walk.append(p);
        }
        const QString other = dir.filePath("walk.csv");
        QVERIFY(writeFile(other, surveyFileBytes(walk, 30)));
        const Run r = runApp({"--locate", layout, "--points", other, "--csv"});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QStringLiteral("point,x,y,est_x,est_y,error\n"
                                       "1,250,250,250,250,0.00\n"
                                       "2,280,250,250,250,1.00\n"
                                       "3,250,250,,,\n"
                                       "all,median,0.50,p90,0.90,m\n"));
        QVERIFY(r.err.contains("point 3: not heard by any reader"));
        QVERIFY(r.err.contains("located from the readers' places alone"));

        // Leave-one-out over a survey of the layout: one row per point and the last line.
        QList<SurveyPoint> survey;
        int n = 0;
        for (int y = 40; y <= 460; y += 60)
            for (int x = 40; x <= 460; x += 60) {
                SurveyPoint p;
                p.number = ++n;
                p.pos = QPoint(x, y);
                p.wallMs = 1767225600000 + n * 1000;
                for (int slot = 1; slot <= 4; ++slot) {
                    const QPointF at(corners[slot - 1] + QPoint(16, 16));
                    const double v = 210 - 100 * std::log10(std::max(30.0, QLineF(at, QPointF(x, y)).length()) / 30);
                    SurveyReading reading;
                    reading.slot = slot;
                    reading.reader = QStringLiteral("R%1").arg(slot);
                    reading.value = int(std::lround(v));
                    reading.mean = reading.value;
                    reading.lowest = reading.highest = reading.value;
                    reading.reports = 3;
                    p.readings.append(reading);
                }
                survey.append(p);
            }
        QVERIFY(writeFile(dir.filePath("square.survey.csv"), surveyFileBytes(survey, 30)));
        const Run loo = runApp({"--locate", layout});
        QCOMPARE(loo.code, 0);
        const QStringList lines = loo.out.trimmed().split('\n');
        QCOMPARE(lines.size(), 1 + int(survey.size()) + 1);
        QVERIFY(lines.first().split(' ', Qt::SkipEmptyParts) == QStringList({"point", "x", "y", "est_x", "est_y", "error"}));
        const QStringList last = lines.last().split(' ', Qt::SkipEmptyParts);
        QCOMPARE(last.value(0), QStringLiteral("all"));
        QVERIFY2(last.value(2).toDouble() > 0 && last.value(2).toDouble() < 1, qPrintable(lines.last()));
    }

    void commandLineBadInput_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QString>("says");
        const QByteArray placed = "[KORVI001]\nName=Hall\nCommunication=127.0.0.1:1\nTop=10\nLeft=10\nType=1\n";
        QTest::newRow("no survey") << placed << QStringList() << "no survey:";
        QTest::newRow("reader without place")
            << placed + "[KORVI002]\nName=Bath\nCommunication=127.0.0.1:2\nType=1\n" << QStringList()
            << "readers without a place on the plan (no Top or Left): 2 \"Bath\"";
        QTest::newRow("no readers") << QByteArray("[KORVI]\n") << QStringList() << "has no readers";
        QTest::newRow("unknown option") << placed << QStringList{"--fast"} << "unknown option \"--fast\"";
        QTest::newRow("points file missing") << placed << QStringList{"--points", "nowhere.csv"} << "no points:";
    }
    void commandLineBadInput()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QStringList, extra);
        QFETCH(QString, says);
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("site.ini"), ini));
        const Run r = runApp(QStringList{"--locate", dir.filePath("site.ini")} + extra);
        QCOMPARE(r.code, 2);
        QVERIFY(r.out.isEmpty());
        QVERIFY2(r.err.contains(says), qPrintable(r.err));
        QVERIFY2(r.err.trimmed().split('\n').size() <= 2, qPrintable(r.err)); // the scale note at most besides
    }
};

QTEST_GUILESS_MAIN(TstLocator)
#include "tst_locator.moc"
