/*
 * Publishes a site's open health alerts as retained JSON on the broker and reads such a list back
 * from a payload. A raised or ended alert, or a new reader list, leads to publish(), which asks
 * the health object for its current alerts and rewrites both the reader's topic and the site-wide
 * list. Each payload is thus a full snapshot, never a change to an earlier one. setReaders() also
 * keeps one Home Assistant discovery entry per reader, pointing at that reader's health topic. The
 * parser stands apart from the class and takes the payload as untrusted input.
 */
#include "mqtt/healthtopics.h"

#include "core/language.h"
#include "mqtt/mqtturl.h"
#include "mqtt/sitemessages.h"
#include "mqtt/sitepublisher.h"
#include "record/recordformat.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace korvi {

namespace {

QString healthTopic(const QString &prefix, int slot)
{
    return QStringLiteral("%1/readers/%2/health").arg(prefix).arg(slot);
}

QString discoveryTopic(const QString &prefix, int slot)
{
    // The prefix becomes one topic level: "korvi/hall" with slot 3 gives
    // ".../korvi_hall_3_health/config".
    const QString node = topicSafe(QString(prefix).replace(u'/', u'_'));
    return QStringLiteral("homeassistant/binary_sensor/%1_%2_health/config").arg(node).arg(slot);
}

} // namespace

// All or nothing: one bad alert refuses the whole payload. `error` must not be null, and is
// written only on failure.
std::optional<QList<PublishedAlert>> parsePublishedAlerts(const QByteArray &payload, QString *error)
{
    QList<PublishedAlert> out;
    if (payload.isEmpty())
        return out;
    const auto fail = [error](const QString &why) {
        *error = why;
        return std::optional<QList<PublishedAlert>>();
    };
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(payload, &parseError);
    // A syntax error leaves a null document, which is no object, so it fails here too.
    if (!document.isObject() || !document.object().value("alerts").isArray())
        return fail(QStringLiteral("no list of alerts"));
    const QJsonArray alerts = document.object().value("alerts").toArray();
    if (alerts.size() > kMaxPublishedAlerts)
        return fail(QStringLiteral("more than %1 alerts").arg(kMaxPublishedAlerts));
    static const QStringList kinds{QStringLiteral("link-lost"), QStringLiteral("silent"),
                                   QStringLiteral("reference-low"), QStringLiteral("reports-low")};
    for (const QJsonValue &value : alerts) {
        const QJsonObject o = value.toObject();
        PublishedAlert a;
        // Missing, non-numeric and fractional slots (2.5) become 0, as does an entry that is no
        // object; the range check below then refuses them.
        a.slot = o.value("slot").toInt(0);
        // Long texts are cut, not refused.
        a.reader = o.value("reader").toString().left(200);
        a.kind = o.value("kind").toString();
        a.severity = o.value("severity").toString();
        a.figures = o.value("figures").toString().left(400);
        if (a.slot < 1 || a.slot > 100 || !kinds.contains(a.kind)
            || (a.severity != QLatin1String("critical") && a.severity != QLatin1String("warning")))
            return fail(QStringLiteral("an alert without a slot, kind or severity"));
        out.append(a);
    }
    return out;
}

HealthTopics::HealthTopics(SitePublisher &publisher, const SiteHealth &health, QObject *parent)
    : QObject(parent), m_publisher(publisher), m_health(health)
{
    // Only the slot is taken from the alert: publish() reads the open alerts afresh, so one
    // handler serves both signals.
    const auto changed = [this](const HealthAlert &alert) { publish(alert.slot); };
    connect(&health, &SiteHealth::alertRaised, this, changed);
    connect(&health, &SiteHealth::alertEnded, this, changed);
}

QByteArray HealthTopics::alertsPayload(const QList<HealthAlert> &open, qint64 nowMs)
{
    // A payload reads the same whatever the publishing computer's language: its figures in English.
    const LanguageScope english(UiLanguage::English);
    QJsonArray alerts;
    // JSON numbers are doubles, so an id stays exact up to 2^53.
    for (const HealthAlert &a : open)
        alerts.append(QJsonObject{{"id", double(a.id)},
                                  {"kind", alertKindName(a.kind)},
                                  {"severity", alertSeverityName(a.severity)},
                                  {"slot", a.slot},
                                  {"reader", a.reader},
                                  {"tag", a.tag},
                                  {"start", isoLocalTime(a.startMs)},
                                  {"figures", a.figures()},
                                  {"normal", a.normal},
                                  {"now", a.now}});
    return QJsonDocument(QJsonObject{{"time", isoLocalTime(nowMs)}, {"alerts", alerts}})
        .toJson(QJsonDocument::Compact);
}

QByteArray HealthTopics::readerPayload(const QList<HealthAlert> &open, qint64 nowMs)
{
    QJsonArray kinds;
    for (const HealthAlert &a : open)
        kinds.append(QString::fromLatin1(alertKindName(a.kind)));
    // Any open alert makes the state "problem", a mere warning included.
    return QJsonDocument(QJsonObject{{"state", open.isEmpty() ? "ok" : "problem"},
                                     {"alerts", kinds},
                                     {"time", isoLocalTime(nowMs)}})
        .toJson(QJsonDocument::Compact);
}

void HealthTopics::setReaders(const QList<QPair<int, QString>> &readers)
{
    const QString prefix = m_publisher.prefix();
    // Runs before m_readers is replaced, as the old list is the only record of which slots were
    // announced. An empty retained payload clears a topic at the broker, and an empty config
    // removes the sensor from Home Assistant.
    for (const auto &[slot, name] : std::as_const(m_readers)) {
        bool kept = false;
        for (const auto &r : readers)
            kept |= r.first == slot;
        if (!kept) {
            m_publisher.setRetained(healthTopic(prefix, slot), {});
            m_publisher.setRetained(discoveryTopic(prefix, slot), {});
        }
    }
    m_readers = readers;
    const QString node = topicSafe(QString(prefix).replace(u'/', u'_'));
    for (const auto &[slot, name] : readers) {
        // The unique id rests on prefix and slot, not on the name, so a renamed reader stays the
        // same sensor.
        const QJsonObject config{
            {"name", QStringLiteral("%1 health").arg(name)},
            {"unique_id", QStringLiteral("%1_%2_health").arg(node).arg(slot)},
            {"device_class", "problem"},
            {"state_topic", healthTopic(prefix, slot)},
            {"value_template", "{{ 'ON' if value_json.state == 'problem' else 'OFF' }}"},
            {"json_attributes_topic", healthTopic(prefix, slot)},
            {"device", QJsonObject{{"identifiers", node}, {"manufacturer", "korvi-signal-test"}}}};
        m_publisher.setRetained(discoveryTopic(prefix, slot), QJsonDocument(config).toJson(QJsonDocument::Compact));
        // Gives the sensor a state at once, without waiting for the next alert.
        publish(slot);
    }
}

void HealthTopics::publish(int slot)
{
    // One time for both payloads, so that they agree.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    m_publisher.setRetained(healthTopic(m_publisher.prefix(), slot), readerPayload(m_health.openAlertsOf(slot), now));
    m_publisher.setRetained(m_publisher.prefix() + QStringLiteral("/alerts"),
                            alertsPayload(m_health.openAlerts(), now));
}

} // namespace korvi
