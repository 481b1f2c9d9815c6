#include "app/commandline.h"
#include "app/demo.h"
#include "app/mapwindow.h"
#include "app/runfeatures.h"
#include "app/runlisteners.h"
#include "app/selftest.h"
#include "core/language.h"
#include "mqtt/mqtturl.h"
#include "mqtt/mqttwiring.h"
#include "mqtt/sitepublisher.h"
#include "mqtt/healthtopics.h"
#include "mqtt/positiontopics.h"
#include "survey/surveyfile.h"
#include "survey/taglocating.h"
#include "health/healthwatch.h"
#include "mqtt/sitewatch.h"
#include "record/replaysource.h"
#include "record/unattendedrun.h"
#include "serial/seriallinknotices.h"
#include "serial/serialports.h"
#include "survey/certifycommand.h"
#include <QGuiApplication>
#include "survey/locatecommand.h"
#include "survey/modelcommand.h"
#include "session/runsession.h"
#include "web/sharelayoutfile.h"
#include "web/shareserver.h"
#include "web/sharewindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

const char *const kNoDisplayAdvice =
    "run it on a desktop, or under a virtual display: xvfb-run -a korvi-signal-test";

// True when the environment names a display or a platform for the window. Without any, Qt's
// default platform (X11) cannot start and would abort.
bool displayNamed()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

// While the application object starts its platform, the platform's own messages are held back:
// a display that cannot be opened (a stale DISPLAY over ssh) is then reported in one line and a
// non-zero exit, instead of several lines of plugin diagnostics and an abort.
struct HeldMessage
{
    QtMsgType type;
    QByteArray category;
    QString text;
};
QtMessageHandler g_previousHandler = nullptr;
QList<HeldMessage> *g_held = nullptr;

void startupMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "korvi-signal-test: cannot open the display \"%s\"; %s\n",
                     qgetenv("DISPLAY").constData(), kNoDisplayAdvice);
        std::fflush(stderr);
        std::_Exit(1);
    }
    const QByteArray category(context.category ? context.category : "");
    if (g_held && category.startsWith("qt.qpa")) {
        g_held->append({type, category, text});
        return;
    }
    g_previousHandler(type, context, text);
}

// Ends holding back: messages of a start that succeeded are passed on as they came.
void releaseStartupMessages()
{
    QList<HeldMessage> *held = g_held;
    g_held = nullptr;
    qInstallMessageHandler(g_previousHandler);
    for (const HeldMessage &m : *held) {
        const QMessageLogContext context(nullptr, 0, nullptr, m.category.constData());
        g_previousHandler(m.type, context, m.text);
    }
    delete held;
}

QStringList argumentList(int argc, char *argv[])
{
    QStringList list;
    for (int i = 0; i < argc; ++i)
        list << QString::fromLocal8Bit(argv[i]);
    return list;
}

int fail(const QString &error)
{
    std::fprintf(stderr, "korvi-signal-test: %s\n", qPrintable(error));
    return 2;
}

// The two links of a share, one a line, for the user who asked for it (the only place they are
// written besides the window's share dialog).
void printShareLinks(const korvi::ShareServer &server)
{
    const QString host = server.linkHost();
    std::fprintf(stderr, "view: %s\nsurvey: %s\n", qPrintable(server.viewLink(host)),
                 qPrintable(server.surveyLink(host)));
    std::fflush(stderr);
}

