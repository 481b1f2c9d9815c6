#pragma once

#include "mqtt/sitemessages.h"
#include "monitor/runevents.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <array>
#include <deque>
#include <memory>

namespace korvi {

class MqttClient;
class RunSession;
class RunTrace;

// The state of the reader of `slot` as the model holds it (its box tags from the run's start),
// with `reportsPerSecond` as given; a slot the run lacks gives only its slot number.
ReaderState siteReaderState(const RunTrace &trace, int slot, double reportsPerSecond);

// Publishes a site and its runs to a broker under one prefix (the topic contract is in
// sitemessages.h): status with its last will, the layout and the plan, the run, each reader's
// state (at most every 250 ms per reader) and, when asked, every reading in batches.
//
// It follows a run session and never holds the run up: nothing waits for the broker. A reader's
// state is read from the session's model when it goes out (siteReaderState), so what is
// published is what the model holds then; the publisher keeps only when each reader is due
// (its throttle) and the readings waiting to go. While the broker is away nothing is lost: every
// reader of the run is published again on reconnect, and readings wait in a bounded queue whose
// overflow drops the oldest and is counted.
//
// One prefix has one publisher. Before it publishes anything after a connect, a publisher reads
// the prefix's retained status: another publisher's "online" that is still refreshed (its
// heartbeat) means the prefix is taken, and this one refuses it and publishes nothing there.
// While publishing it keeps its own retained status, run and layout: what replaces them
// (another program, a publisher that ended after it) is published again.
class SitePublisher : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        bool readings = false;          // publish every reading (PREFIX/readers/SLOT/readings)
        bool homeAssistant = true;      // publish Home Assistant discovery for each box
        int readingQueueLimit = kDefaultReadingQueueLimit;
        int stateIntervalMs = 250;      // at most 4 states a second per reader
        int readingBatchMs = 100;
        qint64 heartbeatMs = heartbeatIntervalMs(); // the status refreshed with its time
    };
    static constexpr int kDefaultReadingQueueLimit = 100000;
    // Beyond this many QoS 1 messages the broker has not acknowledged, publishing waits.
    static constexpr int kMaxUnacknowledged = 2000;
    // A box's reading time is published at least this often while its reader reports.
    static constexpr qint64 kReadingTimeRefreshMs = 2000;
    // A change held back by the interval goes out at the latest this long after it.
    static constexpr qint64 kLateFlushMs = 120;

    // Takes `client` (not yet opened); `prefix` as the topics use it.
    SitePublisher(std::unique_ptr<MqttClient> client, const QString &prefix, const Options &options,
                  QObject *parent = nullptr);
    ~SitePublisher() override; // says "offline" when it still can

    // Opens the connection (see MqttClient::open). Connecting goes on in the background.
    bool open(QString *error);
    // The site as watchers see it: its layout and its plan picture's bytes (empty for none).
    void setSite(const SiteLayout &layout, const QByteArray &plan);
    // Publishes the runs of `session` that start after this call (the session must outlive this
    // publisher or be gone before its next run).
    void followSession(RunSession &session);
    // Publishes "offline" and disconnects.
    void close();
    // A retained message of a listener beside the run (site health): published now when
    // connected and again after every reconnect, as the publisher's own are. An empty payload
    // removes the topic from the broker and from what is published again.
    void setRetained(const QString &topic, const QByteArray &payload);

    const QString &prefix() const { return m_prefix; }
    bool isConnected() const;
    qint64 droppedReadings() const { return m_dropped; }
    qint64 queuedReadings() const { return qint64(m_readings.size()); }
    qint64 publishedStates() const { return m_publishedStates; }
    // One line on the connection and the queue, for status lines and the summary.
    QString statusText() const;
    // This publisher's identity in its status.
    const QString &publisherId() const { return m_id; }
    // Refused the prefix (another publisher holds it): nothing more is published.
    bool hasRefused() const { return m_phase == Phase::Refused; }
    // Whether it ever got as far as publishing (false: refused at its first connection).
    bool hasPublished() const { return m_hasPublished; }
    // The topic of the check at connect: a publisher's own message there comes back after every
    // retained message of its subscriptions.
    static QString probeTopic(const QString &prefix);

