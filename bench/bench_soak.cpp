// One simulated day of an unattended run, as --headless runs it: 100 readers, recording, the
// share server with three pages open, publishing to MQTT (a mosquitto of its own on loopback).
// Prints the resident memory at each simulated hour and its growth after the first hour; then
// the window's views opened and closed again and again, with the memory they keep.
//   build/bench/bench_soak [--hours H] [--readers N] [--speed X] [--view-cycles N] [--no-mqtt]
//                          [--with-history]
//
// The run's events come from a source that plays the day on a fast clock: each reader reports
// twice per simulated second (the most a box's signal history keeps per second, so the history
// grows as fast as it can), goes stale now and then and reconnects once an hour. Every listener
// of the run (trace, summary, recorder, share state and pages, publisher) gets the events with
// their simulated times, so what is kept for a stretch of run time is kept as in a real day;
// the event loop runs between simulated seconds, so timers of the share server and the publisher
// run too, on real time.
#include "app/commandline.h"
#include "app/mapwindow.h"
#include "app/runfeatures.h"
#include "layout/layoutsnapshot.h"
#include "mqtt/mqttwiring.h"
#include "mqtt/sitepublisher.h"
#include "record/unattendedrun.h"
#include "session/runsession.h"
#include "views/historywindow.h"
#include "views/readertable.h"
#include "views/runviews.h"
#include "web/sharelayoutfile.h"
#include "web/shareserver.h"

#include "benchsupport.h"

#include <QCommandLineParser>
#include <QApplication>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace korvi;

namespace {

constexpr double kGrowthTargetMb = 2;
constexpr int kReadingsPerSecond = 2;
const QString kTag1 = QStringLiteral("2010072910309001");

// A run of `devices` played on a fast clock: one simulated second per step, many steps per pass
// of the event loop.
class DaySource : public RunEventSource
{
    Q_OBJECT
public:
    // `speed`: simulated seconds per real second, 0 for as fast as it goes.
    DaySource(QList<RunDevice> devices, qint64 seconds, double speed, QObject *parent = nullptr)
        : RunEventSource(parent), m_devices(std::move(devices)), m_seconds(seconds), m_speed(speed)
    {
        m_values.assign(size_t(m_devices.size()), 180);
        connect(&m_timer, &QTimer::timeout, this, &DaySource::pass);
    }

    void start() override
    {
        m_running = true;
        m_second = 0;
        m_clock.start();
        emit runStarted({at(0), kTag1, QString(), m_devices});
        for (const RunDevice &d : m_devices)
            emit linkChanged({at(0), d.slot, LinkState::Connected});
        m_timer.start(m_speed > 0 ? 10 : 0);
    }
    void stop() override
    {
        if (!m_running)
            return;
        m_running = false;
        m_timer.stop();
        emit runStopped({at(m_second * 1000)});
    }
    bool isRunning() const override { return m_running; }

    qint64 second() const { return m_second; }
    qint64 readings() const { return m_readings; }

signals:
    // Each simulated hour, after its last event.
    void hourDone(int hour);
    void dayDone();

private:
    static constexpr qint64 kWall0 = 1797430503000; // 2026-12-16 14:15:03 UTC
    static constexpr int kSecondsPerPass = 20;

    static EventTime at(qint64 ms) { return {quint32(ms), kWall0 + ms}; }

    void pass()
    {
        const qint64 due = m_speed > 0 ? qint64(m_clock.nsecsElapsed() / 1e9 * m_speed) : m_second + kSecondsPerPass;
        for (int n = 0; n < kSecondsPerPass && m_running && m_second < due; ++n)
            step();
    }

