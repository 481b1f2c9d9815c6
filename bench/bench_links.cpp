// Monitoring over real links: the window runs under the offscreen platform against
// korvi-reader-sim on loopback TCP and on serial pseudo-terminals. For each run it prints how many
// reports reach a status box, whether any shown value is one the reader never sent, how old the
// values are when their box is painted, and what the run costs this process in CPU and memory.
#include "app/mapwindow.h"
#include "app/runfeatures.h"
#include "monitor/commandframe.h"
#include "monitor/runengine.h"
#include "session/runsession.h"
#include "views/historywindow.h"
#include "views/readertable.h"
#include "views/runviews.h"

#include "benchsupport.h"
#include "quietdialogs.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QEvent>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <limits>
#include <array>
#include <cmath>
#include <cstdio>
#include <malloc.h>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

using bench::cpuSeconds;
using bench::peakMemoryMb;
using bench::procField;
using bench::QuietDialogs;
using bench::resetPeakMemory;
using bench::monotonicNs;
using bench::runEventLoop;
using bench::Simulator;

const QString kTag1 = QStringLiteral("2010072910309001");
const QString kTag2 = QStringLiteral("2010072910309002"); // TAG 2: no reader reports it
// Reports sent this close to Stop may still be on their way; they count neither as sent nor decoded.
constexpr qint64 kGraceNs = 500'000'000;
constexpr int kPitch = 42; // grid of the 40 x 40 status panels, so that none hides another

struct RunPlan
{
    bool serial = false;
    bool engineOnly = false; // the run engine alone, without a window
    int readers = 1;
    int rate = 0;       // reports per second of each reporting reader; 0: all readers mute
    int active = 100;   // readers 1..active report, the others are mute
    bool views = false; // the reader table and three signal history windows open during the run
    bool frameClient = false; // bench_frameclient instead of the window: reads once per screen frame

    int reporting() const { return rate > 0 ? std::min(active, readers) : 0; }
};

struct Result
{
    QString error;
    qint64 sent = 0, decoded = 0, painted = 0, wrong = 0;
    double ageP50 = NAN, ageP99 = NAN;     // ms
    double delayP50 = NAN, delayP99 = NAN; // ms
    double sentPerReaderSecond = 0;
    double cpu = 0; // share of one core
    double peakMb = 0;
    int boxesPainted = 0;
    qint64 readingsAll = 0;           // every reading the engine reported, any reader, any tag
    double readingsPerCoreSecond = 0; // engine alone: readings per second of one core's time
};

// Every value the window puts into a box, and when that box is next painted.
class Recorder : public QObject
{
public:
    // 16 bytes a value shown: the records are part of this process's peak memory.
    struct Shown
    {
        qint64 shownNs = 0;
        qint32 value = 0;
        qint32 paintAfterUs = -1; // -1: overwritten before its box was painted
        // When its box was painted, 0 when it was not.
        qint64 paintNs() const { return paintAfterUs < 0 ? 0 : shownNs + qint64(paintAfterUs) * 1000; }
        void paintedAt(qint64 ns)
        {
            paintAfterUs = qint32(std::clamp<qint64>((ns - shownNs) / 1000, 0, std::numeric_limits<qint32>::max()));
        }
    };
    static_assert(sizeof(Shown) == 16);

    // From the session, which hands the window each reading: the window's own signal for each
    // value it shows would be a second emission per reading, charged to the window's CPU although
    // only a measurement needs it.
    explicit Recorder(korvi::MapWindow &w) : m_window(w)
    {
        // The readings of one read came together: one time for the group.
        connect(&w.session(), &korvi::RunSession::readingsDecoded, this, [this](korvi::ReadingBatch readings) {
            const qint64 now = monotonicNs();
            for (const korvi::Reading &r : readings)
                reading(r.slot, r.box, r.value, now);
        });
    }

    // A reading of `box` for `slot`, shown at `now`. Without a window (`decodedIsShown`),
    // decoding counts as showing: the value's age and delay then end when the engine reported it.
    void reading(int slot, int box, int value, qint64 now)
    {
        if (box != 1 || slot < 1 || slot > korvi::kMaxSlot) {
            ++wrongBox;
            return;
        }
        Shown &s = shown[size_t(slot)].emplace_back();
        s.shownNs = now;
        s.value = value;
        if (decodedIsShown)
            s.paintedAt(now);
        m_unpainted[size_t(slot)] = decodedIsShown ? -1 : qsizetype(shown[size_t(slot)].size()) - 1;
    }
    bool decodedIsShown = false;

