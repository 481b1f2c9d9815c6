#include "mqtt/sitepublisher.h"

#include "mqtt/mqttclient.h"
#include "session/runsession.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <utility>

namespace korvi {

SitePublisher::SitePublisher(std::unique_ptr<MqttClient> client, const QString &prefix, const Options &options,
                             QObject *parent)
    : QObject(parent), m_client(std::move(client)), m_prefix(prefix), m_options(options)
{
    m_clock.start();
    m_client->setParent(nullptr);
    m_client->setWill(statusTopic(m_prefix), encodeStatus({false, m_id, 0}), true);
    // Its own retained topics, to see another publisher's and what replaces its own; the probe
    // marks the end of what the broker retained. QoS 0 keeps them all in one order.
    m_client->setSubscriptions({statusTopic(m_prefix), layoutTopic(m_prefix), runTopic(m_prefix),
                                probeTopic(m_prefix)},
                               0);
    connect(m_client.get(), &MqttClient::connected, this, &SitePublisher::onConnected);
    connect(m_client.get(), &MqttClient::messageReceived, this, &SitePublisher::onMessage);
    connect(m_client.get(), &MqttClient::connectionLost, this, [this](const QString &reason) {
        m_checkTimer.stop();
        m_heartbeatTimer.stop();
        m_lastProblem = reason;
        emit notice(QStringLiteral("MQTT: lost the broker %1 (%2); the run goes on, reconnecting")
                        .arg(m_client->target().displayUrl(), reason));
    });
    connect(m_client.get(), &MqttClient::connectFailed, this, [this](const QString &reason) {
        // One line per new reason, not one per retry.
        if (reason == m_lastProblem)
            return;
        m_lastProblem = reason;
        emit notice(QStringLiteral("MQTT: cannot publish to %1: %2; the run goes on, retrying")
                        .arg(m_client->target().displayUrl(), reason));
    });
    connect(m_client.get(), &MqttClient::acknowledged, this, [this] {
        if (m_client->unacknowledged() == kMaxUnacknowledged / 2)
            flush(false);
    });
    m_soonTimer.setSingleShot(true);
    m_soonTimer.setInterval(0);
    connect(&m_soonTimer, &QTimer::timeout, this, [this] { flush(false); });
    m_flushTimer.setInterval(50);
    connect(&m_flushTimer, &QTimer::timeout, this, [this] { flush(false); });
    m_readingTimer.setInterval(m_options.readingBatchMs);
    connect(&m_readingTimer, &QTimer::timeout, this, &SitePublisher::flushReadings);
    m_rateTimer.setInterval(1000);
    connect(&m_rateTimer, &QTimer::timeout, this, &SitePublisher::updateRates);
    m_heartbeatTimer.setInterval(int(m_options.heartbeatMs));
    connect(&m_heartbeatTimer, &QTimer::timeout, this, &SitePublisher::publishStatus);
    m_checkTimer.setSingleShot(true);
    connect(&m_checkTimer, &QTimer::timeout, this, [this] {
        if (m_phase == Phase::Checking) {
            emit notice(QStringLiteral("MQTT: %1 does not let this account read %2; publishing without checking "
                                       "for another publisher there")
                            .arg(m_client->target().displayUrl(), m_prefix));
            startPublishing();
        } else if (m_phase == Phase::Waiting) {
            startPublishing(); // the retained "online" was left by a publisher that is gone
        }
    });
    m_repairTimer.setSingleShot(true);
    m_repairTimer.setInterval(1000);
    connect(&m_repairTimer, &QTimer::timeout, this, [this] {
        if (!live())
            return;
        if (std::exchange(m_repairStatus, false))
            publishStatus();
        if (std::exchange(m_repairSite, false) && m_haveSite)
            publishSite();
        if (std::exchange(m_repairRun, false) && m_haveRun)
            publishRun();
    });
}

QString SitePublisher::probeTopic(const QString &prefix)
{
    return prefix + QStringLiteral("/probe");
}

SitePublisher::~SitePublisher()
{
    close();
}

bool SitePublisher::open(QString *error)
{
    if (!m_client->open(error))
        return false;
    // The timers start once the client has opened, so a failed open() leaves nothing running.
    m_flushTimer.start();
    m_rateTimer.start();
    if (m_options.readings)
        m_readingTimer.start();
    return true;
}

void SitePublisher::close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_flushTimer.stop();
    m_readingTimer.stop();
    m_rateTimer.stop();
    m_heartbeatTimer.stop();
    m_checkTimer.stop();
    m_repairTimer.stop();
    if (m_phase != Phase::Publishing) {
        // Nothing of this one is on the broker (or another publisher's is): leave it as it is,
        // and say goodbye so that the broker publishes no last will either.
        m_client->closeWith(QString(), QByteArray(), 1000);
        return;
    }
    if (m_haveRun && m_run.running) {
        m_run.running = false;
        publishRun();
    }
    m_client->closeWith(statusTopic(m_prefix), encodeStatus({false, m_id, QDateTime::currentMSecsSinceEpoch()}),
                        1000);
}

