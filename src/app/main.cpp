#include "app/commandline.h"
#include "app/frmmain.h"
#include "monitor/runengine.h"
#include "record/headlessrun.h"
#include "record/recordingcontrol.h"
#include "record/replaysource.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <cstdio>
#include <exception>

namespace {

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

// An unattended run: no window, no display; the application object is a core one.
int runHeadless(int argc, char *argv[], const korvi::CommandLine &options)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("korvi-signal-test"));
    korvi::HeadlessRun run(
        options, [](const QList<korvi::DeviceRecord> &devices, const QString &tag1, const QString &tag2) {
            return std::make_unique<korvi::RunEngine>(devices, tag1, tag2);
        });
    QString error;
    if (!run.prepare(&error))
        return fail(error);
    QObject::connect(&run, &korvi::HeadlessRun::finished, &app, &QCoreApplication::exit,
                     Qt::QueuedConnection);
    run.catchSignals();
    run.start();
    return app.exec();
}

// What the window's modes beside the layout need is checked before any window opens.
QString checkWindowOptions(const korvi::CommandLine &options)
{
    if (!options.recordDir.isEmpty()) {
        const QFileInfo dir(options.recordDir);
        if (!dir.isDir() || !dir.isWritable())
            return QStringLiteral("--record-dir %1 is not a folder this program can write into")
                .arg(options.recordDir);
    }
    if (options.action == korvi::CommandLine::Action::Replay) {
        if (!QFileInfo(options.layout).isFile())
            return QStringLiteral("cannot read the layout %1: no such file").arg(options.layout);
        if (const std::optional<QString> problem = korvi::ReplaySource::check(options.replay))
            return *problem;
    }
    return QString();
}

int runWindow(int argc, char *argv[], const korvi::CommandLine &options)
{
    const QString problem = checkWindowOptions(options);
    if (!problem.isEmpty())
        return fail(problem);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("korvi-signal-test"));
    QApplication::setApplicationVersion(QStringLiteral(KORVI_VERSION));
    try {
        TfrmMain frmMain;
        if (!options.layout.isEmpty())
            frmMain.OpenLayoutAtStart(QFileInfo(options.layout).absoluteFilePath());
        auto *recording = new korvi::RecordingControl(&frmMain); // owned by the window
        if (!options.recordDir.isEmpty())
            recording->setFolder(QFileInfo(options.recordDir).absoluteFilePath());
        if (options.action == korvi::CommandLine::Action::Replay)
            korvi::installReplay(&frmMain, QFileInfo(options.replay).absoluteFilePath(), options.speed);
        frmMain.show();
        app.exec();
    } catch (const std::exception &e) {
        QMessageBox::critical(nullptr, QStringLiteral("korvi-signal-test"), QString::fromLocal8Bit(e.what()));
    } catch (...) {
        QMessageBox::critical(nullptr, QStringLiteral("korvi-signal-test"), QString());
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // The options are read before any application object exists, so they need no display.
    const korvi::CommandLine options = korvi::parseCommandLine(argumentList(argc, argv));
    switch (options.action) {
    case korvi::CommandLine::Action::Help:
        std::fputs(qPrintable(korvi::commandLineUsage()), stdout);
        return 0;
    case korvi::CommandLine::Action::Version:
        std::printf("korvi-signal-test %s\n", KORVI_VERSION);
        return 0;
    case korvi::CommandLine::Action::Error:
        std::fprintf(stderr, "korvi-signal-test: %s\n\n%s", qPrintable(options.error),
                     qPrintable(korvi::commandLineUsage()));
        return 2;
    case korvi::CommandLine::Action::Headless:
        return runHeadless(argc, argv, options);
    case korvi::CommandLine::Action::Window:
    case korvi::CommandLine::Action::Replay:
        break;
    }
    return runWindow(argc, argv, options);
}