// An unattended run: no window, no display; the application object is a core one.
int runHeadless(int argc, char *argv[], const korvi::CommandLine &options)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("korvi-signal-test"));
    korvi::RunSession session; // the live engine
    // Serial links that fail are named with the device tried, the way out of missing rights once.
    const auto printNotice = [](const QString &text) {
        std::fprintf(stderr, "korvi-signal-test: %s\n", qPrintable(text));
        std::fflush(stderr);
    };
    korvi::SerialLinkNotices notices(printNotice, printNotice);
    notices.followSession(session);
    korvi::UnattendedRun run(options, session);
    QString error;
    if (!run.prepare(&error))
        return fail(error);
    // Publishing to a broker: one more listener of the session, with its figures in the status
    // line and the summary.
    std::unique_ptr<korvi::SitePublisher> publisher;
    if (!options.mqttUrl.isEmpty()) {
        publisher = korvi::publishUnattendedRun(run, session, options, &error);
        if (!publisher)
            return fail(error);
    }
    std::unique_ptr<korvi::ShareServer> share;
    if (options.web) {
        const QHostAddress address =
            options.webAddress.isEmpty() ? QHostAddress(QHostAddress::Any) : QHostAddress(options.webAddress);
        share = std::make_unique<korvi::ShareServer>(session);
        if (address.isNull() || !share->start(address, options.webPort, &error))
            return fail(address.isNull() ? QCoreApplication::translate("main", "--web: \"%1\" is not an address").arg(options.webAddress)
                                         : error);
        share->setLayout(
            korvi::shareLayoutWithPlanFile(run.layout(), korvi::AppFolders::forProgram().pictureFolder()));
        printShareLinks(*share);
    }
    // Site health: one line per alert raised or ended, on the broker too when publishing.
    std::unique_ptr<korvi::HealthWatch> health;
    if (options.health) {
        health = std::make_unique<korvi::HealthWatch>(session);
        health->setLayout(run.layout());
        QObject::connect(health.get(), &korvi::HealthWatch::notice, printNotice);
        QObject::connect(&health->health(), &korvi::SiteHealth::alertRaised, [printNotice](const korvi::HealthAlert &a) {
            printNotice(korvi::healthAlertLine(a));
        });
        QObject::connect(&health->health(), &korvi::SiteHealth::alertEnded, [printNotice](const korvi::HealthAlert &a) {
            printNotice(korvi::healthAlertLine(a));
        });
        if (!options.baseline.isEmpty() && !health->learnFromRecording(options.baseline, &error))
            return fail(QStringLiteral("--baseline %1: %2").arg(options.baseline, error));
    }
    // Where each tag is (--locate-tags): one more listener of the session; each tag's position is
    // said when it appears and when no reader hears the tag any more, and published.
    std::unique_ptr<korvi::TagLocating> locating;
    if (options.locateTags) {
        const korvi::LayoutSnapshot &layout = run.layout();
        QList<korvi::SurveyReader> known;
        for (const korvi::DeviceRecord &d : layout.devices)
            known.append({d.UnitNo, d.DeviceName});
        const korvi::SurveyFileChoice survey = korvi::chooseSurveyFile(layout.file, known);
        const QList<korvi::SurveyPoint> points = survey.load.points;
        locating = std::make_unique<korvi::TagLocating>(
            std::make_shared<const korvi::Locator>(korvi::Locator::forSite(layout, points)));
        QList<QByteArray> extra;
        for (const QString &t : options.locateExtraTags)
            extra.append(t.toLatin1());
        locating->setExtraTags(extra);
        printNotice(points.isEmpty() ? QCoreApplication::translate("main", "locating tags from the readers' places (no survey)")
                                     : QCoreApplication::translate("main", "locating tags with the survey's %1 points").arg(points.size()));
        locating->followSession(session);
        auto located = std::make_shared<QHash<QByteArray, bool>>();
        const double ppm = layout.pixelsPerMetre;
        QObject::connect(locating.get(), &korvi::TagLocating::positionChanged,
                         [printNotice, located, ppm](const QByteArray &tag, const korvi::TagPosition &p) {
                             const auto was = located->constFind(tag);
                             if (was != located->cend() && *was == p.valid)
                                 return;
                             located->insert(tag, p.valid);
                             const QString where = ppm > 0 ? QCoreApplication::translate("main", "%1 m, %2 m (within %3 m)")
                                                                 .arg(p.pos.x() / ppm, 0, 'f', 1)
                                                                 .arg(p.pos.y() / ppm, 0, 'f', 1)
                                                                 .arg(p.radius / ppm, 0, 'f', 1)
                                                           : QCoreApplication::translate("main", "%1, %2 px (within %3 px)")
                                                                 .arg(qRound(p.pos.x()))
                                                                 .arg(qRound(p.pos.y()))
                                                                 .arg(qRound(p.radius));
                             printNotice(QCoreApplication::translate("main", "tag %1: %2")
                                             .arg(QString::fromLatin1(tag), p.valid ? where : korvi::tagPositionReasonText(p.reason)));
                         });
        // Into the recording too (--record), as the record of where the tags were estimated.
        QObject::connect(locating.get(), &korvi::TagLocating::positionChanged, &run,
                         [&run, l = locating.get()](const QByteArray &tag, const korvi::TagPosition &p) {
                             korvi::RecordedPosition recorded;
                             recorded.located = p.valid;
                             recorded.x = p.pos.x();
                             recorded.y = p.pos.y();
                             recorded.radius = p.radius;
                             recorded.readers = p.readersUsed;
                             recorded.reason = p.reason;
                             recorded.wallMs = p.wallMs;
                             run.recordPosition(tag, l->boxOf(tag), recorded);
                         });
    }
    // The listeners joined as the window joins them: health's alerts and the tags' positions on
    // the broker, TAG 1's and TAG 2's dots on the shared pages (--web).
    korvi::RunListeners listeners;
    QList<QPair<int, QString>> readers;
    for (const korvi::DeviceRecord &d : run.layout().devices)
        readers.append({d.UnitNo, d.DeviceName});
    listeners.setHealthReaders(readers);
    listeners.setPublisher(publisher.get());
    listeners.setHealth(health.get());
    listeners.setLocating(locating.get(), true, run.layout().pixelsPerMetre);
    if (share)
        listeners.setSharePositions([s = share.get()](int box, const korvi::TagPosition &p) { s->setTagPosition(box, p); });
    QObject::connect(&run, &korvi::UnattendedRun::finished, &app, &QCoreApplication::exit,
                     Qt::QueuedConnection);
    run.catchSignals();
    run.start();
    const int code = app.exec();
    // Refused by the broker's prefix (another publisher holds it): not the run that was asked for.
    if (publisher && publisher->hasRefused() && !publisher->hasPublished())
        return 2;
    return code;
}

