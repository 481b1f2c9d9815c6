#pragma once

#include "survey/locator.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>

namespace korvi {

class SitePublisher;
class TagLocating;

// Where each followed tag is, on the broker beside the site's own topics (retained, QoS 1):
//   PREFIX/tags/TAG/position  {"format": 1, "tag", "x", "y" (plan pixels), "x_m", "y_m" (with a
//                              plan scale, else null), "accuracy" (the uncertainty radius, in
//                              metres with a scale, else pixels), "accuracy_unit", "readers",
//                              "time"}; x and y null with "reason" when no reader hears the tag
// at most 4 a second per tag, and for Home Assistant a sensor per tag whose state is the
// accuracy and whose attributes are the whole payload.
class PositionTopics : public QObject
{
    Q_OBJECT
public:
    PositionTopics(SitePublisher &publisher, TagLocating &locating, double pixelsPerMetre, QObject *parent = nullptr);

    static QString positionTopic(const QString &prefix, const QByteArray &tag);
    static QString discoveryTopic(const QString &prefix, const QByteArray &tag);
    static QByteArray payload(const QByteArray &tag, const TagPosition &position, double pixelsPerMetre);

    static constexpr qint64 kMinIntervalMs = 250;

private:
    void changed(const QByteArray &tag, const TagPosition &position);
    void publish(const QByteArray &tag);
    void flush();

    SitePublisher &m_publisher;
    double m_ppm;
    struct Tag
    {
        TagPosition position;
        QElapsedTimer since; // of the last publication
        bool pending = false;
    };
    QHash<QByteArray, Tag> m_tags;
    QSet<QByteArray> m_discovered;
    QTimer m_flush;
};

} // namespace korvi
