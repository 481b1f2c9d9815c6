#include "record/recordingcontrol.h"

#include "app/appfolders.h"
#include "app/filedialogs.h"
#include "app/mapwindow.h"
#include "layout/layoutsnapshot.h"
#include "record/mapnote.h"
#include "record/replaysource.h"
#include "record/replaytimeline.h"
#include "session/runsession.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QScrollArea>
#include <QTimer>

namespace korvi {

namespace {

// A box that tells without blocking: the run and the window go on while it is open.
QMessageBox *showNonModal(QWidget *parent, const QString &objectName, const QString &text)
{
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("korvi-signal-test"), text,
                                QMessageBox::Ok, parent);
    box->setObjectName(objectName);
    // The box deletes itself when closed, so callers keep it in a QPointer, which turns null then;
    // a plain pointer would dangle after OK.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
    return box;
}

// Lines of the note on the map.
const QString kNoteOwner = QStringLiteral("recording");
// Differs from kNoteOwner, so clearing the recording line does not address the replay line.
const QString kReplayNoteOwner = QStringLiteral("replay");

} // namespace

RecordingControl::RecordingControl(MapWindow &window) : QObject(&window), m_window(window)
{
    connect(&window.session(), &RunSession::runStarted, this, &RecordingControl::onRunStarted);
    window.addMapMenuProvider([this](QMenu *menu, const QPoint &, int) {
        QAction *action = menu->addAction(tr("Record runs…")); // kMenuText, translated;
        action->setObjectName(QStringLiteral("actionRecordRuns"));
        action->setCheckable(true);
        action->setChecked(isOn());
        connect(action, &QAction::triggered, this, &RecordingControl::toggle);
    });
}

RecordingControl::~RecordingControl()
{
    // finish() hands over the rows still in memory before it closes the file, so a run cut off by
    // closing the window keeps what was collected.
    for (const std::unique_ptr<RunRecorder> &recorder : m_recorders)
        recorder->finish();
}

void RecordingControl::setFolder(const QString &folder)
{
    // A recorder already created keeps its folder, because its opener holds a copy.
    m_folder = folder;
    // Outlives switching off, so the next folder dialog opens where the last recording went.
    if (!folder.isEmpty())
        m_lastFolder = folder;
}

RunRecorder *RecordingControl::currentRecorder() const
{
    // New recorders are appended, so the last one is the newest. It may already be done: finished
    // ones are dropped at the next source creation, not when they finish.
    return m_recorders.empty() ? nullptr : m_recorders.back().get();
}

QString RecordingControl::fileName(const QString &layoutPath, qint64 startWallMs, int attempt)
{
    // completeBaseName() cuts the last suffix only: "site.v2.ini" gives "site.v2".
    const QString base =
        layoutPath.isEmpty() ? QStringLiteral("run") : QFileInfo(layoutPath).completeBaseName();
    const QString stamp = QDateTime::fromMSecsSinceEpoch(startWallMs, Qt::LocalTime)
                              .toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // "_" sorts after ".", and two digits keep "_10" after "_09".
    return attempt <= 1
               ? QStringLiteral("%1-%2.csv").arg(base, stamp)
               : QStringLiteral("%1-%2_%3.csv").arg(base, stamp).arg(attempt, 2, 10, QLatin1Char('0'));
}

void RecordingControl::toggle()
{
    if (isOn()) {
        setFolder(QString());
        return;
    }
    const QString start = m_lastFolder.isEmpty() ? m_window.folders().programFolder() : m_lastFolder;
    const std::optional<QString> chosen = m_window.dialogs().chooseFolder(&m_window, start);
    if (!chosen)
        return;
    const QFileInfo info(*chosen);
    if (!info.isDir() || !info.isWritable()) {
        tell(tr("Recording stays off: %1 is not a folder this program can write into.")
                 .arg(*chosen));
        return;
    }
    setFolder(info.absoluteFilePath());
}

