/*
 * Turns run events into a model that can be read between them: per reader the link and report
 * count, per box what it shows and a thinned history. A start event rebuilds the device list and
 * the slot index; the other handlers return at once unless a run is going on. Those that concern
 * one reader find it through the index, change it, and call touch() last, so that a slot connected
 * to the signal sees the finished state. Stopping closes the histories with a gap but keeps the
 * figures.
 */
#include "session/runtrace.h"

#include <QCoreApplication>
#include <algorithm>

namespace korvi {

RunTrace::RunTrace(QObject *parent) : QObject(parent) {}

// Replays the start event with its time replaced, so history offsets count from the moment moved
// to and the old points are dropped. After Stop it changes nothing.
void RunTrace::onRunRewound(const RunRewound &event)
{
    if (!m_running || !m_started)
        return;
    RunStarted again = *m_started;
    again.time = event.time;
    onRunStarted(again);
}

// The index holds positions plus one, so that zero can mean no device: a slot stored third holds 3
// and gives m_devices[2]. The next start or rewind refills the vector and ends the pointer's life.
const RunTrace::Device *RunTrace::device(int slot) const
{
    if (!isValidSlot(slot) || m_index[size_t(slot)] == 0)
        return nullptr;
    return &m_devices[size_t(m_index[size_t(slot)] - 1)];
}

RunTrace::Device *RunTrace::deviceFor(int slot)
{
    return const_cast<Device *>(device(slot));
}

void RunTrace::touch(Device &device, const EventTime &time)
{
    ++m_revision;
    m_lastTime = time;
    emit deviceChanged(device.device.slot);
}

qint32 RunTrace::runMs(const EventTime &time) const
{
    // Clamped, so a wall clock set back during the run cannot wrap the offsets.
    const qint64 ms = time.wallMs - startWallMs();
    return qint32(std::clamp<qint64>(ms, 0, std::numeric_limits<qint32>::max()));
}

void RunTrace::onRunStarted(const RunStarted &event)
{
    m_started = event;
    m_stopped.reset();
    m_devices.clear();
    m_index.fill(0);
    for (const RunDevice &d : event.devices) {
        // A slot listed twice keeps its first entry; an invalid one must not reach the index
        // table.
        if (!isValidSlot(d.slot) || m_index[size_t(d.slot)] != 0)
            continue;
        Device device;
        device.device = d;
        m_devices.push_back(std::move(device));
        m_index[size_t(d.slot)] = int(m_devices.size());
    }
    m_lastTime = event.time;
    m_running = true;
    ++m_revision;
    emit runReset();
}

void RunTrace::onReading(const Reading &event)
{
    Device *device = deviceFor(event.slot);
    if (!m_running || !device)
        return;
    ++device->reports;
    if (event.box != 1 && event.box != 2) {
        touch(*device, event.time);
        return;
    }
    Box &box = device->boxes[size_t(event.box - 1)];
    // The box shows the reading of its tag (the engine's box change, when there is one, follows).
    if (box.state != BoxState::Band || box.value != event.value || box.band != event.band || box.stale)
        ++box.shownRevision;
    // Overwritten only after the comparison above, which needs the old values. The same reading
    // again moves shownWallMs on without a new shownRevision.
    box.state = BoxState::Band;
    box.value = event.value;
    box.band = event.band;
    box.stale = false;
    box.shownWallMs = event.time.wallMs;
    box.lastValue = event.value;
    box.lastWallMs = event.time.wallMs;
    if (m_keepsHistory) {
        const qint32 ms = runMs(event.time);
        addReading(box, ms, event.value);
        trim(box, ms);
    }
    touch(*device, event.time);
}

void RunTrace::onBoxChange(const BoxChange &event)
{
    Device *device = deviceFor(event.slot);
    if (!m_running || !device || (event.box != 1 && event.box != 2))
        return;
    Box &box = device->boxes[size_t(event.box - 1)];
    const bool band = event.state == BoxState::Band;
    // Outside Band both numbers are set to 0, so two grey events that differ only in them count as
    // no change.
    const int value = band ? event.value : 0;
    const int bandNo = band ? event.band : 0;
    if (box.state != event.state || box.value != value || box.band != bandNo || box.stale != event.stale)
        ++box.shownRevision;
    box.state = event.state;
    box.value = value;
    box.band = bandNo;
    box.stale = event.stale;
    box.shownWallMs = band ? event.time.wallMs : 0;
    if (!band)
        addGap(box, runMs(event.time));
    touch(*device, event.time);
}

void RunTrace::onLinkChange(const LinkChange &event)
{
    Device *device = deviceFor(event.slot);
    if (!m_running || !device)
        return;
    device->link = event.state;
    device->linkSinceMs = event.time.wallMs;
    touch(*device, event.time);
}

void RunTrace::onRunStopped(const RunStopped &event)
{
    if (!m_running)
        return;
    m_running = false;
    m_stopped = event.time;
    m_lastTime = event.time;
    // The history ends where the run ended: nothing is drawn past Stop.
    const qint32 ms = runMs(event.time);
    for (Device &device : m_devices) {
        for (Box &box : device.boxes)
            addGap(box, ms);
    }
    ++m_revision;
}

// Thins the readings of one second to two points. With 40, 90, 60, 20 in a second, 40 and 90 are
// stored, 60 lies between them and is dropped, and 20 is a new low: the pair becomes 90, 20. The
// new point goes last because both stored ones came before it.
void RunTrace::addReading(Box &box, qint32 ms, int value)
{
    const qint64 bucket = ms / kBucketMs;
    const Point point{ms, qint16(std::clamp(value, 0, 255))};
    if (bucket != box.bucket || box.bucketPoints == 0) {
        box.history.push_back(point);
        box.bucket = bucket;
        box.bucketPoints = 1;
        return;
    }
    if (box.bucketPoints == 1) {
        box.history.push_back(point);
        box.bucketPoints = 2;
        return;
    }
    // The second already holds two points: keep its lowest and its highest, in time order.
    Point &first = box.history[box.history.size() - 2];
    Point &second = box.history.back();
    const bool firstIsHigh = first.value > second.value;
    const Point high = firstIsHigh ? first : second;
    const Point low = firstIsHigh ? second : first;
    if (point.value > high.value) {
        first = low;
        second = point;
    } else if (point.value < low.value) {
        first = high;
        second = point;
    }
}

void RunTrace::addGap(Box &box, qint32 ms)
{
    // One gap marker is enough between two stretches of readings (and none without a history).
    if (box.history.empty() || box.history.back().value == kGap)
        return;
    box.history.push_back(Point{ms, kGap});
    // The next reading then opens a new pair even within the same second; otherwise thinning could
    // overwrite the marker or a point before it.
    box.bucketPoints = 0;
}

// Runs only when a reading arrives, so a box that falls silent keeps its old points. A point
// exactly kHistoryMs old stays.
void RunTrace::trim(Box &box, qint32 nowMs)
{
    while (!box.history.empty() && qint64(nowMs) - box.history.front().ms > kHistoryMs)
        box.history.pop_front();
}

QString linkStateWords(LinkState state)
{
    switch (state) {
    case LinkState::Connecting:
        return QCoreApplication::translate("korvi::RunTrace", "connecting");
    case LinkState::Connected:
        return QCoreApplication::translate("korvi::RunTrace", "connected");
    case LinkState::Refused:
        return QCoreApplication::translate("korvi::RunTrace", "refused");
    case LinkState::Closed:
        return QCoreApplication::translate("korvi::RunTrace", "closed by the reader");
    case LinkState::PortMissing:
        return QCoreApplication::translate("korvi::RunTrace", "port missing");
    case LinkState::PortBusy:
        return QCoreApplication::translate("korvi::RunTrace", "port busy");
    case LinkState::PortError:
        return QCoreApplication::translate("korvi::RunTrace", "port error");
    }
    return QCoreApplication::translate("korvi::RunTrace", "unknown");
}

} // namespace korvi
