// The reader model and its command-line modes on small surveys whose answers are worked out by
// hand, and the model against a site with a wall it is not told about.
#include "support/programrun.h"
#include "survey/readermodel.h"
#include "survey/suggestreaders.h"
#include "survey/surveyfile.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace korvi;

namespace {

// The exact law of the hand-computed case: 200 within 10 px (1 m at 10 px/m), 50 less for every
// tenfold distance, for a reader whose marker is at Left 0, Top 0 (it stands at 16, 16).
double exactLaw(double d)
{
    return 200 - 50 * std::log10(std::max(d, 10.0) / 10);
}

SurveyPoint pointAt(int number, QPoint pos, const QList<std::pair<int, double>> &values)
{
    SurveyPoint p;
    p.number = number;
    p.pos = pos;
    p.wallMs = 1767225600000 + number * 1000;
    for (const auto &[slot, value] : values) {
        SurveyReading r;
        r.slot = slot;
        r.reader = slot == 1 ? QStringLiteral("Near") : QStringLiteral("Far 倉");
        if (value >= 0) {
            r.value = int(std::lround(value));
            r.reports = 3;
            r.mean = std::round(value * 100) / 100;
            r.lowest = r.highest = r.value;
        }
        p.readings.append(r);
    }
    return p;
}

// Points along the x axis from the reader at distances 10, 20, 50, 100, 200, 500 px, exactly on
// the law, and one at 1000 px where it heard nothing.
QList<SurveyPoint> exactSurvey(bool withFar)
{
    QList<SurveyPoint> points;
    int n = 0;
    for (const double d : {10, 20, 50, 100, 200, 500}) {
        QList<std::pair<int, double>> v{{1, std::round(exactLaw(d) * 100) / 100}};
        if (withFar)
            v.append({2, -1});
        points.append(pointAt(++n, QPoint(16 + int(d), 16), v));
    }
    points.append(pointAt(++n, QPoint(1016, 16), {{1, -1}}));
    return points;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray layoutIni(bool withFar)
{
    QByteArray ini = "[KORVI]\nPixelsPerMetre=10\n[KORVI001]\nName=Near\nCommunication=127.0.0.1:1\nTop=0\nLeft=0\nType=1\n";
    if (withFar)
        ini += "[KORVI002]\nName=Far 倉\nCommunication=127.0.0.1:2\nTop=300\nLeft=300\nType=1\n";
    return ini;
}

using Run = testsupport::ProgramRun;

Run runApp(const QStringList &arguments)
{
    return testsupport::runProgram(QStringLiteral(KORVI_APP_PATH), arguments);
}

} // namespace

class TstReaderModel : public QObject
{
    Q_OBJECT
private slots:
    void fitsTheExactLawAndHonestyIsZero()
    {
        ModelOptions o;
        o.pixelsPerMetre = 10;
        const ReaderModel model = ReaderModel::fit({{1, "Near", {16, 16}}}, exactSurvey(false), o);
        const ReaderFit *f = model.reader(1);
        QVERIFY(f && f->valid());
        QCOMPARE(f->heardCount, 6);
        QCOMPARE(f->notHeardCount, 1);
        QVERIFY(std::abs(f->offset - 200) < 0.01 && std::abs(f->slope - 50) < 0.01);
        QVERIFY(std::abs(f->floor - 114.55) < 1e-9); // half a unit below the lowest heard
        // The law says 84.9 where nothing was heard: below the floor, so not heard.
        QVERIFY(!f->predict({1016, 16}).heard);
        QVERIFY(f->predict({116, 16}).heard);
        const HonestyFigures h = model.honesty(1, 141);
        QCOMPARE(h.heldOut, 6);
        QVERIFY(h.rms < 0.01 && std::abs(h.bias) < 0.01);
        QCOMPARE(h.bandRight, 1.0);
        QCOMPARE(h.thresholdRight, 1.0);
    }

