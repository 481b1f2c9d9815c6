// What recording costs a run, and whether a long recorded run stays flat.
//
//   build/bench/bench_record [--seconds S]   recording off, then on: 100 TCP readers x 100/s,
//                                            CPU of this process and the age of each reading
//   build/bench/bench_record --minutes M     one recorded run of M minutes (default 60) at
//                                            100 readers x 10/s: memory over time, file size
//
// The run is the widget-free engine under QCoreApplication, as --headless runs it, against
// korvi-reader-sim over loopback TCP. The simulator logs the send time of every report
// (CLOCK_MONOTONIC); each report carries the next value of a sequence, so every decoded reading
// is matched to the report it came from.
#include "record/recordfile.h"
#include "record/runrecorder.h"
#include "session/runsummary.h"
#include "session/runsession.h"

#include "benchsupport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

using bench::cpuSeconds;
using bench::monotonicNs;
using bench::Simulator;

const QString kTag1 = QStringLiteral("2010072910309001");
constexpr int kReaders = 100;
// Reports sent this close to the end may still be on their way; they are not counted as lost.
constexpr qint64 kGraceNs = 500'000'000;

double rssMb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}


struct Received
{
    int slot;
    int value;
    qint64 ns;
};

struct Figures
{
    double cpuPercent = 0;
    qint64 decoded = 0;
    qint64 sent = 0;
    qint64 wrong = 0;
    double ageP50Ms = 0;
    double ageP99Ms = 0;
    qint64 fileBytes = 0;
    qint64 rows = 0;
};

// The simulator's arguments: kReaders TCP readers sending TAG 1 `rate` times a second, each
// report logged with its send time.
QStringList simArgs(const QString &dir, int rate)
{
    QStringList args{QStringLiteral("--signal-sequence"), QStringLiteral("--report-log"),
                     Simulator::logPath(dir)};
    for (int n = 1; n <= kReaders; ++n) {
        args << QStringLiteral("--reader")
             << QStringLiteral("model=%1,tcp=0,tag=%2:0:%3").arg(n % 2 ? u"QL" : u"RM800", kTag1).arg(rate);
    }
    return args;
}

QList<korvi::DeviceRecord> devices(const QList<quint16> &ports)
{
    QList<korvi::DeviceRecord> list;
    for (int n = 1; n <= ports.size(); ++n) {
        korvi::DeviceRecord d;
        d.DeviceName = QStringLiteral("Reader %1").arg(n);
        d.DeviceType = n % 2 ? korvi::kTypeQL : korvi::kTypeRM800;
        d.UnitNo = n;
        d.Manner = korvi::kMannerTcp;
        d.IPAddress = QStringLiteral("127.0.0.1");
        d.PortNo = ports[n - 1];
        list.append(d);
    }
    return list;
}

