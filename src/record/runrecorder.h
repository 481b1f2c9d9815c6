#pragma once

#include "monitor/runevents.h"
#include "record/recordfile.h"
#include "record/recordformat.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

namespace korvi {

class RunSession;

// Writes the events of one run into a recording. The rows are collected in memory and handed
// to the file's writer thread twice a second (or sooner when many have piled up), so they reach
// the file at least once a second and the run never waits for the disk.
//
// When the file cannot be created or written, recording ends and failed() is sent once; the run
// itself goes on untouched.
class RunRecorder : public QObject
{
    Q_OBJECT
public:
    // Gives the file for a run that starts, or nothing with *error set. Called at runStarted.
    using Opener =
        std::function<std::unique_ptr<RecordFile>(const RunStarted &event, QString *path, QString *error)>;

    explicit RunRecorder(Opener opener, QObject *parent = nullptr);
    ~RunRecorder() override; // waits until the file is written

    // Records the run of `session` that has just started with `started`, from that event on; the
    // recorder hears the session's events until that run stops and no later run.
    void followSession(RunSession &session, const RunStarted &started);

    QString path() const { return m_path; }
    bool hasFailed() const { return m_failed; }
    // True after the run stopped and everything reached the file (or recording failed).
    bool isDone() const;
    // Waits until everything handed over is written and closes the file.
    void finish();
    // A tag's position worked out from the run's readings (a listener beside the run has it),
    // written as a row of its own between the run's start and stop.
    void addPosition(const QByteArray &tag, int box, const RecordedPosition &position);

    static constexpr int kFlushIntervalMs = 500;
    static constexpr qsizetype kFlushBytes = 256 * 1024;

signals:
    void failed(const QString &message);
    // The run stopped and its file is complete.
    void done();

private:
    void onRunStarted(const korvi::RunStarted &event);
    void onReading(const korvi::Reading &event);
    void onBoxChanged(const korvi::BoxChange &event);
    void onLinkChanged(const korvi::LinkChange &event);
    void onRunStopped(const korvi::RunStopped &event);
    void add(const QByteArray &row);
    void flush();
    void fail(const QString &message);
    void checkDone();

    Opener m_opener;
    std::unique_ptr<RecordFile> m_file;
    RecordFormatter m_formatter;
    QByteArray m_pending;
    QString m_path;
    QTimer m_flushTimer;
    bool m_failed = false;
    bool m_stopped = false;
    bool m_doneSent = false;
};

} // namespace korvi