bool SitePublisher::live() const
{
    return m_phase == Phase::Publishing && m_client->isConnected();
}

bool SitePublisher::isConnected() const
{
    return m_client->isConnected();
}

bool SitePublisher::canPublish() const
{
    return live() && m_client->unacknowledged() < kMaxUnacknowledged;
}

QString SitePublisher::statusText() const
{
    QString text = QStringLiteral("MQTT %1 %2").arg(m_client->target().displayUrl(),
                                                     m_phase == Phase::Refused ? QStringLiteral("refused: another publisher")
                                                     : live()                  ? QStringLiteral("connected")
                                                                               : QStringLiteral("not connected"));
    if (m_options.readings)
        text += QStringLiteral(", %1 readings queued").arg(m_readings.size());
    text += QStringLiteral(", %1 dropped").arg(m_dropped);
    return text;
}

void SitePublisher::setSite(const SiteLayout &layout, const QByteArray &plan)
{
    m_layout = layout;
    m_plan = plan;
    m_haveSite = true;
    if (live())
        publishSite();
}

void SitePublisher::followSession(RunSession &session)
{
    if (m_session)
        disconnect(m_session, nullptr, this, nullptr);
    m_session = &session;
    connect(&session, &RunSession::runStarted, this, &SitePublisher::onRunStarted);
    connect(&session, &RunSession::readingDecoded, this, &SitePublisher::onReading);
    connect(&session, &RunSession::boxChanged, this, &SitePublisher::onBox);
    connect(&session, &RunSession::linkChanged, this, &SitePublisher::onLink);
    connect(&session, &RunSession::runStopped, this, &SitePublisher::onRunStopped);
}

ReaderState siteReaderState(const RunTrace &trace, int slot, double reportsPerSecond)
{
    ReaderState state;
    state.slot = slot;
    const RunTrace::Device *device = trace.device(slot);
    if (!device)
        return state;
    state.linkKnown = device->link.has_value();
    state.link = device->link.value_or(LinkState::Connecting);
    state.linkSinceMs = device->link ? device->linkSinceMs : 0;
    const RunStarted *started = trace.started();
    for (size_t b = 0; b < 2; ++b) {
        const RunTrace::Box &shown = device->boxes[b];
        BoxReport &box = state.boxes[b];
        const bool band = shown.state == BoxState::Band;
        box.state = shown.state;
        box.value = band ? shown.value : 0;
        box.band = band ? shown.band : 0;
        box.timeMs = band ? shown.shownWallMs : 0;
        box.tag = started ? (b == 0 ? started->tag1 : started->tag2) : QString();
    }
    state.reportsPerSecond = reportsPerSecond;
    return state;
}

void SitePublisher::onConnected()
{
    if (m_phase == Phase::Refused)
        return;
    // Every connect begins with the check: during an outage another publisher may have taken the
    // prefix (this one's last will said it was offline).
    m_phase = Phase::Checking;
    m_heartbeatTimer.stop();
    m_retainedStatus.reset();
    m_client->publish(probeTopic(m_prefix), m_id.toLatin1(), 0, false);
    m_checkTimer.start(5000);
}

