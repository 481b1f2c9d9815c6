// Sites on the network, measured: N headless publishers (each against its own simulated readers)
// and one process that watches them all, on a mosquitto of its own on loopback.
//   - reader send -> watcher's box state: latency p50/p99, and states that match no sent report;
//   - the publisher's extra CPU over the same headless run without MQTT;
//   - the watcher's CPU and memory, and its CPU per 1,000 states received (run it with --sites 50
//     for the row at 50 sites x 100 readers);
//   - a 10 s broker outage: time until every retained state is right again.
#include "benchsupport.h"

#include "mqtt/mqttclient.h"
#include "mqtt/sitewatch.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

// One login serves the broker's password file, the publishers and the watchers. The broker refuses
// anonymous clients, so all of them must use the same pair.
const QString kUser = QStringLiteral("bench");
const QString kPassword = QStringLiteral("bench-pw");

// Takes the VmRSS line, drops its six-character label and turns kB into MB: 122880 kB gives 120.
// Returns 0 when the line is not found.
double rssMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// CPU seconds of another process so far.
double processCpuSeconds(qint64 pid)
{
    // The kernel's counters for the process itself, in clock ticks. A process that has gone reads
    // as 0, so callers sample while the publisher still runs.
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = f.readAll();
    // The command name stands in parentheses and may hold spaces, so splitting starts after the
    // last ')'. Index 0 is then the process state, and 11 and 12 are user and system time. With
    // 100 ticks a second, 250 + 50 ticks make 3 s.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// A private mosquitto that can be stopped and started again on the same port. The caller sets dir
// to an existing folder before the first start().
struct Broker
{
    QString dir;
    quint16 port = 0;
    QProcess process;

    bool start()
    {
        // Port 0 marks the first start. A later start keeps the port, the password file and the
        // configuration, because the running publishers hold the old port in their URL.
        if (port == 0) {
            // Listening without naming a port lets the system choose a free one. The probe must
            // close before mosquitto can bind that port.
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost);
            port = probe.serverPort();
            probe.close();
            QProcess::execute(QStringLiteral("mosquitto_passwd"),
                              {QStringLiteral("-c"), QStringLiteral("-b"), dir + QStringLiteral("/passwd"), kUser, kPassword});
            // The file object ends with this block, which closes and flushes it before mosquitto
            // is started to read it.
            QFile conf(dir + QStringLiteral("/mosquitto.conf"));
            conf.open(QIODevice::WriteOnly);
            const passwd *self = ::getpwuid(::getuid());
            // "persistence false" matters to the outage test: a restarted broker has forgotten
            // every retained message, so the publishers must send them again. "user" takes effect
            // when mosquitto starts as root; naming the current account lets it go on reading the
            // temporary folder.
            conf.write(QStringLiteral("listener %1 127.0.0.1\nallow_anonymous false\npassword_file %2/passwd\n"
                                      "persistence false\nlog_type error\nuser %3\nmax_queued_messages 100000\nset_tcp_nodelay true\n")
                           .arg(port)
                           .arg(dir, QString::fromLocal8Bit(self ? self->pw_name : "root"))
                           .toUtf8());
        }
        // Append, so that the start after the outage keeps the messages of the first one.
        process.setStandardErrorFile(dir + QStringLiteral("/broker.err"), QIODevice::Append);
        process.start(QStringLiteral("mosquitto"), {QStringLiteral("-c"), dir + QStringLiteral("/mosquitto.conf")});
        // Ready means that the port accepts a connection, not just that the process exists. Each
        // of the 100 tries waits at most 100 ms and then pauses 20 ms, so a broker that never
        // listens costs up to about 12 s.
        for (int i = 0; i < 100; ++i) {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, port);
            if (s.waitForConnected(100))
                return true;
            bench::runEventLoop(20);
        }
        return false;
    }
    void stop()
    {
        // Waits for the exit, so that the port is free again before the next start().
        process.terminate();
        process.waitForFinished(5000);
    }
};

// One site: its simulator, its layout, its headless publisher.
struct Site
{
    // Must be set and exist before start(): the layout, the logs and the publisher's output are
    // all written here.
    QString dir;
    bench::Simulator sim;
    QProcess publisher;
    QString layout;

