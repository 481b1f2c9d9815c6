#pragma once

#include "record/replayindex.h"

#include <QPointer>
#include <QSlider>
#include <QTimer>
#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QProgressBar;
class QToolButton;

namespace korvi {

class MapWindow;
class ReplaySource;
class RunEventSource;

// The slider of the timeline, with the recording's marks drawn under its groove: link changes
// (blue), boxes gone stale (grey) and gaps in the recording (red).
class TimelineSlider : public QSlider
{
    Q_OBJECT
public:
    explicit TimelineSlider(QWidget *parent = nullptr);
    void setMarks(std::shared_ptr<const ReplayIndex> index);
    // The x of the groove where the slider's value `value` stands (for tests that click there).
    int xOfValue(int value) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::shared_ptr<const ReplayIndex> m_index;
};

// The timeline of a replay, a small window of its own beside the main window: play/pause, the
// speed, the recording's clock at the place played and a slider over the whole recording. Space
// plays or pauses, left and right go 10 s back or on, Home and End to the start and the end.
// A move of the slider shows the map as it was at that moment at once (after the end, with the
// map holding its last state, the replay comes back paused there); before a replay it sets
// where Start plays from. The recording's index is built when the window opens it, with a
// progress bar; until then the replay plays from the start and does not seek.
class ReplayTimeline : public QWidget
{
    Q_OBJECT
public:
    static constexpr qint64 kUnitMs = 100; // the slider's step
    static constexpr qint64 kKeyStepMs = 10000;

    ReplayTimeline(MapWindow &window, const QString &path, double speed); // owned by the window

    // Where the replay is, or where Start plays from when none goes on (ms into the recording).
    qint64 position() const;
    double speed() const;
    std::shared_ptr<const ReplayIndex> index() const { return m_index; }
    // Makes the source of a run start where the timeline stands, at its speed.
    void prepare(ReplaySource &source);

    TimelineSlider *slider() const { return m_slider; }
    QToolButton *playButton() const { return m_play; }
    QComboBox *speedBox() const { return m_speed; }
    QLabel *clockLabel() const { return m_clock; }
    QProgressBar *progressBar() const { return m_progress; }

signals:
    // The index is ready (or could not be made); the slider works from now on.
    void indexReady();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onIndexFinished(std::shared_ptr<const ReplayIndex> index, const QString &error);
    void onSourceCreated(RunEventSource *source);
    void togglePlay();
    void goTo(qint64 elapsedMs);
    void seekToSlider();
    // Goes to `elapsedMs`: the replay seeks; after the end, with the map holding its last state,
    // the replay comes back paused there; else it is where Start plays from.
    void moveTo(qint64 elapsedMs);
    void showPosition();
    void placeBesideWindow();
    ReplaySource *replay() const;

    MapWindow &m_window;
    QString m_path;
    ReplayIndexer m_indexer;
    std::shared_ptr<const ReplayIndex> m_index;
    QPointer<ReplaySource> m_replay;
    qint64 m_place = 0; // where Start plays from while no replay goes on
    TimelineSlider *m_slider;
    QToolButton *m_play;
    QComboBox *m_speed;
    QLabel *m_clock;
    QLabel *m_status;
    QProgressBar *m_progress;
    QTimer m_refresh;
    QTimer m_seek;
    bool m_showing = false; // the slider is being set from the replay, not by the user
    bool m_placed = false;
    bool m_startPaused = false; // the next replay starts paused (a move of the slider after the end)
};

} // namespace korvi
