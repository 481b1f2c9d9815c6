#pragma once

#include "core/clock.h"
#include "core/devicerecord.h"
#include "monitor/runevents.h"
#include "record/recordformat.h"
#include "record/replayindex.h"

#include <QTimer>
#include <array>
#include <memory>
#include <optional>

namespace korvi {

// Plays a recording back as the events of a run, on the recording's own clock (scaled by
// `speed`), onto the devices of a layout. The boxes go through the states of the live run:
// white until a reader's first report, grey, a reading in its band, grey again by the stale rule
// where the recording says so.
//
// With the recording's index it also pauses, changes speed and seeks: a seek shows at once the
// state the boxes and links would have had by playing up to that moment.
//
// Rows of a slot the layout lacks, or whose reader name differs from the layout's, are skipped
// and counted; so are rows that cannot be read. playbackEnded() tells once, at the end, what
// there is to tell.
class ReplaySource : public RunEventSource
{
    Q_OBJECT
public:
    // `devices` are the layout's devices (UnitNo = slot). `clock` must outlive the source;
    // nullptr uses the system clock.
    ReplaySource(const QString &path, const QList<DeviceRecord> &devices, const QString &tag2, double speed,
                 const Clock *clock = nullptr, QObject *parent = nullptr);
    ~ReplaySource() override;

    // The recording's index: with it the replay can start anywhere and seek. Set before start().
    void setIndex(std::shared_ptr<const ReplayIndex> index);
    // Where start() begins, in ms from the recording's start (needs the index when above 0); at or
    // past the end it begins at the start.
    void setStartPosition(qint64 elapsedMs) { m_startPosition = elapsedMs; }

    void start() override;
    void stop() override;
    bool isRunning() const override { return m_running; }
    // The recording's clock at the place played: its tick counts the recording's milliseconds.
    std::optional<EventTime> runClock() const override;

    // The place played, in ms from the recording's start; it stands still while paused.
    qint64 position() const;
    // The recording's length as far as it is whole; 0 without the index.
    qint64 duration() const;
    bool isPaused() const { return m_paused; }
    void setPaused(bool paused);
    double speed() const { return m_speed; }
    void setSpeed(double speed);
    // Goes to `elapsedMs` into the recording at once: the run's listeners get runRewound, then
    // every box and link of the layout as it was at that moment (the reading shown in each box
    // with its own time), and the replay goes on from there (paused, when it was). False when
    // the run is not going on or there is no index; a moment past the end goes to the end.
    bool seek(qint64 elapsedMs);

    // Reads the recording's first rows: nothing when it is a recording with a start row, else
    // why not. Used to check a file before the window opens.
    static std::optional<QString> check(const QString &path, QString *tag1 = nullptr);

    qint64 playedRows() const { return m_played; }
    qint64 skippedRows() const { return m_skipped; }
    bool hasEnded() const { return m_ended; }
    // True when the playback came to its end by itself (the end of the recording, or a problem),
    // false while it plays and when stop() ended it.
    bool reachedEnd() const { return m_ended && !m_stoppedEarly; }
    const QString &path() const { return m_path; }
    // The state of every slot as played so far (also rows of slots the layout lacks).
    const ReplayState &state() const { return m_state; }

signals:
    // The playback reached its end (the stop row, the end of the file or a bad row) or was
    // stopped. `message` is empty when there is nothing to report.
    void playbackEnded(const QString &message);

private:
    void playDue();
    // Reads the next row into m_next, with its elapsed time never going back.
    void readNext();
    // Moves the state to `elapsedMs` from the index's checkpoint before it, without events.
    void passTo(qint64 elapsedMs);
    void emitState(const EventTime &time, bool all);
    void play(const RecordRow &row, qint64 elapsedMs);
    void end(const QString &problem);
    void anchor(qint64 position);
    EventTime timeAt(qint64 elapsedMs) const;
    bool counts(const RecordRow &row);
    // TAG 2 of the layout is the recording's TAG 1: box 2 shows what box 1 shows.
    bool mirrors() const;
    quint32 now() const;

    QString m_path;
    QList<DeviceRecord> m_devices;
    QString m_tag2;
    double m_speed;
    Clock m_systemClock;
    const Clock *m_clock;
    std::shared_ptr<const ReplayIndex> m_index;
    std::unique_ptr<RecordReader> m_reader;
    std::optional<RecordRow> m_next;
    qint64 m_nextElapsed = 0; // m_next's elapsed time, never below a row before it
    std::array<QString, kSlotTableSize> m_names;         // reader name per slot of the layout
    std::array<QString, kSlotTableSize> m_recordedNames; // name the recording's rows of a slot count under
    ReplayState m_state;
    QString m_tag1;
    QTimer m_timer;
    quint32 m_baseTick = 0;   // tick of the recording's elapsed 0
    qint64 m_startWall = 0;   // wall-clock time of the start row
    qint64 m_startPosition = 0;
    qint64 m_anchorPosition = 0; // the place played at m_anchorTick
    quint32 m_anchorTick = 0;
    qint64 m_endPosition = -1; // where the playback ended, -1 while it plays
    qint64 m_played = 0;
    qint64 m_skipped = 0;
    bool m_paused = false;
    bool m_running = false;
    bool m_ended = false;
    bool m_stoppedEarly = false;
};

} // namespace korvi
