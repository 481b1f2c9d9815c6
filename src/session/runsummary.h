#pragma once

#include "monitor/runevents.h"

#include <QList>
#include <QObject>
#include <QTimer>
#include <array>
#include <vector>

namespace korvi {

// Figures of one tag box of one reader.
struct TagFigures
{
    quint64 readings = 0; // readings shown in this box
    int last = -1;        // last value shown, -1 before the first
    EventTime lastTime;   // when `last` was shown
    int min = -1;         // -1 while there is no reading
    int median = -1;      // the lower median when the count is even
    int max = -1;
    // How long the box showed no value of this tag: white, grey because the tag was not heard
    // yet, or grey by the stale rule. A tag never heard has no value all run long.
    qint64 noReadingMs = 0;
    double noReadingShare = 0.0; // that time as a share of the run so far, 0..1
};

// Figures of one reader over one run.
struct DeviceFigures
{
    int slot = 0;
    QString name;
    QString link;
    qint32 deviceType = 0;
    bool linkKnown = false; // false until the first link change of the run
    LinkState linkState = LinkState::Connecting;
    EventTime linkSince;  // when the link entered `linkState`
    QString linkDevice;   // serial links: the device path the COM number led to
    bool linkNotPermitted = false; // serial links: the user may not open that device
    bool linkReopened = false; // serial links: connected again since `linkSince`, after the port went away
    quint64 reports = 0;  // every decoded report, of any tag
    EventTime lastReport; // when the last report came (valid when `reports` > 0)
    double reportsPerSecond = 0.0;
    std::array<TagFigures, 2> tags; // TAG 1, TAG 2
};

// Per-reader figures of a run, kept from the events of any run source (live or replayed).
// Memory stays flat however long the run lasts: values are counted in 256 bins per box, which
// also gives exact medians.
//
// Durations use the 32-bit millisecond clock of the events; "now" is the latest event seen, or
// what advanceTo() gives while nothing happens.
class RunSummary : public QObject
{
    Q_OBJECT
public:
    explicit RunSummary(QObject *parent = nullptr);

    bool hasRun() const { return m_hasRun; }
    bool isRunning() const { return m_running; }
    QString tag1() const { return m_tag1; }
    QString tag2() const { return m_tag2; }
    EventTime startTime() const { return m_start; }
    quint32 elapsedMs() const { return m_now - m_start.tick; }

    // Slots of the run's devices, in run order.
    const QList<int> &runSlots() const { return m_slots; }
    bool hasSlot(int slot) const;
    // Figures of a slot of the run; a slot the run lacks gives empty figures.
    const DeviceFigures &figures(int slot) const;

    quint64 totalReports() const { return m_totalReports; }
    // Devices with at least one decoded report.
    int reportingDevices() const;

    // Moves "now" on to `tick` when no event has come since, so that shares and rates count
    // quiet time too. Ignored when the run is not going on or `tick` lies before the last event.
    void advanceTo(quint32 tick);

    // Event handlers: the session calls them for every event of its run; a caller may also feed
    // events without a session.
    void onRunStarted(const korvi::RunStarted &event);
    void onReading(const korvi::Reading &event);
    void onBoxChanged(const korvi::BoxChange &event);
    void onLinkChanged(const korvi::LinkChange &event);
    void onRunStopped(const korvi::RunStopped &event);
    // A replay moved: the figures start afresh at that moment, with the same devices and tags.
    void onRunRewound(const korvi::RunRewound &event);

signals:
    // Something changed; sent at most four times a second during a run, and at start and stop.
    void changed();

private:
    struct BoxTally
    {
        std::array<quint32, 256> counts{};
        bool noReading = true; // showing no value: white or grey
        quint32 since = 0;     // tick at which `noReading` last changed
        qint64 closedMs = 0;   // no-reading time of the periods already over
    };
    struct Device
    {
        DeviceFigures figures;
        std::array<BoxTally, 2> boxes;
        // The derived figures (rates, shares, median) are worked out when asked for, and again
        // only after the device's counts changed or time moved on.
        bool changed = true;
        quint32 refreshedAt = 0;
    };

    Device *device(int slot);
    void moveTo(quint32 tick);
    void refresh(Device &device) const;
    void touch();

    QList<int> m_slots;
    std::array<int, kSlotTableSize> m_index{}; // slot -> index into m_devices + 1, 0 = not in the run
    mutable std::vector<Device> m_devices;
    DeviceFigures m_empty;
    QString m_tag1;
    QString m_tag2;
    EventTime m_start;
    quint32 m_now = 0;
    quint64 m_totalReports = 0;
    bool m_hasRun = false;
    bool m_running = false;
    QTimer m_changedTimer;
};

} // namespace korvi
