/*
 * Plays a recording as the events of a run. The position is worked out from an anchor, set anew
 * when speed, pause or place changes, plus the clock time since. One row is read ahead; a
 * single-shot timer calls playDue(), which plays what is due and waits for the next. A seek takes
 * its state from the index, passes silently over the rows up to the moment and gives the result
 * out as events. Reaching the end only halts playback: the run lasts until stop(), which closes
 * the reader and sends runStopped.
 */
#include "record/replaysource.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace korvi {

namespace {

// Rows played in one go before the event loop gets its turn again, so a fast replay never
// freezes the window.
constexpr int kRowsPerSlice = 2000;

} // namespace

ReplaySource::ReplaySource(const QString &path, const QList<DeviceRecord> &devices, const QString &tag2,
                           double speed, const Clock *clock, QObject *parent)
    : RunEventSource(parent), m_path(path), m_devices(devices), m_tag2(tag2),
      m_speed(speed > 0 ? speed : 1.0), m_clock(clock ? clock : &m_systemClock)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ReplaySource::playDue);
    for (const DeviceRecord &d : m_devices) {
        // The first device of a slot wins. Null is kept for slots without a device, so a device
        // without a name gets an empty text.
        if (isValidSlot(d.UnitNo) && m_names[size_t(d.UnitNo)].isNull())
            m_names[size_t(d.UnitNo)] = d.DeviceName.isNull() ? QStringLiteral("") : d.DeviceName;
    }
}

ReplaySource::~ReplaySource() = default;

void ReplaySource::setIndex(std::shared_ptr<const ReplayIndex> index)
{
    m_index = std::move(index);
}

// Reads only the start row, so damage further on shows up during playback, not here. tag1 may be
// null and is written only on success.
std::optional<QString> ReplaySource::check(const QString &path, QString *tag1)
{
    RecordReader reader;
    if (!reader.open(path))
        return reader.error();
    const std::optional<RecordRow> first = reader.next();
    if (!first || first->event != RecordRow::Event::Run || first->state != u"start") {
        return QStringLiteral("%1 does not begin with the start of a run%2")
            .arg(path, reader.error().isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reader.error()));
    }
    if (tag1)
        *tag1 = first->tag;
    return std::nullopt;
}

quint32 ReplaySource::now() const
{
    return m_clock->milliseconds();
}

qint64 ReplaySource::duration() const
{
    return m_index ? m_index->durationMs() : 0;
}

qint64 ReplaySource::position() const
{
    if (m_endPosition >= 0)
        return m_endPosition;
    if (!m_running || m_paused)
        return m_anchorPosition;
    // The 32-bit subtraction stays right when the tick counter wraps. Anchored at 5000, with 300
    // ms gone at speed 2, the position is 5600. The limit to the duration never pulls it below the
    // anchor.
    const qint64 real = qint64(quint32(now() - m_anchorTick));
    const qint64 pos = m_anchorPosition + qint64(std::llround(double(real) * m_speed));
    return m_index ? std::min(pos, std::max(m_index->durationMs(), m_anchorPosition)) : pos;
}

void ReplaySource::anchor(qint64 position)
{
    m_anchorPosition = position;
    m_anchorTick = now();
}

EventTime ReplaySource::timeAt(qint64 elapsedMs) const
{
    const qint64 wall = m_index ? m_index->wallAt(elapsedMs) : m_startWall + elapsedMs;
    // Ticks follow the recording's time, not the real time that passed: 60,000 ms in is the base
    // tick plus 60,000 at any speed.
    return {m_baseTick + quint32(elapsedMs), wall};
}

std::optional<EventTime> ReplaySource::runClock() const
{
    if (!m_running)
        return std::nullopt;
    return timeAt(position());
}

void ReplaySource::setPaused(bool paused)
{
    if (paused == m_paused)
        return;
    // Read before the flag changes: once paused, position() gives the old anchor, and on resuming
    // it would count the pause as time played.
    const qint64 pos = position();
    m_paused = paused;
    anchor(pos);
    if (m_running && !m_ended) {
        if (paused)
            m_timer.stop();
        else
            m_timer.start(0);
    }
}

