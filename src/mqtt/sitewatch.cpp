#include "mqtt/sitewatch.h"

#include "monitor/colourscale.h"
#include "mqtt/mqttclient.h"

#include <QDateTime>
#include <QImage>
#include <QDebug>

namespace korvi {

void SiteHearing::listening(qint64 nowMs)
{
    if (m_listeningMs == 0)
        m_listeningMs = nowMs;
}

void SiteHearing::heard(bool retained, const std::optional<SiteStatus> &status, qint64 nowMs)
{
    if (!retained)
        m_heardMs = nowMs;
    else if (status && status->timeMs != 0)
        m_heardMs = qMax(m_heardMs, qMin(status->timeMs, nowMs)); // a site clock ahead is not the future
}

std::optional<qint64> SiteHearing::silentFor(qint64 nowMs, qint64 silenceMs) const
{
    const qint64 since = m_heardMs != 0 ? m_heardMs : m_listeningMs;
    if (since == 0 || nowMs - since <= silenceMs)
        return std::nullopt;
    return nowMs - since;
}

QString SiteHearing::notHeardText(qint64 silentMs)
{
    return QStringLiteral("not heard for %1 s").arg(silentMs / 1000);
}

SiteWatch::SiteWatch(std::unique_ptr<MqttClient> client, const QString &prefix, QObject *parent)
    : QObject(parent), m_client(std::move(client)), m_prefix(prefix)
{
    m_client->setSubscriptions({statusTopic(prefix), layoutTopic(prefix), planTopic(prefix), runTopic(prefix),
                                prefix + QStringLiteral("/readers/+/state")});
    connect(m_client.get(), &MqttClient::messageReceived, this,
            [this](const QString &topic, const QByteArray &payload, bool retained) {
                const bool status = classifyTopic(m_prefix, topic).kind == SiteTopic::Kind::Status;
                QString error;
                m_hearing.heard(retained, status ? parseSiteStatus(payload, &error) : std::nullopt,
                                QDateTime::currentMSecsSinceEpoch());
                onMessage(topic, payload);
            });
    connect(m_client.get(), &MqttClient::connectFailed, this, [this](const QString &reason) {
        if (reason == m_lastProblem)
            return;
        m_lastProblem = reason;
        emit notice(QStringLiteral("MQTT: cannot watch %1: %2; retrying").arg(m_client->target().displayUrl(), reason));
    });
    connect(m_client.get(), &MqttClient::connectionLost, this, [this](const QString &reason) {
        m_lastProblem = reason;
        emit notice(QStringLiteral("MQTT: lost the broker %1 (%2); reconnecting").arg(m_client->target().displayUrl(), reason));
    });
    connect(m_client.get(), &MqttClient::connected, this, [this] {
        m_hearing.listening(QDateTime::currentMSecsSinceEpoch());
        if (!m_lastProblem.isEmpty())
            emit notice(QStringLiteral("MQTT: watching %1 again").arg(m_client->target().displayUrl()));
        m_lastProblem.clear();
    });
}

SiteWatch::~SiteWatch() = default;

bool SiteWatch::open(QString *error)
{
    return m_client->open(error);
}

bool SiteWatch::isConnected() const
{
    return m_client->isConnected();
}

std::optional<qint64> SiteWatch::silentFor() const
{
    return m_hearing.silentFor(QDateTime::currentMSecsSinceEpoch());
}

const ReaderState *SiteWatch::state(int slot) const
{
    if (!isValidSlot(slot) || !m_states[size_t(slot)])
        return nullptr;
    return &*m_states[size_t(slot)];
}

void SiteWatch::ignore(const QString &topic, const QString &why)
{
    ++m_ignored;
    if (m_ignored <= kReportedFaults) {
        emit notice(QStringLiteral("MQTT: ignored a message on %1: %2%3")
                        .arg(topic.left(200), why,
                             m_ignored == kReportedFaults ? QStringLiteral(" (further ones are only counted)")
                                                          : QString()));
    }
}

void SiteWatch::onMessage(const QString &topic, const QByteArray &payload)
{
    const SiteTopic kind = classifyTopic(m_prefix, topic);
    QString error;
    switch (kind.kind) {
    case SiteTopic::Kind::Unknown:
    case SiteTopic::Kind::ReaderReadings:
        ignore(topic, QStringLiteral("not a topic of the site"));
        return;
    case SiteTopic::Kind::Status:
        if (const std::optional<bool> online = parseStatus(payload, &error)) {
            m_online = *online;
            emit statusChanged();
        } else if (payload.isEmpty()) {
            m_online.reset(); // the retained status was removed
            emit statusChanged();
        } else
            ignore(topic, error);
        return;
    case SiteTopic::Kind::Layout:
        if (std::optional<SiteLayout> layout = parseLayout(payload, &error)) {
            m_layout = std::move(layout);
            emit siteChanged();
        } else if (!payload.isEmpty())
            ignore(topic, error);
        return;
    case SiteTopic::Kind::Plan:
        if (payload.size() > kMaxPlanPayload) {
            ignore(topic, QStringLiteral("a plan of %1 bytes, more than the %2 allowed").arg(payload.size()).arg(kMaxPlanPayload));
            return;
        }
        if (!payload.isEmpty() && QImage::fromData(payload).isNull()) {
            ignore(topic, QStringLiteral("the plan is no picture"));
            return;
        }
        m_plan = payload;
        m_planKnown = true;
        emit siteChanged();
        return;
    case SiteTopic::Kind::Run:
        if (std::optional<SiteRun> run = parseRun(payload, &error)) {
            m_run = std::move(run);
            emit runChanged();
        } else if (!payload.isEmpty())
            ignore(topic, error);
        return;
    case SiteTopic::Kind::ReaderState:
        if (payload.isEmpty()) {
            m_states[size_t(kind.slot)].reset();
            emit readerChanged(kind.slot);
        } else if (std::optional<ReaderState> state = parseReaderState(payload, kind.slot, &error)) {
            m_states[size_t(kind.slot)] = std::move(state);
            emit readerChanged(kind.slot);
        } else
            ignore(topic, error);
        return;
    }
}

WatchSource::WatchSource(SiteWatch *watch, const QList<DeviceRecord> &devices, const QString &tag1,
                         const QString &tag2, QObject *parent)
    : RunEventSource(parent), m_watch(watch), m_devices(devices), m_tag1(tag1), m_tag2(tag2),
      m_wallClock([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    m_staleTimer.setInterval(250);
    connect(&m_staleTimer, &QTimer::timeout, this, &WatchSource::updateAll);
}

EventTime WatchSource::now() const
{
    return {m_clock.milliseconds(), m_wallClock()};
}

void WatchSource::start()
{
    if (m_running)
        return;
    m_running = true;
    RunStarted started;
    started.time = now();
    started.tag1 = m_tag1;
    started.tag2 = m_tag2;
    m_inRun.fill(false);
    for (const DeviceRecord &d : m_devices) {
        if (!isValidSlot(d.UnitNo))
            continue;
        m_inRun[size_t(d.UnitNo)] = true;
        m_shown[size_t(d.UnitNo)] = Shown{};
        started.devices.append({d.UnitNo, d.DeviceName, d.DeviceType,
                                d.Manner == kMannerTcp ? QStringLiteral("%1:%2").arg(d.IPAddress).arg(d.PortNo)
                                                       : QStringLiteral("COM%1").arg(d.ComPortNo)});
    }
    connect(m_watch, &SiteWatch::readerChanged, this, &WatchSource::update);
    connect(m_watch, &SiteWatch::statusChanged, this, &WatchSource::updateAll);
    emit runStarted(started);
    m_staleTimer.start();
    updateAll();
}

void WatchSource::stop()
{
    if (!m_running)
        return;
    m_running = false;
    m_staleTimer.stop();
    disconnect(m_watch, nullptr, this, nullptr);
    emit runStopped({now()});
}

void WatchSource::updateAll()
{
    for (int slot = 1; slot <= kMaxSlot; ++slot) {
        if (m_inRun[size_t(slot)])
            update(slot);
    }
}

void WatchSource::update(int slot)
{
    if (!m_running || !isValidSlot(slot) || !m_inRun[size_t(slot)])
        return;
    const EventTime time = now();
    const ReaderState *state = m_watch->state(slot);
    // Offline, or no state at all: nothing live is known of this reader.
    const bool offline = m_watch->online() == std::optional<bool>(false);
    Shown &shown = m_shown[size_t(slot)];

    std::optional<LinkState> link;
    if (offline)
        link = LinkState::Closed;
    else if (state && state->linkKnown)
        link = state->link;
    if (link && link != shown.link) {
        shown.link = link;
        emit linkChanged({time, slot, *link});
    }
    for (int b = 0; b < 2; ++b) {
        BoxReport want = state ? state->boxes[size_t(b)] : BoxReport{};
        bool stale = false;
        if (want.state == BoxState::Band && time.wallMs - want.timeMs > kStaleMs) {
            want = BoxReport{BoxState::Grey, 0, 0, want.tag, 0};
            stale = true;
        }
        if (offline && want.state != BoxState::White) {
            want = BoxReport{BoxState::Grey, 0, 0, want.tag, 0};
            stale = true;
        }
        BoxReport &was = shown.boxes[size_t(b)];
        if (want.state == was.state && want.value == was.value && want.timeMs == was.timeMs)
            continue;
        if (want.state == BoxState::Band && want.timeMs != was.timeMs) {
            Reading reading;
            reading.time = {time.tick, want.timeMs};
            reading.slot = slot;
            reading.box = b + 1;
            reading.tag = (want.tag.isEmpty() ? (b == 0 ? m_tag1 : m_tag2) : want.tag).toLatin1();
            reading.value = want.value;
            reading.band = want.band;
            emit readingDecoded(reading);
        }
        if (want.state != was.state || want.value != was.value) {
            BoxChange change;
            change.time = time;
            change.slot = slot;
            change.box = b + 1;
            change.state = want.state;
            change.value = want.value;
            change.band = want.band;
            change.stale = stale;
            emit boxChanged(change);
        }
        was = want;
    }
}

} // namespace korvi