    void notHeardPointsPullTheLawDown()
    {
        // Heard close by and once far off (down to 100), but not heard in between, where the heard
        // points alone put the law well above the lowest value the reader reports: the points
        // where nothing was heard (censored below that floor) must bring it down there.
        QList<SurveyPoint> points;
        int n = 0;
        for (const double d : {10, 15, 20, 25, 30, 40})
            points.append(pointAt(++n, QPoint(16 + int(d), 16), {{1, exactLaw(d)}}));
        points.append(pointAt(++n, QPoint(1016, 16), {{1, 100}}));
        for (int i = 0; i < 10; ++i)
            points.append(pointAt(++n, QPoint(16 + 100 + 20 * i, 16), {{1, -1}}));
        ModelOptions o;
        o.pixelsPerMetre = 10;
        o.residualField = false;
        const ReaderModel withCensored = ReaderModel::fit({{1, "Near", {16, 16}}}, points, o);
        const ReaderModel heardOnly = ReaderModel::fit({{1, "Near", {16, 16}}}, points.mid(0, 7), o);
        const QPointF between(16 + 200, 16);
        QVERIFY2(withCensored.reader(1)->lawAt(between) < heardOnly.reader(1)->lawAt(between) - 5,
                 qPrintable(QStringLiteral("%1 against %2")
                                .arg(withCensored.reader(1)->lawAt(between))
                                .arg(heardOnly.reader(1)->lawAt(between))));
    }

    void residualsFollowAWallTheModelIsNotTold()
    {
        // A reader behind which a wall at x = 300 takes 25 units: the plain law misses the
        // step, the model's residual field learns it from the points beyond the wall.
        QList<SurveyPoint> points;
        int n = 0;
        const auto truth = [](QPoint p) {
            const double d = std::hypot(p.x() - 16.0, p.y() - 216.0);
            return 220 - 60 * std::log10(std::max(d, 10.0) / 10) - (p.x() > 300 ? 25 : 0);
        };
        for (int y = 16; y <= 416; y += 25)
            for (int x = 40; x <= 600; x += 25)
                points.append(pointAt(++n, QPoint(x, y), {{1, truth(QPoint(x, y)) + ((x + y) % 7 - 3) * 0.5}}));
        ModelOptions o;
        o.pixelsPerMetre = 10;
        const ReaderModel model = ReaderModel::fit({{1, "Near", {16, 216}}}, points, o);
        o.residualField = false;
        const ReaderModel plain = ReaderModel::fit({{1, "Near", {16, 216}}}, points, o);
        const HonestyFigures m = model.honesty(1, 141), p = plain.honesty(1, 141);
        QVERIFY2(m.rms < 0.6 * p.rms, qPrintable(QStringLiteral("model %1, plain %2").arg(m.rms).arg(p.rms)));
        // Uncertain far from every point, sure among them.
        const ReaderFit *f = model.reader(1);
        QVERIFY(f->predict({2000, 2000}).deviation > 2 * f->predict({290, 216}).deviation);
    }

    void commandLineOnTheHandComputedCase()
    {
        QTemporaryDir dir;
        const QString layout = dir.filePath("site.ini");
        QVERIFY(writeFile(layout, layoutIni(false)));
        QVERIFY(writeFile(dir.filePath("site.survey.csv"), surveyFileBytes(exactSurvey(false), 10)));

        Run r = runApp({"--survey-model", layout, "--csv"});
        QCOMPARE(r.code, 0);
        QStringList lines = r.out.trimmed().split('\n');
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], "slot,reader,heard,not_heard,offset,slope,floor,deviation,length_m,loo_rms,loo_bias,band_right,"
                           "threshold_right");
        QCOMPARE(lines[1], "1,Near,6,1,200.00,50.00,114.55,1.00,-,0.00,0.00,1.000,1.000");
        QCOMPARE(lines[2], "all,all readers,6,1,,,,,,0.00,0.00,1.000,1.000");

