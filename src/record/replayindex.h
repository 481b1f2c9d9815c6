#pragma once

#include "core/devicerecord.h"
#include "monitor/runevents.h"
#include "record/recordformat.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace korvi {

// What a replay shows of one slot: its link and its two boxes, as the rows played so far left
// them.
struct ReplaySlotState
{
    struct Box
    {
        quint8 state = quint8(BoxState::White);
        quint8 value = 0;
        quint8 band = 0;
        qint64 readingMs = 0; // elapsed_ms of the reading shown (state Band)
        bool operator==(const Box &) const = default;
    };
    qint8 link = -1; // a LinkState, -1 before the slot's first link row
    bool heard = false;
    std::array<Box, 2> boxes{};
    bool operator==(const ReplaySlotState &) const = default;
};

// The state of every slot of a recording at one moment. apply() is the one rule by which a
// replay moves it on, row by row, whether it plays the rows or passes over them to a seek's
// moment, so a seek shows what playing up to that moment shows.
struct ReplayState
{
    std::array<ReplaySlotState, kSlotTableSize> bySlot{};
    // Applies a reading, link or stale row of a valid slot.
    void apply(const RecordRow &row, qint64 elapsedMs);
    bool operator==(const ReplayState &) const = default;
};

// The index of a recording, made in one pass as it opens, so that a replay goes to any moment
// without reading the file from its start: checkpoints of the whole state (with the file offset
// of the row after them) and marks for the timeline. Memory is bounded whatever the file's
// length: when the checkpoints or marks reach their limit, every other one goes and the spacing
// doubles.
//
// Rows count by their elapsed_ms, never going back: a row with a smaller one than a row before
// it (a file sorted by hand) counts at the time of the row before. A slot's rows count under the
// reader name of its first row; rows of that slot with another name are left out.
class ReplayIndex
{
public:
    struct Checkpoint
    {
        qint64 elapsedMs = 0; // of the row at `offset`
        qint64 wallMs = 0;    // of that row
        qint64 offset = 0;    // where that row begins
        qint64 line = 0;      // its line number
        ReplayState state;    // after every row before it
    };
    enum Mark : quint8 { LinkMark = 1, StaleMark = 2, GapMark = 4 };
    // Nothing recorded for this long is a gap in the recording.
    static constexpr qint64 kGapMs = 10000;
    static constexpr int kMaxCheckpoints = 2048;
    static constexpr int kMaxMarkBins = 4096;

    // Reads the recording at `path`. `progress` (may be empty) hears of the bytes read every
    // megabyte and stops the pass when it returns false. Nothing with *error set when the file
    // cannot be read, is no recording or does not begin with the start of a run, or when the
    // pass was stopped.
    static std::unique_ptr<ReplayIndex> build(const QString &path,
                                              const std::function<bool(qint64 done, qint64 total)> &progress,
                                              QString *error);

    const QString &path() const { return m_path; }
    // From the start row to the last whole row (the stop row when there is one).
    qint64 durationMs() const { return m_durationMs; }
    qint64 startWallMs() const { return m_startWallMs; }
    // Wall-clock time at `elapsedMs` into the recording (from the checkpoint before it).
    qint64 wallAt(qint64 elapsedMs) const;
    const QString &tag1() const { return m_tag1; }
    const QString &tag2() const { return m_tag2; } // the tag of the first box-2 reading
    // The reader name a slot's rows count under; null for a slot without rows.
    const QString &recordedName(int slot) const { return m_names[size_t(isValidSlot(slot) ? slot : 0)]; }

    // The last checkpoint at or before `elapsedMs` (the first when it lies before them all).
    const Checkpoint &checkpointAt(qint64 elapsedMs) const;
    const std::vector<Checkpoint> &checkpoints() const { return m_checkpoints; }

    // Marks of the timeline: bin i covers [i * markBinMs, (i + 1) * markBinMs), its Mark bits.
    qint64 markBinMs() const { return m_binMs; }
    const std::vector<quint8> &markBins() const { return m_bins; }

    // True when the recording ends with the stop of its run; else endNote() says where it ends.
    bool isComplete() const { return m_complete; }
    const QString &endNote() const { return m_endNote; }
    qint64 badRows() const { return m_badRows; }
    const QString &firstBadRow() const { return m_firstBadRow; }
    qint64 rows() const { return m_rows; }
    // Memory the index holds, in bytes.
    qint64 memoryBytes() const;

private:
    void addCheckpoint(const RecordRow &row, qint64 elapsedMs, const ReplayState &state);
    void mark(qint64 fromMs, qint64 toMs, quint8 bits);

    QString m_path;
    qint64 m_durationMs = 0;
    qint64 m_startWallMs = 0;
    QString m_tag1, m_tag2;
    std::array<QString, kSlotTableSize> m_names;
    std::vector<Checkpoint> m_checkpoints;
    qint64 m_spacingMs = 1000;
    qint64 m_spacingRows = 4000;
    qint64 m_binMs = 100;
    std::vector<quint8> m_bins;
    bool m_complete = false;
    QString m_endNote;
    qint64 m_badRows = 0;
    QString m_firstBadRow;
    qint64 m_rows = 0;
};

// Builds the index of a recording on a thread of its own, so the window stays responsive while a
// long file opens; tells its progress and its end in the thread of its owner.
class ReplayIndexer : public QObject
{
    Q_OBJECT
public:
    explicit ReplayIndexer(QObject *parent = nullptr);
    ~ReplayIndexer() override; // stops a pass still going and waits for it

    void start(const QString &path);

signals:
    void progressed(qint64 done, qint64 total);
    // `index` is null when the file has no index (`error` says why).
    void finished(std::shared_ptr<const korvi::ReplayIndex> index, const QString &error);

private:
    std::thread m_thread;
    std::atomic<bool> m_cancel{false};
};

} // namespace korvi
