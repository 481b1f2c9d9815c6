#pragma once

#include "monitor/runevents.h"

#include <QObject>
#include <array>
#include <deque>
#include <optional>
#include <vector>

namespace korvi {

// The run as every listener beside the engine sees it: the devices, each link's state, what each
// box shows (state, value, band, whether the stale rule greyed it, the tag's last value) and a
// thinned signal history per box. The session feeds it each event before anyone else hears of
// it, so a listener told of an event reads the model as it is after that event. It starts afresh
// at the next Start and keeps the last run's figures after Stop, so the views can still show it.
//
// Cost per event is a few comparisons and at most one append; the views read it on their own
// timers, so the run never waits for a view.
class RunTrace : public QObject
{
    Q_OBJECT
public:
    // The history keeps at most two points per box and second (the second's lowest and highest
    // reading, in the order they came), for this long.
    static constexpr qint64 kHistoryMs = 60 * 60 * 1000;
    static constexpr qint64 kBucketMs = 1000;

    // One point of a box's history: a reading, or the start of a gap (stale, white or grey box).
    // Times count from the run's start, so an hour of 100 readers fits in about 12 MB.
    struct Point
    {
        qint32 ms = 0;    // wall-clock milliseconds since the run started
        qint16 value = 0; // 0..255, or kGap
    };
    static constexpr qint16 kGap = -1;

    struct Box
    {
        // What the box shows: its state, and for Band the value, its band and the wall-clock
        // time of the reading shown.
        BoxState state = BoxState::White;
        int value = 0;
        int band = 0;
        qint64 shownWallMs = 0;
        bool stale = false; // greyed by the stale rule
        // The tag's last value in this run and when it came; -1 before the first (it stays
        // after the box went grey).
        int lastValue = -1;
        qint64 lastWallMs = 0;
        // Grows whenever what the box shows changes (not when only its reading time moves on).
        quint64 shownRevision = 0;
        std::deque<Point> history;
        // The second being filled and how many points of it are at the end of `history`.
        qint64 bucket = -1;
        int bucketPoints = 0;
    };

    struct Device
    {
        RunDevice device;
        std::optional<LinkState> link; // unknown until the engine reports one
        qint64 linkSinceMs = 0;        // wall clock of the last link change
        quint64 reports = 0;           // decoded reports of this run, of any tag
        std::array<Box, 2> boxes;
    };

    explicit RunTrace(QObject *parent = nullptr);

    // Whether boxes keep their signal history (the default). A run without a window to show it
    // (unattended) keeps none: an hour of it is about 6 MB per 100 boxes reporting.
    void setKeepsHistory(bool keeps) { m_keepsHistory = keeps; }
    bool keepsHistory() const { return m_keepsHistory; }

    bool isRunning() const { return m_running; }
    bool hasRun() const { return m_started.has_value(); }
    const RunStarted *started() const { return m_started ? &*m_started : nullptr; }
    const std::optional<EventTime> &stoppedAt() const { return m_stopped; }
    // Wall-clock time of the run's start in milliseconds since the epoch (history times count from it).
    qint64 startWallMs() const { return m_started ? m_started->time.wallMs : 0; }
    // The device of `slot` in the current (or last) run, nullptr when it had none.
    const Device *device(int slot) const;
    // Time of the latest event: "now" as far as the run's figures go.
    const EventTime &lastEventTime() const { return m_lastTime; }
    quint64 revision() const { return m_revision; }

    // Handlers of the run events: the session calls them first for every event of its run.
    void onRunStarted(const RunStarted &event);
    void onReading(const Reading &event);
    void onBoxChange(const BoxChange &event);
    void onLinkChange(const LinkChange &event);
    void onRunStopped(const RunStopped &event);
    // A replay moved: the trace starts afresh at that moment with the run's devices.
    void onRunRewound(const RunRewound &event);

signals:
    // A run started: views drop what they showed of the last one.
    void runReset();
    // The device of `slot` changed (a report, a box or its link); sent once the trace holds it.
    void deviceChanged(int slot);

private:
    Device *deviceFor(int slot);
    void touch(Device &device, const EventTime &time);
    qint32 runMs(const EventTime &time) const;
    static void addReading(Box &box, qint32 ms, int value);
    static void addGap(Box &box, qint32 ms);
    static void trim(Box &box, qint32 nowMs);

    std::optional<RunStarted> m_started;
    std::optional<EventTime> m_stopped;
    std::vector<Device> m_devices;             // in slot order
    std::array<int, kSlotTableSize> m_index{}; // slot -> index + 1 in m_devices, 0 = none
    EventTime m_lastTime;
    quint64 m_revision = 0;
    bool m_running = false;
    bool m_keepsHistory = true;
};

// Link state in words for people: "connecting", "connected", "refused", "closed by the reader",
// "port missing", "port busy", "port error".
QString linkStateWords(LinkState state);

} // namespace korvi
