#pragma once

#include "monitor/runevents.h"
#include "survey/locator.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>

namespace korvi {

class RunSession;

// What the shared pages show of a run, kept from the run's events: the run's state and tags and,
// per reader, its link, its two boxes and the last value of each tag with when it came. It
// follows every run from the start of the program, so a share begun in the middle of a run shows
// it whole. Widget-free.
class ShareState : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Follows every run of `session` from its start, and the one going on now; the session must
    // outlive this or be gone before its next run.
    void followSession(RunSession &session);
    // Follows the events of `source` (until it is gone).
    void followRun(RunEventSource *source);

    bool isRunning() const { return m_running; }
    const QList<RunDevice> &devices() const { return m_devices; }

    // {"t":"run","running":bool,"tag1":"...","tag2":"...","readers":[slot,...]}
    QJsonObject runJson() const;
    // {"t":"reader","slot":n,"link":"connected","reports":n,
    //  "boxes":[{"s":"band","v":180,"b":5,"at":wallMs},{"s":"grey","stale":true,...}]}
    // "s" is white, grey or band; "v" and "at" are the tag's last value and its wall time when
    // one was heard (also after the box went grey).
    QJsonObject readerJson(int slot) const;

    // Where the tag of `box` (1 or 2) is, when the locator is on: set by whoever locates it.
    // {"t":"position","box":1,"valid":true,"x":250.0,"y":250.0,"r":18.5,"readers":4}
    // (x, y and the radius r in plan pixels); valid false with "reason" when not located.
    void setTagPosition(int box, const TagPosition &position);
    QJsonObject positionJson(int box) const;
    bool hasPosition(int box) const { return box >= 1 && box <= 2 && m_hasPosition[box - 1]; }

signals:
    void runChanged();
    void readerChanged(int slot);
    void positionChanged(int box);

private:
    TagPosition m_positions[2];
    bool m_hasPosition[2] = {false, false};
    struct Box
    {
        BoxState state = BoxState::White;
        int band = 0;
        bool stale = false;
        int lastValue = -1; // -1: not heard in this run
        qint64 lastWallMs = 0;
    };
    struct Reader
    {
        bool hasLink = false;
        LinkState link = LinkState::Connecting;
        quint64 reports = 0;
        Box boxes[2];
    };

    void runStarted(const RunStarted &event);
    void reading(const Reading &event);
    void boxChanged(const BoxChange &event);
    void linkChanged(const LinkChange &event);
    void runStopped();

    bool m_running = false;
    QString m_tag1;
    QString m_tag2;
    QList<RunDevice> m_devices;
    QHash<int, Reader> m_readers;
};

} // namespace korvi