    // After Start: watches the TAG 1 box of every panel the run made.
    void watchBoxes()
    {
        release();
        m_unpainted.fill(-1);
        m_paintedOnce.fill(false);
        m_slotOfBox.clear();
        wrongBox = 0;
        for (int s = 1; s <= korvi::kMaxSlot; ++s) {
            // The TAG 1 box of the slot's status panel.
            QWidget *panel = m_window.deviceWidget(s);
            if (QWidget *box = panel ? panel->findChild<QWidget *>(QStringLiteral("pnl01")) : nullptr) {
                m_slotOfBox.insert(box, s);
                box->installEventFilter(this);
            }
        }
    }
    // Before Stop, which deletes the boxes.
    void unwatch() { m_slotOfBox.clear(); }
    // Room for `perSlot` readings of every slot, made before the run: records that grow by
    // doubling would count up to twice their size in the run's peak, which is the program's.
    void reserve(qsizetype perSlot)
    {
        for (auto &s : shown)
            s.reserve(size_t(perSlot));
    }
    // Gives back the memory of the records, so that the next run's peak does not carry it.
    void release()
    {
        for (auto &s : shown)
            std::vector<Shown>().swap(s);
        ::malloc_trim(0);
    }
    int boxesPainted() const { return int(std::count(m_paintedOnce.begin(), m_paintedOnce.end(), true)); }
    // Without a window: every reading of the engine, nothing painted.
    void watchEngine(korvi::RunEngine &engine)
    {
        release();
        m_unpainted.fill(-1);
        m_paintedOnce.fill(false);
        m_slotOfBox.clear();
        wrongBox = 0;
        decodedIsShown = true;
        connect(&engine, &korvi::RunEventSource::readingDecoded, this,
                [this](const korvi::Reading &r) { reading(r.slot, r.box, r.value, monotonicNs()); });
    }

    std::array<std::vector<Shown>, korvi::kSlotTableSize> shown;
    qint64 wrongBox = 0; // values in the TAG 2 box, whose tag no reader sends

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            if (const int slot = m_slotOfBox.value(watched)) {
                m_paintedOnce[size_t(slot)] = true;
                qsizetype &pending = m_unpainted[size_t(slot)];
                if (pending >= 0)
                    shown[size_t(slot)][size_t(pending)].paintedAt(monotonicNs());
                pending = -1;
            }
        }
        return false;
    }

private:
    korvi::MapWindow &m_window;
    QHash<const QObject *, int> m_slotOfBox;
    std::array<qsizetype, korvi::kSlotTableSize> m_unpainted{};
    std::array<bool, korvi::kSlotTableSize> m_paintedOnce{};
};

// The simulator's arguments for a plan: the readers, each report logged with its send time.
QStringList simArgs(const RunPlan &plan, const QString &dir)
{
    QStringList args{QStringLiteral("--signal-sequence"), QStringLiteral("--report-log"),
                     Simulator::logPath(dir)};
    if (plan.serial)
        args << QStringLiteral("--serial-dir") << dir;
    for (int n = 1; n <= plan.readers; ++n) {
        // Odd readers QL, even ones RM800: the tag ID is valid hex, so both can carry it.
        QString reader = QStringLiteral("model=%1,").arg(n % 2 ? u"QL" : u"RM800");
        reader += plan.serial ? QStringLiteral("com=%1").arg(n) : QStringLiteral("tcp=0");
        reader += n <= plan.reporting() ? QStringLiteral(",tag=%1:0:%2").arg(kTag1).arg(plan.rate)
                                        : QStringLiteral(",mute");
        args << QStringLiteral("--reader") << reader;
    }
    return args;
}

struct LogEntry
{
    int value;
    qint64 ns;
};

// The report log per reader number, in send order.
std::vector<std::vector<LogEntry>> readReportLog(const QString &path, int readers)
{
    std::vector<std::vector<LogEntry>> log(size_t(readers) + 1);
    FILE *f = std::fopen(QFile::encodeName(path).constData(), "r");
    if (!f)
        return log;
    int reader = 0, value = 0;
    long long ns = 0;
    char tag[64];
    while (std::fscanf(f, "%d %63s %d %lld", &reader, tag, &value, &ns) == 4) {
        if (reader >= 1 && reader <= readers)
            log[size_t(reader)].push_back({value, qint64(ns)});
    }
    std::fclose(f);
    return log;
}

// The q-quantile of sorted nanoseconds, in ms.
double quantileMs(const std::vector<qint64> &sorted, double q)
{
    if (sorted.empty())
        return NAN;
    const size_t rank = size_t(std::ceil(q * double(sorted.size())));
    return double(sorted[std::min(sorted.size() - 1, std::max<size_t>(rank, 1) - 1)]) / 1e6;
}

