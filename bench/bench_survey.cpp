// Coverage survey figures:
//  1. computing and drawing the coverage map of the demo floor plan (788 x 572) from 200 points
//     with 100 readers each: the best of all readers, one reader, and the exported picture;
//  2. the same from 2,000 samples of walked routes with 100 readers each, and the survey report
//     of that survey (100 reader pages);
//  3. the time from a click on the floor plan to the painted survey point, while the window
//     monitors 100 simulated readers over loopback TCP.
#include "app/mapwindow.h"
#include "app/runfeatures.h"
#include "survey/coveragepicture.h"
#include "survey/surveycontroller.h"
#include "survey/surveyreport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Times the coverage map, the survey report and the reaction to a click. The first two parts work
// on synthetic surveys built from fixed random seeds, so repeated runs draw the same data, and
// call the survey functions directly without a window. The click part starts the reader simulator,
// writes a layout from the ports it reports, opens the real main window on it and sends mouse
// clicks while readings flow. Durations are gathered in milliseconds and reduced by figures(),
// which the three parts share.
const QString kTag1 = QStringLiteral("2010072910309001");

struct Figures
{
    double median = 0, p90 = 0, max = 0;
};

// Takes its own copy, so sorting leaves the caller's list in run order. The list must not be
// empty, because the elements are indexed without a check.
Figures figures(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    // For 30 runs these are indexes 15, 27 and 29. With 5 runs or fewer the p90 index is the last
    // one, so p90 equals the maximum.
    return {ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.back()};
}

// Points at random places with random values, which gives the map no smooth areas. bounded()
// excludes its limit, so positions stay inside the area.
QList<korvi::SurveyPoint> randomSurvey(QSize area, int points, int readers)
{
    QRandomGenerator rng(17);
    QList<korvi::SurveyPoint> out;
    for (int n = 1; n <= points; ++n) {
        korvi::SurveyPoint p;
        p.number = n;
        p.pos = QPoint(int(rng.bounded(area.width())), int(rng.bounded(area.height())));
        for (int s = 1; s <= readers; ++s) {
            // Three readings in four are heard on average. An unheard one is still appended, with
            // value -1 and count 0, so a point has an entry for each reader.
            const bool heard = rng.bounded(4) != 0;
            p.readings.append(
                {s, QStringLiteral("Reader %1").arg(s), heard ? int(rng.bounded(256)) : -1, heard ? 3 : 0});
        }
        out.append(p);
    }
    return out;
}

