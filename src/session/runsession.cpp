/*
 * Runs one source of events at a time and passes what it says through the summary and the trace
 * before sending it on. start() connects the source before it starts, so its first event is not
 * lost; stop() lets the source finish before cutting it off.
 */
#include "session/runsession.h"

#include "monitor/runengine.h"

namespace korvi {

RunSession::RunSession(QObject *parent) : QObject(parent)
{
}

// Deletes the source at once, not through the event loop as stop() does, and sends no stopped().
RunSession::~RunSession()
{
    if (m_source) {
        m_source->stop();
        m_source.reset();
    }
}

void RunSession::setClock(const Clock *clock)
{
    m_clock = clock;
}

void RunSession::setSourceFactory(SourceFactory factory)
{
    m_factory = std::move(factory);
}

bool RunSession::start(const QList<DeviceRecord> &devices, const QString &tag1, const QString &tag2)
{
    // Comes before the factory is asked, so the former run is over even when no new source is
    // made.
    stop();
    std::unique_ptr<RunEventSource> source =
        m_factory ? m_factory(devices, tag1, tag2) : std::make_unique<RunEngine>(devices, tag1, tag2, m_clock);
    if (!source)
        return false;
    m_source = std::move(source);
    RunEventSource *run = m_source.get();
    connect(run, &RunEventSource::runStarted, this, &RunSession::onRunStarted);
    // Only one of the two signals is connected, so a reading cannot reach the model twice.
    if (run->groupsReadings())
        connect(run, &RunEventSource::readingsDecoded, this, &RunSession::onReadings);
    else
        connect(run, &RunEventSource::readingDecoded, this, &RunSession::onReading);
    connect(run, &RunEventSource::boxChanged, this, &RunSession::onBoxChanged);
    connect(run, &RunEventSource::linkChanged, this, &RunSession::onLinkChanged);
    connect(run, &RunEventSource::runStopped, this, &RunSession::onRunStopped);
    connect(run, &RunEventSource::runRewound, this, &RunSession::onRunRewound);
    emit sourceCreated(run);
    m_source->start();
    return true;
}

void RunSession::stop()
{
    if (!m_source)
        return;
    m_source->stop();
    // Its runStopped has gone out; nothing later of a source that goes reaches the model or the
    // session's listeners.
    disconnect(m_source.get(), nullptr, this, nullptr);
    // release() empties m_source at once, so hasSource() is already false when stopped() goes out,
    // though the object still lives.
    m_source.release()->deleteLater();
    emit stopped();
}

bool RunSession::isRunning() const
{
    return m_source && m_source->isRunning();
}

void RunSession::onRunStarted(const RunStarted &event)
{
    m_summary.onRunStarted(event);
    m_trace.onRunStarted(event);
    emit runStarted(event);
}

void RunSession::onReading(const Reading &event)
{
    onReadings(ReadingBatch(&event, 1));
}

void RunSession::onReadings(ReadingBatch readings)
{
    // Kept only to compare addresses. After a stop m_source is null, or another object if a
    // listener started a new run. The rest of the group then reaches neither the model nor the
    // listeners, and readingsDecoded is not sent.
    const RunEventSource *source = m_source.get();
    for (const Reading &event : readings) {
        m_summary.onReading(event);
        m_trace.onReading(event);
        emit readingDecoded(event);
        // A listener ended the run: nothing more of it goes out.
        if (m_source.get() != source)
            return;
    }
    emit readingsDecoded(readings);
}

void RunSession::onBoxChanged(const BoxChange &event)
{
    m_summary.onBoxChanged(event);
    m_trace.onBoxChange(event);
    emit boxChanged(event);
}

void RunSession::onLinkChanged(const LinkChange &event)
{
    m_summary.onLinkChanged(event);
    m_trace.onLinkChange(event);
    emit linkChanged(event);
}

void RunSession::onRunStopped(const RunStopped &event)
{
    m_summary.onRunStopped(event);
    m_trace.onRunStopped(event);
    emit runStopped(event);
}

void RunSession::onRunRewound(const RunRewound &event)
{
    m_summary.onRunRewound(event);
    m_trace.onRunRewound(event);
    emit runRewound(event);
}

// The cast gives null for another kind of source and also without a run.
RunEngine *RunSession::engine() const
{
    return qobject_cast<RunEngine *>(m_source.get());
}

} // namespace korvi
