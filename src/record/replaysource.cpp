#include "record/replaysource.h"

#include <QFileInfo>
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
        if (isValidSlot(d.UnitNo) && m_names[size_t(d.UnitNo)].isNull())
            m_names[size_t(d.UnitNo)] = d.DeviceName.isNull() ? QStringLiteral("") : d.DeviceName;
    }
}

ReplaySource::~ReplaySource() = default;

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

quint32 ReplaySource::dueTick(qint64 elapsedMs) const
{
    return m_startTick + quint32(qint64(std::llround(double(elapsedMs) / m_speed)));
}

void ReplaySource::start()
{
    if (m_running)
        return;
    m_running = true;
    m_ended = false;
    m_stoppedEarly = false;
    m_played = 0;
    m_skipped = 0;
    m_heard.fill(false);
    m_startTick = now();

    RunStarted started;
    started.time = {m_startTick, m_clock->localTime().toMSecsSinceEpoch()};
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
    if (!m_reader->open(m_path)) {
        problem = m_reader->error();
    } else {
        m_next = m_reader->next();
        if (!m_next || m_next->event != RecordRow::Event::Run || m_next->state != u"start") {
            problem = QStringLiteral("%1 does not begin with the start of a run").arg(m_path);
            m_next.reset();
        } else {
            started.tag1 = m_next->tag;
            started.time.wallMs = m_next->wallMs;
            m_next = m_reader->next();
        }
    }
    emit runStarted(started);
    if (!problem.isEmpty()) {
        // Said once control is back in the event loop, after Start has finished its work.
        QTimer::singleShot(0, this, [this, problem] {
            if (m_running && !m_ended)
                end(problem);
        });
        return;
    }
    m_timer.start(0);
}

void ReplaySource::stop()
{
    if (!m_running)
        return;
    m_timer.stop();
    if (!m_ended) {
        m_stoppedEarly = true;
        end(QString());
    }
    m_running = false;
    m_reader.reset();
    m_next.reset();
    emit runStopped({now(), m_clock->localTime().toMSecsSinceEpoch()});
}

void ReplaySource::playDue()
{
    if (!m_running || m_ended)
        return;
    int played = 0;
    for (;;) {
        if (!m_next) {
            end(m_reader->error().isEmpty()
                    ? QStringLiteral(
                          "The recording ends at line %1 without the stop of its run: the run was cut "
                          "short there.")
                          .arg(m_reader->lastLine())
                    : QStringLiteral("The replay stopped: %1; everything before it was played.")
                          .arg(m_reader->error()));
            return;
        }
        const quint32 due = dueTick(m_next->elapsedMs);
        const quint32 t = now();
        if (static_cast<qint32>(t - due) < 0) {
            m_timer.start(int(qMin<quint32>(due - t, 1000)));
            return;
        }
        if (m_next->event == RecordRow::Event::Run) {
            if (m_next->state == u"stop") {
                end(QString());
            } else {
                end(QStringLiteral("The replay stopped at line %1: a second run starts there.")
                        .arg(m_next->line));
            }
            return;
        }
        play(*m_next, {due, m_next->wallMs});
        if (!m_running || m_ended)
            return; // a listener stopped the run
        m_next = m_reader->next();
        if (++played >= kRowsPerSlice) {
            m_timer.start(0);
            return;
        }
    }
}

void ReplaySource::play(const RecordRow &row, const EventTime &time)
{
    const int slot = row.slot;
    if (!isValidSlot(slot) || m_names[size_t(slot)].isNull() || m_names[size_t(slot)] != row.reader) {
        ++m_skipped;
        return;
    }
    ++m_played;
    switch (row.event) {
    case RecordRow::Event::Reading: {
        if (!m_heard[size_t(slot)]) {
            // The first report of a reader turns both its boxes from white to grey.
            m_heard[size_t(slot)] = true;
            emit boxChanged({time, slot, 1, BoxState::Grey, 0, 0, false});
            emit boxChanged({time, slot, 2, BoxState::Grey, 0, 0, false});
        }
        emit readingDecoded({time, slot, row.box, row.tag.toLatin1(), row.value, row.band});
        if (row.box != 0)
            emit boxChanged({time, slot, row.box, BoxState::Band, row.value, row.band, false});
        break;
    }
    case RecordRow::Event::Stale:
        emit boxChanged({time, slot, row.box, BoxState::Grey, 0, 0, true});
        break;
    case RecordRow::Event::Link:
        emit linkChanged({time, slot, row.linkState, {}, false, row.linkReopened});
        break;
    case RecordRow::Event::Run:
        break;
    }
}

void ReplaySource::end(const QString &problem)
{
    m_ended = true;
    m_timer.stop();
    QStringList parts;
    if (!problem.isEmpty())
        parts << problem;
    if (m_reader && m_reader->badRows() > 0) {
        parts << QStringLiteral("%1 row(s) could not be read and were skipped, the first at %2.")
                     .arg(m_reader->badRows())
                     .arg(m_reader->firstBadRow());
    }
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
