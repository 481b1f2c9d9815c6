#pragma once

#include "core/clock.h"
#include "mqtt/healthtopics.h"
#include "mqtt/sitemessages.h"
#include "monitor/runevents.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QTimer>
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QThread;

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

// The site's floor plan as a watch has it. A plan is checked by its header first (format, size)
// and only then decoded, away from the window's thread; one that cannot be shown says why.
struct SitePlan
{
    enum class State {
        None,     // no plan: the site has none (the built-in one), or none has come yet
        Decoding, // a plan came and is being decoded
        Ready,    // `picture` holds it
        Refused,  // it cannot be shown; `problem` says why in one line
    };
    State state = State::None;
    QImage picture;  // Ready
    QSize size;      // as its header gives it (Decoding, Ready; Refused when it was read)
    QString problem; // Refused: what the plan is ("20001 x 15000 pixels, more than 20000 x 15000")
};

// What a plan's header says, read before any memory is taken for its pixels: its format
// ("jpeg", "png" or "bmp") and size, or why it is not shown (`problem`, empty when it may be
// decoded). Plans of more than kMaxPlanPayload bytes are refused unread.
struct PlanHeader
{
    QByteArray format;
    QSize size;
    QString problem;
};
PlanHeader readPlanHeader(const QByteArray &payload);
// Decodes a plan whose header was read; a null picture and *error when it cannot be. Safe on any
// thread: the watch runs it on one of its own.
QImage decodePlan(const QByteArray &payload, const QByteArray &format, QString *error);

// The site's clock against this computer's, measured from the live messages of a site (never
// from retained ones, which may be old): each live message with a time stamp (the heartbeat's
// time in the status, the newest reading of a reader state) was stamped before it arrived, so
// "arrival minus stamp" is the clock offset plus the message's delay; the smallest of the last
// minute is the estimate.
class SiteClock
{
public:
    // A live message stamped `siteMs` by the site arrived at `deskMs` (this computer's clock).
    void sample(qint64 siteMs, qint64 deskMs);
    // This computer's clock minus the site's, in ms; empty before the first live message.
    std::optional<qint64> offsetMs() const;
    // The age at `deskNowMs` of something the site stamped `siteMs`; empty when it cannot be told:
    // before the offset is known, a stamp ahead of this computer's clock by more than a little
    // (the site's clock is ahead by an unknown amount).
    std::optional<qint64> ageMs(qint64 siteMs, qint64 deskNowMs) const;
    // `siteMs` on this computer's clock (as is before the offset is known).
    qint64 toDesk(qint64 siteMs) const { return siteMs + offsetMs().value_or(0); }

    static constexpr qint64 kWindowMs = 60000;
    // A stamp this far ahead is taken as clocks a little apart, before the offset is known.
    static constexpr qint64 kToleratedAheadMs = 2000;

private:
    struct Sample
    {
        qint64 deskMs;
        qint64 offsetMs;
    };
    std::deque<Sample> m_samples; // the smallest offset first; each later one larger and newer
};

// "The site's clock is 2 min 5 s behind this computer's." for an offset of at least kFarOffMs
// either way, else empty. Ages are corrected by any offset; this says why they may look odd.
QString clockOffsetLine(std::optional<qint64> offsetMs);
inline constexpr qint64 kFarOffMs = 5000;
// The time stamp of a status heartbeat ({"state":..,"time":"ISO 8601"}); empty for any other
// payload (the plain words included).
std::optional<qint64> statusHeartbeatTime(const QByteArray &payload);

// A site as its publisher puts it on the broker, read by subscribing only (a read-only account
// will do): status, layout, plan, run and every reader's state. Every payload is untrusted: one
// that does not parse, names a slot outside 1..100 or another topic's, or a plan that cannot be
// shown, is ignored, counted and reported in one line (the first few of them). A plan is refused
// above kMaxPlanPayload bytes without a look inside and above kMaxPlanSize pixels from its header;
// the rest is decoded on a thread of its own, one at a time: a plan that comes while another
// decodes waits, and a newer one replaces it; only the newest plan's picture is kept.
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
    // The plan of the newest plan message.
    const SitePlan &plan() const { return m_plan; }
    // Site health's open alerts as the site publishes them (PREFIX/alerts); empty without.
    const QList<PublishedAlert> &alerts() const { return m_alerts; }
    // A plan message (also an empty one: no plan) has come.
    bool planKnown() const { return m_planKnown; }
    // The site's clock against this computer's.
    const SiteClock &siteClock() const { return m_clock; }
    const std::optional<SiteRun> &run() const { return m_run; }
    // The latest state of `slot`, nullptr when none has come (or it was removed).
    const ReaderState *state(int slot) const;
    qint64 ignoredMessages() const { return m_ignored; }
    // The site's silence, when it has been silent longer than siteSilenceMs().
    std::optional<qint64> silentFor() const;

    // After a read the watch's connection rests this long (a screen frame), so a busy site is
    // read in batches.
    static constexpr int kReadPauseMs = 16;
    // Bad messages are reported in a line each up to this many; all of them are counted.
    static constexpr int kReportedFaults = 10;
    // The largest plan shown: the largest the window opens from a file.
    static constexpr QSize kMaxPlanSize{20000, 15000};
    // Raises Qt's image allocation limit to what the largest plan needs (its default stops near
    // 33 megapixels), on the thread that calls it, before a decode begins.
    static void allowLargestPlan();

    // This computer's wall clock in ms since the epoch; tests set it.
    void setWallClock(std::function<qint64()> wallClock) { m_wallClock = std::move(wallClock); }

signals:
    void statusChanged();
    void siteChanged(); // the layout
    void planChanged();
    void runChanged();
    void readerChanged(int slot);
    void alertsChanged();
    // A line for a person: connection problems, ignored messages.
    void notice(const QString &line);

private:
    void onMessage(const QString &topic, const QByteArray &payload, bool retained);
    void ignore(const QString &topic, const QString &why);
    void takePlan(const QString &topic, const QByteArray &payload);
    void refusePlan(const QString &topic, const QString &why, QSize size = QSize());
    void decode(const QByteArray &payload, const QByteArray &format, quint64 generation);

    std::unique_ptr<MqttClient> m_client;
    QString m_prefix;
    QString m_alertsTopic;
    std::function<qint64()> m_wallClock;
    SiteClock m_clock;
    QList<PublishedAlert> m_alerts;
    std::optional<bool> m_online;
    std::optional<SiteLayout> m_layout;
    SitePlan m_plan;
    bool m_planKnown = false;
    QByteArray m_planHash;      // of the newest plan's bytes: the same plan again changes nothing
    quint64 m_planGeneration = 0; // counts plan messages taken; a decode of an older one is dropped
    QThread *m_decoder = nullptr; // the one decode going on
    struct Waiting
    {
        QByteArray payload;
        QByteArray format;
        quint64 generation = 0;
    };
    std::optional<Waiting> m_waiting; // the newest plan, waiting for the decode going on
    std::optional<SiteRun> m_run;
    std::array<std::optional<ReaderState>, kSlotTableSize> m_states;
    qint64 m_ignored = 0;
    QString m_lastProblem;
    SiteHearing m_hearing;
};

// A watched site as the events of a run, so the window, its views and recording show it as they
// show a local run: runStarted with the devices the window has, then link and box changes and
// the readings as the reader states bring them. The 10-second stale rule runs here on this
// computer's clock: a reading's time from the site is corrected by the site clock's offset (see
// SiteClock), and so are the readings' times handed on; a publisher that goes offline turns
// every box grey.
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