// Matches the shown values of each reader to its log in order. A shown value must be the value
// of a report sent after the one matched before it and before it was shown: the next one in the
// sequence, or a later one when reports were skipped. The latest such report is taken, since the
// window drops old input rather than lag behind. A value with no such report is wrong.
void analyse(const std::vector<std::vector<LogEntry>> &log, int reporting, const Recorder &rec, qint64 from,
             qint64 until, qint64 stop, Result &r)
{
    std::vector<qint64> ages, delays;
    double rateSum = 0; // reports per second of each reader from its first report on
    for (size_t reader = 1; reader < log.size(); ++reader) {
        const std::vector<LogEntry> &sent = log[reader];
        struct OnScreen
        {
            qsizetype index; // in `sent`
            qint64 paintNs;
        };
        std::vector<OnScreen> onScreen; // in send order, and so in paint order
        // Reports sent after the window last read this reader were still waiting for their turn:
        // they count as neither sent nor decoded (the delay covers them).
        const std::vector<Recorder::Shown> &shown = rec.shown[reader];
        const qint64 read = shown.empty() ? until : std::min(until, shown.back().shownNs);
        qsizetype last = -1;
        for (const Recorder::Shown &s : shown) {
            const auto newest = std::upper_bound(sent.begin(), sent.end(), s.shownNs,
                                                 [](qint64 t, const LogEntry &e) { return t < e.ns; });
            qsizetype match = -1;
            // Within 512 reports every value 0..255 comes round twice: looking further is pointless.
            for (qsizetype i = qsizetype(newest - sent.begin()) - 1; i > last && i >= 0 && match < 0; --i) {
                if (sent[size_t(i)].value == s.value)
                    match = i;
                else if (newest - sent.begin() - i > 512)
                    break;
            }
            if (match < 0) {
                ++r.wrong;
                continue;
            }
            last = match;
            const LogEntry &e = sent[size_t(match)];
            const qint64 paintNs = s.paintNs();
            if (paintNs > 0)
                onScreen.push_back({match, paintNs});
            if (e.ns < from || e.ns > read)
                continue;
            ++r.decoded;
            if (paintNs > 0) {
                ++r.painted;
                ages.push_back(paintNs - e.ns);
            }
        }
        // Delay of each report up to `until`: until a paint shows it or a newer report of the reader. One
        // never shown by Stop counts with its time up to Stop, a bound from below.
        auto next = onScreen.begin();
        qint64 first = 0, count = 0;
        for (qsizetype i = 0; i < qsizetype(sent.size()); ++i) {
            const LogEntry &e = sent[size_t(i)];
            if (e.ns < from || e.ns > until)
                continue;
            if (count++ == 0)
                first = e.ns;
            r.sent += e.ns <= read;
            while (next != onScreen.end() && next->index < i)
                ++next;
            delays.push_back((next != onScreen.end() ? next->paintNs : stop) - e.ns);
        }
        if (count > 0 && until > first)
            rateSum += double(count) / (double(until - first) / 1e9);
    }
    r.wrong += rec.wrongBox;
    std::sort(ages.begin(), ages.end());
    std::sort(delays.begin(), delays.end());
    r.ageP50 = quantileMs(ages, 0.50);
    r.ageP99 = quantileMs(ages, 0.99);
    r.delayP50 = quantileMs(delays, 0.50);
    r.delayP99 = quantileMs(delays, 0.99);
    if (reporting > 0)
        r.sentPerReaderSecond = rateSum / reporting;
}

// The layout of a run: reader n in slot n, on the port or COM number the simulator gave it.
bool writeLayout(const QString &path, const RunPlan &plan, const QStringList &links, QSize map)
{
    const int columns = std::max(1, (map.width() - 2) / kPitch);
    QByteArray ini;
    for (int n = 1; n <= plan.readers; ++n) {
        const QString link = links.value(n - 1);
        QString communication;
        if (plan.serial)
            communication = QString::number(n);
        else if (link.startsWith(u"tcp:"))
            communication = link.mid(4); // ADDRESS:PORT
        else
            return false;
        ini += QStringLiteral(
                   "[KORVI%1]\r\nName=Reader %2\r\nCommunication=%3\r\nTop=%4\r\nLeft=%5\r\nType=%6\r\n")
                   .arg(n, 3, 10, QLatin1Char('0'))
                   .arg(n)
                   .arg(communication)
                   .arg(2 + (n - 1) / columns * kPitch)
                   .arg(2 + (n - 1) % columns * kPitch)
                   .arg(n % 2 ? 1 : 2)
                   .toLatin1();
    }
    ini += QStringLiteral("[TAG01]\r\n01=%1\r\n[TAG02]\r\n01=%2\r\n").arg(kTag1, kTag2).toLatin1();
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(ini) == ini.size();
}

Result runOnce(korvi::MapWindow &w, korvi::RunViews &views, Recorder &rec, const RunPlan &plan, int seconds)
{
    Result r;
    QTemporaryDir dir;
    Simulator sim;
    const QStringList links = sim.start(simArgs(plan, dir.path()), dir.path(), &r.error);
    if (!r.error.isEmpty())
        return r;
    const QString layout = dir.filePath(QStringLiteral("bench.ini"));
    // The visible part of the map less 4 pixels each way, where the panels are laid out.
    const QSize map = w.mapCanvas()->parentWidget()->size() - QSize(4, 4);
    if (!writeLayout(layout, plan, links, map)) {
        r.error = QStringLiteral("unexpected READY line: %1").arg(links.join(u' '));
        return r;
    }
    w.OpenLayoutAtStart(layout);
    w.setRunTagText(1, kTag1);
    w.setRunTagText(2, kTag2);
    if (plan.serial)
        qputenv("KORVI_SERIAL_DIR", dir.path().toLocal8Bit());

    if (plan.views) {
        // As a user would have them: the table and three charts open beside the map when the run
        // starts, so the row shows what they cost while it lasts, not what opening them costs.
        views.showReaderTable();
        for (int slot = 1; slot <= 3; ++slot)
            views.showSignalHistory(slot);
    }
    // The new layout (and the views) are painted before the clock starts.
    runEventLoop(plan.views ? 1000 : 100);
    resetPeakMemory();
    double cpu0 = cpuSeconds();
    qint64 t0 = monotonicNs();
    w.startRun();
    if (!w.showsRun()) {
        r.error = QStringLiteral("the window did not start");
        return r;
    }
    rec.watchBoxes();
    // A reader reports about its rate a second; a tenth more for the grace time at the end.
    rec.reserve(qsizetype(plan.rate) * (seconds + 1) * 11 / 10 + 16);
    if (plan.rate == 0) {
        // Idle is the cost of links that are up: opening them and the first paint are not counted.
        runEventLoop(1000);
        cpu0 = cpuSeconds();
        t0 = monotonicNs();
    }
    runEventLoop(seconds * 1000);
    const qint64 t1 = monotonicNs();
    r.cpu = (cpuSeconds() - cpu0) / (double(t1 - t0) / 1e9);
    r.peakMb = peakMemoryMb();
    r.boxesPainted = rec.boxesPainted();
    rec.unwatch();
    w.stopRun();
    if (plan.views) {
        views.readerTable()->close();
        for (int slot = 1; slot <= 3; ++slot)
            views.signalHistory(slot)->close();
    }
    sim.stop();
    qunsetenv("KORVI_SERIAL_DIR");
    runEventLoop(50); // closed sockets are deleted later

    analyse(readReportLog(Simulator::logPath(dir.path()), plan.readers), plan.reporting(), rec, t0,
            t1 - kGraceNs, t1, r);
    rec.release();
    return r;
}