void ReplaySource::setSpeed(double speed)
{
    if (speed <= 0)
        return;
    // Fixed first, or the time already played would be counted at the new speed. The timer starts
    // again because its wait was worked out for the old one: a row 1000 ms ahead is 1000 ms away
    // at speed 1 but 250 at speed 4.
    const qint64 pos = position();
    m_speed = speed;
    anchor(pos);
    if (m_running && !m_ended && !m_paused)
        m_timer.start(0);
}

bool ReplaySource::mirrors() const
{
    return !m_tag1.isEmpty() && m_tag1 == m_tag2;
}

// Not a mere test: the first row of a slot claims it for its reader's name. With an index, start()
// has already filled in the names, so a playback that begins in the middle judges rows by the same
// ones.
bool ReplaySource::counts(const RecordRow &row)
{
    // A slot's rows count under the name of its first row.
    QString &name = m_recordedNames[size_t(row.slot)];
    if (name.isNull())
        name = row.reader.isNull() ? QStringLiteral("") : row.reader;
    return name == row.reader;
}

void ReplaySource::readNext()
{
    m_next = m_reader->next();
    // A row timed 500 after one at 700 counts at 700. With no row left the last time stays, and
    // playDue() takes it as the end position.
    if (m_next)
        m_nextElapsed = std::max(m_nextElapsed, m_next->elapsedMs);
}

// For a seek to 1500 with a checkpoint at 1000, the rows up to and including 1500 change the state
// without an event, and the first later one waits in m_next. A Run row is left there too, for
// playDue() to end on. m_nextElapsed is set back to the checkpoint's time because readNext() only
// raises it. If the reader cannot go there, m_next stays empty and playDue() ends the playback.
void ReplaySource::passTo(qint64 elapsedMs)
{
    const ReplayIndex::Checkpoint &c = m_index->checkpointAt(elapsedMs);
    m_state = c.state;
    m_nextElapsed = c.elapsedMs;
    m_next.reset();
    if (!m_reader->seek(c.offset, c.line))
        return;
    for (readNext(); m_next && m_next->event != RecordRow::Event::Run && m_nextElapsed <= elapsedMs; readNext()) {
        if (counts(*m_next))
            m_state.apply(*m_next, m_nextElapsed);
    }
}

// At a start white boxes are left out, as nothing has been shown yet; after a seek (all) they are
// told too, since they may have shown something before.
void ReplaySource::emitState(const EventTime &time, bool all)
{
    for (int slot = 1; slot <= kMaxSlot; ++slot) {
        if (m_names[size_t(slot)].isNull() || m_names[size_t(slot)] != m_recordedNames[size_t(slot)])
            continue;
        const ReplaySlotState &s = m_state.bySlot[size_t(slot)];
        if (s.link >= 0)
            emit linkChanged({time, slot, LinkState(s.link)});
        for (int box = 1; box <= 2; ++box) {
            // TAG 2 the same as the recording's TAG 1: box 2 shows what box 1 shows, as live.
            const ReplaySlotState::Box &b = s.boxes[size_t(mirrors() ? 0 : box - 1)];
            const auto state = BoxState(b.state);
            if (state == BoxState::Band) {
                // The reading the box shows, at its own time, so its age counts from then.
                const QString &tag = box == 1 ? m_tag1 : (m_index && !m_index->tag2().isEmpty() ? m_index->tag2() : m_tag2);
                if (box == 1 || !mirrors())
                    emit readingDecoded({timeAt(b.readingMs), slot, box, tag.toLatin1(), b.value, b.band});
                emit boxChanged({time, slot, box, state, b.value, b.band, false});
            } else if (all || state != BoxState::White) {
                emit boxChanged({time, slot, box, state, 0, 0, false});
            }
        }
    }
}