void SitePublisher::onMessage(const QString &topic, const QByteArray &payload, bool retained)
{
    if (m_phase == Phase::Refused)
        return;
    if (topic == probeTopic(m_prefix)) {
        if (m_phase == Phase::Checking && payload == m_id.toLatin1())
            afterCheck();
        return;
    }
    const SiteTopic::Kind kind = classifyTopic(m_prefix, topic).kind;
    QString error;
    const std::optional<SiteStatus> status =
        kind == SiteTopic::Kind::Status ? parseSiteStatus(payload, &error) : std::nullopt;
    switch (m_phase) {
    case Phase::Checking:
        if (kind == SiteTopic::Kind::Status)
            m_retainedStatus = status;
        return;
    case Phase::Waiting:
        if (status && status->publisher == m_rival) {
            if (!status->online)
                startPublishing(); // it ended meanwhile
            else if (!retained)
                refuse(m_rival); // its heartbeat: it lives
        }
        return;
    case Phase::Publishing:
        break;
    case Phase::Refused:
        return;
    }
    // Publishing: what is not this publisher's own is put right.
    switch (kind) {
    case SiteTopic::Kind::Status:
        if (status && status->online && status->publisher == m_id)
            return;
        if (status && status->online && !status->publisher.isEmpty() && !retained) {
            // Two live publishers on one prefix (one started while the other was cut off from the
            // broker): the one of the lower identity keeps it, the other yields, so they do not
            // take turns overwriting each other.
            if (status->publisher < m_id) {
                refuse(status->publisher);
                return;
            }
        }
        repairSoon(true, false, false);
        return;
    case SiteTopic::Kind::Layout:
        if (m_haveSite && payload != m_sentLayout)
            repairSoon(false, true, false);
        return;
    case SiteTopic::Kind::Run:
        if (m_haveRun && payload != m_sentRun && payload != m_sentRunBefore)
            repairSoon(false, false, true);
        return;
    default:
        return;
    }
}

void SitePublisher::repairSoon(bool status, bool site, bool run)
{
    m_repairStatus |= status;
    m_repairSite |= site;
    m_repairRun |= run;
    if (!m_repairTimer.isActive())
        m_repairTimer.start();
}

void SitePublisher::afterCheck()
{
    m_checkTimer.stop();
    const std::optional<SiteStatus> &held = m_retainedStatus;
    if (held && held->online && !held->publisher.isEmpty() && held->publisher != m_id) {
        // Another publisher's "online" whose time is not long past: it is taken when its next
        // heartbeat comes, free when none comes (it was cut off and its last will never reached
        // the broker).
        const qint64 age = QDateTime::currentMSecsSinceEpoch() - held->timeMs;
        if (held->timeMs == 0 || age <= siteSilenceMs()) {
            m_phase = Phase::Waiting;
            m_rival = held->publisher;
            m_checkTimer.start(int(m_options.heartbeatMs * 3 / 2 + 1000));
            return;
        }
    }
    startPublishing();
}

void SitePublisher::refuse(const QString &other)
{
    const MqttTarget &target = m_client->target();
    MqttTarget elsewhere = target;
    elsewhere.prefix = m_prefix + QStringLiteral("-2");
    const QString line =
        QStringLiteral("MQTT: another publisher (%1) publishes to %2 on %3, so this one does not; publish "
                       "elsewhere with --mqtt %4, or stop the other one")
            .arg(other.left(8), m_prefix, target.displayUrl().section(u'/', 0, 2), elsewhere.displayUrl());
    m_phase = Phase::Refused;
    m_heartbeatTimer.stop();
    m_checkTimer.stop();
    m_repairTimer.stop();
    // A clean goodbye, so that no last will lands on the other's status; once back from the
    // client's callback that brought the news.
    QMetaObject::invokeMethod(this, &SitePublisher::close, Qt::QueuedConnection);
    emit notice(line);
    emit refused(line);
}

