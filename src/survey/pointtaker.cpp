#include "survey/pointtaker.h"

#include "core/clock.h"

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

void SurveyPointTaker::reading(const Reading &event)
{
    // Only reports shown as TAG 1 count: that is the tag the surveyor carries.
    if (event.box != 1)
        return;
    std::deque<Heard> &heard = m_heard[event.slot];
    heard.push_back({event.time.tick, event.value});
    // Keep the window short: a reader at 440 reports/s holds about 1300 entries.
    while (!heard.empty() && elapsedMs(event.time.tick, heard.front().tick) > kWindowMs)
        heard.pop_front();
}

SurveyPoint SurveyPointTaker::take(int number, QPoint pos, const EventTime &now) const
{
    SurveyPoint point;
    point.number = number;
    point.pos = pos;
    point.wallMs = now.wallMs;
    for (const RunDevice &device : m_devices) {
        SurveyReading r;
        r.slot = device.slot;
        r.reader = device.name;
        const auto it = m_heard.constFind(device.slot);
        if (it != m_heard.constEnd()) {
            // Newest first; the 32-bit clock wraps, so compare ages, not ticks.
            for (auto h = it->rbegin(); h != it->rend(); ++h) {
                if (elapsedMs(now.tick, h->tick) > kWindowMs)
                    break;
                if (r.reports == 0)
                    r.value = h->value;
                ++r.reports;
            }
        }
        point.readings.append(r);
    }
    return point;
}

} // namespace korvi