signals:
    // Something a person should know, in one line: the broker cannot be reached, refused the
    // password, went away, came back.
    void notice(const QString &line);
    // Another publisher holds the prefix: this one stopped publishing (`line` says so, with the
    // way out, and is also given as a notice).
    void refused(const QString &line);

private:
    enum class Phase {
        Checking,   // connected, reading what the broker retains before the probe comes back
        Waiting,    // another publisher's online status was retained: waiting for its heartbeat
        Publishing,
        Refused,
    };
    void onConnected();
    void onMessage(const QString &topic, const QByteArray &payload, bool retained);
    void afterCheck();
    void startPublishing();
    void refuse(const QString &other);
    void publishStatus();
    void repairSoon(bool status, bool site, bool run);
    bool live() const;
    void onRunStarted(const RunStarted &event);
    void onReading(const Reading &event);
    void onBox(const BoxChange &event);
    void onLink(const LinkChange &event);
    void onRunStopped(const RunStopped &event);
    void publishSite();
    void publishRun();
    void publishDiscovery();
    void markChanged(int slot);
    void flush(bool force);
    void flushReadings();
    void updateRates();
    bool canPublish() const;

    std::unique_ptr<MqttClient> m_client;
    QString m_prefix;
    Options m_options;
    SiteLayout m_layout;
    bool m_haveSite = false;
    QByteArray m_plan;
    SiteRun m_run;
    bool m_haveRun = false;
    QPointer<RunSession> m_session;
    double m_rates[kSlotTableSize] = {}; // reports a second over the last 10 s, as published
    std::array<bool, kSlotTableSize> m_inRun{};
    std::array<bool, kSlotTableSize> m_dirty{};
    std::array<bool, kSlotTableSize> m_ready{}; // changed after its interval: publish at once
    std::array<qint64, kSlotTableSize> m_lastSentMs{};
    std::array<std::array<qint64, 2>, kSlotTableSize> m_publishedReadingMs{}; // reading time last made due
    std::array<std::array<quint64, 2>, kSlotTableSize> m_markedRevision{};   // box shown when last made due
    QByteArray m_clearedFor; // the layout whose absent readers were removed from the broker
    std::array<int, kSlotTableSize> m_recentReports{}; // reports since the last rate update
    std::array<std::array<int, 10>, kSlotTableSize> m_reportHistory{}; // per second, last 10 s
    int m_historyIndex = 0;
    struct QueuedReading
    {
        int slot;
        Reading reading;
    };
    std::deque<QueuedReading> m_readings;
    qint64 m_dropped = 0;
    qint64 m_droppedPublished = 0;
    qint64 m_publishedStates = 0;
    QElapsedTimer m_clock;
    QTimer m_soonTimer;  // publishes ready states once the run's work of the moment is done
    QTimer m_flushTimer; // publishes what waited longer than the interval
    QTimer m_readingTimer;
    QTimer m_rateTimer;
    QString m_lastProblem;
    bool m_closed = false;
    QHash<QString, QByteArray> m_retainedBeside; // setRetained()'s topics

    QString m_id = newPublisherId();
    Phase m_phase = Phase::Checking;
    bool m_hasPublished = false;
    std::optional<SiteStatus> m_retainedStatus; // what the broker held when this one connected
    QString m_rival;          // the publisher whose heartbeat is waited for
    QTimer m_checkTimer;      // a check that gets no answer (an account that may not read) ends
    QTimer m_heartbeatTimer;
    QTimer m_repairTimer;     // republishes what was replaced, at most once a second
    bool m_repairStatus = false;
    bool m_repairSite = false;
    bool m_repairRun = false;
    QByteArray m_sentLayout;  // the payloads last published, to tell own messages from others'
    QByteArray m_sentRun;
    QByteArray m_sentRunBefore;
};

} // namespace korvi
