#include "survey/pointtaker.h"

#include "core/clock.h"

#include <algorithm>
#include <cmath>

namespace korvi {

void SurveyPointTaker::runStarted(const RunStarted &event)
{
    m_devices = event.devices;
    m_heard.clear();
    m_running = true;
}

void SurveyPointTaker::runStopped()
{
    m_running = false;
}

void SurveyPointTaker::keepFrom(std::optional<quint32> tick)
{
    m_keepFrom = tick;
}

void SurveyPointTaker::reading(const Reading &event)
{
    // Only reports shown as TAG 1 count: that is the tag the surveyor carries.
    if (event.box != 1)
        return;
    std::deque<Heard> &heard = m_heard[event.slot];
    heard.push_back({event.time.tick, event.value});
    // Keep the window short: a reader at 440 reports/s holds about 1300 entries. A route keeps
    // its stretch besides; the 32-bit clock wraps, so compare ages, not ticks.
    const quint32 keep =
        m_keepFrom ? std::max(kWindowMs, elapsedMs(event.time.tick, *m_keepFrom)) : kWindowMs;
    while (!heard.empty() &&
           (elapsedMs(event.time.tick, heard.front().tick) > keep || heard.size() > kMaxKept))
        heard.pop_front();
}

QList<SurveyReading> SurveyPointTaker::readingsBetween(quint32 since, quint32 until,
                                                       bool sinceExclusive) const
{
    const quint32 span = elapsedMs(until, since);
    QList<SurveyReading> readings;
    for (const RunDevice &device : m_devices) {
        SurveyReading r;
        r.slot = device.slot;
        r.reader = device.name;
        const auto it = m_heard.constFind(device.slot);
        if (it != m_heard.constEnd()) {
            double sum = 0;
            // Newest first, so the first counted is the newest value.
            for (auto h = it->rbegin(); h != it->rend(); ++h) {
                const quint32 age = elapsedMs(until, h->tick);
                // A report after `until` has a huge age from the wrap: not in this part either.
                if (age > span || (sinceExclusive && age == span)) {
                    if (age > span && age < 0x80000000u)
                        break; // older than the part: so are all before it
                    continue;
                }
                if (r.reports == 0) {
                    r.value = r.lowest = r.highest = h->value;
                }
                r.lowest = std::min(r.lowest, h->value);
                r.highest = std::max(r.highest, h->value);
                sum += h->value;
                ++r.reports;
            }
            if (r.reports > 0)
                r.mean = sum / r.reports;
        }
        readings.append(r);
    }
    return readings;
}

SurveyPoint SurveyPointTaker::take(int number, QPoint pos, const EventTime &now) const
{
    SurveyPoint point;
    point.number = number;
    point.pos = pos;
    point.wallMs = now.wallMs;
    point.readings = readingsBetween(now.tick - kWindowMs, now.tick, false);
    return point;
}

QList<SurveyPoint> SurveyPointTaker::takeStretch(int firstNumber, int route, QPoint from,
                                                 const EventTime &start, QPoint to,
                                                 const EventTime &end) const
{
    const quint32 total = elapsedMs(end.tick, start.tick);
    const int parts = std::max(1, int(std::lround(double(total) / kSampleMs)));
    QList<SurveyPoint> samples;
    for (int k = 0; k < parts; ++k) {
        // Part k covers (begin, finish] of the stretch's time; the first includes the click.
        const quint32 begin = quint32(quint64(total) * quint64(k) / quint64(parts));
        const quint32 finish = quint32(quint64(total) * quint64(k + 1) / quint64(parts));
        const double mid = (begin + finish) / 2.0;
        const double share = total > 0 ? mid / total : 0;
        SurveyPoint sample;
        sample.number = firstNumber + k;
        sample.route = route;
        sample.pos = QPoint(int(std::lround(from.x() + (to.x() - from.x()) * share)),
                            int(std::lround(from.y() + (to.y() - from.y()) * share)));
        sample.wallMs = start.wallMs + qint64(std::llround(mid));
        sample.readings = readingsBetween(start.tick + begin, start.tick + finish, k > 0);
        samples.append(sample);
    }
    return samples;
}

} // namespace korvi