// The same run with the engine alone: no window, nothing painted. Its CPU per reading gives the
// readings per second one core can take.
Result runEngineOnce(Recorder &rec, const RunPlan &plan, int seconds)
{
    Result r;
    QTemporaryDir dir;
    Simulator sim;
    const QStringList links = sim.start(simArgs(plan, dir.path()), dir.path(), &r.error);
    if (!r.error.isEmpty())
        return r;
    QList<korvi::DeviceRecord> devices;
    for (int n = 1; n <= plan.readers; ++n) {
        korvi::DeviceRecord d;
        d.UnitNo = n;
        d.DeviceName = QStringLiteral("Reader %1").arg(n);
        d.DeviceType = n % 2 ? korvi::kTypeQL : korvi::kTypeRM800;
        const QString link = links.value(n - 1);
        if (plan.serial) {
            d.Manner = korvi::kMannerCom;
            d.ComPortNo = n;
        } else if (link.startsWith(u"tcp:")) {
            d.Manner = korvi::kMannerTcp;
            d.IPAddress = link.section(u':', 1, 1);
            d.PortNo = link.section(u':', 2, 2).toInt();
        } else {
            r.error = QStringLiteral("unexpected READY line: %1").arg(links.join(u' '));
            return r;
        }
        devices.append(d);
    }
    if (plan.serial)
        qputenv("KORVI_SERIAL_DIR", dir.path().toLocal8Bit());
    {
        korvi::RunEngine engine(devices, kTag1, kTag2);
        rec.watchEngine(engine);
        rec.reserve(qsizetype(plan.rate) * (seconds + 1) * 11 / 10 + 16);
        QObject::connect(&engine, &korvi::RunEventSource::readingDecoded, &engine, [&r] { ++r.readingsAll; });
        resetPeakMemory();
        const double cpu0 = cpuSeconds();
        const qint64 t0 = monotonicNs();
        engine.start();
        runEventLoop(seconds * 1000);
        const qint64 t1 = monotonicNs();
        const double cpuUsed = cpuSeconds() - cpu0;
        r.cpu = cpuUsed / (double(t1 - t0) / 1e9);
        r.peakMb = peakMemoryMb();
        r.readingsPerCoreSecond = cpuUsed > 0 ? double(r.readingsAll) / cpuUsed : 0;
        engine.stop();
        sim.stop();
        qunsetenv("KORVI_SERIAL_DIR");
        analyse(readReportLog(Simulator::logPath(dir.path()), plan.readers), plan.reporting(), rec, t0,
                t1 - kGraceNs, t1, r);
    }
    rec.decodedIsShown = false;
    rec.release();
    runEventLoop(50);
    return r;
}

// The same readers followed by bench_frameclient, a bare C client that reads every socket once
// per 60 Hz frame and decodes nothing: the CPU any program must spend on them. Only its CPU and
// the reports sent count.
Result runClientOnce(const RunPlan &plan, int seconds)
{
    Result r;
    QTemporaryDir dir;
    Simulator sim;
    const QStringList links = sim.start(simArgs(plan, dir.path()), dir.path(), &r.error);
    if (!r.error.isEmpty())
        return r;
    QStringList args{QString::number(seconds)};
    for (int n = 1; n <= plan.readers; ++n) {
        const QString link = links.value(n - 1);
        if (!link.startsWith(u"tcp:")) {
            r.error = QStringLiteral("unexpected READY line: %1").arg(links.join(u' '));
            return r;
        }
        const QByteArray start =
            korvi::buildCommandFrame(n % 2 ? korvi::kTypeQL : korvi::kTypeRM800, korvi::kStartCommand);
        args << link.mid(4) + u':' + QString::fromLatin1(start.toHex());
    }
    QProcess client;
    const qint64 t0 = monotonicNs();
    client.start(QStringLiteral(KORVI_FRAME_CLIENT_PATH), args);
    if (!client.waitForFinished(1000 * (seconds + 30)) || client.exitCode() != 0) {
        client.kill();
        r.error = QStringLiteral("bench_frameclient: %1").arg(QString::fromLocal8Bit(client.readAllStandardError().trimmed()));
        return r;
    }
    const qint64 t1 = monotonicNs();
    const QList<QByteArray> out = client.readAllStandardOutput().simplified().split(' ');
    if (out.size() != 6 || out[4] != "cpu") {
        r.error = QStringLiteral("bench_frameclient printed no figures");
        return r;
    }
    r.cpu = out[5].toDouble();
    sim.stop();
    for (const auto &sent : readReportLog(Simulator::logPath(dir.path()), plan.readers))
        r.sent += std::count_if(sent.begin(), sent.end(),
                                [&](const LogEntry &e) { return e.ns >= t0 && e.ns <= t1 - kGraceNs; });
    return r;
}

