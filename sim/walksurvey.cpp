// korvi-walk-survey: a coverage survey without a surveyor. It starts korvi-reader-sim with a
// scenario whose walker carries TAG 1, runs the tool's run engine on every reader over loopback
// TCP, and takes a survey point at the walker's position at fixed intervals, or with --route
// walks the walker's path as a route: a click where it sets off and at every turn as it gets
// there, each stretch cut into samples as the window does it. The points go to the layout's
// survey file; a coverage map picture can be drawn at the end, and the walker's true positions
// can be logged to check the samples against.

#include "scenario.h"
#include "simlog.h"
#include "walker.h"

#include "core/clock.h"
#include "layout/layoutsnapshot.h"
#include "session/runsession.h"
#include "survey/coveragepicture.h"
#include "survey/pointtaker.h"
#include "survey/surveyfile.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <memory>

using namespace korvi;
using namespace korvi::sim;

namespace {

int fail(const QString &text)
{
    std::fprintf(stderr, "korvi-walk-survey: %s\n", qPrintable(text));
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    // Drawing the picture needs fonts, not a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName("korvi-walk-survey");

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Runs a synthetic coverage survey: korvi-reader-sim plays the scenario's readers and its walker\n"
        "carries TAG 1; every few seconds a survey point is taken where the walker is. Readers of the\n"
        "scenario are matched to the layout's devices by name. The points are written to the layout's\n"
        "survey file (LAYOUT.survey.csv) or to --out.");
    parser.addHelpOption();
    const QCommandLineOption scenarioOption("scenario", "Scenario with a walker and readers with positions.",
                                            "FILE");
    const QCommandLineOption layoutOption("layout", "The layout the survey belongs to.", "LAYOUT.ini");
    const QCommandLineOption pointsOption("points", "Number of points to take (default 20).", "N", "20");
    const QCommandLineOption everyOption("every", "Seconds between points (default 1).", "SECONDS", "1");
    const QCommandLineOption outOption("out", "Survey file to write instead of the layout's.", "FILE");
    const QCommandLineOption replaceOption("replace", "Replace an existing survey file.");
    const QCommandLineOption pictureOption(
        "picture", "Also draw the coverage map (best of all readers) as PNG or PDF.", "FILE");
    const QCommandLineOption thresholdOption("threshold", "Lowest value counted as covered (default 141).",
                                             "VALUE", "141");
    const QCommandLineOption simOption(
        "sim", "The simulator (default: korvi-reader-sim beside this program).", "PATH");
    const QCommandLineOption routeOption(
        "route",
        "Walk the walker's path once as a walked route (clicks at its start and at every point of the "
        "path as the walker reaches it, two clicks where it pauses) instead of taking points.");
    const QCommandLineOption truthOption(
        "truth",
        "Log the walker's true position every 50 ms and each click of the route to FILE (CSV: "
        "kind,wall_ms,tick,x,y with kind \"walker\" or \"click\"; tick is the run's millisecond clock).",
        "FILE");
    const QCommandLineOption reportLogOption(
        "report-log", "Pass --report-log FILE to the simulator: every report it sends, with its time.",
        "FILE");
    parser.addOptions({scenarioOption, layoutOption, pointsOption, everyOption, outOption, replaceOption,
                       pictureOption, thresholdOption, simOption, routeOption, truthOption, reportLogOption});
    parser.process(app);
    if (!parser.isSet(scenarioOption) || !parser.isSet(layoutOption))
        return fail("give --scenario FILE and --layout LAYOUT.ini (see --help)");

    bool ok1 = false, ok2 = false, ok3 = false;
    const int pointCount = parser.value(pointsOption).toInt(&ok1);
    const double every = parser.value(everyOption).toDouble(&ok2);
    const int threshold = parser.value(thresholdOption).toInt(&ok3);
    if (!ok1 || pointCount < 1 || !ok2 || !(every >= 0.05) || !ok3 || threshold < 0 || threshold > 255)
        return fail(
            "--points needs a count from 1, --every at least 0.05 seconds, --threshold a value 0..255");

