#include "session/runsession.h"

#include "monitor/runengine.h"

namespace korvi {

RunSession::RunSession(QObject *parent) : QObject(parent)
{
}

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
    stop();
    std::unique_ptr<RunEventSource> source =
        m_factory ? m_factory(devices, tag1, tag2) : std::make_unique<RunEngine>(devices, tag1, tag2, m_clock);
    if (!source)
        return false;
    m_source = std::move(source);
    // The summary first: views that read it are told of a new run by the trace.
    m_summary.attach(m_source.get());
    m_trace.attach(m_source.get());
    // Then the session hands each event on: this is where the order of the run's listeners is
    // set (the model above, then everyone connected to the session).
    RunEventSource *run = m_source.get();
    connect(run, &RunEventSource::runStarted, this, &RunSession::runStarted);
    connect(run, &RunEventSource::readingDecoded, this, &RunSession::readingDecoded);
    connect(run, &RunEventSource::boxChanged, this, &RunSession::boxChanged);
    connect(run, &RunEventSource::linkChanged, this, &RunSession::linkChanged);
    connect(run, &RunEventSource::runStopped, this, &RunSession::runStopped);
    connect(run, &RunEventSource::runRewound, this, &RunSession::runRewound);
    emit sourceCreated(run);
    m_source->start();
    return true;
}

void RunSession::stop()
{
    if (!m_source)
        return;
    m_source->stop();
    // Its runStopped has gone out; nothing later of a source that goes reaches the session's
    // listeners. The trace and summary stay connected to it; only its pointer leaves now.
    disconnect(m_source.get(), nullptr, this, nullptr);
    m_source.release()->deleteLater();
    emit stopped();
}

bool RunSession::isRunning() const
{
    return m_source && m_source->isRunning();
}

RunEngine *RunSession::engine() const
{
    return qobject_cast<RunEngine *>(m_source.get());
}

} // namespace korvi
