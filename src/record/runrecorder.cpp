/*
 * Turns the events of one run into rows and hands them to a file in batches. Rows gather in
 * m_pending; flush() passes them on when the timer fires or when enough bytes have piled up. The
 * first runStarted opens the file through the opener, and later events are dropped until a file is
 * open, after a failure and after the stop row. After the stop, checkDone() waits until nothing is
 * pending and the file is idle before it closes the file. The failure path runs through fail(),
 * which reports once.
 */
#include "record/runrecorder.h"

#include "session/runsession.h"

namespace korvi {

RunRecorder::RunRecorder(Opener opener, QObject *parent) : QObject(parent), m_opener(std::move(opener))
{
    m_flushTimer.setInterval(kFlushIntervalMs);
    connect(&m_flushTimer, &QTimer::timeout, this, &RunRecorder::flush);
}

RunRecorder::~RunRecorder()
{
    finish();
}

void RunRecorder::followSession(RunSession &session, const RunStarted &started)
{
    // Connected before onRunStarted() runs, so no event after the start is missed. The start
    // itself is passed by hand because the session has already sent it.
    connect(&session, &RunSession::readingDecoded, this, &RunRecorder::onReading);
    connect(&session, &RunSession::boxChanged, this, &RunRecorder::onBoxChanged);
    connect(&session, &RunSession::linkChanged, this, &RunRecorder::onLinkChanged);
    connect(&session, &RunSession::runStopped, this, &RunRecorder::onRunStopped);
    onRunStarted(started);
}

bool RunRecorder::isDone() const
{
    // After a stop, rows may still wait in m_pending or in the file's own queue, so both must be
    // empty.
    return m_failed || (m_stopped && m_pending.isEmpty() && (!m_file || m_file->idle()));
}

void RunRecorder::finish()
{
    flush();
    m_flushTimer.stop();
    // Without a file the run never started or could not be recorded, and there is nothing to
    // close.
    if (m_file) {
        m_file->finish();
        if (m_file->failed() && !m_failed)
            fail(QStringLiteral("Recording stopped: %1 could not be written (%2).")
                     .arg(m_path, m_file->error()));
    }
}

void RunRecorder::onRunStarted(const RunStarted &event)
{
    if (m_file || m_failed)
        return; // one recorder, one run
    QString error;
    // The opener fills m_path as well as the error, so the message below can name the file.
    m_file = m_opener(event, &m_path, &error);
    if (!m_file) {
        fail(QStringLiteral(
                 "Recording stopped: %1 could not be created (%2). The run goes on without recording.")
                 .arg(m_path, error));
        return;
    }
    add(RecordFormatter::header());
    add(m_formatter.runStarted(event));
    flush();
    m_flushTimer.start();
}

void RunRecorder::onReading(const Reading &event)
{
    if (m_file && !m_failed && !m_stopped)
        add(m_formatter.reading(event));
}

void RunRecorder::onBoxChanged(const BoxChange &event)
{
    // Only changes to stale get a row; a box that comes back is not written here.
    if (m_file && !m_failed && !m_stopped && event.stale)
        add(m_formatter.boxChanged(event));
}

void RunRecorder::onLinkChanged(const LinkChange &event)
{
    if (m_file && !m_failed && !m_stopped)
        add(m_formatter.linkChanged(event));
}

void RunRecorder::addPosition(const QByteArray &tag, int box, const RecordedPosition &position)
{
    if (m_file && !m_failed && !m_stopped)
        add(m_formatter.position(tag, box, position));
}

void RunRecorder::onRunStopped(const RunStopped &event)
{
    if (!m_file || m_failed || m_stopped)
        return;
    add(m_formatter.runStopped(event));
    // Set before flush(), because flush() calls checkDone() only once the run has stopped.
    m_stopped = true;
    flush();
    // The file is closed by the writer once everything is out; check back until then.
    m_flushTimer.setInterval(50);
    m_flushTimer.start();
    checkDone();
}

void RunRecorder::add(const QByteArray &row)
{
    m_pending.append(row);
    if (m_pending.size() >= kFlushBytes)
        flush();
}

void RunRecorder::flush()
{
    if (m_file && !m_failed && !m_pending.isEmpty()) {
        m_file->append(std::move(m_pending));
        // A moved-from array has no promised content, so it is made empty again before more rows
        // are added.
        m_pending = QByteArray();
    }
    if (m_file && !m_failed && m_file->failed())
        fail(QStringLiteral(
                 "Recording stopped: %1 could not be written (%2). The run goes on without recording.")
                 .arg(m_path, m_file->error()));
    if (m_stopped)
        checkDone();
}

void RunRecorder::checkDone()
{
    if (m_doneSent || !m_stopped || !isDone())
        return;
    // m_file is set here, since m_stopped is raised only while a file is open. Closing may bring
    // out a last write error, which is then reported instead of done().
    m_file->finish();
    if (m_file->failed() && !m_failed) {
        fail(QStringLiteral("Recording stopped: %1 could not be written (%2).").arg(m_path, m_file->error()));
        return;
    }
    m_flushTimer.stop();
    m_doneSent = true;
    emit done();
}

void RunRecorder::fail(const QString &message)
{
    if (m_failed)
        return;
    m_failed = true;
    m_pending.clear();
    m_flushTimer.stop();
    emit failed(message);
}

} // namespace korvi