    void step()
    {
        const qint64 second = m_second;
        for (qsizetype i = 0; i < m_devices.size() && m_running; ++i) {
            const int slot = m_devices[i].slot;
            // One reader in ten goes quiet for 30 s every ten minutes, its box stale, then
            // reports again; one reconnects every hour.
            const bool quiet = (second + 37 * i) % 600 < 30 && i % 10 == 0;
            if (quiet) {
                if ((second + 37 * i) % 600 == 0)
                    emit boxChanged({at(second * 1000), slot, 1, BoxState::Grey, 0, 0, true});
                continue;
            }
            if ((second + 61 * i) % 3600 == 0 && second > 0) {
                emit linkChanged({at(second * 1000), slot, LinkState::Closed});
                emit linkChanged({at(second * 1000 + 5), slot, LinkState::Connecting});
                emit linkChanged({at(second * 1000 + 20), slot, LinkState::Connected});
            }
            for (int r = 0; r < kReadingsPerSecond; ++r) {
                int &value = m_values[size_t(i)];
                value = std::clamp(value + int(m_rng.bounded(11)) - 5, 100, 240);
                const qint64 ms = second * 1000 + 1000 * r / kReadingsPerSecond + i;
                const int band = std::clamp(value / 32 + 1, 1, 8);
                emit readingDecoded({at(ms), slot, 1, kTag1.toLatin1(), value, band});
                emit boxChanged({at(ms), slot, 1, BoxState::Band, value, band, false});
                ++m_readings;
            }
        }
        ++m_second;
        if (m_second % 3600 == 0)
            emit hourDone(int(m_second / 3600));
        if (m_second >= m_seconds) {
            m_timer.stop();
            emit dayDone();
        }
    }

    QList<RunDevice> m_devices;
    qint64 m_seconds = 0;
    qint64 m_second = 0;
    qint64 m_readings = 0;
    double m_speed = 0;
    QElapsedTimer m_clock;
    std::vector<int> m_values;
    QRandomGenerator m_rng{7};
    QTimer m_timer;
    bool m_running = false;
};

// mosquitto on a free loopback port, anonymous, no persistence.
struct Broker
{
    QProcess process;
    quint16 port = 0;

    bool start(const QString &dir)
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        port = probe.serverPort();
        probe.close();
        QFile conf(dir + QStringLiteral("/mosquitto.conf"));
        if (!conf.open(QIODevice::WriteOnly))
            return false;
        conf.write(QStringLiteral("listener %1 127.0.0.1\nallow_anonymous true\npersistence false\n"
                                  "log_type error\nmax_queued_messages 100000\n")
                       .arg(port)
                       .toUtf8());
        conf.close();
        process.setStandardErrorFile(dir + QStringLiteral("/broker.err"));
        process.start(QStringLiteral("mosquitto"), {QStringLiteral("-c"), conf.fileName()});
        for (int i = 0; i < 100; ++i) {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, port);
            if (s.waitForConnected(100))
                return true;
            bench::runEventLoop(20);
        }
        return false;
    }
    ~Broker()
    {
        process.terminate();
        process.waitForFinished(5000);
    }
};

bool writeLayout(const QString &path, int readers)
{
    QByteArray ini;
    for (int n = 1; n <= readers; ++n)
        ini += QStringLiteral("[KORVI%1]\nName=Reader %2\nCommunication=127.0.0.1:9\nTop=%3\nLeft=%4\nType=1\n")
                   .arg(n, 3, 10, QLatin1Char('0'))
                   .arg(n)
                   .arg(20 + (n - 1) / 10 * 50)
                   .arg(20 + (n - 1) % 10 * 75)
                   .toLatin1();
    ini += "[TAG01]\n01=" + kTag1.toLatin1() + "\n";
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(ini) == ini.size();
}


struct Result
{
    std::vector<double> resident;     // at each simulated hour, from 0
    std::vector<double> viewResident; // before the view cycles, after the first and each tenth
};

RunSession::SourceFactory daySourceFactory(int hours, double speed)
{
    return [hours, speed](const QList<DeviceRecord> &devices, const QString &, const QString &) {
        QList<RunDevice> runDevices;
        for (const DeviceRecord &d : devices)
            runDevices.append({d.UnitNo, d.DeviceName, d.DeviceType, QStringLiteral("127.0.0.1:9")});
        return std::make_unique<DaySource>(runDevices, qint64(hours) * 3600, speed);
    };
}

