#pragma once

#include "monitor/runevents.h"
#include "record/runrecorder.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

class QMessageBox;

namespace korvi {

class MapWindow;

// "Record runs…" on the map's right-click menu: while it is on, every run of the window's session
// is written into a new file of the chosen folder, named after the layout file and the start time.
// While a run is recorded, a note in the corner of the map names the file. A recording that
// cannot be written ends on its own; the run goes on and the user is told once, in a box that
// does not block the window.
class RecordingControl : public QObject
{
    Q_OBJECT
public:
    explicit RecordingControl(MapWindow &window); // owned by the window
    ~RecordingControl() override;                 // waits for recordings still being written

    // Turns recording on into `folder`, or off for an empty text. Applies from the next Start.
    void setFolder(const QString &folder);
    QString folder() const { return m_folder; }
    bool isOn() const { return !m_folder.isEmpty(); }

    // The recording of the run going on (or of the last run, while it is being finished).
    RunRecorder *currentRecorder() const;

    // "site-20261216-141503.csv" for layout ".../site.ini" and that local start time; a later
    // attempt within the same second gets "_02", "_03", ... (up to kMaxAttempts), so the names
    // sort in the order the runs started.
    static QString fileName(const QString &layoutPath, qint64 startWallMs, int attempt = 1);
    static constexpr int kMaxAttempts = 99;

    static inline const QString kMenuText = QStringLiteral("Record runs…");

private:
    void onRunStarted(const korvi::RunStarted &event);
    void toggle();
    void tell(const QString &message);
    void dropFinished();

    MapWindow &m_window;
    QString m_folder;
    QString m_lastFolder;
    std::vector<std::unique_ptr<RunRecorder>> m_recorders;
    QPointer<QMessageBox> m_message;
};

// Makes Start and Stop of the window play and stop the recording `path`, `speed` times as fast
// as it was recorded: the window's session gets a replay as its source, and a timeline window
// beside the window pauses, seeks and changes the speed. A recording that cannot be played is
// said at once, in a box. When the playback comes to its end the run stops by itself (Start comes
// back) with the map holding its last state, and a note on the map says so; what there is to
// report (skipped rows, where a damaged file stopped) is shown in a box that does not block.
void installReplay(MapWindow &window, const QString &path, double speed);

} // namespace korvi
