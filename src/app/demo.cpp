/*
 * Runs a live demo against a simulated set of readers. A run copies the shipped files into a
 * working folder, notes the fixed ports in the scenario copy and replaces them with 0, starts the
 * simulator, and waits for its READY line. The ports in that line then go into the scenario and
 * layout copies, so the order copy, ask, start, take must hold. The reader's position in the
 * scenario's array ties these steps together. A separate part turns termination signals into an
 * ordinary closing of the windows.
 */
#include "app/demo.h"

#include "layout/atomicfile.h"
#include "layout/inidocument.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvi {

namespace {

// Only a top-level JSON object is accepted; on failure `scenario` is left untouched.
bool readScenario(const QString &path, QJsonObject *scenario, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QObject::tr("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!document.isObject()) {
        *error = QObject::tr("%1 is no scenario: %2").arg(path, parseError.errorString());
        return false;
    }
    *scenario = document.object();
    return true;
}

// The whole file is written anew from the parsed object, so keys that nobody changed survive,
// though QJsonObject sorts them. The order of the readers array stays, and the matching by index
// depends on it.
bool writeScenario(const QString &path, const QJsonObject &scenario, QString *error)
{
    return writeFileAtomically(path, QJsonDocument(scenario).toJson(QJsonDocument::Indented), error);
}

// A loopback port of this program's own that refuses every connection: the socket is bound but
// never listens, so no other program can take the port while the demo runs.
int reserveRefusingPort(quint16 *port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // The port stays zero, which makes bind() pick a free one; getsockname() then tells which.
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(fd);
        return -1;
    }
    *port = ntohs(address.sin_port);
    return fd;
}

} // namespace

// Fills m_planned with one entry per reader, in order. Readers with tcp 5001 and without tcp give
// [5001, -1]; the file then holds 0 for the first and is unchanged for the second. It needs a
// fresh copy: on a second pass it would note the zeros instead of the shipped ports.
bool DemoPorts::askForFreePorts(const QString &scenarioPath, QString *error)
{
    QJsonObject scenario;
    if (!readScenario(scenarioPath, &scenario, error))
        return false;
    m_planned.clear();
    QJsonArray readers = scenario.value(QLatin1String("readers")).toArray();
    for (qsizetype i = 0; i < readers.size(); ++i) {
        QJsonObject reader = readers[i].toObject();
        const int port =
            reader.contains(QLatin1String("tcp")) ? reader.value(QLatin1String("tcp")).toInt() : -1;
        m_planned.append(port);
        if (port >= 0) {
            reader.insert(QLatin1String("tcp"), 0);
            // toObject() and toArray() return copies, so each changed reader must go back into the
            // array, and the array into the scenario.
            readers[i] = reader;
        }
    }
    scenario.insert(QLatin1String("readers"), readers);
    return writeScenario(scenarioPath, scenario, error);
}

