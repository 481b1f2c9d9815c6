// korvi-reader-sim: simulated QL and RM800 tag readers on TCP ports and serial pseudo-terminals.

#include "scenario.h"
#include "simlog.h"
#include "simreader.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using namespace korvi::sim;

namespace {

// The exit statuses that the help text promises: 1 when something fails after the arguments have
// been accepted, 2 when the arguments or the scenario are refused.
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

// Read end at index 0, write end at index 1. Global because a signal handler receives no context;
// installSignalHandlers fills it before registering the handler, so onSignal finds an open pipe.
int signalPipe[2] = {-1, -1};

// Runs in signal context, where just async-signal-safe calls are allowed, so it passes the signal
// number as one byte to the pipe. Logging and stopping happen in main's event loop.
void onSignal(int signo)
{
    // The handler may interrupt code that has just had a system call fail and is about to look at
    // errno, which write could overwrite.
    const int saved = errno;
    const char c = char(signo);
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &c, 1);
    errno = saved;
}

bool installSignalHandlers()
{
    // Non-blocking at both ends: the handler's write cannot hang on a full pipe, and the read loop
    // in main ends when the pipe is empty instead of waiting for more.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction sa
    {
    };
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int signo : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signo, &sa, nullptr);
    // Writing to a connection the receiver has closed would otherwise kill the process; with
    // SIGPIPE ignored the write fails with EPIPE instead.
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}

// Shown by --help. The defaults it names are set elsewhere, the tags in defaultTags and the prefix
// in finishReaders, so a change there needs one here too.
const char *const description = R"(Simulated QL and RM800 tag readers for korvi-signal-test.

Each reader listens on a TCP port or on a serial pseudo-terminal linked as
$KORVI_SERIAL_DIR/COM<n>. A reader sends reports once a receiver has sent it a
start command on that connection; each new connection or port open waits for
a new start command.

Readers come from a JSON scenario file (--scenario, see the README) and from
--reader options, which take comma-separated KEY=VALUE pairs:
  model=QL|RM800     reader model (required)
  tcp=PORT | com=N   the link (required); tcp=0 picks a free port
  address=IP         listen address of a TCP reader
  layout=A|B         QL report layout (default A)
  prefix=XXXX        QL: the 4 characters after STX (default R001, R002, ...)
  flags=0xNNNN       RM800 flags word (0x0800 and 0x0400 move the tag ID)
  name=TEXT          name in the log
  offline            do not open the link at all (a refused TCP port)
  mute               open the link, but never report
  tag=ID[:SIGNAL[:RATE]]
                     a tag (repeatable); SIGNAL is a value 0..255 or a random
                     walk MIN-MAX[/STEP]; RATE is reports per second.
                     Default: 2010072910309001:180:2 and
                     2010072910309002:80-240/6:2
Example: --reader model=QL,tcp=5001,layout=B,tag=2010072910309001:180:5

Once every link is open, one line goes to stdout:
  READY <link> <link> ...
with one entry per reader in order: tcp:ADDRESS:PORT, com:PATH or off.
SIGINT or SIGTERM stop it; it removes the COM links it created.
Exit status: 0 after a stop by signal, 1 when a link cannot be opened,
2 for a usage or scenario error.)";

} // namespace

