#pragma once

#include "health/sitehealth.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <optional>

namespace korvi {

class SitePublisher;

// An open alert as a watcher reads it from PREFIX/alerts.
struct PublishedAlert
{
    int slot = 0;
    QString reader;
    QString kind;     // link-lost, silent, reference-low, reports-low
    QString severity; // critical, warning
    QString figures;
};
// The open alerts of a PREFIX/alerts payload; nothing, with *error, for one that is no such list
// (at most kMaxPublishedAlerts alerts, known kinds and severities, slots 1..100). An empty
// payload (the topic cleared) is an empty list.
inline constexpr int kMaxPublishedAlerts = 400;
std::optional<QList<PublishedAlert>> parsePublishedAlerts(const QByteArray &payload, QString *error);

// Site health on the broker, beside the site's own topics (retained, QoS 1):
//   PREFIX/alerts               {"time": ISO, "alerts": [{"id", "kind", "severity", "slot", "reader",
//                                "tag", "start", "figures", "normal", "now"}, …]}: the open alerts
//   PREFIX/readers/SLOT/health  {"state": "ok" | "problem", "alerts": ["silent", …], "time": ISO}
// and, for Home Assistant, a "problem" binary sensor per reader on its health topic.
class HealthTopics : public QObject
{
    Q_OBJECT
public:
    HealthTopics(SitePublisher &publisher, const SiteHealth &health, QObject *parent = nullptr);

    // The readers of the layout (slot, name): each gets its health topic and sensor; readers no
    // longer in the layout lose theirs.
    void setReaders(const QList<QPair<int, QString>> &readers);

    static QByteArray alertsPayload(const QList<HealthAlert> &open, qint64 nowMs);
    static QByteArray readerPayload(const QList<HealthAlert> &open, qint64 nowMs);

private:
    void publish(int slot);

    SitePublisher &m_publisher;
    const SiteHealth &m_health;
    QList<QPair<int, QString>> m_readers;
};

} // namespace korvi