    bool start(int readers, int rate, const QString &appPath, const QString &url, QString *error)
    {
        QStringList args{QStringLiteral("--signal-sequence"), QStringLiteral("--report-log"),
                         bench::Simulator::logPath(dir)};
        for (int r = 0; r < readers; ++r)
            args << QStringLiteral("--reader") << QStringLiteral("model=QL,tcp=0,tag=2010072910309001:150:%1").arg(rate);
        // The layout needs the port of each reader, which is known only from the links returned
        // here. The simulator therefore starts before the layout is written and before the
        // publisher runs.
        const QStringList links = sim.start(args, dir, error);
        if (links.size() != readers)
            return false;
        QByteArray ini;
        // Ten readers to a row, 50 apart. For r = 11 this writes section KORVI012, name R12, Top
        // 70 and Left 70.
        for (int r = 0; r < readers; ++r)
            ini += QStringLiteral("[KORVI%1]\nName=R%2\nCommunication=127.0.0.1:%3\nTop=%4\nLeft=%5\nType=1\n")
                       .arg(r + 1, 3, 10, QLatin1Char('0'))
                       .arg(r + 1)
                       .arg(links[r].section(u':', 2))
                       .arg(20 + 50 * (r / 10))
                       .arg(20 + 50 * (r % 10))
                       .toUtf8();
        // The same tag number as in the simulator's --reader arguments above; the two must change
        // together.
        ini += "[TAG01]\n01=2010072910309001\n";
        layout = dir + QStringLiteral("/site.ini");
        QFile f(layout);
        f.open(QIODevice::WriteOnly);
        f.write(ini);
        f.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The URL carries only the user name; the password reaches the publisher through its
        // environment.
        env.insert(QStringLiteral("KORVI_MQTT_PASSWORD"), kPassword);
        publisher.setProcessEnvironment(env);
        publisher.setStandardOutputFile(dir + QStringLiteral("/publisher.out"));
        publisher.setStandardErrorFile(dir + QStringLiteral("/publisher.err"));
        QStringList pubArgs{QStringLiteral("--headless"), layout};
        // An empty URL gives the same run without MQTT, the baseline for the CPU comparison.
        if (!url.isEmpty())
            pubArgs << QStringLiteral("--mqtt") << url;
        publisher.start(appPath, pubArgs);
        // True means only that the process runs. Its reader links and its broker link come up
        // later, so callers let time pass before they measure.
        return publisher.waitForStarted(5000);
    }
    void stopPublisher()
    {
        publisher.terminate();
        publisher.waitForFinished(10000);
    }
    // (value, send ns) per reader number, from the simulator's log (complete once it stopped).
    std::map<int, std::vector<std::pair<int, qint64>>> sent() const
    {
        std::map<int, std::vector<std::pair<int, qint64>>> result;
        QFile f(bench::Simulator::logPath(dir));
        f.open(QIODevice::ReadOnly);
        while (!f.atEnd()) {
            // Field 0 is the reader number, 2 the value and 3 the send time in ns. Shorter lines
            // are skipped. Each reader's list keeps the order of the log, which the binary search
            // in main() relies on.
            const QList<QByteArray> p = f.readLine().trimmed().split(' ');
            if (p.size() >= 4)
                result[p[0].toInt()].push_back({p[2].toInt(), p[3].toLongLong()});
        }
        return result;
    }
};

// One band value seen by a watcher, stamped with the monotonic clock when the signal came in. It
// is matched with the simulator's log only after the run, so matching adds nothing to the measured
// CPU.
struct Arrival
{
    int site;
    int slot;
    int value;
    qint64 ns;
};