QString fixed(double v, int decimals)
{
    return std::isnan(v) ? QStringLiteral("-") : QString::number(v, 'f', decimals);
}

const char *linkName(const RunPlan &plan)
{
    if (plan.engineOnly)
        return "engine";
    if (plan.frameClient)
        return "client";
    return plan.serial ? "serial" : plan.views ? "views" : "tcp";
}

QString readersText(const RunPlan &plan)
{
    return plan.reporting() > 0 && plan.reporting() < plan.readers
               ? QStringLiteral("%1/%2").arg(plan.reporting()).arg(plan.readers)
               : QString::number(plan.readers);
}

QString shareText(const Result &r, qint64 n)
{
    return r.sent > 0 ? fixed(100.0 * double(n) / double(r.sent), 1) : QStringLiteral("-");
}

// One row of the table, for people or (`csv`) for other programs.
void printRow(const RunPlan &plan, const Result &r, bool csv)
{
    const QString rate = plan.rate > 0 ? QString::number(plan.rate) : QStringLiteral("idle");
    if (!r.error.isEmpty()) {
        std::fprintf(csv ? stderr : stdout, "%-6s %7s %6s  error: %s\n", linkName(plan),
                     qPrintable(readersText(plan)), qPrintable(rate), qPrintable(r.error));
        return;
    }
    if (plan.frameClient) {
        // The bare client decodes nothing: it has only its CPU.
        if (csv) {
            std::printf("%s,%s,%s,%lld,,,,,,,,%.1f,\n", linkName(plan), qPrintable(readersText(plan)),
                        qPrintable(rate), static_cast<long long>(r.sent), 100.0 * r.cpu);
        } else {
            std::printf("%-6s %7s %6s %8lld %8s %8s %6s %8s %8s %8s %8s %6.1f %6s   (bare C client, one read "
                        "per socket and 60 Hz frame)\n",
                        linkName(plan), qPrintable(readersText(plan)), qPrintable(rate),
                        static_cast<long long>(r.sent), "-", "-", "-", "-", "-", "-", "-", 100.0 * r.cpu, "-");
        }
        std::fflush(stdout);
        return;
    }
    // Without a window nothing is painted: age and delay end at the engine's reading event.
    const QString painted = plan.engineOnly ? QStringLiteral("-") : shareText(r, r.painted);
    const double ageP50 = r.ageP50, ageP99 = r.ageP99, dlyP50 = r.delayP50, dlyP99 = r.delayP99;
    if (csv) {
        const auto field = [](double v, int d) { return std::isnan(v) ? QString() : fixed(v, d); };
        std::printf("%s,%s,%s,%lld,%s,%s,%lld,%s,%s,%s,%s,%.1f,%.1f\n", linkName(plan),
                    qPrintable(readersText(plan)), qPrintable(rate), static_cast<long long>(r.sent),
                    qPrintable(r.sent > 0 ? shareText(r, r.decoded) : QString()),
                    qPrintable(painted == u"-" ? QString() : painted), static_cast<long long>(r.wrong),
                    qPrintable(field(ageP50, 1)), qPrintable(field(ageP99, 1)), qPrintable(field(dlyP50, 1)),
                    qPrintable(field(dlyP99, 1)), 100.0 * r.cpu, r.peakMb);
        std::fflush(stdout);
        return;
    }
    std::printf("%-6s %7s %6s %8lld %8s %8s %6lld %8s %8s %8s %8s %6.1f %6.1f", linkName(plan),
                qPrintable(readersText(plan)), qPrintable(rate), static_cast<long long>(r.sent),
                qPrintable(shareText(r, r.decoded)), qPrintable(painted), static_cast<long long>(r.wrong),
                qPrintable(fixed(ageP50, 1)), qPrintable(fixed(ageP99, 1)), qPrintable(fixed(dlyP50, 1)),
                qPrintable(fixed(dlyP99, 1)), 100.0 * r.cpu, r.peakMb);
    if (plan.engineOnly)
        std::printf("   (%.0f readings/s per core)", r.readingsPerCoreSecond);
    else if (r.boxesPainted < plan.reporting())
        std::printf("   (only %d of %d boxes ever painted)", r.boxesPainted, plan.reporting());
    if (plan.rate > 0 && r.sentPerReaderSecond < 0.9 * plan.rate)
        std::printf("   (simulator sent only %.0f/s per reader)", r.sentPerReaderSecond);
    std::printf("\n");
    std::fflush(stdout);
}

// One line of the targets: what, the target, the figure, met or not.
struct Target
{
    const char *run = "";
    const char *target = "";
    QString measured;
    std::optional<bool> met; // empty: the run was not made, or it has no target
};