// One run of `seconds`, recorded into `recording` unless it is empty.
Figures run(int rate, int seconds, const QString &recording, bool matchAges, bool memoryLog)
{
    Figures f;
    QTemporaryDir dir;
    Simulator sim;
    QString error;
    QList<quint16> ports;
    for (const QString &link : sim.start(simArgs(dir.path(), rate), dir.path(), &error))
        ports << link.section(u':', -1).toUShort();
    if (ports.size() != kReaders) {
        std::fprintf(stderr, "bench_record: %s\n",
                     qPrintable(error.isEmpty() ? QStringLiteral("simulator not ready") : error));
        return f;
    }
    // A session running the live engine, with its trace and summary, as the unattended mode runs it.
    korvi::RunSession session;
    std::unique_ptr<korvi::RunRecorder> recorder;
    if (!recording.isEmpty()) {
        recorder = std::make_unique<korvi::RunRecorder>(
            [recording](const korvi::RunStarted &, QString *path, QString *error) {
                *path = recording;
                return korvi::RecordFile::create(recording, error);
            });
        QObject::connect(recorder.get(), &korvi::RunRecorder::failed,
                         [](const QString &m) { std::fprintf(stderr, "bench_record: %s\n", qPrintable(m)); });
    }
    std::vector<Received> received;
    if (matchAges)
        received.reserve(size_t(kReaders) * size_t(rate) * size_t(seconds + 5));
    QObject::connect(&session, &korvi::RunSession::runStarted, [&](const korvi::RunStarted &started) {
        if (recorder)
            recorder->followSession(session, started);
    });
    if (matchAges)
        QObject::connect(&session, &korvi::RunSession::readingDecoded, [&received](const korvi::Reading &r) {
            received.push_back({r.slot, r.value, monotonicNs()});
        });
    const korvi::RunSummary &summary = session.summary();
    const qint64 startNs = monotonicNs();
    session.start(devices(ports), kTag1, QString());
    bench::runEventLoop(2000); // connections up, first rounds done
    const double cpu0 = cpuSeconds();
    const qint64 t0 = monotonicNs();
    if (memoryLog) {
        for (int s = 10; s <= seconds; s += 10) {
            bench::runEventLoop(10000);
            std::printf("  %6d s  RSS %.1f MB  readings %llu\n", s, rssMb(),
                        static_cast<unsigned long long>(summary.totalReports()));
            std::fflush(stdout);
        }
    } else {
        bench::runEventLoop(seconds * 1000);
    }
    const double cpu1 = cpuSeconds();
    const qint64 t1 = monotonicNs();
    session.stop();
    if (recorder)
        recorder->finish();
    const qint64 endNs = monotonicNs();
    sim.stop();
    f.cpuPercent = 100.0 * (cpu1 - cpu0) / (double(t1 - t0) / 1e9);
    f.decoded = qint64(summary.totalReports());
    if (!recording.isEmpty()) {
        f.fileBytes = QFileInfo(recording).size();
        QFile file(recording);
        if (file.open(QIODevice::ReadOnly)) {
            while (!file.atEnd())
                f.rows += file.readLine().endsWith('\n') ? 1 : 0;
        }
    }
    if (!matchAges)
        return f;

    // Sent reports per reader, in order; each decoded reading takes the next one of its reader.
    QHash<int, std::vector<std::pair<int, qint64>>> sent;
    QFile log(Simulator::logPath(dir.path()));
    if (log.open(QIODevice::ReadOnly)) {
        while (!log.atEnd()) {
            const QList<QByteArray> p = log.readLine().trimmed().split(' ');
            if (p.size() >= 4 && p[3].toLongLong() >= startNs && p[3].toLongLong() <= endNs - kGraceNs) {
                sent[p[0].toInt()].push_back({p[2].toInt(), p[3].toLongLong()});
                ++f.sent;
            }
        }
    }
    QHash<int, size_t> next;
    std::vector<double> ages;
    ages.reserve(received.size());
    for (const Received &r : received) {
        std::vector<std::pair<int, qint64>> &s = sent[r.slot];
        size_t &i = next[r.slot];
        // Reports lost on the way are skipped: the next one with this value is the match.
        while (i < s.size() && s[i].first != r.value)
            ++i;
        if (i >= s.size()) {
            continue; // sent before the run or in the grace time
        }
        ages.push_back(double(r.ns - s[i].second) / 1e6);
        ++i;
    }
    std::sort(ages.begin(), ages.end());
    if (!ages.empty()) {
        f.ageP50Ms = ages[ages.size() / 2];
        f.ageP99Ms = ages[std::min(ages.size() - 1, size_t(double(ages.size()) * 0.99))];
    }
    // Readings that match no report their reader sent in the window (sent during the grace time).
    f.wrong = qint64(received.size() - ages.size());
    return f;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("What recording costs a run; whether a long recorded run stays flat."));
    parser.addHelpOption();
    const QCommandLineOption secondsOption(QStringLiteral("seconds"),
                                           QStringLiteral("Length of each CPU run (default 20)."),
                                           QStringLiteral("S"), QStringLiteral("20"));
    const QCommandLineOption minutesOption(
        QStringLiteral("minutes"),
        QStringLiteral("Run the memory test for M minutes (60 for the full figure)."), QStringLiteral("M"));
    parser.addOption(secondsOption);
    parser.addOption(minutesOption);
    parser.process(app);
    QTemporaryDir out;

    if (parser.isSet(minutesOption)) {
        const int minutes = qMax(1, parser.value(minutesOption).toInt());
        std::printf("Recorded run, %d readers x 10 reports/s, %d min (RSS every 10 s):\n", kReaders, minutes);
        const QString path = out.filePath(QStringLiteral("long.csv"));
        const double before = rssMb();
        const Figures f = run(10, minutes * 60, path, false, true);
        // A reading row of this run: time (29) + elapsed + slot + name + link + model + tag + figures.
        const double rowBytes = double(f.fileBytes) / double(qMax<qint64>(1, f.rows));
        std::printf("RSS before the run %.1f MB. File: %lld rows, %.1f MB, %.1f bytes per row.\n", before,
                    static_cast<long long>(f.rows), double(f.fileBytes) / (1024.0 * 1024.0), rowBytes);
        std::printf("Readings decoded %lld; rows = readings + link rows + start and stop (%lld).\n",
                    static_cast<long long>(f.decoded), static_cast<long long>(f.rows - f.decoded));
        return 0;
    }

    const int seconds = qMax(3, parser.value(secondsOption).toInt());
    std::printf("%d TCP readers x 100 reports/s, %d s each, CPU of this process (engine, recorder and its "
                "writer thread; not the simulator)\n",
                kReaders, seconds);
    std::printf("age: simulator send time to the decoded reading (CLOCK_MONOTONIC), ms\n\n");
    std::printf("%-10s %10s %10s %10s %10s %12s %12s %12s\n", "recording", "CPU %core", "sent", "decoded",
                "unmatched", "age p50", "age p99", "file MB");
    for (bool on : {false, true}) {
        const Figures f =
            run(100, seconds, on ? out.filePath(QStringLiteral("cpu.csv")) : QString(), true, false);
        std::printf("%-10s %10.1f %10lld %10lld %10lld %12.1f %12.1f %12.1f\n", on ? "on" : "off",
                    f.cpuPercent, static_cast<long long>(f.sent), static_cast<long long>(f.decoded),
                    static_cast<long long>(f.wrong), f.ageP50Ms, f.ageP99Ms,
                    double(f.fileBytes) / (1024.0 * 1024.0));
        std::fflush(stdout);
    }
    return 0;
}