void RecordingControl::onRunStarted(const RunStarted &event)
{
    dropFinished();
    if (!isOn())
        return;
    const QString folder = m_folder;
    // The window made the snapshot at this Start.
    const QString layout = m_window.layoutSnapshot().file;
    auto recorder = std::make_unique<RunRecorder>(
        [folder, layout](const RunStarted &event, QString *path, QString *error) {
            // Two Starts within one second get "_02", "_03", ...: an earlier file is never replaced.
            std::unique_ptr<RecordFile> file;
            for (int attempt = 1; attempt <= kMaxAttempts && !file; ++attempt) {
                *path = QDir(folder).filePath(fileName(layout, event.time.wallMs, attempt));
                file = RecordFile::create(*path, error);
                if (!file && !QFileInfo::exists(*path))
                    break; // not a name clash: the folder itself is the problem
            }
            return file;
        });
    RunRecorder *r = recorder.get();
    connect(r, &RunRecorder::failed, this, &RecordingControl::tell);
    recorder->followSession(m_window.session(), event);
    // After the recorder began: by then the file is open, or recording has failed.
    MapNote *note = MapNote::on(m_window.mapView());
    const QPointer<MapNote> guard(note);
    if (guard && !r->hasFailed())
        guard->setLine(kNoteOwner, tr("● Recording to %1").arg(QFileInfo(r->path()).fileName()));
    auto clearNote = [r, guard] {
        if (guard && guard->line(kNoteOwner).endsWith(QFileInfo(r->path()).fileName()))
            guard->setLine(kNoteOwner, QString());
    };
    connect(&m_window.session(), &RunSession::runStopped, r, clearNote);
    connect(r, &RunRecorder::failed, r, clearNote);
    m_recorders.push_back(std::move(recorder));
}

// isDone() also holds for a failed recorder, so those are dropped here too.
void RecordingControl::dropFinished()
{
    // Recorders of earlier runs go once their files are complete.
    std::erase_if(m_recorders, [](const std::unique_ptr<RunRecorder> &r) { return r->isDone(); });
}

void RecordingControl::tell(const QString &message)
{
    // Closing the previous box first keeps repeated messages from piling up.
    if (m_message)
        m_message->close();
    m_message = showNonModal(&m_window, QStringLiteral("recordingMessage"), message);
}

void installReplay(MapWindow &window, const QString &path, double speed)
{
    const QString name = QFileInfo(path).fileName();
    auto message = std::make_shared<QPointer<QMessageBox>>();
    MapWindow *w = &window;
    auto tell = [w, message](const QString &text) {
        if (*message)
            (*message)->close();
        *message = showNonModal(w, QStringLiteral("replayMessage"), text);
    };
    QString tag1;
    if (const std::optional<QString> problem = ReplaySource::check(path, &tag1)) {
        // Start stays a replay of this file (it would say the same again); a run against the
        // readers is never started in its place.
        tell(QObject::tr("Replay of %1 cannot be played: %2").arg(name, *problem));
    } else if (!tag1.isEmpty()) {
        window.setRunTagText(1, tag1); // Start needs a TAG 1; show the one the recording measured
    }
    const QPointer<MapNote> note = MapNote::on(window.mapView());
    // The timeline builds the recording's index and says where each Start plays from.
    const QPointer<ReplayTimeline> timeline = new ReplayTimeline(window, path, speed);
    window.session().setSourceFactory([w, path, name, speed, tell, note, timeline](
                                          const QList<DeviceRecord> &devices, const QString &,
                                          const QString &tag2) {
        auto source = std::make_unique<ReplaySource>(path, devices, tag2, speed, &w->clock());
        ReplaySource *replay = source.get();
        if (timeline)
            timeline->prepare(*replay);
        if (note)
            note->setLine(kReplayNoteOwner, QObject::tr("▶ Replay of %1").arg(name));
        QObject::connect(
            replay, &ReplaySource::playbackEnded, w, [w, replay, name, tell, note](const QString &text) {
                if (!text.isEmpty())
                    tell(text);
                if (!replay->reachedEnd()) {
                    if (note)
                        note->setLine(kReplayNoteOwner, QString()); // stopped by the user
                    return;
                }
                if (note)
                    note->setLine(kReplayNoteOwner,
                                  QObject::tr("Replay of %1 ended. Start plays it again.").arg(name));
                // The run ends as Stop would end it, once the source's own signal is over, but the
                // map keeps its last state, as a player holds its last frame.
                QTimer::singleShot(0, w, [w, stopped = QPointer<ReplaySource>(replay)] {
                    if (stopped && w->showsRun() && w->session().source() == stopped)
                        w->endRunHoldingMap();
                });
            });
        return std::unique_ptr<RunEventSource>(std::move(source));
    });
}

} // namespace korvi
