#pragma once

#include "core/clock.h"
#include "core/devicerecord.h"
#include "monitor/runevents.h"
#include "record/recordformat.h"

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

    void start() override;
    void stop() override;
    bool isRunning() const override { return m_running; }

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

signals:
    // The playback reached its end (the stop row, the end of the file or a bad row) or was
    // stopped. `message` is empty when there is nothing to report.
    void playbackEnded(const QString &message);

private:
    void playDue();
    void play(const RecordRow &row, const EventTime &time);
    void end(const QString &problem);
    quint32 dueTick(qint64 elapsedMs) const;
    quint32 now() const;

    QString m_path;
    QList<DeviceRecord> m_devices;
    QString m_tag2;
    double m_speed;
    Clock m_systemClock;
    const Clock *m_clock;
    std::unique_ptr<RecordReader> m_reader;
    std::optional<RecordRow> m_next;
    std::array<QString, kSlotTableSize> m_names; // reader name per slot of the layout
    std::array<bool, kSlotTableSize> m_heard{};
    QTimer m_timer;
    quint32 m_startTick = 0;
    qint64 m_played = 0;
    qint64 m_skipped = 0;
    bool m_running = false;
    bool m_ended = false;
    bool m_stoppedEarly = false;
};

} // namespace korvi