void printTargets(const QList<Target> &targets, FILE *out)
{
    std::fprintf(out, "\ntargets\n%-38s %-34s %-34s %s\n", "run", "target", "measured", "");
    for (const Target &t : targets) {
        const char *verdict = !t.met ? (t.measured.isEmpty() ? "not run" : "") : *t.met ? "met" : "NOT MET";
        std::fprintf(out, "%-38s %-34s %-34s %s\n", t.run, t.target,
                     qPrintable(t.measured.isEmpty() ? QStringLiteral("-") : t.measured), verdict);
    }
    std::fflush(out);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Monitoring over real links to korvi-reader-sim: share of reports shown, wrong values,\n"
        "age of the value on screen, CPU and peak memory of this process, and the targets."));
    parser.addHelpOption();
    const QCommandLineOption quick(QStringLiteral("quick"), QStringLiteral("Fewer runs, of 2 s each."));
    const QCommandLineOption tcpOnly(QStringLiteral("tcp-only"),
                                     QStringLiteral("TCP runs, the idle run and the engine alone only."));
    const QCommandLineOption serialOnly(QStringLiteral("serial-only"), QStringLiteral("Serial runs only."));
    const QCommandLineOption idleOnly(QStringLiteral("idle-only"), QStringLiteral("The idle run only."));
    const QCommandLineOption busyOnly(
        QStringLiteral("busy-only"),
        QStringLiteral("The busy TCP runs only: 100 readers at 100/s and 440/s, the engine alone, the views."));
    const QCommandLineOption csvOption(
        QStringLiteral("csv"), QStringLiteral("Print the table as CSV on stdout (explanations and targets on "
                                              "stderr)."));
    const QCommandLineOption secondsOption(
        QStringLiteral("seconds"), QStringLiteral("Length of each run (default 5)."), QStringLiteral("S"));
    const QCommandLineOption repeatOption(
        QStringLiteral("repeat"),
        QStringLiteral("Runs of each row with a CPU target; the row shows the run of median CPU (default 3)."),
        QStringLiteral("N"));
    const QCommandLineOption onlyOption(
        QStringLiteral("only"),
        QStringLiteral("Only these rows of the chosen table, as LINK:READERS:RATE separated by commas "
                       "(e.g. tcp:100:10,tcp:100:440,client:100:440)."),
        QStringLiteral("ROWS"));
    parser.addOptions(
        {quick, tcpOnly, serialOnly, idleOnly, busyOnly, csvOption, secondsOption, repeatOption, onlyOption});
    parser.process(app);

    // The option's value, a whole number from 1; `fallback` when it is not given, 0 when it is bad.
    const auto countOption = [&](const QCommandLineOption &option, int fallback) {
        if (!parser.isSet(option))
            return fallback;
        bool ok = false;
        const int n = parser.value(option).toInt(&ok);
        if (ok && n >= 1)
            return n;
        std::fprintf(stderr, "bench_links: --%s needs a whole number from 1\n", qPrintable(option.names().first()));
        return 0;
    };
    const int seconds = countOption(secondsOption, parser.isSet(quick) ? 2 : 5);
    const int repeats = countOption(repeatOption, 3);
    if (seconds == 0 || repeats == 0)
        return 2;
    const bool csv = parser.isSet(csvOption);
    FILE *const text = csv ? stderr : stdout; // everything but the table's rows
    const bool idleRun = !parser.isSet(serialOnly);
    const bool tcp = idleRun && !parser.isSet(idleOnly);
    const bool serial = !parser.isSet(tcpOnly) && !parser.isSet(idleOnly);
    const QList<int> rates = parser.isSet(quick) ? QList<int>{100} : QList<int>{10, 100, 440};
    QList<RunPlan> runs;
    if (parser.isSet(busyOnly)) {
        runs = {{false, false, 100, 100}, {false, false, 100, 440}, {false, false, 100, 440, 100, false, true},
                {false, true, 100, 440}, {false, false, 100, 100, 100, true}};
    } else if (tcp) {
        for (int n : parser.isSet(quick) ? QList<int>{1, 100} : QList<int>{1, 10, 100})
            for (int rate : rates)
                runs.append({false, false, n, rate});
        if (parser.isSet(quick))
            runs.append({false, false, 100, 440});
    }
    if (idleRun && !parser.isSet(busyOnly))
        runs.append({false, false, 100, 0});
    // Most readers of a site hear no tag most of the time: 10 reporting among 90 mute ones.
    if (tcp && !parser.isSet(busyOnly)) {
        runs.append({false, false, 100, 100, 10});
        runs.append({false, true, 100, 440}); // the engine alone, at the serial line's limit
        // What any program must spend on the busiest readers, beside the window's row.
        runs.append({false, false, 100, 440, 100, false, true});
    }
    if (serial && !parser.isSet(busyOnly)) {
        for (int n : parser.isSet(quick) ? QList<int>{1, 32} : QList<int>{1, 10, 32})
            for (int rate : rates)
                runs.append({true, false, n, rate});
    }
    // The busy site again, with the reader table and three signal history windows open. Last:
    // what opening views costs once (Qt Charts' code, fonts and caches) stays with the process
    // after they close and would be counted in every later row's peak.
    if (tcp && !parser.isSet(busyOnly))
        runs.append({false, false, 100, 100, 100, true});

    if (parser.isSet(onlyOption)) {
        const QStringList only = parser.value(onlyOption).split(u',', Qt::SkipEmptyParts);
        runs.removeIf([&](const RunPlan &plan) {
            const QString rate = plan.rate > 0 ? QString::number(plan.rate) : QStringLiteral("idle");
            return !only.contains(QStringLiteral("%1:%2:%3").arg(linkName(plan), readersText(plan), rate));
        });
        if (runs.isEmpty()) {
            std::fprintf(stderr, "bench_links: --only names no row of the chosen table\n");
            return 2;
        }
    }

    const std::unique_ptr<korvi::MapWindow> window = korvi::createMainWindow();
    korvi::MapWindow &w = *window;
    w.setFileDialogs(std::make_unique<QuietDialogs>());
    // A work area larger than the window's own size: a normal window, whose map holds 100 panels.
    w.placeOnScreen(QRect(0, 0, 1600, 1000), QRect(0, 0, 1600, 1000));
    w.show();
    runEventLoop(200);
    Recorder rec(w);
    korvi::RunViews *views = korvi::addRunFeatures(w).views; // owned by the window

    std::fprintf(
        text, "machine: %s, %ld cores, load average %s; Qt %s, platform %s; %d s per run\n",
        procField("/proc/cpuinfo", "model name").constData(), sysconf(_SC_NPROCESSORS_ONLN),
        [] {
            QFile f(QStringLiteral("/proc/loadavg"));
            return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').mid(0, 3).join(' ') : QByteArray("?");
        }()
            .constData(),
        qVersion(), qPrintable(QGuiApplication::platformName()), seconds);
    std::fprintf(
        text,
        "readers alternate QL and RM800, each reporting TAG 1 with the values 0, 1, ... 255, 0, ...\n"
        "sent      reports the simulator wrote from Start until %.1f s before Stop or, if earlier, until "
        "the\n"
        "          window last read that reader (it writes only after the window's start command, so\n"
        "          all after the link came up)\n"
        "decoded   sent reports whose value the run session handed to the TAG 1 box (engine: readingDecoded)\n"
        "painted   sent reports whose value was on screen when the box was next painted\n"
        "readers   a/b: a of b readers report, the others are mute\n"
        "views     TCP with the reader table and three signal history windows open during the run\n"
        "          (opened just before Start)\n"
        "wrong     shown values that are no report of that reader sent after the one shown before\n"
        "age       simulator send time to the next paint of the box with that value, CLOCK_MONOTONIC;\n"
        "          only painted values count, a value overwritten before a paint has no age\n"
        "delay     for every report up to %.1f s before Stop: send time to the first paint showing it or\n"
        "          a newer report of that reader (how far the screen lags behind the reader)\n"
        "CPU       user+sys of this process (not the simulator) over wall time, Start to Stop;\n"
        "          idle: from 1 s after Start, once the links are up. On loopback the kernel's network\n"
        "          work for both ends is charged to whichever process runs, so a row with a CPU target\n"
        "          is run %d times and shows the run of median CPU\n"
        "peak      VmHWM of this process during the run, this program's records included\n"
        "engine    the run engine alone, no window: age and delay end at its reading event; readings\n"
        "          per second it takes on one core = every reading it reported / CPU seconds it used\n\n",
        double(kGraceNs) / 1e9, double(kGraceNs) / 1e9, repeats);
    if (csv) {
        std::printf("link,readers,rate,sent,decoded_pct,painted_pct,wrong,age_p50_ms,age_p99_ms,delay_p50_ms,"
                    "delay_p99_ms,cpu_pct,peak_mb\n");
    } else {
        std::printf("%-6s %7s %6s %8s %8s %8s %6s %8s %8s %8s %8s %6s %6s\n", "link", "readers", "rate",
                    "sent", "decoded", "painted", "wrong", "age p50", "age p99", "dly p50", "dly p99", "CPU",
                    "peak");
        std::printf("%-6s %7s %6s %8s %8s %8s %6s %8s %8s %8s %8s %6s %6s\n", "", "", "1/s", "", "%", "%", "",
                    "ms", "ms", "ms", "ms", "%core", "MB");
    }

    std::optional<Result> mixed, busy100, busy440, idle, engine, withViews, client, slow100;
    // The window's slowest row by delay p50, against a 60 Hz screen's floor.
    std::optional<Result> slowestP50;
    QString slowestRow;
    double peak = 0;      // every run with the features wired and nothing open beside the window
    double peakViews = 0; // the run with the views open
    for (const RunPlan &plan : runs) {
        const bool cpuTarget = !plan.serial && !plan.engineOnly && plan.readers == 100 && plan.active == 100;
        std::vector<Result> tries;
        for (int i = 0; i < (cpuTarget ? repeats : 1); ++i) {
            tries.push_back(plan.engineOnly    ? runEngineOnce(rec, plan, seconds)
                            : plan.frameClient ? runClientOnce(plan, seconds)
                                               : runOnce(w, *views, rec, plan, seconds));
            if (!tries.back().error.isEmpty())
                break;
            double &rowsPeak = plan.views ? peakViews : peak;
            rowsPeak = std::max(rowsPeak, tries.back().peakMb);
        }
        Result r = tries.back();
        if (r.error.isEmpty()) {
            std::sort(tries.begin(), tries.end(), [](const Result &a, const Result &b) { return a.cpu < b.cpu; });
            r = tries[tries.size() / 2];
        }
        printRow(plan, r, csv);
        if (!r.error.isEmpty())
            continue;
        if (!plan.engineOnly && !plan.frameClient && !std::isnan(r.delayP50) &&
            (!slowestP50 || r.delayP50 > slowestP50->delayP50)) {
            slowestP50 = r;
            slowestRow = QStringLiteral("%1 %2 x %3/s").arg(linkName(plan), readersText(plan)).arg(plan.rate);
        }
        if (plan.engineOnly)
            engine = r;
        else if (plan.frameClient)
            client = r;
        else if (!plan.serial && plan.readers == 100 && plan.rate == 10 && !plan.views)
            slow100 = r;
        else if (plan.views)
            withViews = r;
        else if (!plan.serial && plan.readers == 100 && plan.rate == 100)
            (plan.reporting() == 100 ? busy100 : mixed) = r;
        else if (!plan.serial && plan.readers == 100 && plan.rate == 440)
            busy440 = r;
        else if (!plan.serial && plan.rate == 0)
            idle = r;
    }

    const auto delayAnd = [](const std::optional<Result> &r, const QString &second, bool secondMet) {
        if (!r)
            return Target{};
        Target t;
        t.measured = QStringLiteral("delay p99 %1 ms, %2").arg(fixed(r->delayP99, 1), second);
        t.met = !std::isnan(r->delayP99) && r->delayP99 <= 50 && secondMet;
        return t;
    };
    QList<Target> targets;
    {
        const bool all = mixed && mixed->sent > 0 && mixed->decoded == mixed->sent;
        Target t = delayAnd(mixed, mixed ? shareText(*mixed, mixed->decoded) + " % decoded" : QString(), all);
        t.run = "10 reporting among 100 quiet, 100/s";
        t.target = "delay p99 <= 50 ms, 100 % decoded";
        targets.append(t);
    }
    // A busy run's target: delay and a share of one core.
    const auto busyTarget = [&](const std::optional<Result> &r, const char *run, const char *target,
                                double maxPercent) {
        Target t = delayAnd(r, r ? fixed(100 * r->cpu, 1) + " % core" : QString(),
                            r && 100 * r->cpu <= maxPercent);
        t.run = run;
        t.target = target;
        return t;
    };
    targets.append(busyTarget(busy100, "100 TCP readers x 100/s", "delay p99 <= 50 ms, <= 15 % core", 15));
    targets.append(busyTarget(withViews, "  the same with the views open", "delay p99 <= 50 ms, <= 15 % core", 15));
    targets.append(busyTarget(busy440, "100 TCP readers x 440/s", "delay p99 <= 50 ms, <= 25 % core", 25));
    // A 60 Hz screen shows a report on average half a frame after it arrives.
    constexpr double kFrameFloorP50Ms = 1000.0 / 60 / 2;
    {
        Target t{"100 TCP readers x 10/s (a burst each)", "delay p50 <= 1.2 x 60 Hz floor 8.3", {}, {}};
        if (slow100) {
            t.measured = QStringLiteral("delay p50 %1 ms, p99 %2 ms").arg(fixed(slow100->delayP50, 1),
                                                                        fixed(slow100->delayP99, 1));
            t.met = slow100->delayP50 <= 1.2 * kFrameFloorP50Ms;
        }
        targets.append(t);
    }
    {
        Target t{"every window row", "delay p50 <= 1.2 x 60 Hz floor 8.3", {}, {}};
        if (slowestP50) {
            t.measured = QStringLiteral("worst %1 ms (%2)").arg(fixed(slowestP50->delayP50, 1), slowestRow);
            t.met = slowestP50->delayP50 <= 1.2 * kFrameFloorP50Ms;
        }
        targets.append(t);
    }
    {
        Target t{"window against the bare C client", "CPU at 100 x 440/s <= 1.5 x client", {}, {}};
        if (busy440 && client) {
            t.measured = QStringLiteral("%1 / %2 % core = %3 x")
                             .arg(fixed(100 * busy440->cpu, 1), fixed(100 * client->cpu, 1),
                                  fixed(client->cpu > 0 ? busy440->cpu / client->cpu : NAN, 2));
            t.met = client->cpu > 0 && busy440->cpu <= 1.5 * client->cpu;
        }
        targets.append(t);
    }
    {
        Target t{"100 idle TCP links", "<= 1 % core", {}, {}};
        if (idle) {
            t.measured = fixed(100 * idle->cpu, 1) + QStringLiteral(" % core");
            t.met = 100 * idle->cpu <= 1;
        }
        targets.append(t);
    }
    {
        Target t{"peak memory, every feature wired", "<= 50 MB", {}, {}};
        if (peak > 0) {
            t.measured = fixed(peak, 1) + QStringLiteral(" MB");
            t.met = peak <= 50;
        }
        targets.append(t);
    }
    {
        Target t{"  the same with the views open", "<= 60 MB", {}, {}};
        if (peakViews > 0) {
            t.measured = fixed(peakViews, 1) + QStringLiteral(" MB");
            t.met = peakViews <= 60;
        }
        targets.append(t);
    }
    {
        Target t{"engine alone, 100 TCP readers x 440/s", "(no target: capacity)", {}, {}};
        if (engine) {
            t.measured =
                QStringLiteral("%1 readings/s per core, %2 % dec.")
                    .arg(fixed(engine->readingsPerCoreSecond, 0), shareText(*engine, engine->decoded));
        }
        targets.append(t);
    }
    printTargets(targets, text);
    return 0;
}