// Collects the readers and run options first, refusing bad input with status 2 before a pipe, log
// or link exists. Then it sets up signal handling, opens the links, announces them and runs the
// event loop until a signal ends it.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("korvi-reader-sim");
    QCoreApplication::setApplicationVersion(KORVI_VERSION);

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(description));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption scenarioOption({"s", "scenario"}, "Read the readers from a JSON scenario FILE.",
                                            "FILE");
    const QCommandLineOption readerOption({"r", "reader"}, "Add a reader (see above). Repeatable.",
                                          "KEY=VALUE,...");
    const QCommandLineOption addressOption("address", "Listen address of TCP readers (default 127.0.0.1).",
                                           "IP");
    const QCommandLineOption serialDirOption(
        "serial-dir", "Directory for the COM<n> links (default: $KORVI_SERIAL_DIR).", "DIR");
    const QCommandLineOption seedOption("seed", "Seed of random walks and faults (default 1).", "N");
    const QCommandLineOption faultsOption(
        "faults",
        "Faults for every reader, e.g. junk=0.1,split=0.3,drop=20: chance of junk bytes before a report, "
        "chance of a report split into separate writes, seconds between dropped connections.",
        "KEY=VALUE,...");
    const QCommandLineOption logOption("log",
                                       "Log received bytes (hex), commands and connections to stderr.");
    const QCommandLineOption sequenceOption(
        "signal-sequence",
        "Ignore the tags' signal settings: each report of a tag carries the next value 0..255.");
    const QCommandLineOption reportLogOption(
        "report-log",
        "Write one line per sent report to FILE: reader number, tag ID, value, send time in ns "
        "(CLOCK_MONOTONIC).",
        "FILE");
    const QCommandLineOption readyFileOption(
        "ready-file", "Also write the READY line to FILE once every link is open; removed on exit.", "FILE");
    const QCommandLineOption walkerStartOption(
        "walker-start",
        "CLOCK_MONOTONIC time in ns at which the scenario's walker sets off (default: when the simulator "
        "starts). A program that follows the walker passes its own clock here.",
        "NS");
    parser.addOptions({scenarioOption, readerOption, addressOption, serialDirOption, seedOption, faultsOption,
                       logOption, sequenceOption, reportLogOption, readyFileOption, walkerStartOption});

    const auto usageError = [](const QString &text) {
        std::fprintf(stderr, "korvi-reader-sim: %s\n", qPrintable(text));
        return ExitUsage;
    };
    // parse() instead of process(), which would exit by itself with status 1 on a bad option; here
    // that must be 2. Help and version are therefore handled by hand below.
    if (!parser.parse(app.arguments()))
        return usageError(parser.errorText() + " (see --help)");
    if (parser.isSet(helpOption)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(versionOption)) {
        std::printf("korvi-reader-sim %s\n", KORVI_VERSION);
        return 0;
    }
    if (!parser.positionalArguments().isEmpty())
        return usageError(
            QStringLiteral("unexpected argument \"%1\" (see --help)").arg(parser.positionalArguments()[0]));

    Scenario scenario;
    if (parser.isSet(scenarioOption)) {
        const QString path = parser.value(scenarioOption);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return usageError(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
        const QString err = parseScenario(file.readAll(), &scenario);
        if (!err.isEmpty())
            return usageError(QStringLiteral("%1: %2").arg(path, err));
    }
    // Readers from options come after those of the scenario and the numbering runs on: with two in
    // the file, the first --reader becomes reader 3.
    for (const QString &option : parser.values(readerOption)) {
        ReaderConfig reader;
        const QString err = parseReaderOption(option, &reader);
        if (!err.isEmpty())
            return usageError(err);
        scenario.readers.append(reader);
    }
    if (scenario.readers.isEmpty())
        return usageError("no readers: give --scenario FILE or --reader KEY=VALUE,... (see --help)");

    RunOptions options;
    options.seed = scenario.seed;
    if (parser.isSet(seedOption)) {
        bool ok = false;
        options.seed = parser.value(seedOption).toULongLong(&ok);
        if (!ok)
            return usageError("--seed needs a whole number from 0");
    }
    // The command line wins over the scenario, and the loopback address is used when neither names
    // one. This is a fallback: a reader's own address is kept below.
    const QString address = parser.isSet(addressOption)  ? parser.value(addressOption)
                            : scenario.address.isEmpty() ? QStringLiteral("127.0.0.1")
                                                         : scenario.address;
    FaultConfig faults = scenario.faults;
    const bool globalFaults = parser.isSet(faultsOption);
    if (globalFaults) {
        // parseFaultOption starts from a fresh FaultConfig, so --faults replaces the scenario's
        // faults as a whole: with junk=0.1 alone, a split chance from the file no longer applies.
        const QString err = parseFaultOption(parser.value(faultsOption), &faults);
        if (!err.isEmpty())
            return usageError(err);
    }
    // Address and faults rank differently. A reader's own address beats --address, but --faults
    // beats even a reader's own faults; without the option, those beat the scenario's.
    for (ReaderConfig &reader : scenario.readers) {
        if (reader.address.isEmpty())
            reader.address = address;
        if (globalFaults || !reader.ownFaults)
            reader.faults = faults;
    }
    // Has to follow the loop above, because duplicate TCP links are found by comparing address and
    // port together.
    if (const QString err = finishReaders(scenario.readers); !err.isEmpty())
        return usageError(err);

    options.serialDir = parser.isSet(serialDirOption) ? parser.value(serialDirOption)
                                                      : qEnvironmentVariable("KORVI_SERIAL_DIR");
    options.log = parser.isSet(logOption);
    options.signalSequence = parser.isSet(sequenceOption);
    options.walker = scenario.walker;
    options.effects = scenario.effects;
    options.walkerStartNs = monotonicNs();
    if (parser.isSet(walkerStartOption)) {
        bool ok = false;
        options.walkerStartNs = parser.value(walkerStartOption).toLongLong(&ok);
        if (!ok)
            return usageError("--walker-start needs a CLOCK_MONOTONIC time in nanoseconds");
    }

    // Done before the first link opens: a signal that arrives during start-up then waits as a byte
    // in the pipe until the event loop runs, and the links still get removed.
    if (!installSignalHandlers()) {
        std::fprintf(stderr, "korvi-reader-sim: cannot set up signal handling\n");
        return ExitFailure;
    }
    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [] {
        char c = 0;
        // Empties the pipe, logging one line for each signal received, before exec() below is told
        // to return 0.
        while (::read(signalPipe[0], &c, 1) == 1)
            logLine(QStringLiteral("stopping on %1").arg(QString::fromLocal8Bit(::strsignal(c))));
        QCoreApplication::exit(0);
    });

    // Owns the readers, so their links are removed before the application object goes.
    QObject root;
    ReportLog *reportLog = nullptr;
    if (parser.isSet(reportLogOption)) {
        reportLog = new ReportLog(&root);
        QString err;
        if (!reportLog->open(parser.value(reportLogOption), &err)) {
            std::fprintf(stderr, "korvi-reader-sim: %s\n", qPrintable(err));
            return ExitFailure;
        }
    }

    QStringList tokens;
    for (qsizetype i = 0; i < scenario.readers.size(); ++i) {
        // Readers are numbered from 1, as in the error messages. root owns them, so an early
        // return after a failed open also destroys the readers opened before it.
        auto *reader = new SimReader(int(i) + 1, scenario.readers[i], options, reportLog, &root);
        QString err;
        if (!reader->open(&err)) {
            std::fprintf(stderr, "korvi-reader-sim: %s\n", qPrintable(err));
            return ExitFailure;
        }
        logLine(reader->describe());
        // Asked for after open(), since with tcp=0 the port is chosen while opening.
        tokens.append(reader->readyToken());
    }

    const QByteArray readyLine = "READY " + tokens.join(' ').toLocal8Bit() + '\n';
    const QString readyFile = parser.value(readyFileOption);
    if (!readyFile.isEmpty()) {
        // QSaveFile writes to a temporary file and renames it on commit, so a program polling for
        // the ready file does not see a half-written line.
        QSaveFile file(readyFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(readyLine) != readyLine.size() || !file.commit()) {
            std::fprintf(stderr, "korvi-reader-sim: cannot write %s: %s\n", qPrintable(readyFile),
                         qPrintable(file.errorString()));
            return ExitFailure;
        }
    }
    // Comes after the file, so whoever reads this line can count on the file being there. The
    // flush matters when stdout is a pipe, where the line would otherwise sit in the buffer.
    std::fputs(readyLine.constData(), stdout);
    std::fflush(stdout);

    const int rc = app.exec();
    // Links first, then the ready file: whoever waits for the file to go finds the links gone.
    qDeleteAll(root.children());
    if (!readyFile.isEmpty())
        QFile::remove(readyFile);
    return rc;
}
