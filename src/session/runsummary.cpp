/*
 * Keeps the figures of one run for each device. Events add to simple tallies and move m_now
 * forward, while rates, shares and medians are worked out in refresh(), when figures() asks for
 * them or the run stops. News of changes is held back by a single-shot timer, but the start and
 * the end of a run are told at once. After the end the figures stay readable and further events
 * are ignored until the next start.
 */
#include "session/runsummary.h"

#include "core/devicerecord.h"

namespace korvi {

namespace {

// Wrap-around comparison of two ticks: is `a` at or after `b`? Holds while they lie less than
// about 24 days apart, far more than the gap between two events.
bool atOrAfter(quint32 a, quint32 b)
{
    // The difference wraps as the ticks do: a = 5 and b = 4294967280 give 21, so a is later;
    // swapped they give -21.
    return static_cast<qint32>(a - b) >= 0;
}

} // namespace

RunSummary::RunSummary(QObject *parent) : QObject(parent)
{
    m_changedTimer.setSingleShot(true);
    m_changedTimer.setInterval(250);
    connect(&m_changedTimer, &QTimer::timeout, this, &RunSummary::changed);
}

void RunSummary::onRunRewound(const RunRewound &event)
{
    if (!m_running)
        return;
    RunStarted again;
    // A rewind is a fresh start with the same devices and tags, because moveTo() would not take
    // the time back. The list is copied first, as onRunStarted() clears m_devices.
    again.time = event.time;
    again.tag1 = m_tag1;
    again.tag2 = m_tag2;
    for (const Device &d : m_devices)
        again.devices.append({d.figures.slot, d.figures.name, d.figures.deviceType, d.figures.link});
    onRunStarted(again);
}

bool RunSummary::hasSlot(int slot) const
{
    // m_index holds a device's position in m_devices plus one, so 0 means no device. The range
    // check must come first, as the slot is used as an index.
    return isValidSlot(slot) && m_index[slot] != 0;
}

const DeviceFigures &RunSummary::figures(int slot) const
{
    if (!hasSlot(slot))
        return m_empty;
    Device &d = m_devices[m_index[slot] - 1];
    refresh(d);
    return d.figures;
}

int RunSummary::reportingDevices() const
{
    int n = 0;
    for (const Device &d : m_devices)
        n += d.figures.reports > 0 ? 1 : 0;
    return n;
}

void RunSummary::advanceTo(quint32 tick)
{
    if (!m_running || !atOrAfter(tick, m_now))
        return;
    moveTo(tick);
    touch();
}

void RunSummary::onRunStarted(const RunStarted &event)
{
    m_slots.clear();
    m_index.fill(0);
    m_devices.clear();
    m_devices.reserve(event.devices.size());
    for (const RunDevice &rd : event.devices) {
        // Of two devices with the same slot the first one counts.
        if (!isValidSlot(rd.slot) || m_index[rd.slot] != 0)
            continue;
        Device d;
        d.figures.slot = rd.slot;
        d.figures.name = rd.name;
        d.figures.link = rd.link;
        d.figures.deviceType = rd.deviceType;
        for (BoxTally &box : d.boxes)
            box.since = event.time.tick;
        m_devices.push_back(std::move(d));
        m_index[rd.slot] = static_cast<int>(m_devices.size());
        m_slots.append(rd.slot);
    }
    m_tag1 = event.tag1;
    m_tag2 = event.tag2;
    m_start = event.time;
    m_now = event.time.tick;
    m_totalReports = 0;
    m_hasRun = true;
    m_running = true;
    m_changedTimer.stop();
    emit changed();
}

RunSummary::Device *RunSummary::device(int slot)
{
    if (!m_running || !hasSlot(slot))
        return nullptr;
    return &m_devices[m_index[slot] - 1];
}

void RunSummary::moveTo(quint32 tick)
{
    // Events come in order; one that claims to be older than the last does not turn time back.
    if (atOrAfter(tick, m_now))
        m_now = tick;
}

void RunSummary::onReading(const Reading &event)
{
    Device *d = device(event.slot);
    if (!d)
        return;
    moveTo(event.time.tick);
    d->changed = true;
    ++d->figures.reports;
    d->figures.lastReport = event.time;
    ++m_totalReports;
    if (event.box == 1 || event.box == 2) {
        // The value is an index into the 256 counts, so it is held within 0..255: a reading of 300
        // counts as 255.
        const int value = qBound(0, event.value, 255);
        TagFigures &tag = d->figures.tags[event.box - 1];
        ++d->boxes[event.box - 1].counts[value];
        ++tag.readings;
        tag.last = value;
        tag.lastTime = event.time;
        // A negative minimum means no reading yet, which a bounded value cannot be.
        tag.min = tag.min < 0 ? value : qMin(tag.min, value);
        tag.max = qMax(tag.max, value);
    }
    touch();
}

void RunSummary::onBoxChanged(const BoxChange &event)
{
    Device *d = device(event.slot);
    if (!d || (event.box != 1 && event.box != 2))
        return;
    moveTo(event.time.tick);
    BoxTally &box = d->boxes[event.box - 1];
    const bool noReading = event.state != BoxState::Band;
    // Only the change between Band and any other state matters; going from one other state to
    // another does not break the stretch without a reading.
    if (noReading == box.noReading)
        return;
    d->changed = true;
    // Never earlier than since, or the unsigned subtraction below would wrap to a huge time. A
    // stretch from tick 1000 to 1600 adds 600 ms.
    const quint32 at = atOrAfter(event.time.tick, box.since) ? event.time.tick : box.since;
    if (box.noReading)
        box.closedMs += at - box.since;
    box.noReading = noReading;
    box.since = at;
    touch();
}

void RunSummary::onLinkChanged(const LinkChange &event)
{
    Device *d = device(event.slot);
    if (!d)
        return;
    moveTo(event.time.tick);
    d->changed = true;
    d->figures.linkKnown = true;
    d->figures.linkState = event.state;
    d->figures.linkSince = event.time;
    d->figures.linkDevice = event.device;
    d->figures.linkNotPermitted = event.notPermitted;
    d->figures.linkReopened = event.reopened && event.state == LinkState::Connected;
    touch();
}

void RunSummary::onRunStopped(const RunStopped &event)
{
    if (!m_running)
        return;
    moveTo(event.time.tick);
    // Settle every figure at the end of the run; nothing moves after this.
    for (Device &d : m_devices)
        refresh(d);
    m_running = false;
    m_changedTimer.stop();
    emit changed();
}

void RunSummary::refresh(Device &d) const
{
    if (!d.changed && d.refreshedAt == m_now)
        return;
    const quint32 runMs = m_now - m_start.tick;
    d.figures.reportsPerSecond = runMs > 0 ? d.figures.reports * 1000.0 / runMs : 0.0;
    for (int b = 0; b < 2; ++b) {
        const BoxTally &box = d.boxes[b];
        TagFigures &tag = d.figures.tags[b];
        tag.noReadingMs = box.closedMs;
        // A stretch still going on is added to the figure but not to closedMs, so working it out
        // again does not count it twice.
        if (box.noReading && atOrAfter(m_now, box.since))
            tag.noReadingMs += m_now - box.since;
        tag.noReadingShare = runMs > 0 ? qBound(0.0, double(tag.noReadingMs) / runMs, 1.0) : 0.0;
        tag.median = -1;
        if (tag.readings > 0) {
            // The lower median: the value at position (n - 1) / 2 of the sorted readings.
            const quint64 wanted = (tag.readings - 1) / 2;
            quint64 seen = 0;
            // Readings 10, 20, 30 and 50 make wanted 1: seen is 1 at value 10, which is not
            // enough, and 2 at value 20, so the median is 20.
            for (int v = 0; v < 256; ++v) {
                seen += box.counts[v];
                if (seen > wanted) {
                    tag.median = v;
                    break;
                }
            }
        }
    }
    d.changed = false;
    d.refreshedAt = m_now;
}

void RunSummary::touch()
{
    // A running timer is not started again, so a steady stream of events cannot keep putting
    // changed() off.
    if (m_running && !m_changedTimer.isActive())
        m_changedTimer.start();
}

} // namespace korvi
