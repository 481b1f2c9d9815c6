#pragma once

// The live side of the locator: one more listener of a run. It feeds every reading of the tags
// it follows (TAG 1, TAG 2 and any given on the command line) into a TagTracker and works out
// each tag's position at most ten times a second, so an estimate is little more than a tenth
// of a second behind its newest reading; a tag no reading has come for is looked at again, so it
// loses its position once no reader hears it. The tracker goes by the run's own time (the
// readings' wall-clock times), so a replay gives the estimates of the run it recorded. No widgets.

#include "monitor/runevents.h"
#include "survey/locator.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTimer>

#include <memory>

namespace korvi {

class RunSession;

class TagLocating : public QObject
{
    Q_OBJECT
public:
    explicit TagLocating(std::shared_ptr<const Locator> locator, QObject *parent = nullptr);

    // Tags followed besides the run's TAG 1 and TAG 2.
    void setExtraTags(const QList<QByteArray> &tags) { m_extra = tags; }
    // Every tag heard (the benchmark's many tags).
    void setAllTags(bool all) { m_all = all; }
    // The site changed (a survey taken, the layout saved): estimates go on with the new one.
    void setLocator(std::shared_ptr<const Locator> locator);
    const Locator &locator() const { return *m_locator; }

    // Follows every run of `session` from its runStarted on (the session must outlive this). For
    // a run already going on, give its tags and the time now (the run's start went by).
    void followSession(RunSession &session);
    void followSession(RunSession &session, const QString &tag1, const QString &tag2, qint64 wallMs);

    // The tags followed in their order: TAG 1, TAG 2, then the others.
    QList<QByteArray> tags() const { return m_order; }
    TagPosition position(const QByteArray &tag) const;
    // 1 for TAG 1, 2 for TAG 2, 0 for another tag.
    int boxOf(const QByteArray &tag) const;

    static constexpr qint64 kMinIntervalMs = 100;

signals:
    void positionChanged(const QByteArray &tag, const korvi::TagPosition &position);
    void runStarted();
    void runStopped();

private:
    void onStarted(const RunStarted &e);
    void begin(const QString &tag1, const QString &tag2, qint64 wallMs);
    void onReading(const Reading &r);
    void flush();
    void update(const QByteArray &tag, qint64 wallMs);
    bool follows(const QByteArray &tag) const;

    std::shared_ptr<const Locator> m_locator;
    std::unique_ptr<TagTracker> m_tracker;
    QList<QByteArray> m_extra, m_order;
    QByteArray m_tag1, m_tag2;
    bool m_all = false;
    struct State
    {
        QElapsedTimer since; // of the last estimate: they come at most every kMinIntervalMs
        qint64 lastUpdateMs = 0; // the run's time of the last estimate
        qint64 newestMs = 0;
        bool pending = false;
    };
    QHash<QByteArray, State> m_state;
    qint64 m_runMs = 0; // newest reading of the run
    qint64 m_startMs = 0;
    QTimer m_timer;
};

} // namespace korvi
