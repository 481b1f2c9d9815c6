#pragma once

#include "core/devicerecord.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QtGlobal>
#include <optional>
#include <span>

namespace korvi {

// When something happened in a run: the 32-bit millisecond clock (compared with wrap-around
// arithmetic, as the stale rule does) and the wall-clock time in milliseconds since the epoch
// (UTC; listeners turn it into local time when they show or write it).
struct EventTime
{
    quint32 tick = 0;
    qint64 wallMs = 0;
};

// State of one reader link as the run sees it.
enum class LinkState {
    Connecting,  // TCP connection asked for, not up yet
    Connected,   // TCP connection up, or serial port open
    Refused,     // TCP connection failed (refused, unreachable, timed out)
    Closed,      // the reader closed the connection, or the port went away during the run
    PortMissing, // the serial device does not exist
    PortBusy,    // the serial device is in use (by this run or another program)
    PortError,   // the serial device could not be opened or set up for another reason
};

// What a status box shows.
enum class BoxState {
    White, // nothing heard from the device yet
    Grey,  // the device reported, but not this tag (or the reading went stale)
    Band,  // a reading, in the colour of its band
};

// The devices of a run, as they were when it started.
struct RunDevice
{
    int slot = 0;
    QString name;
    qint32 deviceType = 0; // 1 = QL, else RM800
    QString link;          // "COM3" or "192.168.1.101:5001"
};

struct RunStarted
{
    EventTime time;
    QString tag1; // trimmed tag texts the run measures; tag2 may be empty
    QString tag2;
    QList<RunDevice> devices; // in slot order
};

// One decoded report. `box` is 1 or 2 when the report's tag is TAG 1 or TAG 2 and was shown
// in that box, 0 for any other tag. When TAG 1 and TAG 2 are the same text, a report of it is
// one Reading with `box` 1, and is shown in both boxes (a BoxChange for each).
struct Reading
{
    EventTime time;
    int slot = 0;
    int box = 0;
    QByteArray tag;
    int value = 0; // 0..255
    int band = 0;  // 1..8
};

// Readings that came together (the reports of one read of a link), in their order. For a
// listener that takes thousands of readings a second, one signal for the lot costs a fraction of
// one each. Valid for the call only.
using ReadingBatch = std::span<const Reading>;

// A status box changed what it shows. `stale` is set when the stale rule turned it grey.
struct BoxChange
{
    EventTime time;
    int slot = 0;
    int box = 0; // 1 or 2
    BoxState state = BoxState::White;
    int value = 0; // for Band
    int band = 0;  // 1..8 for Band
    bool stale = false;
};

struct LinkChange
{
    EventTime time;
    int slot = 0;
    LinkState state = LinkState::Connecting;
    // Serial links: the device path the COM number led to (opened, or tried and failed), and
    // whether the user lacks the rights to open it. Empty and false for TCP links.
    QString device = {};
    bool notPermitted = false;
    // Serial links: Connected because the port was opened again during the run, after it went
    // away (an adapter pulled) and its device came back.
    bool reopened = false;
};

struct RunStopped
{
    EventTime time;
};

// A replay moved to another moment of its run (a seek). Listeners forget what they kept of the
// run so far (figures, histories, what boxes and links show) and count on from `time` with the
// run's devices and tags; the events that follow at once bring every box and link as it was at
// that moment.
struct RunRewound
{
    EventTime time;
};

// Anything that produces the events of a run: the live engine, or a replay of a recording.
// Listeners (the window, recording, tables, charts, the headless logger) connect to these
// signals and need to know nothing else about where the events come from.
//
// A source emits runStarted first, then any number of the other events, and runStopped last.
class RunEventSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Begins the run (opens the links, or starts playing back); emits runStarted.
    virtual void start() = 0;
    // Ends the run (closes every link, or stops playing); emits runStopped. Does nothing when
    // the run is not going on.
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    // The run's own clock now, for a source that plays a run of another time and may pause (a
    // replay): views show ages and times by it. Nothing for a live run, whose clock is the
    // window's.
    virtual std::optional<EventTime> runClock() const { return std::nullopt; }
    // Whether the source also gives its readings in groups (readingsDecoded). A listener takes
    // one of the two signals, never both.
    virtual bool groupsReadings() const { return false; }

signals:
    void runStarted(const korvi::RunStarted &event);
    void readingDecoded(const korvi::Reading &event);
    // Sources that group readings only: the readings that came together, each sent as
    // readingDecoded before, the group after its last one and before any box change it brings.
    void readingsDecoded(korvi::ReadingBatch readings);
    void boxChanged(const korvi::BoxChange &event);
    void linkChanged(const korvi::LinkChange &event);
    void runStopped(const korvi::RunStopped &event);
    // Only sources that can move through their run (a replay) send it; see RunRewound.
    void runRewound(const korvi::RunRewound &event);
};

// Link state as a word for files and messages: connecting, connected, refused, closed,
// port-missing, port-busy, port-error.
const char *linkStateName(LinkState state);

} // namespace korvi