bool DemoPorts::takePorts(const QByteArray &readyLine, const QString &scenarioPath, const QString &layoutPath,
                          QString *error)
{
    const QList<QByteArray> links = readyLine.trimmed().split(' ').mid(1);
    if (links.size() != m_planned.size()) {
        *error = QObject::tr("the reader simulator reported %1 readers, the scenario has %2")
                     .arg(links.size())
                     .arg(m_planned.size());
        return false;
    }
    // The port each reader of the shipped files had, and the one it has now.
    QHash<int, quint16> taken;
    QList<int> ports;
    for (qsizetype i = 0; i < links.size(); ++i) {
        const int planned = m_planned[i];
        int port = -1;
        if (links[i].startsWith("tcp:")) {
            port = links[i].mid(links[i].lastIndexOf(':') + 1).toInt();
        } else if (planned >= 0 && links[i] == "off") {
            // A switched-off reader keeps a port of its own where the window finds nobody.
            quint16 refusing = 0;
            const int fd = reserveRefusingPort(&refusing);
            if (fd < 0) {
                *error = QObject::tr("cannot reserve a loopback port: %1").arg(qt_error_string(errno));
                return false;
            }
            // The descriptor must stay open until release(), since closing it would give the port
            // up.
            m_reserved.push_back(fd);
            port = refusing;
        }
        // Keyed by the shipped port, because the layout knows a reader only by that. Shipped ports
        // must therefore differ: a repeated one would keep just the last reader's new port.
        if (planned >= 0 && port > 0)
            taken.insert(planned, quint16(port));
        ports.append(port);
    }
    m_ports = ports;

    QJsonObject scenario;
    if (!readScenario(scenarioPath, &scenario, error))
        return false;
    QJsonArray readers = scenario.value(QLatin1String("readers")).toArray();
    for (qsizetype i = 0; i < readers.size() && i < ports.size(); ++i) {
        QJsonObject reader = readers[i].toObject();
        if (reader.contains(QLatin1String("tcp")) && ports[i] > 0) {
            reader.insert(QLatin1String("tcp"), ports[i]);
            readers[i] = reader;
        }
    }
    scenario.insert(QLatin1String("readers"), readers);
    if (!writeScenario(scenarioPath, scenario, error))
        return false;

    IniDocument layout;
    if (!layout.load(layoutPath, error))
        return false;
    const QString loopback = QStringLiteral("127.0.0.1:");
    // Section names are padded to three digits, KORVI001 to KORVI100.
    for (int slot = 1; slot <= 100; ++slot) {
        const QString section = QStringLiteral("KORVI%1").arg(slot, 3, 10, QLatin1Char('0'));
        const QString link = layout.readString(section, QStringLiteral("Communication"));
        if (!link.startsWith(loopback))
            continue;
        const auto found = taken.constFind(link.mid(loopback.size()).toInt());
        if (found != taken.constEnd())
            layout.writeString(section, QStringLiteral("Communication"), loopback + QString::number(*found));
    }
    return layout.save(layoutPath, error);
}

// Clearing the list makes a repeated call do nothing, which matters as both stop() and the
// destructor call it.
void DemoPorts::release()
{
    for (const int fd : m_reserved)
        ::close(fd);
    m_reserved.clear();
}

// Works file by file and stops at the first failure, so files before that one have already been
// replaced.
bool prepareDemoCopy(const QString &source, const QString &target, QString *error)
{
    if (!AppFolders::ensureFolder(target + QStringLiteral("serial/"), error))
        return false;
    for (const char *name : kDemoFiles) {
        const QString from = source + QLatin1String(name);
        const QString to = target + QLatin1String(name);
        if (!QFileInfo(from).isFile()) {
            *error = QObject::tr("the demo file %1 is missing").arg(from);
            return false;
        }
        // QFile::copy() refuses to overwrite, so an earlier copy has to go first.
        QFile::remove(to);
        if (!QFile::copy(from, to)) {
            *error = QObject::tr("cannot copy %1 to %2").arg(from, to);
            return false;
        }
        // Copies of installed files are read-only; the layout must take Save and tag changes.
        QFile::setPermissions(to, QFile::permissions(to) | QFile::WriteOwner | QFile::ReadOwner);
    }
    return true;
}

// Stopping here gives the simulator its SIGTERM; QProcess's own destructor would kill it outright.
DemoRun::~DemoRun()
{
    stop();
}

bool DemoRun::start(const AppFolders &folders, QString *error)
{
    return start(folders.shareFolder() + QStringLiteral("demo/"),
                 folders.dataFolder() + QStringLiteral("demo/"),
                 folders.programFolder() + QStringLiteral("korvi-reader-sim"), error);
}

