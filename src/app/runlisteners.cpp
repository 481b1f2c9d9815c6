/*
 * Keeps the joins between a run's listeners matched to the listeners that exist. The setters may
 * come in any order: each stores its value and, apart from the reader list, ends in rejoin(),
 * which drops every join and builds those with both ends present. A listener's destruction leads
 * to the same place.
 */
#include "app/runlisteners.h"

#include "health/healthwatch.h"
#include "mqtt/healthtopics.h"
#include "mqtt/positiontopics.h"
#include "mqtt/sitepublisher.h"
#include "survey/taglocating.h"

namespace korvi {

RunListeners::RunListeners(QObject *parent) : QObject(parent) {}

RunListeners::~RunListeners()
{
    m_positionTopics.reset();
    m_healthTopics.reset();
}

void RunListeners::setPublisher(SitePublisher *publisher)
{
    m_publisher = publisher;
    watch(publisher);
    rejoin();
}

void RunListeners::setHealth(HealthWatch *health)
{
    m_health = health;
    watch(health);
    rejoin();
}

void RunListeners::setHealthReaders(const QList<QPair<int, QString>> &readers)
{
    // Kept as well as handed on, because rejoin() gives the list to each HealthTopics it makes
    // later.
    m_readers = readers;
    if (m_healthTopics)
        m_healthTopics->setReaders(m_readers);
}

void RunListeners::setLocating(TagLocating *locating, bool publish, double pixelsPerMetre)
{
    m_locating = locating;
    m_publishPositions = publish;
    m_pixelsPerMetre = pixelsPerMetre;
    watch(locating);
    rejoin();
}

void RunListeners::setSharePositions(PositionSink sink)
{
    m_sharePositions = std::move(sink);
    rejoin();
}

// A listener deleted without being taken away first leaves its joins as it goes.
void RunListeners::watch(QObject *listener)
{
    // The QPointer members are already null when destroyed is emitted, so rejoin() finds the
    // listener gone.
    if (listener)
        connect(listener, &QObject::destroyed, this, &RunListeners::rejoin, Qt::UniqueConnection);
}

void RunListeners::rejoin()
{
    // Made anew from what is there now; the topics hold references to both ends of their join.
    m_positionTopics.reset();
    m_healthTopics.reset();
    // Without this, a second rejoin() with the same locator would send each position to the sink
    // twice.
    disconnect(m_toShare);
    if (m_publisher && m_health) {
        m_healthTopics = std::make_unique<HealthTopics>(*m_publisher, m_health->health());
        m_healthTopics->setReaders(m_readers);
    }
    if (m_publisher && m_locating && m_publishPositions)
        m_positionTopics = std::make_unique<PositionTopics>(*m_publisher, *m_locating, m_pixelsPerMetre);
    if (m_locating && m_sharePositions) {
        m_toShare = connect(m_locating, &TagLocating::positionChanged, this,
                            [this, l = m_locating.data()](const QByteArray &tag, const TagPosition &p) {
                                // A tag whose box is 0 is not passed on.
                                if (const int box = l->boxOf(tag))
                                    m_sharePositions(box, p);
                            });
    }
}

} // namespace korvi