// The caller owns the watcher, and the watcher owns its client. States come in while the event
// loop runs, so the caller has to run it before reading any.
std::unique_ptr<korvi::SiteWatch> watchOf(quint16 port, const QString &prefix)
{
    korvi::MqttTarget target;
    target.host = QStringLiteral("127.0.0.1");
    target.port = port;
    target.user = kUser;
    target.password = kPassword;
    target.prefix = prefix;
    auto watch = std::make_unique<korvi::SiteWatch>(std::make_unique<korvi::MqttClient>(target, QStringLiteral("bench")),
                                                    prefix);
    QString error;
    watch->open(&error);
    return watch;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Publishing sites to MQTT and watching them, measured."));
    parser.addHelpOption();
    const QCommandLineOption sitesOption(QStringLiteral("sites"), QStringLiteral("Sites (default 10)."),
                                         QStringLiteral("N"), QStringLiteral("10"));
    const QCommandLineOption readersOption(QStringLiteral("readers"), QStringLiteral("Readers per site (default 100)."),
                                           QStringLiteral("R"), QStringLiteral("100"));
    const QCommandLineOption secondsOption(QStringLiteral("seconds"), QStringLiteral("Length of each run (default 20)."),
                                           QStringLiteral("S"), QStringLiteral("20"));
    parser.addOption(sitesOption);
    parser.addOption(readersOption);
    parser.addOption(secondsOption);
    parser.process(app);
    // Text that is not a number parses as 0 and is raised to the lower bound: "--sites x" runs one
    // site, and "--sites 80" runs 50.
    const int sites = qBound(1, parser.value(sitesOption).toInt(), 50);
    const int readers = qBound(1, parser.value(readersOption).toInt(), 100);
    const int seconds = qMax(5, parser.value(secondsOption).toInt());
    // Relative to the folder of this program, not to the current directory.
    const QString appPath = QCoreApplication::applicationDirPath() + QStringLiteral("/../korvi-signal-test");
    QTemporaryDir tmp;
    if (qEnvironmentVariableIsSet("KORVI_BENCH_KEEP")) {
        tmp.setAutoRemove(false);
        std::fprintf(stderr, "bench_mqtt: working in %s\n", qPrintable(tmp.path()));
    }
    Broker broker;
    broker.dir = tmp.path();
    if (!broker.start()) {
        std::fprintf(stderr, "bench_mqtt: mosquitto does not start\n");
        return 1;
    }

    // 1. Publisher's extra CPU: one site, the same run without and with MQTT.
    std::printf("Publisher CPU, 1 site x %d readers x 10 reports/s, %d s each (headless process):\n", readers, seconds);
    // Index 0 is the run without MQTT, index 1 the run with it.
    double cpu[2] = {0, 0};
    for (int withMqtt = 0; withMqtt < 2; ++withMqtt) {
        Site site;
        site.dir = tmp.filePath(QStringLiteral("cpu%1").arg(withMqtt));
        QDir().mkpath(site.dir);
        QString error;
        const QString url = withMqtt ? QStringLiteral("mqtt://%1@127.0.0.1:%2/korvi/cpu").arg(kUser).arg(broker.port)
                                     : QString();
        if (!site.start(readers, 10, appPath, url, &error)) {
            std::fprintf(stderr, "bench_mqtt: %s\n", qPrintable(error));
            return 1;
        }
        bench::runEventLoop(2000); // links up
        // Taken after the links have had 2 s to come up, so the cost of starting is left out. The
        // difference over the run becomes a share of one core: 1.5 CPU seconds in 20 s are 7.5 %.
        const double before = processCpuSeconds(site.publisher.processId());
        bench::runEventLoop(seconds * 1000);
        cpu[withMqtt] = (processCpuSeconds(site.publisher.processId()) - before) / seconds * 100.0;
        site.stopPublisher();
    }
    std::printf("  without MQTT %.1f %% of a core, with MQTT %.1f %%: extra %.1f %% (target <= 3 %%)\n\n", cpu[0],
                cpu[1], cpu[1] - cpu[0]);
    // Shows the first result at once even when the output goes to a pipe or a file, as the next
    // part takes long.
    std::fflush(stdout);

    // 2. N sites published, one watcher of all of them.
    std::printf("%d sites x %d readers x 10 reports/s, each a headless publisher; this process watches all "
                "%d readers, %d s:\n",
                sites, readers, sites * readers, seconds);
    // Held by pointer because a Site contains a QProcess, which can be neither copied nor moved.
    std::vector<std::unique_ptr<Site>> all;
    for (int s = 0; s < sites; ++s) {
        auto site = std::make_unique<Site>();
        site->dir = tmp.filePath(QStringLiteral("site%1").arg(s));
        QDir().mkpath(site->dir);
        QString error;
        if (!site->start(readers, 10, appPath,
                         QStringLiteral("mqtt://%1@127.0.0.1:%2/korvi/site%3").arg(kUser).arg(broker.port).arg(s),
                         &error)) {
            std::fprintf(stderr, "bench_mqtt: %s\n", qPrintable(error));
            return 1;
        }
        all.push_back(std::move(site));
    }
    // Read with all publishers started but no watcher made yet, so the later figure can be set
    // against it.
    const double rssBefore = rssMb();
    std::vector<std::unique_ptr<korvi::SiteWatch>> watches;
    std::vector<Arrival> arrivals;
    arrivals.reserve(size_t(sites * readers * seconds * 5));
    bool measuring = false;
    qint64 received = 0;
    for (int s = 0; s < sites; ++s) {
        watches.push_back(watchOf(broker.port, QStringLiteral("korvi/site%1").arg(s)));
        korvi::SiteWatch *w = watches.back().get();
        // Runs for every changed reader. Signals from the warm-up and from the outage are ignored
        // through `measuring`. Every change counts in `received`, but only a band box carries a
        // value that can be matched with a sent report.
        QObject::connect(w, &korvi::SiteWatch::readerChanged, w, [w, s, &arrivals, &measuring, &received](int slot) {
            const korvi::ReaderState *state = w->state(slot);
            received += measuring ? 1 : 0;
            if (measuring && state && state->boxes[0].state == korvi::BoxState::Band)
                arrivals.push_back({s, slot, state->boxes[0].value, bench::monotonicNs()});
        });
    }
    bench::runEventLoop(3000); // every link up, every retained message in
    measuring = true;
    const double cpuBefore = bench::cpuSeconds();
    bench::runEventLoop(seconds * 1000);
    const double watcherCpu = (bench::cpuSeconds() - cpuBefore) / seconds * 100.0;
    measuring = false;
    // Read while all watchers are still alive, before the outage test adds a second set of them.
    const double rss = rssMb();

    // 3. Broker outage: 10 s away, then fresh watchers read every retained state.
    broker.stop();
    bench::runEventLoop(10000);
    // The publishers have kept running and must reconnect by themselves. start() returns once the
    // port accepts connections, so the clock below measures recovery and not the broker's own
    // start.
    broker.start();
    QElapsedTimer back;
    back.start();
    std::vector<std::unique_ptr<korvi::SiteWatch>> fresh;
    for (int s = 0; s < sites; ++s)
        fresh.push_back(watchOf(broker.port, QStringLiteral("korvi/site%1").arg(s)));
    // Stays -1, and is printed so, when the states are not complete within 5 s.
    qint64 allBackMs = -1;
    while (back.elapsed() < 5000 && allBackMs < 0) {
        bench::runEventLoop(20);
        bool complete = true;
        for (int s = 0; s < sites && complete; ++s) {
            // online() may hold no value yet, and that counts as incomplete just as false does.
            // The first reader that is not ready ends both loops until the next 20 ms round.
            complete = fresh[size_t(s)]->online() == std::optional<bool>(true);
            for (int slot = 1; slot <= readers && complete; ++slot) {
                const korvi::ReaderState *state = fresh[size_t(s)]->state(slot);
                complete = state && state->linkKnown && state->link == korvi::LinkState::Connected &&
                           state->boxes[0].state == korvi::BoxState::Band;
            }
        }
        if (complete)
            allBackMs = back.elapsed();
    }
    // Right = what the publisher shows now: the value the reader sent last, give or take the
    // reports of the last 500 ms still on their way.
    bench::runEventLoop(1000 - int(qMin<qint64>(back.elapsed(), 1000)));
    // Taken before the publishers and simulators stop, since stopping many sites takes time and
    // the reports sent meanwhile must not count.
    const qint64 checkNs = bench::monotonicNs();
    for (auto &site : all) {
        site->stopPublisher();
        site->sim.stop();
    }
    // Both counters need the complete logs, which is why every simulator was stopped first.
    qint64 outageWrong = 0;
    qint64 latencyWrong = 0;
    std::vector<double> latencies;
    for (int s = 0; s < sites; ++s) {
        const auto sent = all[size_t(s)]->sent();
        for (int slot = 1; slot <= readers; ++slot) {
            const korvi::ReaderState *state = fresh[size_t(s)]->state(slot);
            const auto it = sent.find(slot);
            bool right = false;
            if (state && it != sent.end()) {
                // Goes from the newest report backwards. Reports after the check are passed over,
                // and the search ends at those more than 1.5 s older than it. A value sent 200 ms
                // before the check is accepted, one last sent 2 s before it is wrong. A missing
                // state or a reader without any report is wrong too.
                for (auto r = it->second.rbegin(); r != it->second.rend() && !right; ++r) {
                    if (r->second > checkNs)
                        continue;
                    if (checkNs - r->second > 1'500'000'000)
                        break;
                    right = r->first == state->boxes[0].value;
                }
            }
            outageWrong += right ? 0 : 1;
        }
        for (const Arrival &a : arrivals) {
            if (a.site != s)
                continue;
            const auto it = sent.find(a.slot);
            bool matched = false;
            if (it != sent.end()) {
                // The latest report with the shown value sent before the state arrived.
                const auto &list = it->second;
                // Finds the first report sent after the arrival, so the walk starts at the last
                // one sent before it. With sends at 0, 100 and 200 ms and an arrival at 230 ms, it
                // begins with the one at 200.
                auto end = std::upper_bound(list.begin(), list.end(), a.ns,
                                            [](qint64 ns, const std::pair<int, qint64> &r) { return ns < r.second; });
                for (auto r = end; r != list.begin();) {
                    --r;
                    // Values can repeat, so the newest equal one is taken and older ones are not
                    // tried. Past 10 s the state counts as matching nothing.
                    if (a.ns - r->second > 10'000'000'000)
                        break;
                    if (r->first == a.value) {
                        latencies.push_back(double(a.ns - r->second) / 1e6);
                        matched = true;
                        break;
                    }
                }
            }
            latencyWrong += matched ? 0 : 1;
        }
    }
    std::sort(latencies.begin(), latencies.end());
    // Needs the sorted list. The index is the count times p, rounded down and held to the last
    // entry: of 200 latencies, p99 takes index 198. An empty list gives 0.
    const auto pct = [&latencies](double p) {
        return latencies.empty() ? 0.0 : latencies[std::min(latencies.size() - 1, size_t(double(latencies.size()) * p))];
    };
    std::printf("  states received %zu; reader send -> watcher box state p50 %.1f ms, p99 %.1f ms (target p99 <= 100 "
                "ms); matching no sent report: %lld (target 0)\n",
                latencies.size(), pct(0.5), pct(0.99), static_cast<long long>(latencyWrong));
    std::printf("  watcher: %.1f %% of a core (target <= 20 %%), RSS %.1f MB (%.1f MB before watching; target <= "
                "120 MB)\n",
                watcherCpu, rss, rssBefore);
    // All states received in the measured time, the ones shown as band boxes counted above and
    // the rest (white or grey boxes) alike: each costs the same to take in.
    const double msPerThousand = received > 0 ? watcherCpu / 100.0 * seconds * 1000.0 / double(received) * 1000.0 : 0;
    // For example, 10 % of a core over 20 s is 2,000 ms of CPU; spread over 200,000 states that
    // makes 10 ms per 1,000. Without any state the figure is 0.
    std::printf("  watcher CPU per 1,000 states received: %.1f ms over %lld states (target <= 8 ms; one core then takes "
                "125,000 states a second)\n",
                msPerThousand, static_cast<long long>(received));
    std::printf("Broker outage 10 s: every state back after %lld ms; %lld of %d states wrong 1 s after reconnect "
                "(target 0)\n",
                static_cast<long long>(allBackMs), static_cast<long long>(outageWrong), sites * readers);
    broker.stop();
    return 0;
}