    Scenario scenario;
    {
        QFile file(parser.value(scenarioOption));
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString()));
        if (const QString err = parseScenario(file.readAll(), &scenario); !err.isEmpty())
            return fail(QStringLiteral("%1: %2").arg(file.fileName(), err));
    }
    if (!scenario.hasWalker)
        return fail("the scenario has no \"walker\"");
    if (parser.isSet(routeOption) && (scenario.walker.path.size() < 2 || !(scenario.walker.speed > 0)))
        return fail("--route needs a walker path of two points or more and a speed");
    QByteArray tag1;
    for (const ReaderConfig &r : scenario.readers) {
        for (const TagConfig &t : r.tags) {
            if (t.kind == TagConfig::Kind::Walker && tag1.isEmpty())
                tag1 = r.model == ReaderModel::RM800 ? t.id.toUpper() : t.id;
        }
    }
    if (tag1.isEmpty())
        return fail("no reader of the scenario has a \"walker\" tag");

    const QString layoutPath = parser.value(layoutOption);
    QString err;
    if (!QFileInfo::exists(layoutPath))
        return fail(QStringLiteral("%1 does not exist").arg(layoutPath));
    const std::optional<LayoutSnapshot> read = readLayoutSnapshot(layoutPath, CodePage::utf8(), &err);
    if (!read)
        return fail(err);
    const LayoutSnapshot &layout = *read;

    // Scenario readers in order; each must be a device of the layout with the same name. The
    // device runs with the reader model of the scenario, on the link the simulator gives it.
    QList<DeviceRecord> links;
    QList<RunDevice> devices;
    for (const ReaderConfig &r : scenario.readers) {
        int slot = 0;
        for (const DeviceRecord &d : layout.devices) {
            if (d.DeviceName == r.name)
                slot = d.UnitNo;
        }
        if (slot == 0)
            return fail(QStringLiteral("the layout has no device named \"%1\"").arg(r.name));
        DeviceRecord link = *layout.device(slot);
        link.DeviceType = r.model == ReaderModel::QL ? kTypeQL : kTypeRM800;
        links.append(link);
        devices.append({slot, r.name, link.DeviceType, QString()});
    }
    std::sort(devices.begin(), devices.end(),
              [](const RunDevice &a, const RunDevice &b) { return a.slot < b.slot; });

    const QString outPath = parser.isSet(outOption) ? parser.value(outOption) : surveyFilePath(layoutPath);
    // A window that surveys this layout holds its survey lock: replacing or appending to its file
    // under it would mix two surveys. Where no lock can be made (a read-only folder), writing the
    // file fails anyway and says so.
    SurveyLock lock(layoutPath);
    QString holder;
    if (lock.take(&holder) == SurveyLock::Result::HeldElsewhere)
        return fail(QStringLiteral("the layout is being surveyed elsewhere (%1); stop that survey first").arg(holder));
    if (QFile::exists(outPath)) {
        if (!parser.isSet(replaceOption))
            return fail(QStringLiteral("%1 exists; give --replace to start a new survey").arg(outPath));
        if (!QFile::remove(outPath))
            return fail(QStringLiteral("cannot remove %1").arg(outPath));
    }

    // The walker sets off now, by the clock the simulator reads too.
    const qint64 startNs = monotonicNs();
    const QString simPath = parser.isSet(simOption)
                                ? parser.value(simOption)
                                : QDir(QCoreApplication::applicationDirPath()).filePath("korvi-reader-sim");
    QProcess sim;
    // The simulator's log is shown only when something goes wrong.
    const auto simLog = [&sim] { return QString::fromLocal8Bit(sim.readAllStandardError()).trimmed(); };
    QStringList simArguments{"--scenario",     parser.value(scenarioOption), "--address", "127.0.0.1",
                             "--walker-start", QString::number(startNs)};
    if (parser.isSet(reportLogOption))
        simArguments << "--report-log" << parser.value(reportLogOption);
    sim.start(simPath, simArguments);
    if (!sim.waitForStarted(10000))
        return fail(QStringLiteral("cannot start %1: %2").arg(simPath, sim.errorString()));
    QByteArray ready;
    while (!ready.endsWith('\n')) {
        if (!sim.waitForReadyRead(20000))
            return fail(QStringLiteral("the simulator did not get ready: %1").arg(simLog()));
        ready += sim.readLine();
    }
    const QList<QByteArray> tokens = ready.trimmed().split(' ');
    if (tokens.value(0) != "READY" || tokens.size() != links.size() + 1)
        return fail(QStringLiteral("unexpected answer from the simulator: %1").arg(QString::fromUtf8(ready)));

    // Readers on TCP are run by the engine; offline or serial ones are not heard, but stay in
    // every point as readers that did not hear the walker.
    QList<DeviceRecord> heard;
    for (qsizetype i = 0; i < links.size(); ++i) {
        const QList<QByteArray> parts = tokens[i + 1].split(':');
        if (parts.value(0) != "tcp")
            continue;
        DeviceRecord device = links[i];
        device.Manner = kMannerTcp;
        device.IPAddress = QStringLiteral("127.0.0.1");
        device.PortNo = qint32(parts.value(2).toUInt());
        heard.append(device);
    }

    const Clock clock;
    const auto now = [&clock] { return EventTime{clock.milliseconds(), QDateTime::currentMSecsSinceEpoch()}; };
    SurveyPointTaker taker;
    RunStarted started;
    started.time = now();
    started.tag1 = QString::fromLatin1(tag1);
    started.devices = devices;
    taker.runStarted(started);

    RunSession session;
    session.setClock(&clock);
    QObject::connect(&session, &RunSession::sourceCreated, &app, [&taker](RunEventSource *source) {
        QObject::connect(source, &RunEventSource::readingDecoded, source,
                         [&taker](const Reading &reading) { taker.reading(reading); });
    });
    session.start(heard, QString::fromLatin1(tag1), QString());

    SurveyFileWriter writer(outPath, layout.pixelsPerMetre);
    QList<SurveyPoint> points;
    int status = 0;

    QFile truth;
    if (parser.isSet(truthOption)) {
        truth.setFileName(parser.value(truthOption));
        if (!truth.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return fail(QStringLiteral("cannot write %1: %2").arg(truth.fileName(), truth.errorString()));
        truth.write("kind,wall_ms,tick,x,y\n");
    }
    const auto logTruth = [&truth](const char *kind, const EventTime &t, QPointF at) {
        if (truth.isOpen())
            truth.write(QStringLiteral("%1,%2,%3,%4,%5\n")
                            .arg(QLatin1String(kind))
                            .arg(t.wallMs)
                            .arg(t.tick)
                            .arg(at.x(), 0, 'f', 2)
                            .arg(at.y(), 0, 'f', 2)
                            .toLatin1());
    };
    const auto walkerNow = [&] {
        return walkerPosition(scenario.walker, double(monotonicNs() - startNs) / 1e9);
    };
    QTimer truthTimer;
    truthTimer.setInterval(50);
    QObject::connect(&truthTimer, &QTimer::timeout, &app, [&] { logTruth("walker", now(), walkerNow()); });
    if (truth.isOpen())
        truthTimer.start();

    // The route: the clicks a surveyor walking the path makes, in seconds from setting off.
    struct Click
    {
        double seconds;
        QPointF at;
    };
    QList<Click> clicks;
    if (parser.isSet(routeOption)) {
        const WalkerConfig &w = scenario.walker;
        double t = 0;
        clicks.append({0, w.path.value(0)});
        for (qsizetype i = 0; i + 1 < w.path.size(); ++i) {
            if (w.pause > 0) {
                t += w.pause;
                clicks.append({t, w.path[i]}); // stood there: a second click at the same place
            }
            t += QLineF(w.path[i], w.path[i + 1]).length() / w.speed;
            clicks.append({t, w.path[i + 1]});
        }
    }
    std::optional<EventTime> lastClickTime;
    QPoint lastClickAt;
    qsizetype nextClick = 0;
    QTimer clickTimer;
    clickTimer.setSingleShot(true);
    clickTimer.setTimerType(Qt::PreciseTimer);
    const auto scheduleClick = [&] {
        const qint64 dueNs = startNs + qint64(clicks[nextClick].seconds * 1e9);
        clickTimer.start(int(std::max<qint64>(0, (dueNs - monotonicNs()) / 1000000)));
    };
    QObject::connect(&clickTimer, &QTimer::timeout, &app, [&] {
        // Not before the walker gets there.
        const qint64 dueNs = startNs + qint64(clicks[nextClick].seconds * 1e9);
        if (monotonicNs() < dueNs) {
            clickTimer.start(1);
            return;
        }
        const EventTime t = now();
        const QPoint at = clicks[nextClick].at.toPoint();
        logTruth("click", t, clicks[nextClick].at);
        if (lastClickTime) {
            const QList<SurveyPoint> samples =
                taker.takeStretch(int(points.size()) + 1, 1, lastClickAt, *lastClickTime, at, t);
            QString why;
            if (!writer.append(samples, &why)) {
                status = fail(why);
                app.quit();
                return;
            }
            points.append(samples);
            std::printf("stretch to %d,%d: %d samples\n", at.x(), at.y(), int(samples.size()));
            std::fflush(stdout);
        }
        lastClickTime = t;
        lastClickAt = at;
        // Every report from this click on counts for the next stretch.
        taker.keepFrom(t.tick);
        if (++nextClick >= clicks.size())
            app.quit();
        else
            scheduleClick();
    });

    QTimer timer;
    timer.setInterval(int(std::lround(every * 1000)));
    QObject::connect(&timer, &QTimer::timeout, &app, [&] {
        const EventTime t = now();
        const QPointF at = walkerPosition(scenario.walker, double(monotonicNs() - startNs) / 1e9);
        const SurveyPoint point = taker.take(int(points.size()) + 1, at.toPoint(), t);
        QString why;
        if (!writer.append(point, &why)) {
            status = fail(why);
            app.quit();
            return;
        }
        points.append(point);
        std::printf("point %d at %d,%d: heard by %d of %d readers, best %d\n", point.number, point.pos.x(),
                    point.pos.y(), point.heardCount(), int(point.readings.size()), point.bestValue());
        std::fflush(stdout);
        if (points.size() >= pointCount)
            app.quit();
    });
    if (clicks.isEmpty())
        timer.start();
    else
        scheduleClick();
    QObject::connect(&sim, &QProcess::finished, &app, [&] {
        status = fail(QStringLiteral("the simulator stopped: %1").arg(simLog()));
        app.quit();
    });
    app.exec();
    session.stop();
    QObject::disconnect(&sim, nullptr, &app, nullptr);
    sim.terminate();
    sim.waitForFinished(5000);
    if (status != 0)
        return status;

    // The summary, and the picture of the best of all readers.
    QImage plan;
    if (!layout.pictureName.isEmpty()) {
        const QFileInfo pic(layout.pictureName);
        // Relative names belong to the program folder in the tool; here the layout's folder is tried first.
        if (!plan.load(pic.isAbsolute() ? pic.filePath()
                                        : QFileInfo(layoutPath).dir().filePath(layout.pictureName)))
            plan.load(QDir(QCoreApplication::applicationDirPath()).filePath(layout.pictureName));
    }
    const QSize area = plan.isNull() ? QSize(800, 600) : plan.size();
    if (truth.isOpen())
        truth.close();
    CoverageScene scene = makeCoverageScene(points, 0, area);
    scene.plan = plan;
    scene.thresholdBand = thresholdBandFor(threshold);
    for (const RunDevice &d : devices) {
        const DeviceRecord &rec = *layout.device(d.slot);
        scene.readers.append(
            {d.slot, d.name, QPoint(rec.SavedLeft + kMarkerSize / 2, rec.SavedTop + kMarkerSize / 2)});
    }
    const HoleSummary holes = summariseHoles(scene.grid, scene.thresholdBand);
    std::printf("%d points in %s; %.1f %% of the surveyed area below %s\n", int(points.size()),
                qPrintable(outPath), 100 * holes.holeShare(), qPrintable(thresholdText(scene.thresholdBand)));
    if (parser.isSet(pictureOption)) {
        const CoverageCaption caption{QFileInfo(layoutPath).fileName(), QStringLiteral("all readers (best)"),
                                      QDateTime::currentDateTime(), QString()};
        if (!exportCoveragePicture(parser.value(pictureOption), scene, caption, &err))
            return fail(err);
    }
    return 0;
}
