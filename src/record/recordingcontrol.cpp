#include "record/recordingcontrol.h"

#include "app/appfolders.h"
#include "app/filedialogs.h"
#include "app/mapwindow.h"
#include "layout/layoutsnapshot.h"
#include "record/replaysource.h"
#include "session/runsession.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>

namespace korvi {

namespace {

// A box that tells without blocking: the run and the window go on while it is open.
QMessageBox *showNonModal(QWidget *parent, const QString &objectName, const QString &text)
{
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("korvi-signal-test"), text,
                                QMessageBox::Ok, parent);
    box->setObjectName(objectName);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
    return box;
}

} // namespace

RecordingControl::RecordingControl(MapWindow &window) : QObject(&window), m_window(window)
{
    connect(&window.session(), &RunSession::sourceCreated, this, &RecordingControl::onRunSourceCreated);
    window.addMapMenuProvider([this](QMenu *menu, const QPoint &, int) {
        QAction *action = menu->addAction(kMenuText);
        action->setObjectName(QStringLiteral("actionRecordRuns"));
        action->setCheckable(true);
        action->setChecked(isOn());
        connect(action, &QAction::triggered, this, &RecordingControl::toggle);
    });
}

RecordingControl::~RecordingControl()
{
    for (const std::unique_ptr<RunRecorder> &recorder : m_recorders)
        recorder->finish();
}

void RecordingControl::setFolder(const QString &folder)
{
    m_folder = folder;
    if (!folder.isEmpty())
        m_lastFolder = folder;
}

RunRecorder *RecordingControl::currentRecorder() const
{
    return m_recorders.empty() ? nullptr : m_recorders.back().get();
}

QString RecordingControl::fileName(const QString &layoutPath, qint64 startWallMs, int attempt)
{
    const QString base =
        layoutPath.isEmpty() ? QStringLiteral("run") : QFileInfo(layoutPath).completeBaseName();
    const QString stamp = QDateTime::fromMSecsSinceEpoch(startWallMs, Qt::LocalTime)
                              .toString(QStringLiteral("yyyyMMdd-HHmmss"));
    return attempt <= 1 ? QStringLiteral("%1-%2.csv").arg(base, stamp)
                        : QStringLiteral("%1-%2-%3.csv").arg(base, stamp).arg(attempt);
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
        tell(QStringLiteral("Recording stays off: %1 is not a folder this program can write into.")
                 .arg(*chosen));
        return;
    }
    setFolder(info.absoluteFilePath());
}

void RecordingControl::onRunSourceCreated(RunEventSource *source)
{
    dropFinished();
    if (!isOn() || !source)
        return;
    const QString folder = m_folder;
    // The window made the snapshot at this Start.
    const QString layout = m_window.layoutSnapshot().file;
    auto recorder = std::make_unique<RunRecorder>(
        [folder, layout](const RunStarted &event, QString *path, QString *error) {
            // Two Starts within one second get "-2", "-3", ...: an earlier file is never replaced.
            std::unique_ptr<RecordFile> file;
            for (int attempt = 1; attempt <= 100 && !file; ++attempt) {
                *path = QDir(folder).filePath(fileName(layout, event.time.wallMs, attempt));
                file = RecordFile::create(*path, error);
                if (!file && !QFileInfo::exists(*path))
                    break; // not a name clash: the folder itself is the problem
            }
            return file;
        });
    connect(recorder.get(), &RunRecorder::failed, this, &RecordingControl::tell);
    recorder->attach(source);
    m_recorders.push_back(std::move(recorder));
}

void RecordingControl::dropFinished()
{
    // Recorders of earlier runs go once their files are complete.
    std::erase_if(m_recorders, [](const std::unique_ptr<RunRecorder> &r) { return r->isDone(); });
}

void RecordingControl::tell(const QString &message)
{
    if (m_message)
        m_message->close();
    m_message = showNonModal(&m_window, QStringLiteral("recordingMessage"), message);
}

void installReplay(MapWindow &window, const QString &path, double speed)
{
    QString tag1;
    if (!ReplaySource::check(path, &tag1) && !tag1.isEmpty())
        window.setRunTagText(1, tag1); // Start needs a TAG 1; show the one the recording measured
    auto message = std::make_shared<QPointer<QMessageBox>>();
    MapWindow *w = &window;
    window.session().setSourceFactory([w, path, speed, message](const QList<DeviceRecord> &devices,
                                                                const QString &, const QString &tag2) {
        auto source = std::make_unique<ReplaySource>(path, devices, tag2, speed, &w->clock());
        QObject::connect(source.get(), &ReplaySource::playbackEnded, w, [w, message](const QString &text) {
            if (text.isEmpty())
                return;
            if (*message)
                (*message)->close();
            *message = showNonModal(w, QStringLiteral("replayMessage"), text);
        });
        return std::unique_ptr<RunEventSource>(std::move(source));
    });
}

} // namespace korvi
