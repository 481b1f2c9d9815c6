#pragma once

#include "monitor/runevents.h"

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

signals:
    void runChanged();
    void readerChanged(int slot);

private:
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