void SitePublisher::publishStatus()
{
    if (live())
        m_client->publish(statusTopic(m_prefix), encodeStatus({true, m_id, QDateTime::currentMSecsSinceEpoch()}), 1,
                          true);
}

void SitePublisher::startPublishing()
{
    m_checkTimer.stop();
    m_phase = Phase::Publishing;
    m_rival.clear();
    if (!m_lastProblem.isEmpty() && m_hasPublished)
        emit notice(QStringLiteral("MQTT: publishing to %1 again").arg(m_client->target().displayUrl()));
    else if (!m_lastProblem.isEmpty())
        emit notice(QStringLiteral("MQTT: publishing to %1").arg(m_client->target().displayUrl()));
    m_lastProblem.clear();
    m_hasPublished = true;
    // Everything retained again: the broker may have lost it, or holds what a watcher saw last.
    publishStatus();
    m_heartbeatTimer.start();
    if (m_haveSite)
        publishSite();
    if (m_haveRun)
        publishRun();
    for (int slot = 1; slot <= kMaxSlot; ++slot) {
        if (m_inRun[size_t(slot)])
            m_dirty[size_t(slot)] = true;
    }
    flush(true);
    for (auto it = m_retainedBeside.cbegin(); it != m_retainedBeside.cend(); ++it)
        m_client->publish(it.key(), it.value(), 1, true);
}

void SitePublisher::setRetained(const QString &topic, const QByteArray &payload)
{
    if (payload.isEmpty())
        m_retainedBeside.remove(topic);
    else
        m_retainedBeside.insert(topic, payload);
    // Rare and small: not held back behind a backlog of states, but never before this publisher
    // holds its prefix.
    if (live())
        m_client->publish(topic, payload, 1, true);
}

void SitePublisher::publishSite()
{
    const QByteArray layout = encodeLayout(m_layout);
    m_sentLayout = layout;
    m_client->publish(layoutTopic(m_prefix), layout, 1, true);
    m_client->publish(planTopic(m_prefix), m_plan.size() <= kMaxPlanPayload ? m_plan : QByteArray(), 1, true);
    // A reader the layout no longer has is no reader of the site: its last state is not published
    // again, and what the broker keeps of it, its state and its discovery configs, is removed
    // (an empty retained message), once per layout. A run under way keeps its readers until it ends.
    std::array<bool, kSlotTableSize> present{};
    for (const SiteDevice &d : m_layout.devices)
        present[size_t(d.slot)] = true;
    const bool running = m_haveRun && m_run.running;
    for (int slot = 1; slot <= kMaxSlot; ++slot) {
        if (!present[size_t(slot)] && !running) {
            m_inRun[size_t(slot)] = false;
            m_dirty[size_t(slot)] = false;
        }
    }
    if (m_options.homeAssistant)
        publishDiscovery();
    if (layout == m_clearedFor)
        return;
    m_clearedFor = layout;
    const QString node = topicSafe(QString(m_prefix).replace(u'/', u'_'));
    for (int slot = 1; slot <= kMaxSlot; ++slot) {
        if (present[size_t(slot)] || m_inRun[size_t(slot)])
            continue;
        m_client->publish(readerStateTopic(m_prefix, slot), QByteArray(), 1, true);
        if (m_options.homeAssistant) {
            for (int box = 1; box <= 2; ++box)
                m_client->publish(QStringLiteral("homeassistant/sensor/%1_%2_%3/config").arg(node).arg(slot).arg(box),
                                  QByteArray(), 1, true);
        }
    }
}