void ReplaySource::start()
{
    if (m_running)
        return;
    m_running = true;
    m_ended = false;
    m_stoppedEarly = false;
    m_endPosition = -1;
    m_played = 0;
    m_skipped = 0;
    m_state = {};
    m_recordedNames = {};
    m_nextElapsed = 0;
    m_baseTick = now();

    RunStarted started;
    started.time = {m_baseTick, m_clock->localTime().toMSecsSinceEpoch()};
    started.tag2 = m_tag2;
    for (int slot = 1; slot <= kMaxSlot; ++slot) {
        if (m_names[size_t(slot)].isNull())
            continue;
        for (const DeviceRecord &d : m_devices) {
            if (d.UnitNo == slot) {
                // As the engine names links: "COM3", "127.0.0.1:5001", empty for none.
                const QString link = d.Manner == kMannerCom ? QStringLiteral("COM%1").arg(d.ComPortNo)
                                     : d.Manner == kMannerTcp
                                         ? QStringLiteral("%1:%2").arg(d.IPAddress).arg(d.PortNo)
                                         : QString();
                started.devices.append({slot, d.DeviceName, d.DeviceType, link});
                break;
            }
        }
    }

    m_reader = std::make_unique<RecordReader>();
    QString problem;
    qint64 from = 0;
    if (!m_reader->open(m_path)) {
        problem = m_reader->error();
    } else {
        m_next = m_reader->next();
        if (!m_next || m_next->event != RecordRow::Event::Run || m_next->state != u"start") {
            problem = QStringLiteral("%1 does not begin with the start of a run").arg(m_path);
            m_next.reset();
        } else {
            m_tag1 = m_next->tag;
            started.tag1 = m_tag1;
            m_startWall = m_next->wallMs;
            if (m_index) {
                for (int slot = 1; slot <= kMaxSlot; ++slot)
                    m_recordedNames[size_t(slot)] = m_index->recordedName(slot);
                // A start position at or past the duration falls back to 0, so the recording plays
                // from its beginning.
                from = m_startPosition > 0 && m_startPosition < m_index->durationMs() ? m_startPosition : 0;
            }
            if (from > 0) {
                passTo(from);
            } else {
                readNext();
            }
            started.time = timeAt(from);
        }
    }
    // Anchored before the signal, so a listener that asks for the position gets the new one.
    // runStarted goes out even for a file that cannot be played; its problem follows through
    // end().
    anchor(from);
    emit runStarted(started);
    if (!problem.isEmpty()) {
        // Said once control is back in the event loop, after Start has finished its work.
        QTimer::singleShot(0, this, [this, problem] {
            if (m_running && !m_ended)
                end(problem);
        });
        return;
    }
    if (from > 0)
        emitState(started.time, false);
    if (!m_paused)
        m_timer.start(0);
}

// Works after the playback has ended too: the reader stays open until stop(), and clearing m_ended
// and m_endPosition sets things moving again. Rows passed over count neither as played nor as
// skipped.
bool ReplaySource::seek(qint64 elapsedMs)
{
    if (!m_running || !m_index || !m_reader)
        return false;
    const qint64 to = std::clamp<qint64>(elapsedMs, 0, m_index->durationMs());
    m_timer.stop();
    m_ended = false;
    m_endPosition = -1;
    passTo(to);
    anchor(to);
    const EventTime time = timeAt(to);
    emit runRewound({time});
    if (!m_running)
        return true; // a listener stopped the run
    emitState(time, true);
    if (m_running && !m_paused)
        m_timer.start(0);
    return true;
}

void ReplaySource::stop()
{
    if (!m_running)
        return;
    m_timer.stop();
    if (!m_ended) {
        // Set before end(), which then counts the bad rows this playback read, not the whole
        // file's. A playback already at its end has sent playbackEnded and does not send it again
        // here.
        m_stoppedEarly = true;
        end(QString());
    }
    // Taken while m_running is still set, as position() would otherwise fall back to the old
    // anchor. With m_endPosition cleared, the stopped source goes on reporting this place.
    m_anchorPosition = position();
    m_endPosition = -1;
    // On the recording's clock, where it stopped: the views' history ends there, not today.
    const EventTime stoppedAt = timeAt(m_anchorPosition);
    m_running = false;
    m_reader.reset();
    m_next.reset();
    emit runStopped({stoppedAt});
}

