#pragma once

#include "core/clock.h"
#include "mqtt/sitemessages.h"
#include "monitor/runevents.h"

#include <QObject>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace korvi {

class MqttClient;

// When a site was last heard of, for marking one that went silent: any message of the site that
// comes as it is published counts, and a retained status counts at the time it carries (what a
// broker kept for a subscriber that came later says nothing of the site's present). Until
// anything is heard, the silence counts from when the desk began to listen.
class SiteHearing
{
public:
    void listening(qint64 nowMs);
    void heard(bool retained, const std::optional<SiteStatus> &status, qint64 nowMs);
    // How long the site has been silent, when longer than `silenceMs`; else nothing.
    std::optional<qint64> silentFor(qint64 nowMs, qint64 silenceMs = siteSilenceMs()) const;
    // "not heard for 34 s": the words of the watch window and the site list.
    static QString notHeardText(qint64 silentMs);

private:
    qint64 m_listeningMs = 0;
    qint64 m_heardMs = 0;
};

// A site as its publisher puts it on the broker, read by subscribing only (a read-only account
// will do): status, layout, plan, run and every reader's state. Every payload is untrusted: one
// that does not parse, names a slot outside 1..100 or another topic's, or a plan that is no
// picture, is ignored, counted and reported in one line (the first few of them).
class SiteWatch : public QObject
{
    Q_OBJECT
public:
    // Takes `client` (not yet opened) and watches the site under `prefix`.
    SiteWatch(std::unique_ptr<MqttClient> client, const QString &prefix, QObject *parent = nullptr);
    ~SiteWatch() override;

    bool open(QString *error);

    const QString &prefix() const { return m_prefix; }
    bool isConnected() const;
    // The publisher's status: unknown (nothing retained yet), online or offline.
    std::optional<bool> online() const { return m_online; }
    const std::optional<SiteLayout> &layout() const { return m_layout; }
    // The plan's bytes once they are known to be a picture; empty for none.
    const QByteArray &plan() const { return m_plan; }
    bool planKnown() const { return m_planKnown; }
    const std::optional<SiteRun> &run() const { return m_run; }
    // The latest state of `slot`, nullptr when none has come (or it was removed).
    const ReaderState *state(int slot) const;
    qint64 ignoredMessages() const { return m_ignored; }
    // The site's silence, when it has been silent longer than siteSilenceMs().
    std::optional<qint64> silentFor() const;

    // Bad messages are reported in a line each up to this many; all of them are counted.
    static constexpr int kReportedFaults = 10;

signals:
    void statusChanged();
    void siteChanged(); // the layout or the plan
    void runChanged();
    void readerChanged(int slot);
    // A line for a person: connection problems, ignored messages.
    void notice(const QString &line);

private:
    void onMessage(const QString &topic, const QByteArray &payload);
    void ignore(const QString &topic, const QString &why);

    std::unique_ptr<MqttClient> m_client;
    QString m_prefix;
    std::optional<bool> m_online;
    std::optional<SiteLayout> m_layout;
    QByteArray m_plan;
    bool m_planKnown = false;
    std::optional<SiteRun> m_run;
    std::array<std::optional<ReaderState>, kSlotTableSize> m_states;
    qint64 m_ignored = 0;
    QString m_lastProblem;
    SiteHearing m_hearing;
};

// A watched site as the events of a run, so the window, its views and recording show it as they
// show a local run: runStarted with the devices the window has, then link and box changes and
// the readings as the reader states bring them. The 10-second stale rule runs here on the reading
// times in the states; a publisher that goes offline turns every box grey.
class WatchSource : public RunEventSource
{
    Q_OBJECT
public:
    static constexpr qint64 kStaleMs = 10000;

    WatchSource(SiteWatch *watch, const QList<DeviceRecord> &devices, const QString &tag1, const QString &tag2,
                QObject *parent = nullptr);

    void start() override;
    void stop() override;
    bool isRunning() const override { return m_running; }

    // The wall clock in ms since the epoch; tests set it.
    void setWallClock(std::function<qint64()> wallClock) { m_wallClock = std::move(wallClock); }

private:
    void update(int slot);
    void updateAll();
    EventTime now() const;

    SiteWatch *m_watch;
    QList<DeviceRecord> m_devices;
    QString m_tag1;
    QString m_tag2;
    Clock m_clock;
    std::function<qint64()> m_wallClock;
    std::array<bool, kSlotTableSize> m_inRun{};
    struct Shown
    {
        std::optional<LinkState> link;
        std::array<BoxReport, 2> boxes;
    };
    std::array<Shown, kSlotTableSize> m_shown{};
    QTimer m_staleTimer;
    bool m_running = false;
};

} // namespace korvi