// Each box as a sensor of a home-automation hub (Home Assistant's MQTT discovery).
void SitePublisher::publishDiscovery()
{
    const QString node = topicSafe(QString(m_prefix).replace(u'/', u'_'));
    for (const SiteDevice &d : m_layout.devices) {
        for (int box = 1; box <= 2; ++box) {
            const QString id = QStringLiteral("%1_%2_%3").arg(node).arg(d.slot).arg(box);
            const QString index = QString::number(box - 1);
            const QJsonObject config{
                {QStringLiteral("name"), QStringLiteral("%1 TAG %2").arg(d.name).arg(box)},
                {QStringLiteral("unique_id"), id},
                {QStringLiteral("state_topic"), readerStateTopic(m_prefix, d.slot)},
                {QStringLiteral("value_template"),
                 QStringLiteral("{%% if value_json.boxes[%1].state == 'band' %%}{{ value_json.boxes[%1].value }}"
                                "{%% else %%}unknown{%% endif %%}")
                     .arg(index)
                     .replace(QStringLiteral("%%"), QStringLiteral("%"))},
                {QStringLiteral("availability_topic"), statusTopic(m_prefix)},
                {QStringLiteral("availability_template"), QStringLiteral("{{ value_json.state }}")},
                {QStringLiteral("payload_available"), QStringLiteral("online")},
                {QStringLiteral("payload_not_available"), QStringLiteral("offline")},
                {QStringLiteral("device"),
                 QJsonObject{{QStringLiteral("identifiers"), node},
                             {QStringLiteral("name"), m_layout.site},
                             {QStringLiteral("manufacturer"), QStringLiteral("korvi-signal-test")}}}};
            m_client->publish(QStringLiteral("homeassistant/sensor/%1/config").arg(id),
                              QJsonDocument(config).toJson(QJsonDocument::Compact), 1, true);
        }
    }
}

void SitePublisher::publishRun()
{
    m_run.droppedReadings = m_dropped;
    if (!live())
        return;
    const QByteArray run = encodeRun(m_run);
    if (run != m_sentRun)
        m_sentRunBefore = std::exchange(m_sentRun, run);
    if (m_client->publish(runTopic(m_prefix), run, 1, true))
        m_droppedPublished = m_dropped;
}

void SitePublisher::onRunStarted(const RunStarted &event)
{
    m_inRun.fill(false);
    m_dirty.fill(false);
    for (auto &h : m_reportHistory)
        h.fill(0);
    m_recentReports.fill(0);
    for (auto &p : m_publishedReadingMs)
        p.fill(0);
    for (auto &r : m_markedRevision)
        r.fill(0);
    std::fill(std::begin(m_rates), std::end(m_rates), 0.0);
    for (const RunDevice &d : event.devices) {
        if (!isValidSlot(d.slot))
            continue;
        m_inRun[size_t(d.slot)] = true;
        m_dirty[size_t(d.slot)] = true;
    }
    m_run = SiteRun{true, event.tag1, event.tag2, event.time.wallMs, m_dropped};
    m_haveRun = true;
    publishRun();
    flush(true);
}

void SitePublisher::onReading(const Reading &event)
{
    if (!isValidSlot(event.slot))
        return;
    ++m_recentReports[size_t(event.slot)];
    const RunTrace::Device *device = m_session ? m_session->trace().device(event.slot) : nullptr;
    if ((event.box == 1 || event.box == 2) && m_inRun[size_t(event.slot)] && device) {
        // The box shows this reading. Its time moves on with every report even when what it
        // shows stays; watchers judge staleness on it, so it is published at least every 2 s.
        const size_t b = size_t(event.box - 1);
        const quint64 shown = device->boxes[b].shownRevision;
        qint64 &published = m_publishedReadingMs[size_t(event.slot)][b];
        if (shown != m_markedRevision[size_t(event.slot)][b] || event.time.wallMs - published >= kReadingTimeRefreshMs) {
            markChanged(event.slot);
            published = event.time.wallMs;
            m_markedRevision[size_t(event.slot)][b] = shown;
        }
    }
    if (!m_options.readings)
        return;
    if (int(m_readings.size()) >= m_options.readingQueueLimit) {
        m_readings.pop_front();
        ++m_dropped;
    }
    m_readings.push_back({event.slot, event});
}

void SitePublisher::onBox(const BoxChange &event)
{
    if (!isValidSlot(event.slot) || event.box < 1 || event.box > 2 || !m_inRun[size_t(event.slot)])
        return;
    markChanged(event.slot);
}

