/*
 * Reads a recording once, from its start row on, and boils it down to what a seek and a timeline
 * need: full states at intervals, each with the file offset to read on from, and marks for link
 * changes, stale boxes and gaps. Rows move one running state along through apply(), and a
 * checkpoint copies that state before its own row goes in. The pass can run on a thread of its
 * own, which reports through calls queued to the owner's thread.
 */
#include "record/replayindex.h"

#include <QFileInfo>
#include <QMetaObject>
#include <algorithm>

namespace korvi {

void ReplayState::apply(const RecordRow &row, qint64 elapsedMs)
{
    if (!isValidSlot(row.slot))
        return;
    ReplaySlotState &s = bySlot[size_t(row.slot)];
    switch (row.event) {
    case RecordRow::Event::Reading:
        if (!s.heard) {
            // The first report of a reader turns both its boxes from white to grey.
            s.heard = true;
            for (ReplaySlotState::Box &b : s.boxes)
                b = {quint8(BoxState::Grey), 0, 0, 0};
        }
        // Another box number only counts as the reader being heard. The time kept here lets a seek
        // give the reading out again at its own moment.
        if (row.box == 1 || row.box == 2)
            s.boxes[size_t(row.box - 1)] = {quint8(BoxState::Band), quint8(row.value), quint8(row.band), elapsedMs};
        break;
    case RecordRow::Event::Stale:
        s.boxes[size_t(row.box - 1)] = {quint8(BoxState::Grey), 0, 0, 0};
        break;
    case RecordRow::Event::Link:
        s.link = qint8(row.linkState);
        break;
    case RecordRow::Event::Run:
    case RecordRow::Event::Position: // not read: a replay works positions out again
        break;
    }
}

std::unique_ptr<ReplayIndex> ReplayIndex::build(const QString &path,
                                                const std::function<bool(qint64, qint64)> &progress,
                                                QString *error)
{
    RecordReader reader;
    if (!reader.open(path)) {
        *error = reader.error();
        return nullptr;
    }
    const std::optional<RecordRow> first = reader.next();
    if (!first || first->event != RecordRow::Event::Run || first->state != u"start") {
        *error = QStringLiteral("%1 does not begin with the start of a run").arg(path);
        return nullptr;
    }
    auto index = std::make_unique<ReplayIndex>();
    index->m_path = path;
    index->m_startWallMs = first->wallMs;
    index->m_tag1 = first->tag;
    const qint64 total = QFileInfo(path).size();
    qint64 told = 0;

    ReplayState state;
    qint64 elapsed = 0;     // of the last row, never going back
    qint64 last = 0;        // elapsed of the row before, for gaps
    qint64 sinceRows = 0;   // rows since the last checkpoint
    bool firstRow = true;
    for (;;) {
        std::optional<RecordRow> row = reader.next();
        if (!row)
            break;
        if (progress && row->offset - told >= (1 << 20)) {
            told = row->offset;
            if (!progress(told, total)) {
                *error = QStringLiteral("the replay's index of %1 was not finished").arg(path);
                return nullptr;
            }
        }
        elapsed = std::max(elapsed, row->elapsedMs);
        // The checkpoint is taken before its row is applied: its offset points at this row and its
        // state holds the rows before it, so reading on from there applies the row once. firstRow
        // is tested first because back() needs a checkpoint to exist.
        if (firstRow || elapsed >= index->m_checkpoints.back().elapsedMs + index->m_spacingMs ||
            sinceRows >= index->m_spacingRows) {
            index->addCheckpoint(*row, elapsed, state);
            sinceRows = 0;
            firstRow = false;
        }
        ++sinceRows;
        // last begins at 0, so a long silence between the start row and the next one is marked
        // too.
        if (elapsed - last >= kGapMs)
            index->mark(last, elapsed, GapMark);
        last = elapsed;
        index->m_durationMs = elapsed;
        if (row->event == RecordRow::Event::Run) {
            if (row->state == u"stop") {
                index->m_complete = true;
            } else {
                index->m_endNote = QStringLiteral("a second run starts at line %1").arg(row->line);
            }
            break;
        }
        ++index->m_rows;
        QString &name = index->m_names[size_t(row->slot)];
        // Null means no row yet, so a reader without a name is stored as an empty text, which Qt
        // compares equal to a null one. A row under another name adds to the row count and the
        // duration but leaves state, tag and marks alone.
        if (name.isNull())
            name = row->reader.isNull() ? QStringLiteral("") : row->reader;
        else if (name != row->reader)
            continue;
        if (row->event == RecordRow::Event::Reading && row->box == 2 && index->m_tag2.isEmpty())
            index->m_tag2 = row->tag;
        if (row->event == RecordRow::Event::Link)
            index->mark(elapsed, elapsed, LinkMark);
        else if (row->event == RecordRow::Event::Stale)
            index->mark(elapsed, elapsed, StaleMark);
        state.apply(*row, elapsed);
    }
    if (firstRow) {
        // Only the start row: one checkpoint after it, so every seek has one.
        RecordRow none;
        none.wallMs = first->wallMs;
        none.offset = QFileInfo(path).size();
        none.line = reader.lastLine() + 1;
        index->addCheckpoint(none, 0, state);
    }
    // The note of a second start row stays; otherwise the reader's own error goes before the plain
    // remark that the stop is missing.
    if (!index->m_complete && index->m_endNote.isEmpty()) {
        index->m_endNote = reader.error().isEmpty()
                               ? QStringLiteral("it ends at line %1 without the stop of its run")
                                     .arg(reader.lastLine())
                               : reader.error();
    }
    index->m_badRows = reader.badRows();
    index->m_firstBadRow = reader.firstBadRow();
    if (progress)
        progress(total, total);
    return index;
}

void ReplayIndex::addCheckpoint(const RecordRow &row, qint64 elapsedMs, const ReplayState &state)
{
    if (int(m_checkpoints.size()) >= kMaxCheckpoints) {
        // Keep every other one, twice as far apart from now on.
        std::vector<Checkpoint> kept;
        kept.reserve(kMaxCheckpoints);
        // Of 2048 checkpoints, indexes 0, 2, ... 2046 stay, which makes 1024. Index 0 is among
        // them, so the first checkpoint survives each thinning. The first time, the spacing goes
        // from 1000 to 2000 ms and from 4000 to 8000 rows.
        for (size_t i = 0; i < m_checkpoints.size(); i += 2)
            kept.push_back(std::move(m_checkpoints[i]));
        m_checkpoints = std::move(kept);
        m_spacingMs *= 2;
        m_spacingRows *= 2;
    }
    m_checkpoints.push_back({elapsedMs, row.wallMs, row.offset, row.line, state});
}

void ReplayIndex::mark(qint64 fromMs, qint64 toMs, quint8 bits)
{
    // One long gap can need several rounds: a mark at 1,000,000 ms would be bin 10,000 at 100 ms a
    // bin, then 5,000 at 200 ms, and fits as 2,500 at 400 ms.
    while (toMs / m_binMs >= kMaxMarkBins) {
        // Twice as wide bins, each the marks of two.
        std::vector<quint8> merged((m_bins.size() + 1) / 2, 0);
        for (size_t i = 0; i < m_bins.size(); ++i)
            merged[i / 2] |= m_bins[i];
        m_bins = std::move(merged);
        m_binMs *= 2;
    }
    const size_t from = size_t(fromMs / m_binMs), to = size_t(toMs / m_binMs);
    if (m_bins.size() <= to)
        m_bins.resize(to + 1, 0);
    for (size_t i = from; i <= to; ++i)
        m_bins[i] |= bits;
}

const ReplayIndex::Checkpoint &ReplayIndex::checkpointAt(qint64 elapsedMs) const
{
    // Finds the first checkpoint later than the moment and steps back one: with checkpoints at 0,
    // 1000 and 2000, both 1000 and 1500 give the one at 1000. This needs them in order of time and
    // at least one of them; build() sees to both.
    auto it = std::upper_bound(m_checkpoints.begin(), m_checkpoints.end(), elapsedMs,
                               [](qint64 ms, const Checkpoint &c) { return ms < c.elapsedMs; });
    return it == m_checkpoints.begin() ? m_checkpoints.front() : *std::prev(it);
}

qint64 ReplayIndex::wallAt(qint64 elapsedMs) const
{
    const Checkpoint &c = checkpointAt(elapsedMs);
    return c.wallMs + (elapsedMs - c.elapsedMs);
}

qint64 ReplayIndex::memoryBytes() const
{
    return qint64(m_checkpoints.capacity() * sizeof(Checkpoint) + m_bins.capacity() + sizeof(*this));
}

ReplayIndexer::ReplayIndexer(QObject *parent) : QObject(parent) {}

ReplayIndexer::~ReplayIndexer()
{
    // The flag must be set before the join. build() learns of it only through the progress
    // callback, so the wait lasts until the next megabyte or the end of the pass.
    m_cancel = true;
    if (m_thread.joinable())
        m_thread.join();
}

void ReplayIndexer::start(const QString &path)
{
    // A finished thread stays joinable until it is joined, so an indexer takes one file in its
    // life and later calls do nothing.
    if (m_thread.joinable())
        return;
    const QPointer<ReplayIndexer> self(this);
    m_thread = std::thread([this, self, path] {
        QString error;
        std::shared_ptr<const ReplayIndex> index(ReplayIndex::build(
            path,
            [this, self](qint64 done, qint64 total) {
                QMetaObject::invokeMethod(
                    this, [self, done, total] {
                        if (self)
                            emit self->progressed(done, total);
                    },
                    Qt::QueuedConnection);
                return !m_cancel.load();
            },
            &error));
        if (m_cancel)
            return;
        QMetaObject::invokeMethod(
            this, [self, index, error] {
                if (self)
                    emit self->finished(index, error);
            },
            Qt::QueuedConnection);
    });
}

} // namespace korvi
