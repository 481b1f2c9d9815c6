#pragma once

#include "app/commandline.h"
#include "core/clock.h"
#include "layout/layoutsnapshot.h"
#include "monitor/runevents.h"
#include "record/runrecorder.h"
#include "session/runsummary.h"

#include <QObject>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace korvi {

class RunSession;

// The unattended mode (--headless): a run with no window: the layout's devices, measured until the duration is over
// or SIGINT/SIGTERM comes, recorded when asked, with a status line on stderr every 10 seconds
// and a summary table on stdout at the end. The run goes through `session` (its source factory
// decides what runs: the live engine unless told otherwise), which must outlive this.
class UnattendedRun : public QObject
{
    Q_OBJECT
public:
    UnattendedRun(const CommandLine &options, RunSession &session, std::FILE *out = stdout,
                  std::FILE *err = stderr, QObject *parent = nullptr);
    ~UnattendedRun() override;

    // Reads the layout, settles the tags and creates the recording. False with *error set when
    // any of it fails; then nothing has been written.
    bool prepare(QString *error);
    // Starts the run; finished() comes when it is over.
    void start();
    // Ends the run: closes every link, finishes the recording, prints the summary.
    void finish();

    const RunSummary &summary() const;
    // The layout as read by prepare(), and the tags it settled (the options' or the layout's).
    const LayoutSnapshot &layout() const { return m_layout; }
    const QString &tag1() const { return m_tag1; }
    const QString &tag2() const { return m_tag2; }
    // A listener beside the run (publishing) adds its own figures to the status line and to the
    // summary at the end with this.
    void setStatusAddition(std::function<QString()> addition) { m_statusAddition = std::move(addition); }
    // A tag's position (--locate-tags) into the recording, when the run is recorded.
    void recordPosition(const QByteArray &tag, int box, const RecordedPosition &position);

    // The summary table as printed at the end.
    static QString summaryTable(const RunSummary &summary);
    // The status line printed every 10 seconds.
    static QString statusLine(const RunSummary &summary, quint32 nowTick);

    // Makes SIGINT and SIGTERM end the run (through the event loop, not in the handler).
    void catchSignals();

    static constexpr int kStatusIntervalMs = 10000;

signals:
    void finished(int exitCode);

private:
    void printStatus();

    void startRecording(const RunStarted &event);

    CommandLine m_options;
    RunSession &m_session;
    std::FILE *m_out;
    std::FILE *m_err;
    Clock m_clock;
    LayoutSnapshot m_layout;
    QString m_tag1;
    QString m_tag2;
    std::function<QString()> m_statusAddition;
    std::unique_ptr<RecordFile> m_file; // created by prepare(), handed to the recorder at start
    std::unique_ptr<RunRecorder> m_recorder;
    QTimer m_durationTimer;
    QTimer m_statusTimer;
    QSocketNotifier *m_signalNotifier = nullptr;
    bool m_finished = false;
};

} // namespace korvi