void SitePublisher::onLink(const LinkChange &event)
{
    if (!isValidSlot(event.slot) || !m_inRun[size_t(event.slot)])
        return;
    markChanged(event.slot);
}

void SitePublisher::onRunStopped(const RunStopped &)
{
    // Readings and last states go before the run message, so a watcher has the final figures when
    // it learns of the stop. m_inRun stays set, so a later reconnect still sends those states.
    flushReadings();
    flush(true);
    m_run.running = false;
    publishRun();
}

// A change of a reader whose last state went out long enough ago is published as soon as the
// event loop is back from the run's work; one that comes sooner waits for the next change after
// the interval (its value is then the freshest), or at the latest for the periodic flush.
void SitePublisher::markChanged(int slot)
{
    const size_t s = size_t(slot);
    m_dirty[s] = true;
    if (m_clock.elapsed() - m_lastSentMs[s] >= m_options.stateIntervalMs && !m_ready[s]) {
        m_ready[s] = true;
        if (!m_soonTimer.isActive())
            m_soonTimer.start();
    }
}

void SitePublisher::flush(bool force)
{
    if (!live())
        return;
    const qint64 now = m_clock.elapsed();
    for (int slot = 1; slot <= kMaxSlot; ++slot) {
        const size_t s = size_t(slot);
        const bool ready = m_ready[s];
        m_ready[s] = false;
        if (!m_dirty[s])
            continue;
        if (!force && !ready && now - m_lastSentMs[s] < m_options.stateIntervalMs + kLateFlushMs)
            continue;
        if (!canPublish())
            return;
        if (!m_session)
            return;
        const ReaderState state = siteReaderState(m_session->trace(), slot, m_rates[s]);
        if (m_client->publish(readerStateTopic(m_prefix, slot), encodeReaderState(state), 1, true)) {
            m_dirty[s] = false;
            m_lastSentMs[s] = now;
            ++m_publishedStates;
        }
    }
    if (m_haveRun && m_dropped != m_droppedPublished && canPublish())
        publishRun();
}

void SitePublisher::flushReadings()
{
    if (m_readings.empty() || !canPublish())
        return;
    // One message per reader per batch, oldest first.
    std::array<QList<Reading>, kSlotTableSize> batches;
    size_t taken = 0;
    // The cap bounds the work and message size of one call; the rest waits for the next tick of
    // the timer.
    while (taken < m_readings.size() && taken < 20000) {
        const QueuedReading &q = m_readings[taken];
        batches[size_t(q.slot)].append(q.reading);
        ++taken;
    }
    for (int slot = 1; slot <= kMaxSlot; ++slot) {
        if (batches[size_t(slot)].isEmpty())
            continue;
        if (!m_client->publish(readerReadingsTopic(m_prefix, slot), encodeReadings(slot, batches[size_t(slot)]), 0,
                               false))
            return; // the connection went: what is still queued waits for the next one
    }
    // Done after the last batch was accepted, and removes just the readings counted in `taken`.
    m_readings.erase(m_readings.begin(), m_readings.begin() + qsizetype(taken));
}

void SitePublisher::updateRates()
{
    m_historyIndex = (m_historyIndex + 1) % 10;
    for (int slot = 1; slot <= kMaxSlot; ++slot) {
        const size_t s = size_t(slot);
        if (!m_inRun[s])
            continue;
        auto &history = m_reportHistory[s];
        history[size_t(m_historyIndex)] = m_recentReports[s];
        m_recentReports[s] = 0;
        int sum = 0;
        for (int n : history)
            sum += n;
        const double rate = sum / 10.0;
        const double old = m_rates[s];
        // A rate that moves a little is not worth a message of its own.
        if (std::abs(rate - old) >= qMax(0.5, old * 0.1) || (rate == 0 && old != 0)) {
            m_rates[s] = rate;
            m_dirty[s] = true;
        }
    }
}

} // namespace korvi
