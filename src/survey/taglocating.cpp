#include "survey/taglocating.h"

#include "session/runsession.h"

namespace korvi {

namespace {
// A tag without readings is looked at again this often (in the run's time), so it loses its
// position once its readers have been silent long enough.
constexpr qint64 RecheckMs = 500;
// A tag heard by no reader this long after the start is said to be so.
constexpr qint64 kFirstSayMs = 2000;
} // namespace

TagLocating::TagLocating(std::shared_ptr<const Locator> locator, QObject *parent)
    : QObject(parent), m_locator(std::move(locator))
{
    m_timer.setInterval(int(kMinIntervalMs / 2));
    connect(&m_timer, &QTimer::timeout, this, &TagLocating::flush);
}

void TagLocating::setLocator(std::shared_ptr<const Locator> locator)
{
    m_locator = std::move(locator);
    if (m_tracker) {
        // The values heard so far are kept no further: the next second brings new ones.
        m_tracker = std::make_unique<TagTracker>(m_locator);
    }
}

void TagLocating::followSession(RunSession &session)
{
    connect(&session, &RunSession::runStarted, this, &TagLocating::onStarted);
    connect(&session, &RunSession::readingDecoded, this, &TagLocating::onReading);
    connect(&session, &RunSession::runStopped, this, [this] {
        m_timer.stop();
        emit runStopped();
    });
}

void TagLocating::followSession(RunSession &session, const QString &tag1, const QString &tag2, qint64 wallMs)
{
    followSession(session);
    begin(tag1, tag2, wallMs);
}

void TagLocating::onStarted(const RunStarted &e)
{
    begin(e.tag1, e.tag2, e.time.wallMs);
}

void TagLocating::begin(const QString &tag1, const QString &tag2, qint64 wallMs)
{
    m_tracker = std::make_unique<TagTracker>(m_locator);
    m_state.clear();
    m_tag1 = tag1.toLatin1();
    m_tag2 = tag2.toLatin1();
    m_order.clear();
    for (const QByteArray &t : QList<QByteArray>{m_tag1, m_tag2} + m_extra) {
        if (!t.isEmpty() && !m_order.contains(t))
            m_order.append(t);
    }
    m_runMs = m_startMs = wallMs;
    // Each tag followed gets a first estimate, so one that no reader hears is said to be so.
    for (const QByteArray &t : std::as_const(m_order))
        m_state.insert(t, State());
    m_timer.start();
    emit runStarted();
}

bool TagLocating::follows(const QByteArray &tag) const
{
    return m_all || m_order.contains(tag);
}

int TagLocating::boxOf(const QByteArray &tag) const
{
    return tag == m_tag1 ? 1 : tag == m_tag2 ? 2 : 0;
}

void TagLocating::onReading(const Reading &r)
{
    if (!m_tracker)
        return;
    m_runMs = std::max(m_runMs, r.time.wallMs);
    if (!follows(r.tag))
        return;
    if (m_all && !m_order.contains(r.tag))
        m_order.append(r.tag);
    m_tracker->add(r.tag, r.slot, r.value, r.time.wallMs);
    State &s = m_state[r.tag];
    s.newestMs = r.time.wallMs;
    if (!s.since.isValid() || s.since.elapsed() >= kMinIntervalMs)
        update(r.tag, r.time.wallMs);
    else
        s.pending = true;
}

void TagLocating::flush()
{
    for (auto it = m_state.begin(); it != m_state.end(); ++it) {
        State &s = it.value();
        if (!s.since.isValid()) {
            if (m_runMs - m_startMs >= kFirstSayMs)
                update(it.key(), m_runMs); // heard by no reader since the start
        } else if (s.pending) {
            if (s.since.elapsed() >= kMinIntervalMs)
                update(it.key(), s.newestMs);
        } else if (m_runMs - s.lastUpdateMs >= RecheckMs && m_tracker->last(it.key()).valid) {
            update(it.key(), m_runMs);
        }
    }
}

void TagLocating::update(const QByteArray &tag, qint64 wallMs)
{
    State &s = m_state[tag];
    s.pending = false;
    s.lastUpdateMs = wallMs;
    s.since.start();
    const TagPosition p = m_tracker->update(tag, wallMs);
    emit positionChanged(tag, p);
}

TagPosition TagLocating::position(const QByteArray &tag) const
{
    if (!m_tracker) {
        TagPosition none;
        none.reason = QLatin1String(QT_TRANSLATE_NOOP("korvi::Locator", "no run"));
        return none;
    }
    return m_tracker->last(tag);
}

} // namespace korvi