void coverageFigures()
{
    QImage plan(QStringLiteral(KORVI_SOURCE_DIR "/resources/floorplan.jpg"));
    // A blank plan of the same size stands in when the picture cannot be loaded, so the map has
    // the same number of cells.
    if (plan.isNull())
        plan = QImage(788, 572, QImage::Format_RGB32);
    const QList<korvi::SurveyPoint> points = randomSurvey(plan.size(), 200, 100);
    std::printf(
        "Coverage of a %dx%d floor plan, 200 points x 100 readers, 4-pixel cells (ms over 30 runs):\n",
        plan.width(), plan.height());
    // Slot 0 asks for the best of all readers, slot 1 for the reader with that number.
    for (int slot : {0, 1}) {
        std::vector<double> compute, draw;
        for (int i = 0; i < 30; ++i) {
            // The timer runs on through both steps: compute is read halfway, and draw therefore
            // includes it. The painter is ended before the second reading, so finishing the
            // picture counts as well.
            QElapsedTimer t;
            t.start();
            korvi::CoverageScene scene = korvi::makeCoverageScene(points, slot, plan.size());
            scene.plan = plan;
            compute.push_back(double(t.nsecsElapsed()) / 1e6);
            QImage target(plan.size(), QImage::Format_ARGB32_Premultiplied);
            QPainter p(&target);
            korvi::paintCoverage(p, scene);
            p.end();
            draw.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        const Figures c = figures(compute), d = figures(draw);
        std::printf("  %-22s compute %6.1f / %6.1f / %6.1f   compute+draw %6.1f / %6.1f / %6.1f  (median / "
                    "p90 / max)\n",
                    slot == 0 ? "best of all readers" : "one reader", c.median, c.p90, c.max, d.median, d.p90,
                    d.max);
    }
    std::vector<double> exportMs;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        korvi::CoverageScene scene = korvi::makeCoverageScene(points, 0, plan.size());
        scene.plan = plan;
        const QImage image = korvi::renderCoveragePicture(
            scene, {"bench.ini", "all readers (best)", QDateTime::currentDateTime(), {}});
        exportMs.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("  export picture (map + legend panel, not encoded): median %.1f ms\n",
                figures(exportMs).median);
}

// Readers on a 10 x 10 grid over the plan, each heard the better the closer the sample.
QList<korvi::CoverageReaderMark> gridReaders(QSize area)
{
    QList<korvi::CoverageReaderMark> readers;
    for (int s = 1; s <= 100; ++s) {
        // Puts each reader in the middle of its grid cell. For s = 12 on a 788 x 572 plan, column
        // 1 and row 1 give x = 788 * 3 / 20 = 118 and y = 572 * 3 / 20 = 85.
        const QPoint at(area.width() * (2 * ((s - 1) % 10) + 1) / 20, area.height() * (2 * ((s - 1) / 10) + 1) / 20);
        readers.append({s, QStringLiteral("Reader %1").arg(s), at});
    }
    return readers;
}

// 2,000 samples of four walks up and down the plan, a sample every 6 pixels or so.
QList<korvi::SurveyPoint> walkedSurvey(QSize area, const QList<korvi::CoverageReaderMark> &readers)
{
    QRandomGenerator rng(23);
    QList<korvi::SurveyPoint> out;
    const int lanes = 8;
    const int perLane = 250;
    for (int n = 0; n < lanes * perLane; ++n) {
        const int lane = n / perLane;
        const int step = n % perLane;
        // Odd lanes run backwards, so one lane begins at the side where the last one ended.
        // Dividing by perLane - 1 lets t reach both 0 and 1.
        const double t = double(lane % 2 ? perLane - 1 - step : step) / (perLane - 1);
        korvi::SurveyPoint p;
        p.number = n + 1;
        // Two lanes make one route: lanes 0 and 1 are route 1, lanes 6 and 7 are route 4.
        p.route = 1 + lane / 2;
        p.pos = QPoint(int(10 + t * (area.width() - 20)), area.height() * (2 * lane + 1) / (2 * lanes));
        p.wallMs = 1'800'000'000'000 + n * 500;
        for (const korvi::CoverageReaderMark &r : readers) {
            const double d = std::hypot(r.centre.x() - p.pos.x(), r.centre.y() - p.pos.y());
            // The value falls by 0.6 per pixel and varies by up to 5 either way: at 100 pixels it
            // lies between 175 and 185. Below 60, which is reached some 300 pixels away, the
            // reader counts as not heard.
            const int value = int(240 - d * 0.6) + int(rng.bounded(11)) - 5;
            if (value < 60) {
                p.readings.append({r.slot, r.name, -1, 0});
                continue;
            }
            // The extra figures differ from the value and from one another, so a map drawn from
            // another measure does not simply repeat the same numbers.
            p.readings.append({r.slot, r.name, value, 4, value - 2.5, value - 8, value + 6});
        }
        out.append(p);
    }
    return out;
}

void routeFigures()
{
    QImage plan(QStringLiteral(KORVI_SOURCE_DIR "/resources/floorplan.jpg"));
    if (plan.isNull())
        plan = QImage(788, 572, QImage::Format_RGB32);
    const QList<korvi::CoverageReaderMark> readers = gridReaders(plan.size());
    const QList<korvi::SurveyPoint> points = walkedSurvey(plan.size(), readers);
    const double pixelsPerMetre = 40; // a reach of 3 m: 120 pixels
    korvi::CoverageOptions options;
    // These options are shared by the maps, the difference and the report below, so a change here
    // moves all three figures.
    options.reach = korvi::coverageReachPixels(pixelsPerMetre, korvi::kDefaultReachMetres);
    std::printf("Coverage of walked routes: 2,000 samples x 100 readers, mean of each window, 3 m reach "
                "(ms over 20 runs, target <= 300 ms):\n");
    options.measure = korvi::SurveyMeasure::Mean;
    for (int slot : {0, 1}) {
        std::vector<double> ms;
        for (int i = 0; i < 20; ++i) {
            QElapsedTimer t;
            // One figure covers computing and drawing together, unlike coverageFigures(), since
            // the target applies to the sum. The p90 is what gets compared with it.
            t.start();
            korvi::CoverageScene scene = korvi::makeCoverageScene(points, slot, plan.size(), options);
            scene.plan = plan;
            scene.readers = readers;
            scene.pixelsPerMetre = pixelsPerMetre;
            QImage target(plan.size(), QImage::Format_ARGB32_Premultiplied);
            QPainter p(&target);
            korvi::paintCoverage(p, scene);
            p.end();
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        const Figures f = figures(ms);
        std::printf("  %-22s compute+draw %6.1f / %6.1f / %6.1f  (median / p90 / max)  %s\n",
                    slot == 0 ? "best of all readers" : "one reader", f.median, f.p90, f.max,
                    f.p90 <= 300 ? "ok" : "OVER TARGET");
    }
    std::vector<double> diff;
    for (int i = 0; i < 10; ++i) {
        QElapsedTimer t;
        t.start();
        // Compares the full survey with its first 1,000 samples, which are lanes 0 to 3 and so
        // exactly routes 1 and 2.
        korvi::CoverageScene scene = korvi::makeDifferenceScene(points, points.mid(0, 1000), 0, plan.size(), options);
        scene.plan = plan;
        QImage target(plan.size(), QImage::Format_ARGB32_Premultiplied);
        QPainter p(&target);
        korvi::paintCoverage(p, scene);
        p.end();
        diff.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    const Figures d = figures(diff);
    std::printf("  %-22s compute+draw %6.1f / %6.1f / %6.1f  %s\n", "difference of two", d.median, d.p90, d.max,
                d.p90 <= 300 ? "ok" : "OVER TARGET");

    korvi::SurveyReportInput in;
    in.site = QStringLiteral("bench");
    in.layoutFile = QStringLiteral("/tmp/bench.ini");
    in.date = QDateTime::currentDateTime();
    in.tag1 = kTag1;
    in.surveyor = QStringLiteral("bench");
    in.plan = plan;
    in.area = plan.size();
    in.pixelsPerMetre = pixelsPerMetre;
    in.options = options;
    in.points = points;
    in.readers = readers;
    in.readerTableHeader = {"Slot", "Name"};
    // Rows have to follow the two columns of the header set above.
    for (const korvi::CoverageReaderMark &r : readers)
        in.readerTableRows.append({QString::number(r.slot), r.name});
    std::vector<double> reportMs, buildMs;
    qsizetype bytes = 0;
    for (int i = 0; i < 3; ++i) {
        // Read twice without a restart: buildMs is the part up to the finished report, reportMs
        // the whole including the PDF.
        QElapsedTimer t;
        t.start();
        const korvi::SurveyReport report = korvi::buildSurveyReport(in);
        buildMs.push_back(double(t.nsecsElapsed()) / 1e6);
        const QByteArray pdf = korvi::surveyReportPdf(report);
        bytes = pdf.size();
        // Saves the PDF for looking at. The write happens before the time is taken, so it adds to
        // the report figure when the variable is set.
        if (qEnvironmentVariableIsSet("KORVI_BENCH_REPORT")) {
            QFile out(qEnvironmentVariable("KORVI_BENCH_REPORT"));
            if (out.open(QIODevice::WriteOnly))
                out.write(pdf);
        }
        reportMs.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    const Figures r = figures(reportMs);
    std::printf("Survey report of that survey, 100 reader pages (target <= 5000 ms): median %.0f ms, max %.0f ms "
                "(maps computed in %.0f ms), %.1f MB  %s\n",
                r.median, r.max, figures(buildMs).median, double(bytes) / 1e6, r.max <= 5000 ? "ok" : "OVER TARGET");
}

// Counts paints of the survey points.
class PaintWatch : public QObject
{
public:
    // Object name of the widget to look for; while it is empty no paint is noted. The flag below
    // stays set until the caller clears it.
    QString waitingFor;
    bool painted = false;

protected:
    // Installed on the application object, it sees events before the widget they are meant for.
    // The flag thus goes up just before the point paints, but the waiting loop tests it after
    // processEvents() returns, when the paint has been delivered.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !waitingFor.isEmpty() && watched->objectName() == waitingFor)
            painted = true;
        return false;
    }
};

int clickFigures()
{
    QTemporaryDir dir;
    QProcess sim;
    QStringList args;
    for (int n = 1; n <= 100; ++n)
        args << "--reader"
             << QStringLiteral("model=%1,tcp=0,tag=%2:100-240/5:10").arg(n % 2 ? "QL" : "RM800", kTag1);
    sim.setStandardErrorFile(dir.filePath("sim.err"));
    sim.start(QStringLiteral(KORVI_SIM_PATH), args);
    QByteArray out;
    while (!out.contains('\n') && sim.waitForReadyRead(15000))
        out += sim.readAllStandardOutput();
    const QStringList links = QString::fromLatin1(out.left(out.indexOf('\n'))).split(' ', Qt::SkipEmptyParts);
    if (links.size() != 101 || links[0] != "READY") {
        std::fprintf(stderr, "bench_survey: the simulator did not get ready\n");
        return 1;
    }
    QByteArray ini;
    for (int n = 1; n <= 100; ++n) {
        ini += QStringLiteral("[KORVI%1]\nName=Reader %2\nCommunication=%3\nTop=%4\nLeft=%5\nType=%6\n")
                   .arg(n, 3, 10, QLatin1Char('0'))
                   .arg(n)
                   .arg(links[n].mid(4))
                   .arg(20 + (n - 1) / 10 * 50)
                   .arg(20 + (n - 1) % 10 * 75)
                   .arg(n % 2 ? 1 : 2)
                   .toLatin1();
    }
    ini += QStringLiteral("[TAG01]\n01=%1\n").arg(kTag1).toLatin1();
    const QString layout = dir.filePath("bench.ini");
    QFile f(layout);
    if (!f.open(QIODevice::WriteOnly) || f.write(ini) != ini.size())
        return 1;
    f.close();

    const std::unique_ptr<korvi::MapWindow> window = korvi::createMainWindow();
    korvi::MapWindow &w = *window;
    korvi::RunFeatureOptions options;
    options.layout = layout;
    korvi::SurveyController *survey = korvi::addRunFeatures(w, std::move(options)).survey;
    w.setRunTagText(1, kTag1);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return 1;
    w.startRun();
    QTest::qWait(3000); // links up, readings flowing
    survey->startSurvey();
    PaintWatch watch;
    qApp->installEventFilter(&watch);
    QRandomGenerator rng(5);
    std::vector<double> ms;
    int heard = 0;
    QWidget *plan = w.floorPlanWidget();
    for (int i = 1; i <= 60; ++i) {
        const QPoint at(10 + int(rng.bounded(plan->width() - 20)), 10 + int(rng.bounded(plan->height() - 20)));
        QWidget *target = w.mapCanvas()->childAt(at);
        if (target != plan) {
            QTest::qWait(50);
            continue; // on a status panel or an earlier point: takes none
        }
        watch.waitingFor = QStringLiteral("surveyPoint%1").arg(survey->points().size() + 1);
        watch.painted = false;
        QElapsedTimer t;
        t.start();
        QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {}, plan->mapTo(&w, at));
        while (!watch.painted && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        heard += survey->points().last().heardCount();
        QTest::qWait(100);
    }
    qApp->removeEventFilter(&watch);
    w.stopRun();
    sim.terminate();
    sim.waitForFinished(5000);
    const Figures c = figures(ms);
    std::printf(
        "Click to painted survey point during a run of 100 readers at 10 reports/s each, %zu clicks:\n"
        "  median %.1f ms, p90 %.1f ms, max %.1f ms; readers heard per point: %.1f of 100\n",
        ms.size(), c.median, c.p90, c.max, double(heard) / double(ms.size()));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Qt reads this variable when QApplication is constructed, so it must be set first. Offscreen
    // lets the bench run without a display; a value set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    coverageFigures();
    routeFigures();
    // Leaves before the click part, so neither the simulator nor a window is needed.
    if (app.arguments().contains("--coverage-only"))
        return 0;
    return clickFigures();
}
