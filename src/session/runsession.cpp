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
    emit sourceCreated(m_source.get());
    m_source->start();
    return true;
}

void RunSession::stop()
{
    if (!m_source)
        return;
    m_source->stop();
    // Listeners stay connected to a source that goes; only its pointer leaves the session now.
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