// What the window's modes beside the layout need is checked before any window opens.
QString checkWindowOptions(const korvi::CommandLine &options)
{
    const QString mqttProblem = korvi::checkMqttOptions(options);
    if (!mqttProblem.isEmpty())
        return mqttProblem;
    if (!options.recordDir.isEmpty()) {
        const QFileInfo dir(options.recordDir);
        if (!dir.isDir() || !dir.isWritable())
            return QStringLiteral("--record-dir %1 is not a folder this program can write into")
                .arg(options.recordDir);
    }
    if (options.action == korvi::CommandLine::Action::Replay) {
        if (!QFileInfo(options.layout).isFile())
            return QStringLiteral("cannot read the layout %1: no such file").arg(options.layout);
    }
    return QString();
}

int runWindow(int argc, char *argv[], const korvi::CommandLine &options)
{
    const QString problem = checkWindowOptions(options);
    if (!problem.isEmpty())
        return fail(problem);
    // A recording that cannot be replayed is said on stderr; with a display the window opens all
    // the same and says it in a box, so a start from the desktop is not left without a word.
    if (options.action == korvi::CommandLine::Action::Replay) {
        if (const std::optional<QString> problem = korvi::ReplaySource::check(options.replay)) {
            if (!displayNamed())
                return fail(*problem);
            std::fprintf(stderr, "korvi-signal-test: %s\n", qPrintable(*problem));
        }
    }
    if (!displayNamed()) {
        std::fprintf(stderr, "korvi-signal-test: no display (DISPLAY is not set); %s\n", kNoDisplayAdvice);
        return 1;
    }
    g_held = new QList<HeldMessage>;
    g_previousHandler = qInstallMessageHandler(startupMessageHandler);
    QApplication app(argc, argv);
    releaseStartupMessages();
    QApplication::setApplicationName(QStringLiteral("korvi-signal-test"));
    QApplication::setApplicationVersion(QStringLiteral(KORVI_VERSION));
    if (options.action == korvi::CommandLine::Action::SelfTest)
        return korvi::runSelfTest();
    if (options.action == korvi::CommandLine::Action::Sites)
        return korvi::runSitesWindow(options);
    // A watched site is one more run source of the window, with the same views beside it.
    std::unique_ptr<korvi::SiteWatch> watch;
    if (options.action == korvi::CommandLine::Action::Watch) {
        QString error;
        watch = korvi::openSiteWatch(options, &error);
        if (!watch)
            return fail(error);
        // Logout and Ctrl+C end a watch as closing its window does: its private folder goes.
        korvi::closeWindowsOnTerminationSignals();
    }

    QString layout = options.layout;
    korvi::DemoRun demo; // stops the demo's simulator when the window has closed
    if (options.action == korvi::CommandLine::Action::Demo) {
        QString error;
        if (!demo.start(korvi::AppFolders::forProgram(), &error)) {
            std::fprintf(stderr, "korvi-signal-test: the demo cannot start: %s\n", qPrintable(error));
            QMessageBox::critical(nullptr, QStringLiteral("korvi-signal-test"),
                                  QCoreApplication::translate("main", "The demo cannot start: %1").arg(error));
            return 1;
        }
        korvi::closeWindowsOnTerminationSignals();
        std::fputs(qPrintable(QCoreApplication::translate(
                       "main", "Demo: ten simulated readers are running. Press Start in the window to watch their "
                               "signals;\nthe reader \"Garage\" is switched off and stays white. Close the window to "
                               "end the demo.\nWorking copy: %1\n")
                       .arg(QDir::toNativeSeparators(demo.layoutPath()))),
                   stdout);
        std::fflush(stdout);
        layout = demo.layoutPath();
    }
    try {
        const std::unique_ptr<korvi::MapWindow> frmMain = korvi::createMainWindow();
        korvi::RunFeatureOptions features;
        features.layout = layout;
        features.recordFolder = options.recordDir;
        if (options.action == korvi::CommandLine::Action::Replay) {
            features.replayFile = options.replay;
            features.replaySpeed = options.speed;
        }
        // Publishing to MQTT ("Publish to MQTT…" on the map menu, --mqtt from the start), or the
        // watch of a site published elsewhere.
        features.mqtt = {options.mqttUrl, options.mqttCa, options.mqttPasswordFile, options.mqttReadings, {}};
        features.watch = std::move(watch);
        features.health = options.health;
        features.healthBaseline = options.baseline;
        const korvi::RunFeatures added = korvi::addRunFeatures(*frmMain, std::move(features));
        if (!added.mqttError.isEmpty())
            return fail(added.mqttError);
        if (!added.healthError.isEmpty())
            return fail(QStringLiteral("--baseline %1: %2").arg(options.baseline, added.healthError));
        frmMain->show();
        if (options.web) {
            QString error;
            if (!added.share->startShare(options.webAddress, options.webPort, &error))
                return fail(QStringLiteral("--web: %1").arg(error));
            printShareLinks(*added.share->server());
            added.share->showDialog();
        }
        return app.exec();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "korvi-signal-test: %s\n", e.what());
        QMessageBox::critical(nullptr, QStringLiteral("korvi-signal-test"), QString::fromLocal8Bit(e.what()));
    } catch (...) {
        std::fprintf(stderr, "korvi-signal-test: an unexpected error ended the program\n");
        QMessageBox::critical(nullptr, QStringLiteral("korvi-signal-test"), QString());
    }
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    // The broker password is taken out of the environment before anything can start a program
    // that would inherit it.
    korvi::takeEnvironmentMqttPassword();
    // The interface's language (--lang) comes out first: every application object below speaks it.
    if (QString language, error; korvi::takeLanguageOption(argc, argv, &language, &error)) {
        korvi::setRequestedLanguage(language);
    } else {
        QCoreApplication app(argc, argv); // the fault worded in the setting's or the locale's language
        korvi::takeLanguageOption(argc, argv, &language, &error);
        std::fprintf(stderr, "korvi-signal-test: %s\n", qPrintable(error));
        return 2;
    }
    // The hand-over certificate, with no window: a PDF needs fonts, so an offscreen Gui.
    if (const QStringList arguments = argumentList(argc, argv); korvi::isCertifyCommand(arguments)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        return korvi::runCertifyCommand(arguments, stdout, stderr);
    }
    // Predicted coverage from a survey, with no window: its own options.
    if (const QStringList arguments = argumentList(argc, argv); korvi::isModelCommand(arguments)) {
        QCoreApplication app(argc, argv);
        return korvi::runModelCommand(arguments, stdout, stderr);
    }
    // Positioning from a survey, with no window: its own options too.
    if (const QStringList arguments = argumentList(argc, argv); korvi::isLocateCommand(arguments)) {
        QCoreApplication app(argc, argv);
        return korvi::runLocateCommand(arguments, stdout, stderr);
    }
    // The options are read before any application object exists, so they need no display.
    const korvi::CommandLine options = korvi::parseCommandLine(argumentList(argc, argv));
    switch (options.action) {
    case korvi::CommandLine::Action::Help: {
        QCoreApplication app(argc, argv); // in the interface's language
        std::fputs(qPrintable(korvi::commandLineUsage()), stdout);
        return 0;
    }
    case korvi::CommandLine::Action::Version:
        std::printf("korvi-signal-test %s\n", KORVI_VERSION);
        return 0;
    case korvi::CommandLine::Action::Error: {
        // Read again with an application object, so the fault is worded in the interface's language.
        QCoreApplication app(argc, argv);
        std::fprintf(stderr, "korvi-signal-test: %s\n\n%s", qPrintable(korvi::parseCommandLine(argumentList(argc, argv)).error),
                     qPrintable(korvi::commandLineUsage()));
        return 2;
    }
    case korvi::CommandLine::Action::Headless:
        return runHeadless(argc, argv, options);
    case korvi::CommandLine::Action::ListPorts: {
        QCoreApplication app(argc, argv);
        std::fputs(
            qPrintable(korvi::serialPortsReport(korvi::presentSerialPorts(), korvi::SerialPortMap::load(),
                                                qEnvironmentVariable("KORVI_SERIAL_DIR"))),
            stdout);
        return 0;
    }
    case korvi::CommandLine::Action::Window:
    case korvi::CommandLine::Action::Demo:
    case korvi::CommandLine::Action::SelfTest:
    case korvi::CommandLine::Action::Replay:
    case korvi::CommandLine::Action::Watch:
    case korvi::CommandLine::Action::Sites:
        break;
    }
    return runWindow(argc, argv, options);
}
