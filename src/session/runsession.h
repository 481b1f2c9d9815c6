#pragma once

#include "core/clock.h"
#include "core/devicerecord.h"
#include "monitor/runevents.h"
#include "session/runsummary.h"
#include "session/runtrace.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace korvi {

class RunEngine;

// The current run, for everything that follows one: the main window, recording, the views, the
// coverage survey, the share, the publisher, unattended logging, the benchmarks. It owns the run's
// source of events (the live engine, a replay of a recording, or any other RunEventSource a
// factory makes) and the run's one model: the trace and the summary. It is the run's one hub:
// it alone connects to the source, hands each event to the model first and then sends it on as
// its own signal, so every listener connects once, to the session, for its lifetime, and reads
// the model as it stands after the event it is told of. Widget-free: it runs under
// QCoreApplication as well as under QApplication.
//
// A session holds at most one run. The trace and the summary keep the last run's figures after
// stop(), until the next start().
class RunSession : public QObject
{
    Q_OBJECT
public:
    // Makes the source of a run from the devices (UnitNo = slot) and the trimmed tag texts.
    using SourceFactory = std::function<std::unique_ptr<RunEventSource>(
        const QList<DeviceRecord> &devices, const QString &tag1, const QString &tag2)>;

    explicit RunSession(QObject *parent = nullptr);
    ~RunSession() override; // stops a run still going on

    // The clock the live engine runs on; nullptr for the system clock. It must outlive the run.
    void setClock(const Clock *clock);
    // What start() runs: the live engine when no factory is set (or an empty one).
    void setSourceFactory(SourceFactory factory);

    // Starts a run of `devices` measuring `tag1` and `tag2`: makes the source, connects to it,
    // tells sourceCreated(), then starts the source. A run still going on is stopped
    // first. False (and no run) when the factory makes no source.
    bool start(const QList<DeviceRecord> &devices, const QString &tag1, const QString &tag2);
    // Stops the run: every listener gets runStopped, then the source is deleted once control is
    // back in the event loop (a stop may be asked for from inside one of the source's own events).
    // Does nothing without a run.
    void stop();

    // True from start() until stop() or until the source ends by itself (a replay at its end).
    bool isRunning() const;
    // True from start() until stop(), also after the source ended by itself.
    bool hasSource() const { return m_source != nullptr; }
    // The run's source while there is one, else nullptr; the live engine when the source is one.
    RunEventSource *source() const { return m_source.get(); }
    RunEngine *engine() const;

    const RunTrace &trace() const { return m_trace; }
    // Whether the trace keeps the boxes' signal history, for views that show it (the default).
    void setSignalHistoryKept(bool kept) { m_trace.setKeepsHistory(kept); }
    const RunSummary &summary() const { return m_summary; }
    // The summary moves on with time only when told (RunSummary::advanceTo).
    RunSummary &summary() { return m_summary; }

signals:
    // A run's source was made; it starts right after this. Only code that needs the source object
    // itself (a replay's timeline) takes it here; listeners of the run's events connect once to
    // the session's own signals below.
    void sourceCreated(korvi::RunEventSource *source);

    // The events of the current run, whatever its source, as RunEventSource gives them. The
    // session's trace and summary see each event first, then these go out, to the listeners in
    // the order they connected (the window first: it connects in its constructor; a group of
    // readings after the listeners of single readings heard each of them).
    void runStarted(const korvi::RunStarted &event);
    void readingDecoded(const korvi::Reading &event);
    // The same readings, in the groups they came in (the reports of one read, or one reading
    // when the source does not group them): after every one of them went out as
    // readingDecoded. For listeners that take every reading of a busy run; a listener connects
    // to one of the two.
    void readingsDecoded(korvi::ReadingBatch readings);
    void boxChanged(const korvi::BoxChange &event);
    void linkChanged(const korvi::LinkChange &event);
    void runStopped(const korvi::RunStopped &event);
    void runRewound(const korvi::RunRewound &event);
    // The run was stopped by stop(); the source is about to go.
    void stopped();

private:
    // Where the order in which the run's listeners see an event is set: the summary, then the
    // trace (views that read the summary are told of a new run by the trace), then the session's
    // own signal to everyone connected, in the order they connected.
    void onRunStarted(const RunStarted &event);
    void onReading(const Reading &event);
    void onReadings(ReadingBatch readings);
    void onBoxChanged(const BoxChange &event);
    void onLinkChanged(const LinkChange &event);
    void onRunStopped(const RunStopped &event);
    void onRunRewound(const RunRewound &event);

    SourceFactory m_factory;
    const Clock *m_clock = nullptr;
    std::unique_ptr<RunEventSource> m_source;
    RunTrace m_trace;
    RunSummary m_summary;
};

} // namespace korvi