        // A validation walk: at 100 px the law says 150 (measured 150), at 1000 px 100 (measured
        // 110), at 2000 px 84.95, below the floor: not heard, and measured not heard either.
        const QString other = dir.filePath("other.csv");
        QVERIFY(writeFile(other, surveyFileBytes({pointAt(1, {116, 16}, {{1, 150}}), pointAt(2, {1016, 16}, {{1, 110}}),
                                                  pointAt(3, {2016, 16}, {{1, -1}})},
                                                 10)));
        r = runApp({"--survey-model", layout, "--points", other, "--csv"});
        QCOMPARE(r.code, 0);
        lines = r.out.trimmed().split('\n');
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[0], "point,x,y,slot,reader,measured,predicted,band_measured,band_predicted");
        QCOMPARE(lines[1], "1,116,16,1,Near,150.00,150.00,141~160,141~160");
        QCOMPARE(lines[2], "2,1016,16,1,Near,110.00,,101~120,");
        QCOMPARE(lines[3], "3,2016,16,1,Near,,,,");
        // 110 measured where the model says not heard (its 100 is below its floor 114.55): the
        // error counts with the law's 100, sqrt((0 + 10²) / 2); that reading is not predicted in
        // its band (one of two), and the side of the threshold (141) is right for both.
        QCOMPARE(lines[4], "all,rms,7.07,band_right,0.500,threshold_right,1.000,heard,2");

        // Suggestions: the reader covers "at least 141" to 151 px; the whole plan needs more.
        r = runApp({"--suggest-readers", layout, "--threshold", "141", "--area", "plan", "--count", "2", "--csv"});
        QCOMPARE(r.code, 0);
        lines = r.out.trimmed().split('\n');
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[0], "proposal,x,y,x_m,y_m,share_after");
        const double before = lines[1].section(',', 5).toDouble(), after = lines[4].section(',', 5).toDouble();
        QVERIFY2(before < after && lines[4].startsWith("after,"), qPrintable(r.out));
        const double x = lines[2].section(',', 1, 1).toDouble(), y = lines[2].section(',', 2, 2).toDouble();
        QVERIFY2(std::hypot(x - 16, y - 16) > 151, qPrintable(r.out)); // not where it is covered already
        QCOMPARE(lines[2].section(',', 3, 3).toDouble(), x / 10); // metres on a scaled plan
    }

    void badInputIsOneLineAndExitTwo_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("withFar");
        QTest::addColumn<QString>("says");
        QTest::newRow("no survey") << QStringList{"--survey", "missing.csv"} << false << "no survey";
        QTest::newRow("too few points") << QStringList{} << true << "reader 2 \"Far 倉\" (heard at 0 points";
        QTest::newRow("area") << QStringList{"--area", "garden"} << false << "--area";
        QTest::newRow("threshold") << QStringList{"--threshold", "300"} << false << "--threshold";
        QTest::newRow("unknown") << QStringList{"--bogus"} << false << "--bogus";
    }
    void badInputIsOneLineAndExitTwo()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, withFar);
        QFETCH(QString, says);
        QTemporaryDir dir;
        const QString layout = dir.filePath("site.ini");
        QVERIFY(writeFile(layout, layoutIni(withFar)));
        QVERIFY(writeFile(dir.filePath("site.survey.csv"), surveyFileBytes(exactSurvey(withFar), 10)));
        for (const QString &mode : {QStringLiteral("--survey-model"), QStringLiteral("--suggest-readers")}) {
            QStringList args{mode, layout};
            if (mode == "--suggest-readers" && !arguments.contains("--threshold"))
                args << "--threshold" << "141";
            for (QString a : arguments)
                args << a.replace("missing.csv", dir.filePath("missing.csv"));
            const Run r = runApp(args);
            QCOMPARE(r.code, 2);
            QVERIFY(r.out.isEmpty());
            QCOMPARE(r.err.count('\n'), 1);
            QVERIFY2(r.err.contains(says), qPrintable(r.err));
        }
        // The suggestions need a threshold.
        const Run r = runApp({"--suggest-readers", layout});
        QCOMPARE(r.code, 2);
        QVERIFY(r.err.contains("--threshold"));
    }
};

QTEST_GUILESS_MAIN(TstReaderModel)
#include "tst_readermodel.moc"