// Blocks until the simulator is ready or has failed, and each failure after its launch also ends
// it. Call it from a thread that lasts as long as the program, because the parent-death signal
// fires when the thread that started the child ends.
bool DemoRun::start(const QString &source, const QString &work, const QString &simulator, QString *error)
{
    // An earlier simulator must be gone before its files are replaced, and its reserved ports are
    // given back.
    stop();
    if (!prepareDemoCopy(source, work, error))
        return false;
    const QString serialDir = work + QStringLiteral("serial");
    // These indexes rely on the order of kDemoFiles: layout first, scenario second.
    const QString scenario = work + QLatin1String(kDemoFiles[1]);
    const QString layout = work + QLatin1String(kDemoFiles[0]);
    // The shipped files name fixed ports; this demo's readers take free ones, so that it runs
    // beside another demo, the tests or anything else on this machine.
    if (!m_ports.askForFreePorts(scenario, error))
        return false;

    // What the simulator logs is kept beside the demo, for when a reader does not behave.
    const QString log = work + QStringLiteral("simulator.log");
    m_simulator = std::make_unique<QProcess>();
    m_simulator->setStandardErrorFile(log);
    // The simulator ends with this program, also when this program is killed.
    m_simulator->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_simulator->start(simulator,
                       {QStringLiteral("--scenario"), scenario, QStringLiteral("--serial-dir"), serialDir});
    if (!m_simulator->waitForStarted(5000)) {
        *error = QObject::tr("the reader simulator did not start: %1").arg(m_simulator->errorString());
        m_simulator.reset();
        return false;
    }
    // It prints "READY <links>" once every reader's link is open.
    const QDeadlineTimer deadline(15000);
    QByteArray line;
    // Leaves on READY, on the simulator's exit or after 15 seconds. Other lines are skipped.
    while (!deadline.hasExpired() && m_simulator->state() == QProcess::Running) {
        if (m_simulator->canReadLine()) {
            line = m_simulator->readLine();
            if (line.startsWith("READY"))
                break;
            // Lines already buffered are used up before waiting, as waitForReadyRead() returns
            // only for new data.
            continue;
        }
        // Waits at most 200 ms at a time, so the state and the deadline are looked at again.
        m_simulator->waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 200)));
    }
    // `line` may still hold some other output when the loop ends, so the prefix is tested again.
    if (!line.startsWith("READY")) {
        // Ended before the log is read, so the log holds all it wrote; the message quotes the last
        // 2000 characters.
        stop();
        QFile logFile(log);
        const QString text = logFile.open(QIODevice::ReadOnly)
                                 ? QString::fromLocal8Bit(logFile.readAll()).trimmed()
                                 : QString();
        *error = QObject::tr("the reader simulator did not get ready%1%2")
                     .arg(text.isEmpty() ? QString() : QStringLiteral(":\n"), text.right(2000));
        return false;
    }
    if (!m_ports.takePorts(line, scenario, layout, error)) {
        stop();
        return false;
    }
    // Its later output is not needed, but a full pipe would stall it.
    QProcess *sim = m_simulator.get();
    // The process is also the context object, so the connection goes when stop() destroys it.
    QObject::connect(sim, &QProcess::readyReadStandardOutput, sim, [sim] { sim->readAllStandardOutput(); });
    // Set only once everything has succeeded; a failed start leaves the previous layout path and
    // environment value.
    m_layout = layout;
    qputenv("KORVI_SERIAL_DIR", QFile::encodeName(serialDir));
    return true;
}

// Can be called at any time, also with nothing running. It may block for about seven seconds: five
// after SIGTERM, two more after the kill.
void DemoRun::stop()
{
    m_ports.release();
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

// Global because a signal handler gets no context argument; -1 means not set up yet. The handler
// writes to [1], the event loop reads from [0].
int g_signalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    // Only async-signal-safe work here: the event loop does the rest.
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

} // namespace

// A signal can interrupt any code, so the handler just writes a byte, and the notifier closes the
// windows from the event loop. Needs an existing QApplication; once set up, further calls do
// nothing.
void closeWindowsOnTerminationSignals()
{
    if (g_signalPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char byte;
        // The byte must be taken out, or the notifier would fire again and again.
        [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[0], &byte, 1);
        QApplication::closeAllWindows();
    });
    // The handlers go in last, when the socket pair and the notifier are ready for them.
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // Lets interrupted system calls resume where the system supports it, instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

} // namespace korvi
