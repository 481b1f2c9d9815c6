// Site health against a simulated site: a week of 100 readers played at high speed, with a day
// and night pattern, reference tags and normal noise, once without faults (false alarms) and
// once with faults injected at known times (how soon each is found); then the cost of the health
// logic at 100 readers x 100 reports a second, and the size of the baseline file.
//   build/bench/bench_health [--days N]

#include "siteweek.h"

#include "health/sitehealth.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <ctime>

namespace {

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Takes the events and does nothing: what the simulation costs by itself.
struct NullHealth
{
    void runStarted(const korvi::RunStarted &) {}
    void reading(const korvi::Reading &) {}
    void linkChanged(const korvi::LinkChange &) {}
    void runStopped(const korvi::RunStopped &) {}
    void advanceTo(qint64) {}
};

void addReferenceTags(korvi::SiteHealth &health)
{
    QStringList refs;
    for (int k = 0; k < 10; ++k)
        refs << QString::fromLatin1(bench::referenceTagId(k));
    health.setReferenceTags(refs);
}

void row(const char *figure, const QString &value, const char *target, bool ok)
{
    std::printf("%-52s %14s   %-22s %s\n", figure, qPrintable(value), target, ok ? "ok" : "MISSED");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    int days = 8;
    if (const int i = int(args.indexOf(QStringLiteral("--days"))); i > 0 && i + 1 < args.size())
        days = std::max(2, args[i + 1].toInt());
    using korvi::AlertKind;
    constexpr qint64 kDay = 24LL * 3600 * 1000;
    bool allOk = true;

    std::printf("Site health: %d readers, 10 reference tags, %d simulated days (the first learns)\n\n", 100, days);

    // 1. No faults: every alert after the first day is a false alarm.
    bench::SiteWeek quiet;
    quiet.days = days;
    korvi::SiteHealth calm;
    addReferenceTags(calm);
    const double t0 = cpuSeconds();
    const qint64 played = bench::playSiteWeek(quiet, calm);
    const double quietCpu = cpuSeconds() - t0;
    int falseAlarms = 0;
    for (const auto &a : calm.alerts())
        if (a.startMs >= quiet.startMs + kDay)
            ++falseAlarms;
    const double perReaderMonth = double(falseAlarms) / 100.0 / (double(days - 1) / 30.0);
    std::printf("fault-free: %lld readings played in %.1f s of CPU\n", (long long)played, quietCpu);
    for (const auto &a : calm.alerts())
        if (a.startMs >= quiet.startMs + kDay && falseAlarms <= 10)
            std::printf("  false alarm: %s %s at day %.2f: %s\n", qPrintable(a.reader), korvi::alertKindName(a.kind),
                        double(a.startMs - quiet.startMs) / kDay, qPrintable(a.figures()));
    row("false alarms per reader per month (fault-free week)", QString::number(perReaderMonth, 'f', 3), "< 1",
        perReaderMonth < 1);
    allOk &= perReaderMonth < 1;

    // 2. Faults injected from the second day on, ten of each kind, each on a reader of its own.
    bench::SiteWeek faulty = quiet;
    faulty.seed = 11;
    struct Kind
    {
        AlertKind kind;
        qint64 lengthMs;
        qint64 targetMs;
        const char *name;
        const char *target;
    };
    const Kind kinds[] = {
        {AlertKind::LinkLost, 20 * 60000, 10000, "link lost found within", "<= 10 s"},
        {AlertKind::Silent, 30 * 60000, 60000, "reader silent found within", "<= 60 s"},
        // "for 15 min": found once 15 whole minutes hold it, so within 17 min of its start.
        {AlertKind::ReferenceLow, 3 * 3600000, 17 * 60000, "reference tag 6 units down found within", "<= 17 min"},
        {AlertKind::ReportsLow, 3 * 3600000, 17 * 60000, "reports halved found within", "<= 17 min"},
    };
    int k = 0;
    for (const Kind &kind : kinds) {
        for (int i = 0; i < 10; ++i, ++k) {
            bench::Fault f;
            f.kind = kind.kind;
            // Reference faults on readers that hear a reference tag (slots 1 + (k*7 + j*3) % 100).
            f.slot = kind.kind == AlertKind::ReferenceLow ? 1 + (i * 7) % 100 : 1 + (k * 13 + 40) % 100;
            f.refTag = i;
            const int day = 1 + (k % (days - 1));
            // Daytime (10:00 to 16:00), when every reader reports often enough to be judged.
            f.startMs = faulty.startMs + day * kDay + (10 + (k % 6)) * 3600000LL + (k * 7919 % 3600) * 1000;
            f.lengthMs = kind.lengthMs;
            faulty.faults.push_back(f);
        }
    }
    korvi::SiteHealth alarmed;
    addReferenceTags(alarmed);
    bench::playSiteWeek(faulty, alarmed);
    std::vector<bool> explained(alarmed.alerts().size(), false);
    for (const Kind &kind : kinds) {
        qint64 worst = 0;
        int found = 0, injected = 0;
        for (const bench::Fault &f : faulty.faults) {
            if (f.kind != kind.kind)
                continue;
            ++injected;
            bool counted = false;
            for (size_t a = 0; a < alarmed.alerts().size(); ++a) {
                const auto &alert = alarmed.alerts()[a];
                if (alert.slot == f.slot && alert.startMs >= f.startMs && alert.startMs <= f.startMs + f.lengthMs) {
                    // A fault may also raise a lesser alert of its reader (a link lost stops the
                    // reports); each is explained by the fault.
                    explained[a] = true;
                    if (alert.kind == kind.kind && alert.startMs - f.startMs <= kind.targetMs && !counted) {
                        worst = std::max(worst, alert.startMs - f.startMs);
                        ++found;
                        counted = true;
                    }
                }
            }
        }
        if (qEnvironmentVariableIsSet("KORVI_BENCH_DEBUG"))
            for (const bench::Fault &f : faulty.faults)
                if (f.kind == kind.kind)
                    for (const auto &alert : alarmed.alerts())
                        if (alert.slot == f.slot)
                            std::printf("   slot %d fault of %.0f min: %s %+.1f .. %+.1f min %s\n", f.slot,
                                        double(f.lengthMs) / 60000, korvi::alertKindName(alert.kind),
                                        double(alert.startMs - f.startMs) / 60000,
                                        double(alert.endMs - f.startMs) / 60000, qPrintable(alert.figures()));
        const bool ok = found == injected;
        allOk &= ok;
        row(kind.name,
            QStringLiteral("%1/%2, %3").arg(found).arg(injected).arg(worst >= 60000 ? QStringLiteral("%1 min").arg(double(worst) / 60000, 0, 'f', 1)
                                                                                    : QStringLiteral("%1 s").arg(double(worst) / 1000, 0, 'f', 1)),
            kind.target, ok);
    }
    int unexplained = 0;
    for (size_t a = 0; a < explained.size(); ++a)
        if (!explained[a] && alarmed.alerts()[a].startMs >= faulty.startMs + kDay) {
            ++unexplained;
            if (unexplained <= 10)
                std::printf("  alarm without a fault: %s %s: %s\n", qPrintable(alarmed.alerts()[a].reader),
                            korvi::alertKindName(alarmed.alerts()[a].kind), qPrintable(alarmed.alerts()[a].figures()));
        }
    const double faultyRate = double(unexplained) / 100.0 / (double(days - 1) / 30.0);
    row("alarms without a fault per reader per month (faults)", QString::number(faultyRate, 'f', 3), "< 1",
        faultyRate < 1);
    allOk &= faultyRate < 1;

    // 3. Cost at 100 readers x 100 reports a second, less what the simulation costs by itself.
    bench::SiteWeek busy;
    busy.reportScale = 116; // 100 readers x about 100 reports a second, from midnight on
    const qint64 busyMinutes = 20;
    NullHealth none;
    double c = cpuSeconds();
    const qint64 busyReadings = bench::playSiteWeek(busy, none, busyMinutes);
    const double simulationCpu = cpuSeconds() - c;
    korvi::SiteHealth loaded;
    addReferenceTags(loaded);
    c = cpuSeconds();
    bench::playSiteWeek(busy, loaded, busyMinutes);
    const double healthCpu = std::max(0.0, cpuSeconds() - c - simulationCpu);
    const double share = 100.0 * healthCpu / double(busyMinutes * 60);
    std::printf("\nbusy: %lld readings in %lld simulated minutes (%.0f a second)\n", (long long)busyReadings,
                (long long)busyMinutes, double(busyReadings) / double(busyMinutes * 60));
    row("health logic at 100 readers x 100 reports/s, % of a core", QString::number(share, 'f', 3), "<= 2 %",
        share <= 2);
    allOk &= share <= 2;

    // 4. The baseline file of the week.
    const qint64 bytes = alarmed.baseline().toJson().size();
    row("baseline file for 100 readers", QStringLiteral("%1 KB").arg(double(bytes) / 1024, 0, 'f', 1), "<= 1 MB",
        bytes <= 1024 * 1024);
    allOk &= bytes <= 1024 * 1024;
    std::printf("\n%s\n", allOk ? "every target met" : "a target was missed");
    return allOk ? 0 : 1;
}
