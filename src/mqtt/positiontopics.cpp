/*
 * Publishes the located position of each followed tag as retained JSON through a SitePublisher, at
 * a limited rate per tag. A positionChanged signal either publishes at once or marks the tag
 * pending, and one single-shot timer shared by the tags later sends the newest pending positions.
 * A tag's first publication also sends a Home Assistant discovery config that points at the same
 * position topic. Topics and payload come from static functions that read no object state.
 */
#include "mqtt/positiontopics.h"

#include "mqtt/mqtturl.h"
#include "mqtt/sitepublisher.h"
#include "survey/taglocating.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace korvi {

namespace {

// Folds a prefix of several levels into one name, as the discovery topic and ids need: "a/b"
// becomes "a_b".
QString node(const QString &prefix)
{
    return topicSafe(QString(prefix).replace(u'/', u'_'));
}

QJsonValue rounded(double v, int decimals)
{
    const double f = std::pow(10.0, decimals);
    return std::round(v * f) / f;
}

} // namespace

PositionTopics::PositionTopics(SitePublisher &publisher, TagLocating &locating, double pixelsPerMetre, QObject *parent)
    : QObject(parent), m_publisher(publisher), m_ppm(pixelsPerMetre)
{
    connect(&locating, &TagLocating::positionChanged, this, &PositionTopics::changed);
    m_flush.setSingleShot(true);
    connect(&m_flush, &QTimer::timeout, this, &PositionTopics::flush);
}

QString PositionTopics::positionTopic(const QString &prefix, const QByteArray &tag)
{
    return QStringLiteral("%1/tags/%2/position").arg(prefix, topicSafe(QString::fromLatin1(tag)));
}

QString PositionTopics::discoveryTopic(const QString &prefix, const QByteArray &tag)
{
    return QStringLiteral("homeassistant/sensor/%1_%2_position/config").arg(node(prefix), topicSafe(QString::fromLatin1(tag)));
}

QByteArray PositionTopics::payload(const QByteArray &tag, const TagPosition &p, double ppm)
{
    QJsonObject o{{"format", 1}, {"tag", QString::fromLatin1(tag)}};
    // A scale of zero or less means none: the metre fields are null and the accuracy stays in
    // pixels. At 50 pixels per metre a radius of 160 px goes out as 3.2 m.
    const bool metres = ppm > 0;
    if (p.valid) {
        o.insert("x", rounded(p.pos.x(), 1));
        o.insert("y", rounded(p.pos.y(), 1));
        o.insert("x_m", metres ? rounded(p.pos.x() / ppm, 2) : QJsonValue());
        o.insert("y_m", metres ? rounded(p.pos.y() / ppm, 2) : QJsonValue());
        o.insert("accuracy", rounded(metres ? p.radius / ppm : p.radius, metres ? 2 : 1));
    } else {
        o.insert("x", QJsonValue());
        o.insert("y", QJsonValue());
        o.insert("x_m", QJsonValue());
        o.insert("y_m", QJsonValue());
        o.insert("accuracy", QJsonValue());
        o.insert("reason", p.reason); // English in every language: subscribers read it
    }
    o.insert("accuracy_unit", metres ? "m" : "px");
    o.insert("readers", p.valid ? p.readersUsed : 0);
    o.insert("time", QDateTime::fromMSecsSinceEpoch(p.wallMs, Qt::UTC).toString(Qt::ISODateWithMs));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

void PositionTopics::changed(const QByteArray &tag, const TagPosition &position)
{
    Tag &t = m_tags[tag];
    const bool validityChanged = t.position.valid != position.valid;
    t.position = position;
    // A first position, one after the interval, or the loss of a position goes out at once; a
    // regained position waits like an ordinary move.
    if (!t.since.isValid() || t.since.elapsed() >= kMinIntervalMs || (validityChanged && !position.valid)) {
        publish(tag);
        return;
    }
    t.pending = true;
    // A running timer is left alone, since flush() works out each tag's own wait. 100 ms after a
    // publication the timer is set to 150 ms.
    if (!m_flush.isActive())
        m_flush.start(int(std::max<qint64>(0, kMinIntervalMs - t.since.elapsed())));
}

void PositionTopics::flush()
{
    qint64 next = -1;
    for (auto it = m_tags.begin(); it != m_tags.end(); ++it) {
        if (!it->pending)
            continue;
        // publish() looks up a key already in m_tags, so the hash does not grow under this
        // iterator.
        const qint64 wait = kMinIntervalMs - it->since.elapsed();
        if (wait <= 0)
            publish(it.key());
        else
            next = next < 0 ? wait : std::min(next, wait);
    }
    if (next >= 0)
        m_flush.start(int(next));
}

void PositionTopics::publish(const QByteArray &tag)
{
    Tag &t = m_tags[tag];
    t.pending = false;
    t.since.start();
    const QString prefix = m_publisher.prefix();
    // Once per tag in this object's life, and ahead of the position it describes.
    if (!m_discovered.contains(tag)) {
        m_discovered.insert(tag);
        const QString id = QStringLiteral("%1_%2_position").arg(node(prefix), topicSafe(QString::fromLatin1(tag)));
        const QJsonObject config{
            {"name", QStringLiteral("Tag %1 position").arg(QString::fromLatin1(tag))},
            {"unique_id", id},
            {"state_topic", positionTopic(prefix, tag)},
            {"value_template", "{{ value_json.accuracy }}"},
            {"unit_of_measurement", m_ppm > 0 ? "m" : "px"},
            {"json_attributes_topic", positionTopic(prefix, tag)},
            {"device", QJsonObject{{"identifiers", node(prefix)}, {"manufacturer", "korvi-signal-test"}}}};
        m_publisher.setRetained(discoveryTopic(prefix, tag), QJsonDocument(config).toJson(QJsonDocument::Compact));
    }
    m_publisher.setRetained(positionTopic(prefix, tag), payload(tag, t.position, m_ppm));
}

} // namespace korvi