// Memory at each simulated hour of the unattended run; returns false when it could not run.
bool soakHeadless(const QString &dirPath, int hours, int readers, double speed, bool mqtt, bool history,
                  Result *result)
{
    CommandLine options;
    options.action = CommandLine::Action::Headless;
    options.layout = dirPath + QStringLiteral("/soak.ini");
    options.recordFile = dirPath + QStringLiteral("/soak.csv");
    if (!writeLayout(options.layout, readers)) {
        std::fprintf(stderr, "bench_soak: cannot write the layout\n");
        return false;
    }
    Broker broker;
    if (mqtt) {
        if (!broker.start(dirPath)) {
            std::fprintf(stderr, "bench_soak: mosquitto does not start (--no-mqtt runs without it)\n");
            return false;
        }
        options.mqttUrl = QStringLiteral("mqtt://127.0.0.1:%1/korvi/soak").arg(broker.port);
    }

    // Wired as runHeadless wires it, with the day's source in place of the live engine.
    RunSession session;
    session.setSourceFactory(daySourceFactory(hours, speed));
    // The summary and status lines go nowhere: the benchmark prints its own table.
    std::FILE *quiet = std::fopen("/dev/null", "w");
    UnattendedRun run(options, session, quiet, quiet);
    if (history)
        session.setSignalHistoryKept(true); // as before unattended runs kept none
    QString error;
    if (!run.prepare(&error)) {
        std::fprintf(stderr, "bench_soak: %s\n", qPrintable(error));
        return false;
    }
    std::unique_ptr<SitePublisher> publisher;
    if (!options.mqttUrl.isEmpty()) {
        publisher = publishUnattendedRun(run, session, options, &error);
        if (!publisher) {
            std::fprintf(stderr, "bench_soak: %s\n", qPrintable(error));
            return false;
        }
    }
    ShareServer share(session);
    if (!share.start(QHostAddress::LocalHost, 0, &error)) {
        std::fprintf(stderr, "bench_soak: %s\n", qPrintable(error));
        return false;
    }
    share.setLayout(shareLayoutOf(run.layout()));
    std::vector<std::unique_ptr<QWebSocket>> pages;
    qint64 pageMessages = 0;
    for (int n = 0; n < 3; ++n) {
        auto page = std::make_unique<QWebSocket>();
        QObject::connect(page.get(), &QWebSocket::textMessageReceived, [&](const QString &) { ++pageMessages; });
        page->open(QUrl(share.viewLink(QStringLiteral("127.0.0.1")).replace("http://", "ws://") + "ws"));
        pages.push_back(std::move(page));
    }
    const bool pagesUp = QTest::qWaitFor([&] { return share.pageCount() == 3; }, 10000);

    std::printf("%d simulated hours of an unattended run: %d readers reporting TAG 1 %d times per\n"
                "simulated second (%d readings per simulated hour), recorded, shared with %s,\n"
                "%s%s.\n"
                "The day passes %s. Every listener of the run gets each event with its\n"
                "simulated time, so what it keeps for a stretch of run time (such as an hour of signal\n"
                "history) is what a real day keeps, and what it keeps per event has seen %d hours' worth\n"
                "at this rate. Timers of the share server and the publisher run on real time between\n"
                "the simulated seconds.\n\n",
                hours, readers, kReadingsPerSecond, readers * kReadingsPerSecond * 3600,
                pagesUp ? "three pages open" : "NO pages (they did not connect)",
                options.mqttUrl.isEmpty() ? "not published" : "published to MQTT",
                history ? ", keeping the signal history (--with-history)" : "",
                speed > 0 ? qPrintable(QStringLiteral("%1 times as fast as a real one").arg(speed))
                          : "as fast as the listeners take the events",
                hours);
    std::printf("hour   real s    readings   resident MB\n");
    std::fflush(stdout);

    QElapsedTimer clock;
    clock.start();
    result->resident = {bench::residentMemoryMb()};
    std::printf("%4d %8.1f %11lld %13.1f\n", 0, 0.0, 0LL, result->resident.back());
    DaySource *day = nullptr;
    QEventLoop loop;
    QObject::connect(&session, &RunSession::sourceCreated, [&](RunEventSource *source) {
        day = static_cast<DaySource *>(source);
        QObject::connect(day, &DaySource::hourDone, [&](int hour) {
            result->resident.push_back(bench::residentMemoryMb());
            std::printf("%4d %8.1f %11lld %13.1f\n", hour, clock.nsecsElapsed() / 1e9,
                        static_cast<long long>(day->readings()), result->resident.back());
            std::fflush(stdout);
        });
        QObject::connect(day, &DaySource::dayDone, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    run.start();
    loop.exec();
    const qint64 readings = day ? day->readings() : 0;
    run.finish();
    std::fclose(quiet);
    std::printf("\n%lld readings in %.0f s, %.1f MB recorded, %lld page messages\n\n",
                static_cast<long long>(readings), clock.nsecsElapsed() / 1e9,
                QFileInfo(options.recordFile).size() / 1e6, static_cast<long long>(pageMessages));
    QFile::remove(options.recordFile);
    return true;
}

// The window in a run of the same readers, its reader table and three signal history windows
// opened and closed `cycles` times: memory after each tenth cycle.
bool cycleViews(const QString &dirPath, int readers, int cycles, Result *result)
{
    const QString layout = dirPath + QStringLiteral("/views.ini");
    if (!writeLayout(layout, readers))
        return false;
    const std::unique_ptr<MapWindow> window = createMainWindow();
    RunFeatureOptions features;
    features.layout = layout;
    RunViews *views = addRunFeatures(*window, std::move(features)).views;
    // Real time: the history grows by at most 2 points per box and second, about 0.1 MB a minute.
    window->session().setSourceFactory(daySourceFactory(24, 1));
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return false;
    window->startRun();
    bench::runEventLoop(2000);
    std::printf("The window in a run of %d readers in real time; the reader table and three signal history\n"
                "windows opened, shown for 0.3 s and closed, %d times.\n\n",
                readers, cycles);
    std::printf("cycle  resident MB\n");
    result->viewResident = {bench::residentMemoryMb()};
    std::printf("%5d %12.1f\n", 0, result->viewResident.back());
    for (int c = 1; c <= cycles; ++c) {
        views->showReaderTable();
        for (int slot = 1; slot <= 3; ++slot)
            views->showSignalHistory(slot);
        bench::runEventLoop(300);
        views->readerTable()->close();
        for (int slot = 1; slot <= 3; ++slot)
            views->signalHistory(slot)->close();
        bench::runEventLoop(100);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (c == 1 || c % 10 == 0) {
            result->viewResident.push_back(bench::residentMemoryMb());
            std::printf("%5d %12.1f\n", c, result->viewResident.back());
            std::fflush(stdout);
        }
    }
    window->session().stop();
    std::printf("\n");
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption hoursOption("hours", "Simulated hours (24).", "H", "24");
    const QCommandLineOption readersOption("readers", "Readers (100).", "N", "100");
    const QCommandLineOption speedOption("speed", "Simulated seconds per real second (360: a day in 4 minutes); "
                                         "0 for as fast as it goes.", "X", "360");
    const QCommandLineOption cyclesOption("view-cycles", "Times the views are opened and closed (50); 0 for none.",
                                          "N", "50");
    const QCommandLineOption noMqtt("no-mqtt", "Do not publish to a broker.");
    const QCommandLineOption withHistory("with-history",
                                         "Keep the signal history in the unattended run, as the window does.");
    parser.addOptions({hoursOption, readersOption, speedOption, cyclesOption, noMqtt, withHistory});
    parser.process(app);
    const int hours = parser.value(hoursOption).toInt();
    const int readers = parser.value(readersOption).toInt();
    const double speed = parser.value(speedOption).toDouble();
    const int cycles = parser.value(cyclesOption).toInt();
    if (hours < 2 || readers < 3 || readers > 100 || speed < 0 || cycles < 0) {
        std::fprintf(stderr, "bench_soak: --hours at least 2, --readers 3 to 100, --speed and --view-cycles not negative\n");
        return 2;
    }

    QTemporaryDir dir;
    Result result;
    if (!soakHeadless(dir.path(), hours, readers, speed, !parser.isSet(noMqtt), parser.isSet(withHistory),
                      &result))
        return 1;
    if (cycles > 0 && !cycleViews(dir.path(), readers, cycles, &result))
        return 1;

    const std::vector<double> &r = result.resident;
    const double afterFirst = *std::max_element(r.begin() + 1, r.end());
    const double growth = afterFirst - r[1];
    std::printf("targets\n");
    std::printf("unattended run, growth after the first hour   <= %.0f MB   %.1f MB (%.1f MB at the start, %.1f at hour 1, "
                "at most %.1f later)  %s\n",
                kGrowthTargetMb, growth, r[0], r[1], afterFirst, growth <= kGrowthTargetMb ? "met" : "NOT MET");
    // The first openings load what Qt keeps once (fonts, styles, the charts' caches); a view that
    // left something behind at each closing would go on growing after them.
    if (result.viewResident.size() > 3) {
        const std::vector<double> &v = result.viewResident;
        const double viewsGrowth = *std::max_element(v.begin() + 2, v.end()) - v[2];
        std::printf("views, growth after the first 10 cycles         <= %.0f MB   %.1f MB (%.1f MB before the first, "
                    "%.1f after 10, at most %.1f later)  %s\n",
                    kGrowthTargetMb, viewsGrowth, v[0], v[2], *std::max_element(v.begin() + 2, v.end()),
                    viewsGrowth <= kGrowthTargetMb ? "met" : "NOT MET");
    }
    return 0;
}

#include "bench_soak.moc"