void ReplaySource::playDue()
{
    if (!m_running || m_ended || m_paused)
        return;
    int played = 0;
    for (;;) {
        if (!m_next) {
            // Fixes the position at the last row before end() tells its listeners.
            m_endPosition = m_nextElapsed;
            end(m_reader->error().isEmpty()
                    ? QStringLiteral(
                          "The recording ends at line %1 without the stop of its run: the run was cut "
                          "short there.")
                          .arg(m_reader->lastLine())
                    : QStringLiteral("The replay stopped: %1; everything before it was played.")
                          .arg(m_reader->error()));
            return;
        }
        const qint64 pos = position();
        if (m_nextElapsed > pos) {
            // A row 3000 ms ahead at speed 2 is 1500 ms away; the timer takes 1000 of them, finds
            // the row not due and waits for the rest. Rounding up keeps it from waking just before
            // the row.
            const double wait = double(m_nextElapsed - pos) / m_speed;
            m_timer.start(int(std::clamp(std::ceil(wait), 1.0, 1000.0)));
            return;
        }
        if (m_next->event == RecordRow::Event::Run) {
            m_endPosition = m_nextElapsed;
            if (m_next->state == u"stop") {
                end(QString());
            } else {
                end(QStringLiteral("The replay stopped at line %1: a second run starts there.")
                        .arg(m_next->line));
            }
            return;
        }
        play(*m_next, m_nextElapsed);
        // stop() has released the reader by then, so readNext() must not be reached.
        if (!m_running || m_ended)
            return; // a listener stopped the run
        readNext();
        if (++played >= kRowsPerSlice) {
            m_timer.start(0);
            return;
        }
    }
}

void ReplaySource::play(const RecordRow &row, qint64 elapsedMs)
{
    const int slot = row.slot;
    if (!isValidSlot(slot) || !counts(row)) {
        ++m_skipped;
        return;
    }
    // Read before apply(), which sets it.
    const bool heard = m_state.bySlot[size_t(slot)].heard;
    // The state follows the recording even for a reader this layout lacks, just as build() does
    // for its checkpoints; only the events are held back.
    m_state.apply(row, elapsedMs);
    if (m_names[size_t(slot)].isNull() || m_names[size_t(slot)] != row.reader) {
        ++m_skipped;
        return;
    }
    ++m_played;
    const EventTime time{m_baseTick + quint32(elapsedMs), row.wallMs};
    switch (row.event) {
    case RecordRow::Event::Reading: {
        if (!heard) {
            // The first report of a reader turns both its boxes from white to grey.
            emit boxChanged({time, slot, 1, BoxState::Grey, 0, 0, false});
            emit boxChanged({time, slot, 2, BoxState::Grey, 0, 0, false});
        }
        emit readingDecoded({time, slot, row.box, row.tag.toLatin1(), row.value, row.band});
        if (row.box == 1 || (row.box == 2 && !mirrors()))
            emit boxChanged({time, slot, row.box, BoxState::Band, row.value, row.band, false});
        // The same tag in both lists: one reading, shown in both boxes, as the live run shows it.
        if (row.box == 1 && mirrors())
            emit boxChanged({time, slot, 2, BoxState::Band, row.value, row.band, false});
        break;
    }
    case RecordRow::Event::Stale:
        if (mirrors() && row.box == 2)
            break; // box 2 follows box 1
        emit boxChanged({time, slot, row.box, BoxState::Grey, 0, 0, true});
        if (mirrors())
            emit boxChanged({time, slot, 2, BoxState::Grey, 0, 0, true});
        break;
    case RecordRow::Event::Link:
        emit linkChanged({time, slot, row.linkState, {}, false, row.linkReopened});
        break;
    case RecordRow::Event::Run:
    case RecordRow::Event::Position: // not read: a replay works positions out again
        break;
    }
}

void ReplaySource::end(const QString &problem)
{
    // m_running stays set: stop() still has to end the run, and a seek can take the playback up
    // again.
    m_ended = true;
    m_timer.stop();
    QStringList parts;
    if (!problem.isEmpty())
        parts << problem;
    // At the end, the whole file's count when the index has it (a seek reads only part of the
    // file); at a Stop, what this playback read.
    const bool whole = m_index && !m_stoppedEarly;
    const qint64 bad = whole ? m_index->badRows() : (m_reader ? m_reader->badRows() : 0);
    if (bad > 0) {
        parts << QStringLiteral("%1 row(s) could not be read and were skipped, the first at %2.")
                     .arg(bad)
                     .arg(whole ? m_index->firstBadRow() : m_reader->firstBadRow());
    }
    // With 3 rows skipped and 97 played, the text says 3 of 100.
    if (m_skipped > 0) {
        parts << QStringLiteral(
                     "%1 of %2 rows were skipped: their slot is not in this layout, or its reader has "
                     "another name.")
                     .arg(m_skipped)
                     .arg(m_skipped + m_played);
    }
    const QString name = QFileInfo(m_path).fileName();
    emit playbackEnded(parts.isEmpty() ? QString()
                                       : QStringLiteral("Replay of %1: %2").arg(name, parts.join(u' ')));
}

} // namespace korvi
