#include "app/demo.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <csignal>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvi {

bool prepareDemoCopy(const QString &source, const QString &target, QString *error)
{
    if (!AppFolders::ensureFolder(target + QStringLiteral("serial/"), error))
        return false;
    for (const char *name : kDemoFiles) {
        const QString from = source + QLatin1String(name);
        const QString to = target + QLatin1String(name);
        if (!QFileInfo(from).isFile()) {
            *error = QStringLiteral("the demo file %1 is missing").arg(from);
            return false;
        }
        QFile::remove(to);
        if (!QFile::copy(from, to)) {
            *error = QStringLiteral("cannot copy %1 to %2").arg(from, to);
            return false;
        }
        // Copies of installed files are read-only; the layout must take Save and tag changes.
        QFile::setPermissions(to, QFile::permissions(to) | QFile::WriteOwner | QFile::ReadOwner);
    }
    return true;
}

DemoRun::~DemoRun()
{
    stop();
}

bool DemoRun::start(const AppFolders &folders, QString *error)
{
    const QString work = folders.dataFolder() + QStringLiteral("demo/");
    if (!prepareDemoCopy(folders.shareFolder() + QStringLiteral("demo/"), work, error))
        return false;
    const QString serialDir = work + QStringLiteral("serial");

    // What the simulator logs is kept beside the demo, for when a reader does not behave.
    const QString log = work + QStringLiteral("simulator.log");
    m_simulator = std::make_unique<QProcess>();
    m_simulator->setStandardErrorFile(log);
    // The simulator ends with this program, also when this program is killed.
    m_simulator->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_simulator->start(folders.programFolder() + QStringLiteral("korvi-reader-sim"),
                       {QStringLiteral("--scenario"), work + QStringLiteral("scenario.json"),
                        QStringLiteral("--serial-dir"), serialDir});
    if (!m_simulator->waitForStarted(5000)) {
        *error = QStringLiteral("the reader simulator did not start: %1").arg(m_simulator->errorString());
        m_simulator.reset();
        return false;
    }
    // It prints "READY <links>" once every reader's link is open.
    const QDeadlineTimer deadline(15000);
    QByteArray line;
    while (!deadline.hasExpired() && m_simulator->state() == QProcess::Running) {
        if (m_simulator->canReadLine()) {
            line = m_simulator->readLine();
            if (line.startsWith("READY"))
                break;
            continue;
        }
        m_simulator->waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 200)));
    }
    if (!line.startsWith("READY")) {
        stop();
        QFile logFile(log);
        const QString text = logFile.open(QIODevice::ReadOnly)
                                 ? QString::fromLocal8Bit(logFile.readAll()).trimmed()
                                 : QString();
        *error = QStringLiteral("the reader simulator did not get ready%1%2")
                     .arg(text.isEmpty() ? QString() : QStringLiteral(":\n"), text.right(2000));
        return false;
    }
    // Its later output is not needed, but a full pipe would stall it.
    QProcess *sim = m_simulator.get();
    QObject::connect(sim, &QProcess::readyReadStandardOutput, sim, [sim] { sim->readAllStandardOutput(); });
    m_layout = work + QLatin1String(kDemoFiles[0]);
    qputenv("KORVI_SERIAL_DIR", QFile::encodeName(serialDir));
    return true;
}

void DemoRun::stop()
{
    if (!m_simulator)
        return;
    if (m_simulator->state() != QProcess::NotRunning) {
        // SIGTERM lets it close its links and remove its COM port links.
        m_simulator->terminate();
        if (!m_simulator->waitForFinished(5000)) {
            m_simulator->kill();
            m_simulator->waitForFinished(2000);
        }
    }
    m_simulator.reset();
}

namespace {

int g_signalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    // Only async-signal-safe work here: the event loop does the rest.
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

} // namespace

void closeWindowsOnTerminationSignals()
{
    if (g_signalPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char byte;
        [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[0], &byte, 1);
        QApplication::closeAllWindows();
    });
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

} // namespace korvi
