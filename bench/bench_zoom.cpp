// Zoom of a large floor plan: a 10,000 x 8,000 plan with 100 readers during a run of 100 reports
// a second from each (korvi-reader-sim on loopback TCP). Prints how long a zoom step takes to
// repaint the map (keys to the window, until the map is painted again), the run's CPU at 100 %
// and at "fit", and the peak memory of opening the plan, of the map picture and of the coverage
// map's export, with the targets.
#include "app/mapwindow.h"
#include "layout/layoutsnapshot.h"
#include "survey/coveragepicture.h"
#include "views/mappicture.h"

#include "benchsupport.h"
#include "quietdialogs.h"

#include <QApplication>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <malloc.h>
#include <vector>

namespace {

using bench::cpuSeconds;
using bench::QuietDialogs;
using bench::monotonicNs;
using bench::runEventLoop;
using bench::Simulator;

const QString kTag1 = QStringLiteral("2010072910309001");
constexpr QSize kPlan(10000, 8000);
constexpr int kReaders = 100;
constexpr int kRate = 100;

void resetPeak()
{
    ::malloc_trim(0); // freed pages of the step before do not count as this one's
    bench::resetPeakMemory();
}
double peakMb() { return bench::peakMemoryMb(); }
double residentMb() { return bench::residentMemoryMb(); }

// A plan that looks like a scan: walls and rooms in dark lines on a light ground.
bool writePlan(const QString &path)
{
    QImage plan(kPlan, QImage::Format_RGB32);
    plan.fill(QColor(245, 243, 235));
    QPainter p(&plan);
    p.setPen(QPen(QColor(40, 40, 40), 12));
    for (int x = 0; x < kPlan.width(); x += 700)
        p.drawLine(x, 0, x, kPlan.height());
    for (int y = 0; y < kPlan.height(); y += 500)
        p.drawLine(0, y, kPlan.width(), y);
    p.end();
    QImageWriter writer(path, "jpeg");
    writer.setQuality(80);
    return writer.write(plan);
}

// Readers spread over the whole plan, ten by ten; or `inFirstScreen`: ten by ten within the
// part of the map a 1200 x 600 window shows at 100 %.
bool writeLayout(const QString &path, const QString &picture, const QStringList &links, bool inFirstScreen = false)
{
    QByteArray ini = "[KORVI]\r\nPicture=" + picture.toUtf8() + "\r\n";
    for (int n = 1; n <= kReaders; ++n) {
        const QString link = links.value(n - 1);
        if (!link.startsWith(u"tcp:"))
            return false;
        // Spread over the whole plan, ten by ten.
        ini += QStringLiteral("[KORVI%1]\r\nName=Reader %2\r\nCommunication=%3\r\nTop=%4\r\nLeft=%5\r\nType=%6\r\n")
                   .arg(n, 3, 10, QLatin1Char('0'))
                   .arg(n)
                   .arg(link.mid(4))
                   .arg(inFirstScreen ? 10 + (n - 1) / 10 * 50 : 300 + (n - 1) / 10 * 750)
                   .arg(inFirstScreen ? 10 + (n - 1) % 10 * 95 : 300 + (n - 1) % 10 * 950)
                   .arg(n % 2 ? 1 : 2)
                   .toLatin1();
    }
    ini += "[TAG01]\r\n01=" + kTag1.toLatin1() + "\r\n";
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(ini) == ini.size();
}

double quantile(std::vector<double> v, double q)
{
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(std::max(1.0, std::ceil(q * double(v.size())))) - 1)];
}

// Counts the paints of the map's viewport and its floor plan.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

