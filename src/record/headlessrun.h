#pragma once

#include "core/clock.h"
#include "app/commandline.h"
#include "core/devicerecord.h"
#include "monitor/runevents.h"
#include "record/runrecorder.h"
#include "record/runsummary.h"

#include <QObject>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace korvi {

// An unattended run with no window: the layout's devices, measured until the duration is over
// or SIGINT/SIGTERM comes, recorded when asked, with a status line on stderr every 10 seconds
// and a summary table on stdout at the end.
class HeadlessRun : public QObject
{
    Q_OBJECT
public:
    using SourceFactory = std::function<std::unique_ptr<RunEventSource>(
        const QList<DeviceRecord> &devices, const QString &tag1, const QString &tag2)>;

    HeadlessRun(const CommandLine &options, SourceFactory factory, std::FILE *out = stdout,
                std::FILE *err = stderr, QObject *parent = nullptr);
    ~HeadlessRun() override;

    // Reads the layout, settles the tags and creates the recording. False with *error set when
    // any of it fails; then nothing has been written.
    bool prepare(QString *error);
    // Starts the run; finished() comes when it is over.
    void start();
    // Ends the run: closes every link, finishes the recording, prints the summary.
    void finish();

    const RunSummary &summary() const { return m_summary; }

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

    CommandLine m_options;
    SourceFactory m_factory;
    std::FILE *m_out;
    std::FILE *m_err;
    Clock m_clock;
    QList<DeviceRecord> m_devices;
    QString m_tag1;
    QString m_tag2;
    std::unique_ptr<RecordFile> m_file; // created by prepare(), handed to the recorder at start
    std::unique_ptr<RunEventSource> m_source;
    std::unique_ptr<RunRecorder> m_recorder;
    RunSummary m_summary;
    QTimer m_durationTimer;
    QTimer m_statusTimer;
    QSocketNotifier *m_signalNotifier = nullptr;
    bool m_finished = false;
};

} // namespace korvi
