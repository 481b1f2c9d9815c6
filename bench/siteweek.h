#pragma once
// A simulated site played at high speed into SiteHealth: readers with their own report rates, a
// day and night pattern that differs from day to day, reference tags fixed in place whose level
// drifts slowly and carries report-to-report noise, and faults injected at known times. The
// health logic is told none of this; it sees only the events, as from a live run.

#include "health/sitehealth.h"

#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace bench {

struct Fault
{
    korvi::AlertKind kind;
    int slot;
    qint64 startMs;
    qint64 lengthMs;
    int refTag = 0; // ReferenceLow: index of the reference tag dropped by 6
};

struct SiteWeek
{
    int readers = 100;
    int referenceTags = 10;
    int days = 8;
    qint64 startMs = 1798761600000; // 2027-01-01T00:00Z
    quint32 seed = 7;
    double reportScale = 1.0;       // multiplies every reader's rate
    std::vector<Fault> faults;
};

inline QByteArray referenceTagId(int index)
{
    return QByteArray("REF0000000000") + QByteArray::number(100 + index);
}

inline QByteArray walkerTagId(int reader)
{
    return QByteArray("2010072910") + QByteArray::number(100000 + reader);
}

// Plays the site minute by minute; `sink` gets each minute's events in time order.
// Returns the number of readings played.
template <typename Health>
qint64 playSiteWeek(const SiteWeek &week, Health &health, qint64 minutes = -1)
{
    using namespace korvi;
    std::mt19937_64 rng(week.seed);
    std::uniform_real_distribution<double> uniform(0, 1);
    std::normal_distribution<double> normal(0, 1);
    struct R
    {
        double perMinute; // at the day's peak
        double today = 1; // this reader's own busier or quieter day
        std::vector<std::pair<int, double>> refs; // reference tag, level
    };
    std::vector<R> readers(size_t(week.readers) + 1);
    for (int s = 1; s <= week.readers; ++s)
        readers[size_t(s)].perMinute = (60 + 180 * uniform(rng)) * week.reportScale;
    // Each reference tag is heard by five readers, each at its own level.
    for (int k = 0; k < week.referenceTags; ++k)
        for (int j = 0; j < 5; ++j)
            readers[size_t(1 + (k * 7 + j * 3) % week.readers)].refs.push_back({k, 120 + 100 * uniform(rng)});
    std::vector<double> drift(size_t(week.readers + 1) * size_t(std::max(1, week.referenceTags)), 0);

    RunStarted start;
    start.time = {0, week.startMs};
    start.tag1 = QString::fromLatin1(walkerTagId(1));
    for (int s = 1; s <= week.readers; ++s)
        start.devices.append(RunDevice{s, QStringLiteral("Reader %1").arg(s), 1, QStringLiteral("127.0.0.1:%1").arg(s)});
    health.runStarted(start);
    for (int s = 1; s <= week.readers; ++s)
        health.linkChanged({{0, week.startMs + 3}, s, LinkState::Connected});

    struct E
    {
        qint64 t;
        int slot;
        int kind; // 0 reading, 1 link down, 2 link up
        QByteArray tag;
        int value;
        int box;
    };
    std::vector<E> events;
    const qint64 total = minutes >= 0 ? minutes : qint64(week.days) * 24 * 60;
    qint64 played = 0;
    double dayFactor = 1;
    const auto inFault = [&](korvi::AlertKind kind, int slot, qint64 t, int *refTag = nullptr) {
        for (const Fault &f : week.faults)
            if (f.kind == kind && f.slot == slot && t >= f.startMs && t < f.startMs + f.lengthMs) {
                if (refTag)
                    *refTag = f.refTag;
                return true;
            }
        return false;
    };
    for (qint64 m = 0; m < total; ++m) {
        const qint64 t0 = week.startMs + m * 60000;
        const double hour = double((t0 / 60000) % 1440) / 60.0;
        if (m % 1440 == 0) {
            // The whole site has busier and quieter days, and so has each reader.
            dayFactor = std::exp(0.15 * normal(rng));
            for (R &r : readers)
                r.today = std::exp(0.1 * normal(rng));
        }
        const double pattern = 0.25 + 0.75 * (0.5 - 0.5 * std::cos(2 * M_PI * (hour - 3) / 24));
        events.clear();
        for (const Fault &f : week.faults) {
            if (f.kind != AlertKind::LinkLost)
                continue;
            if (f.startMs >= t0 && f.startMs < t0 + 60000)
                events.push_back({f.startMs, f.slot, 1, {}, 0, 0});
            const qint64 back = f.startMs + f.lengthMs;
            if (back >= t0 && back < t0 + 60000)
                events.push_back({back, f.slot, 2, {}, 0, 0});
        }
        for (int s = 1; s <= week.readers; ++s) {
            R &r = readers[size_t(s)];
            double rate = r.perMinute * pattern * dayFactor * r.today;
            if (inFault(AlertKind::ReportsLow, s, t0))
                rate *= 0.5;
            std::poisson_distribution<int> count(rate);
            const int n = count(rng);
            for (int i = 0; i < n; ++i) {
                const qint64 t = t0 + qint64(uniform(rng) * 60000);
                if (inFault(AlertKind::Silent, s, t) || inFault(AlertKind::LinkLost, s, t))
                    continue;
                events.push_back({t, s, 0, walkerTagId(s % 3), 100 + int(uniform(rng) * 100), s % 3 == 1 ? 1 : 0});
            }
            for (auto &[k, level] : r.refs) {
                double &d = drift[size_t(s) * size_t(week.referenceTags) + size_t(k)];
                d += -d / 360.0 + 0.7 * std::sqrt(2.0 / 360.0) * normal(rng); // slow drift, sd 0.7
                for (int i = 0; i < 6; ++i) {
                    const qint64 t = t0 + i * 10000 + qint64(uniform(rng) * 10000);
                    if (inFault(AlertKind::Silent, s, t) || inFault(AlertKind::LinkLost, s, t))
                        continue;
                    int dropped = -1;
                    const bool down = inFault(AlertKind::ReferenceLow, s, t, &dropped) && dropped == k;
                    const double v = level + d + 3 * normal(rng) - (down ? 6 : 0);
                    events.push_back({t, s, 0, referenceTagId(k), int(std::lround(std::clamp(v, 0.0, 255.0))), 0});
                }
            }
        }
        std::sort(events.begin(), events.end(), [](const E &a, const E &b) { return a.t < b.t; });
        for (const E &e : events) {
            if (e.kind == 0) {
                health.reading({{0, e.t}, e.slot, e.box, e.tag, e.value, 1 + e.value / 32});
                ++played;
            } else {
                health.linkChanged({{0, e.t}, e.slot, e.kind == 2 ? LinkState::Connected : LinkState::Closed});
            }
        }
        health.advanceTo(t0 + 59999);
    }
    health.runStopped({{0, week.startMs + total * 60000}});
    return played;
}

} // namespace bench