double runCpu(int ms)
{
    const double cpu0 = cpuSeconds();
    const qint64 t0 = monotonicNs();
    runEventLoop(ms);
    return 100.0 * (cpuSeconds() - cpu0) / (double(monotonicNs() - t0) / 1e9);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    // The zooms the window remembers go to settings of the benchmark's own, not the user's.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    QApplication app(argc, argv);
    const int seconds = argc > 2 && QByteArray(argv[1]) == "--seconds" ? std::max(1, atoi(argv[2])) : 5;

    const QString planPath = dir.filePath(QStringLiteral("plan.jpg"));
    std::printf("Zoom of a %d x %d plan, %d readers at %d reports/s each, runs of %d s\n", kPlan.width(),
                kPlan.height(), kReaders, kRate, seconds);
    if (!writePlan(planPath)) {
        std::fprintf(stderr, "cannot write the plan\n");
        return 1;
    }
    ::malloc_trim(0);

    QStringList args{QStringLiteral("--signal-sequence")};
    for (int n = 1; n <= kReaders; ++n)
        args << QStringLiteral("--reader")
             << QStringLiteral("model=%1,tcp=0,tag=%2:0:%3").arg(n % 2 ? u"QL" : u"RM800", kTag1).arg(kRate);
    Simulator sim;
    QString error;
    const QStringList links = sim.start(args, dir.path(), &error);
    const QString layout = dir.filePath(QStringLiteral("site.ini"));
    const QString firstScreen = dir.filePath(QStringLiteral("first-screen.ini"));
    if (!error.isEmpty() || !writeLayout(layout, planPath, links) ||
        !writeLayout(firstScreen, planPath, links, true)) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(error));
        return 1;
    }

    auto window = korvi::createMainWindow(nullptr, dir.path());
    korvi::MapWindow &w = *window;
    w.setFileDialogs(std::make_unique<QuietDialogs>());
    w.placeOnScreen(QRect(0, 0, 1920, 1040), QRect(0, 0, 1920, 1080));
    w.show();
    runEventLoop(200);

    const double before = residentMb();
    resetPeak();
    const qint64 l0 = monotonicNs();
    w.OpenLayoutAtStart(layout);
    w.setRunTagText(1, kTag1);
    runEventLoop(200);
    const double loadMs = double(monotonicNs() - l0) / 1e6 - 200;
    const double openPeak = peakMb() - before;
    if (w.floorPlan().picture.size() != kPlan) {
        std::fprintf(stderr, "the plan did not open\n");
        return 1;
    }

    w.startRun();
    if (!w.showsRun()) {
        std::fprintf(stderr, "the run did not start\n");
        return 1;
    }
    runEventLoop(2000); // links up, first readings shown

    // Zoom steps through the whole range and back, each timed from the key to the map painted.
    PaintCounter counter;
    QWidget *viewport = w.mapView()->viewport();
    viewport->installEventFilter(&counter);
    w.floorPlanWidget()->installEventFilter(&counter);
    std::vector<double> stepMs;
    for (int round = 0; round < 4; ++round) {
        for (Qt::Key key : {Qt::Key_Minus, Qt::Key_Plus}) {
            for (int i = 0; i < 12; ++i) {
                const int paints = counter.paints;
                const qint64 t0 = monotonicNs();
                QTest::keyClick(w.windowHandle(), key, Qt::ControlModifier);
                // Until the map is painted again: the update request the step posted.
                for (int spin = 0; spin < 200 && counter.paints == paints; ++spin)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                stepMs.push_back(double(monotonicNs() - t0) / 1e6);
                QCoreApplication::processEvents();
            }
        }
    }

    // The run's CPU at 100 % and at fit. At 100 % only the few readers in the visible part of
    // the plan have their boxes painted; fitted, all 100 have. So the fit is also set against the
    // same plan at 100 % with every reader placed in view, where the same 100 panels are painted.
    auto panelsInView = [&w, viewport] {
        int n = 0;
        for (int slot = 1; slot <= kReaders; ++slot) {
            const QWidget *panel = w.deviceWidget(slot);
            n += panel && QRect(QPoint(0, 0), viewport->size())
                              .contains(QRect(panel->mapTo(viewport, QPoint(0, 0)), panel->size()));
        }
        return n;
    };
    PaintCounter planPaints;
    w.floorPlanWidget()->installEventFilter(&planPaints);
    QTest::keyClick(w.windowHandle(), Qt::Key_0, Qt::ControlModifier);
    runEventLoop(1000);
    planPaints.paints = 0;
    const int inViewActual = panelsInView();
    const double cpuActual = runCpu(seconds * 1000);
    int planPaintsInRuns = planPaints.paints;
    for (int i = 0; i < 15; ++i)
        QTest::keyClick(w.windowHandle(), Qt::Key_Minus, Qt::ControlModifier);
    runEventLoop(1000);
    planPaints.paints = 0;
    const int inViewFit = panelsInView();
    const double cpuFit = runCpu(seconds * 1000);
    planPaintsInRuns += planPaints.paints;
    w.stopRun();
    w.OpenLayoutAtStart(firstScreen);
    w.setRunTagText(1, kTag1);
    QTest::keyClick(w.windowHandle(), Qt::Key_0, Qt::ControlModifier);
    w.mapView()->horizontalScrollBar()->setValue(0);
    w.mapView()->verticalScrollBar()->setValue(0);
    w.startRun();
    runEventLoop(2000);
    const int inViewAll = panelsInView();
    const double cpuAll = runCpu(seconds * 1000);
    // The map picture and the coverage map of the plan, as the views and the survey export them.
    const double pictureBase = residentMb();
    resetPeak();
    {
        korvi::MapPicture picture(w, {QStringLiteral("site.ini"), kTag1, QString(), QDateTime::currentDateTime()});
        QString err;
        if (!picture.save(dir.filePath(QStringLiteral("map.png")), &err))
            std::fprintf(stderr, "map picture: %s\n", qPrintable(err));
    }
    const double picturePeak = peakMb() - pictureBase;
    const double coverageBase = residentMb();
    resetPeak();
    {
        QList<korvi::SurveyPoint> points;
        korvi::CoverageScene scene = korvi::makeCoverageScene(points, 0, w.floorPlan().area.size());
        scene.plan = w.floorPlan().picture;
        QString err;
        if (!korvi::exportCoveragePicture(dir.filePath(QStringLiteral("coverage.png")), scene,
                                          {QStringLiteral("site.ini"), QStringLiteral("all readers (best)"),
                                           QDateTime::currentDateTime(), QString()},
                                          &err))
            std::fprintf(stderr, "coverage map: %s\n", qPrintable(err));
    }
    const double coveragePeak = peakMb() - coverageBase;
    w.stopRun();

    const double p50 = quantile(stepMs, 0.5), p99 = quantile(stepMs, 0.99);
    const double planMb = double(kPlan.width()) * kPlan.height() * 4 / 1048576.0;
    std::printf("\n%-46s %10s %10s\n", "figure", "measured", "target");
    std::printf("%-46s %10.0f %10s\n", "open layout with the plan, ms", loadMs, "-");
    std::printf("%-46s %10.0f %10.0f\n", "open: peak memory above before, MB", openPeak, planMb * 1.5 + 100);
    std::printf("%-46s %10.1f %10s\n", "zoom step to map painted, p50 ms", p50, "-");
    std::printf("%-46s %10.1f %10.0f\n", "zoom step to map painted, p99 ms", p99, 50.0);
    std::printf("%-46s %10.1f %10s\n", qPrintable(QStringLiteral("run CPU at 100 %, %1 panels in view, %").arg(inViewActual)), cpuActual, "-");
    std::printf("%-46s %10.1f %10s\n", qPrintable(QStringLiteral("run CPU at 100 %, %1 panels in view, %").arg(inViewAll)), cpuAll, "-");
    std::printf("%-46s %10.1f %10s\n", qPrintable(QStringLiteral("run CPU at fit, %1 panels in view, %").arg(inViewFit)), cpuFit, "-");
    std::printf("%-46s %10.1f %10.0f\n", "fit minus 100 %, same panels in view, points", cpuFit - cpuAll, 2.0);
    std::printf("%-46s %10d %10d\n", "floor plan repaints during the runs", planPaintsInRuns, 0);
    std::printf("%-46s %10.0f %10.0f\n", "map picture export: peak above base, MB", picturePeak, planMb * 1.2 + 100);
    std::printf("%-46s %10.0f %10.0f\n", "coverage export: peak above base, MB", coveragePeak, planMb * 2.2 + 100);
    std::printf("%-46s %10.0f %10s\n", "peak resident of the whole run, MB", bench::processMemoryMb("VmPeak") > 0 ? peakMb() : NAN, "-");
    const bool ok = p99 <= 50 && cpuFit - cpuAll <= 2 && openPeak <= planMb * 1.5 + 100 &&
                    picturePeak <= planMb * 1.2 + 100 && coveragePeak <= planMb * 2.2 + 100;
    std::printf("\n%s\n", ok ? "all targets met" : "TARGETS MISSED");
    return ok ? 0 : 2;
}
