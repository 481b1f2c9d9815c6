#pragma once

#include "survey/locator.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

namespace korvi {

class HealthTopics;
class HealthWatch;
class PositionTopics;
class SitePublisher;
class TagLocating;

// Where the standard listeners of a run session meet, the same for the window and the
// unattended mode. Each program adds the listeners it has (the unattended mode from its command
// line, the window's controls when the user turns a feature on) and this joins every pair that
// is there: site health's alerts go to the broker through the publisher, the located tags'
// positions to the broker (when asked) and TAG 1's and TAG 2's to the shared pages. A listener
// taken away (nullptr, or deleted) leaves its joins at once. Widget-free.
class RunListeners : public QObject
{
public:
    explicit RunListeners(QObject *parent = nullptr);
    ~RunListeners() override;

    // Publishing to a broker; nullptr: not publishing.
    void setPublisher(SitePublisher *publisher);
    // Site health's watch; nullptr: not watching. `readers` (slot, name) get their health topics.
    void setHealth(HealthWatch *health);
    void setHealthReaders(const QList<QPair<int, QString>> &readers);
    // The tag locator; nullptr: none. Its positions go to the broker when `publish` (in metres as
    // well when `pixelsPerMetre` is above 0).
    void setLocating(TagLocating *locating, bool publish = false, double pixelsPerMetre = 0);
    // Where TAG 1's and TAG 2's positions go for the shared pages (empty: nowhere).
    using PositionSink = std::function<void(int box, const TagPosition &position)>;
    void setSharePositions(PositionSink sink);

private:
    void watch(QObject *listener);
    void rejoin();

    QPointer<SitePublisher> m_publisher;
    QPointer<HealthWatch> m_health;
    QPointer<TagLocating> m_locating;
    bool m_publishPositions = false;
    double m_pixelsPerMetre = 0;
    QList<QPair<int, QString>> m_readers;
    PositionSink m_sharePositions;
    QMetaObject::Connection m_toShare;
    std::unique_ptr<HealthTopics> m_healthTopics;     // go before what they join
    std::unique_ptr<PositionTopics> m_positionTopics;
};

} // namespace korvi
