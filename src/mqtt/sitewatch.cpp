/*
 * Turns the MQTT messages of one site into a model of it, and that model into run events.
 * SiteWatch sends each message through onMessage(), which notes the sign of life, samples the
 * site's clock, stores the parsed content and signals the change; plan pictures are decoded on a
 * worker thread. WatchSource compares a reader's stored state with what it last showed and emits
 * only the differences. It does so on the watch's signals and on a timer, because a reading also
 * goes stale when no message comes.
 */
#include "mqtt/sitewatch.h"

#include "monitor/colourscale.h"
#include "mqtt/mqttclient.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <utility>

namespace korvi {

// Only the first call counts, so a reconnect does not restart the measured silence. Zero stands
// for "not yet" here and in m_heardMs.
void SiteHearing::listening(qint64 nowMs)
{
    if (m_listeningMs == 0)
        m_listeningMs = nowMs;
}

// A live message proves the site was there on arrival. A retained one only proves when it was
// written, so its status time is used, capped at now: at 100000, a status stamped 130000 counts as
// 100000.
void SiteHearing::heard(bool retained, const std::optional<SiteStatus> &status, qint64 nowMs)
{
    if (!retained)
        m_heardMs = nowMs;
    else if (status && status->timeMs != 0)
        m_heardMs = qMax(m_heardMs, qMin(status->timeMs, nowMs)); // a site clock ahead is not the future
}

std::optional<qint64> SiteHearing::silentFor(qint64 nowMs, qint64 silenceMs) const
{
    // Until something is heard, silence runs from the start of listening. Before the first
    // connection there is neither time, and no silence is reported.
    const qint64 since = m_heardMs != 0 ? m_heardMs : m_listeningMs;
    if (since == 0 || nowMs - since <= silenceMs)
        return std::nullopt;
    return nowMs - since;
}

QString SiteHearing::notHeardText(qint64 silentMs)
{
    return QCoreApplication::translate("korvi::SiteHearing", "not heard for %1 s").arg(silentMs / 1000);
}

// ---- The site's clock ----

void SiteClock::sample(qint64 siteMs, qint64 deskMs)
{
    // An offset is the clock difference plus the delivery delay. Delay only adds, so the smallest
    // offset is the best estimate: site 1000 at desk 1500 gives 500, then site 2000 at desk 2400
    // gives 400 and drops the 500.
    const qint64 offset = deskMs - siteMs;
    // A larger offset than a newer one's never becomes the smallest again.
    while (!m_samples.empty() && m_samples.back().offsetMs >= offset)
        m_samples.pop_back();
    m_samples.push_back({deskMs, offset});
    // The sample just pushed lies within the window, so the loop ends before the queue is empty.
    while (m_samples.front().deskMs < deskMs - kWindowMs)
        m_samples.pop_front();
}

std::optional<qint64> SiteClock::offsetMs() const
{
    if (m_samples.empty())
        return std::nullopt;
    // Offsets rise from front to back, because sample() removes those not smaller than the new
    // one. The front is therefore the window's minimum.
    return m_samples.front().offsetMs;
}

std::optional<qint64> SiteClock::ageMs(qint64 siteMs, qint64 deskNowMs) const
{
    // With an offset of 400, a site time of 10000 is 10400 here, and at 11000 its age is 600.
    if (const std::optional<qint64> offset = offsetMs())
        return deskNowMs - (siteMs + *offset);
    // Without a sample the two clocks are compared directly. A time slightly ahead gives a
    // negative age, which callers see as fresh; one too far ahead has no usable age.
    if (siteMs - deskNowMs > kToleratedAheadMs)
        return std::nullopt;
    return deskNowMs - siteMs;
}

QString clockOffsetLine(std::optional<qint64> offsetMs)
{
    if (!offsetMs || qAbs(*offsetMs) < kFarOffMs)
        return QString();
    // Rounded to the nearest second: 61500 ms becomes 62 s, shown as "1 min 2 s". From an hour on
    // the seconds are dropped, so 3725 s is "1 h 2 min".
    const qint64 seconds = (qAbs(*offsetMs) + 500) / 1000;
    QString amount;
    if (seconds < 60)
        amount = QObject::tr("%1 s").arg(seconds);
    else if (seconds < 3600)
        amount = QObject::tr("%1 min %2 s").arg(seconds / 60).arg(seconds % 60);
    else
        amount = QObject::tr("%1 h %2 min").arg(seconds / 3600).arg(seconds / 60 % 60);
    // Offset = this computer's clock minus the site's: positive when the site's is behind.
    return *offsetMs > 0 ? QObject::tr("The site's clock is %1 behind this computer's.").arg(amount)
                         : QObject::tr("The site's clock is %1 ahead of this computer's.").arg(amount);
}

std::optional<qint64> statusHeartbeatTime(const QByteArray &payload)
{
    // Size and first byte are checked before parsing, so an oversized payload or one that is no
    // JSON object costs no parse.
    if (payload.size() > kMaxStatePayload || !payload.startsWith('{'))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(payload);
    const QJsonValue time = document.object().value(QStringLiteral("time"));
    if (!time.isString())
        return std::nullopt;
    const QDateTime at = QDateTime::fromString(time.toString(), Qt::ISODateWithMs);
    if (!at.isValid())
        return std::nullopt;
    return at.toMSecsSinceEpoch();
}

// ---- The watch ----

SiteWatch::SiteWatch(std::unique_ptr<MqttClient> client, const QString &prefix, QObject *parent)
    : QObject(parent), m_client(std::move(client)), m_prefix(prefix), m_alertsTopic(prefix + QStringLiteral("/alerts")),
      m_wallClock([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    // The plan last: a broker may drop the retained messages of later subscriptions while a large
    // plan is still on its way to this watch, and the readers matter more than the picture.
    m_client->setSubscriptions({statusTopic(prefix), layoutTopic(prefix), runTopic(prefix),
                                prefix + QStringLiteral("/readers/+/state"), m_alertsTopic,
                                planTopic(prefix)});
    // Reader states come by the thousand a second; a screen shows 60 frames.
    m_client->setReadPauseMs(kReadPauseMs);
    connect(m_client.get(), &MqttClient::messageReceived, this,
            [this](const QString &topic, const QByteArray &payload, bool retained) {
                onMessage(topic, payload, retained);
            });
    connect(m_client.get(), &MqttClient::connectFailed, this, [this](const QString &reason) {
        // Each retry can fail for the same reason; it is told once, until the reason changes or a
        // connection succeeds.
        if (reason == m_lastProblem)
            return;
        m_lastProblem = reason;
        emit notice(tr("MQTT: cannot watch %1: %2; retrying").arg(m_client->target().displayUrl(), reason));
    });
    connect(m_client.get(), &MqttClient::connectionLost, this, [this](const QString &reason) {
        m_lastProblem = reason;
        emit notice(tr("MQTT: lost the broker %1 (%2); reconnecting").arg(m_client->target().displayUrl(), reason));
    });
    connect(m_client.get(), &MqttClient::connected, this, [this] {
        m_hearing.listening(QDateTime::currentMSecsSinceEpoch());
        // A remembered problem means the user was told of trouble, so only then is the return
        // announced. A first connection without trouble stays quiet.
        if (!m_lastProblem.isEmpty())
            emit notice(tr("MQTT: watching %1 again").arg(m_client->target().displayUrl()));
        m_lastProblem.clear();
    });
}

SiteWatch::~SiteWatch()
{
    // A decode cannot be cut short; its picture goes with it.
    if (m_decoder) {
        // Disconnected first, so the finished handler, which uses this object, is not called
        // during destruction. That handler would also have deleted the thread, hence the delete
        // below.
        m_decoder->disconnect(this);
        m_decoder->wait();
        delete m_decoder;
    }
}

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
    // Points into the stored state: a later message for the slot changes or removes what it refers
    // to, so callers should not keep it.
    return &*m_states[size_t(slot)];
}

void SiteWatch::ignore(const QString &topic, const QString &why)
{
    // Counted before the test, so the last notice shown is the one that says further faults are
    // only counted. The topic comes from the broker and is cut to 200 characters.
    ++m_ignored;
    if (m_ignored <= kReportedFaults) {
        emit notice(tr("MQTT: ignored a message on %1: %2%3")
                        .arg(topic.left(200), why,
                             m_ignored == kReportedFaults ? tr(" (further ones are only counted)")
                                                          : QString()));
    }
}

void SiteWatch::onMessage(const QString &topic, const QByteArray &payload, bool retained)
{
    const SiteTopic kind = classifyTopic(m_prefix, topic);
    QString error;
    // Any message is a sign of life, even one ignored below. The status is parsed here only for
    // its time; its error is cleared, since the payload is parsed and judged again in the switch.
    m_hearing.heard(retained, kind.kind == SiteTopic::Kind::Status ? parseSiteStatus(payload, &error) : std::nullopt,
                    QDateTime::currentMSecsSinceEpoch());
    error.clear();
    const qint64 arrived = m_wallClock();
    // classifyTopic() reports the alerts topic as Unknown, so it must be caught before the switch,
    // which would ignore it. A bad payload leaves the previous alerts in place.
    if (kind.kind == SiteTopic::Kind::Unknown && topic == m_alertsTopic) {
        if (std::optional<QList<PublishedAlert>> alerts = parsePublishedAlerts(payload, &error)) {
            m_alerts = std::move(*alerts);
            emit alertsChanged();
        } else {
            ignore(topic, error);
        }
        return;
    }
    switch (kind.kind) {
    case SiteTopic::Kind::Unknown:
    case SiteTopic::Kind::ReaderReadings:
        ignore(topic, tr("not a topic of the site"));
        return;
    // A retained status is not sampled: the time it lay at the broker would count as clock offset.
    case SiteTopic::Kind::Status:
        // A heartbeat's time measures the site's clock, whatever else its payload says.
        if (const std::optional<qint64> time = statusHeartbeatTime(payload); time && !retained)
            m_clock.sample(*time, arrived);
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
        // An empty payload is no fault here, nor for the run below: the last content stays and
        // nothing is signalled.
        if (std::optional<SiteLayout> layout = parseLayout(payload, &error)) {
            m_layout = std::move(layout);
            emit siteChanged();
        } else if (!payload.isEmpty())
            ignore(topic, error);
        return;
    case SiteTopic::Kind::Plan:
        takePlan(topic, payload);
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
            // An empty payload removes the state, and the signal lets listeners see it go. An
            // invalid payload keeps the old state.
            m_states[size_t(kind.slot)].reset();
            emit readerChanged(kind.slot);
        } else if (std::optional<ReaderState> state = parseReaderState(payload, kind.slot, &error)) {
            // A live state was published at once after its newest reading.
            qint64 newest = 0;
            // Only boxes in Band give a reading time, and the newest is the one closest to the
            // moment of publishing: with 5000 and 5200, 5200 is sampled.
            for (const BoxReport &box : state->boxes) {
                if (box.state == BoxState::Band)
                    newest = std::max(newest, box.timeMs);
            }
            if (!retained && newest > 0)
                m_clock.sample(newest, arrived);
            m_states[size_t(kind.slot)] = std::move(state);
            emit readerChanged(kind.slot);
        } else
            ignore(topic, error);
        return;
    }
}

// Looks at the payload's length and picture header without decoding the pixels. An empty `problem`
// means the plan may be decoded; format and size are filled in as far as the checks got.
PlanHeader readPlanHeader(const QByteArray &payload)
{
    PlanHeader header;
    if (payload.size() > kMaxPlanPayload) {
        header.problem = QObject::tr("%1 MB, more than %2 MB")
                             .arg(double(payload.size()) / (1 << 20), 0, 'f', 1)
                             .arg(kMaxPlanPayload >> 20);
        return header;
    }
    QBuffer buffer;
    buffer.setData(payload);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    header.format = reader.format();
    // The format is found from the content. Only these three go on to decodePlan().
    if (header.format != "jpeg" && header.format != "png" && header.format != "bmp") {
        header.problem = QObject::tr("no JPEG, PNG or BMP picture");
        return header;
    }
    header.size = reader.size();
    if (!header.size.isValid()) {
        header.problem = QObject::tr("a %1 without a readable size").arg(QString::fromLatin1(header.format.toUpper()));
        return header;
    }
    const QSize limit = SiteWatch::kMaxPlanSize;
    const int longest = std::max(limit.width(), limit.height());
    // Either side may be as long as the limit's longer one, so a plan may stand upright, while the
    // area is limited too. With a limit of 400 x 300, 300 x 400 passes and 400 x 400 does not. The
    // 64-bit product cannot overflow.
    if (header.size.width() > longest || header.size.height() > longest ||
        qint64(header.size.width()) * header.size.height() > qint64(limit.width()) * limit.height()) {
        header.problem = QObject::tr("%1 x %2 pixels, more than %3 x %4")
                             .arg(header.size.width())
                             .arg(header.size.height())
                             .arg(limit.width())
                             .arg(limit.height());
    }
    return header;
}

// Runs on the worker thread, so it works on its arguments alone and touches no member of the
// watch.
QImage decodePlan(const QByteArray &payload, const QByteArray &format, QString *error)
{
    QBuffer buffer;
    buffer.setData(payload);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // With both detections off, only the handler of the format that readPlanHeader() accepted is
    // tried.
    reader.setDecideFormatFromContent(false);
    reader.setAutoDetectImageFormat(false);
    QImage picture = reader.read();
    if (picture.isNull())
        *error = reader.errorString();
    return picture;
}

// Qt's limit is in megabytes and holds for every QImageReader of the process. A decode that needs
// more fails, so this must run before the worker starts.
void SiteWatch::allowLargestPlan()
{
    // 32 bits a pixel, as JPEG and BMP plans are decoded, rounded up to whole megabytes.
    const int needMb = int((qint64(kMaxPlanSize.width()) * kMaxPlanSize.height() * 4 + (1 << 20) - 1) >> 20);
    if (QImageReader::allocationLimit() < needMb)
        QImageReader::setAllocationLimit(needMb);
}

// The refusal is stored before either signal goes out, so a listener to the notice already finds
// the new plan state.
void SiteWatch::refusePlan(const QString &topic, const QString &why, QSize size)
{
    m_plan = SitePlan{SitePlan::State::Refused, QImage(), size, why};
    ignore(topic, why);
    emit planChanged();
}

void SiteWatch::takePlan(const QString &topic, const QByteArray &payload)
{
    const QString name = topic.left(200);
    if (payload.size() > kMaxPlanPayload) {
        // Refused unseen: the next plan, whatever it is, is taken again.
        m_planHash.clear();
        // A decode already running goes on, but its generation no longer matches and its picture
        // is dropped.
        ++m_planGeneration;
        m_waiting.reset();
        m_planKnown = true;
        refusePlan(name, readPlanHeader(payload).problem);
        return;
    }
    const QByteArray hash = QCryptographicHash::hash(payload, QCryptographicHash::Sha256);
    // m_planKnown tells "no plan seen yet" from a remembered hash. An empty payload is hashed like
    // any other, so a repeated removal also ends here.
    if (m_planKnown && hash == m_planHash)
        return; // the same plan again (a publisher that reconnected)
    m_planHash = hash;
    m_planKnown = true;
    ++m_planGeneration;
    m_waiting.reset();
    if (payload.isEmpty()) {
        m_plan = SitePlan{};
        emit planChanged();
        return;
    }
    const PlanHeader header = readPlanHeader(payload);
    if (!header.problem.isEmpty()) {
        refusePlan(name, header.problem, header.size);
        return;
    }
    const QByteArray &format = header.format;
    const QSize &size = header.size;
    m_plan = SitePlan{SitePlan::State::Decoding, QImage(), size, QString()};
    emit planChanged();
    // One decode at a time, and only the newest plan waits: if B and then C arrive while A is
    // decoded, C replaces B and follows A.
    if (m_decoder)
        m_waiting = Waiting{payload, format, m_planGeneration};
    else
        decode(payload, format, m_planGeneration);
}

// Must be called only while m_decoder is null, since it overwrites the pointer. takePlan() checks
// this, and the finished handler clears it before calling again.
void SiteWatch::decode(const QByteArray &payload, const QByteArray &format, quint64 generation)
{
    allowLargestPlan();
    struct Result
    {
        QImage picture;
        QString error;
    };
    // Shared by the worker and the finished handler. The worker writes it before the thread
    // finishes and the handler reads it afterwards, so no lock is needed.
    auto result = std::make_shared<Result>();
    m_decoder = QThread::create(
        [payload, format, result] { result->picture = decodePlan(payload, format, &result->error); });
    const QString topic = planTopic(m_prefix);
    // With `this` as context the handler runs in the watch's own thread, so the plan members are
    // touched from one thread only.
    connect(m_decoder, &QThread::finished, this, [this, result, generation, format, topic] {
        m_decoder->deleteLater();
        m_decoder = nullptr;
        // Only the newest plan is kept; an older one's picture goes at once.
        if (generation == m_planGeneration) {
            if (result->picture.isNull()) {
                refusePlan(topic,
                           tr("a %1 that cannot be decoded (%2)")
                               .arg(QString::fromLatin1(format.toUpper()), result->error),
                           m_plan.size);
            } else {
                m_plan = SitePlan{SitePlan::State::Ready, result->picture, result->picture.size(), QString()};
                // The lambdas hold `result` until the thread object is deleted; emptied, it no
                // longer shares the pixels with m_plan.
                result->picture = QImage();
                emit planChanged();
            }
        }
        result->picture = QImage();
        if (m_waiting) {
            // Taken out before the call, so the same plan is not decoded a second time when this
            // decode ends.
            const Waiting next = *std::exchange(m_waiting, std::nullopt);
            decode(next.payload, next.format, next.generation);
        }
    });
    m_decoder->start(QThread::LowPriority);
}

WatchSource::WatchSource(SiteWatch *watch, const QList<DeviceRecord> &devices, const QString &tag1,
                         const QString &tag2, QObject *parent)
    : RunEventSource(parent), m_watch(watch), m_devices(devices), m_tag1(tag1), m_tag2(tag2),
      m_wallClock([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    // A reading that goes stale brings no message, so the boxes are checked again four times a
    // second.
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
    // Nothing shown in an earlier run may count as known, or update() would find no difference and
    // leave the new run without its first events.
    m_inRun.fill(false);
    for (const DeviceRecord &d : m_devices) {
        // A device with an invalid slot is left out of both the run and its start event; the slot
        // indexes the arrays below.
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
    // Sent before any state, so listeners know the run's devices first. updateAll() then passes on
    // what the watch already held, such as retained states.
    emit runStarted(started);
    m_staleTimer.start();
    updateAll();
}

void WatchSource::stop()
{
    if (!m_running)
        return;
    // Cleared first, so that update() emits nothing more once the run is stopping.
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
    // One time for the whole pass: the link and box events carry it, and the readings are aged by
    // it.
    const EventTime time = now();
    const ReaderState *state = m_watch->state(slot);
    // Offline, or no state at all: nothing live is known of this reader.
    const bool offline = m_watch->online() == std::optional<bool>(false);
    Shown &shown = m_shown[size_t(slot)];

    // Stays unset when the link is not known, and the link last shown then remains. An unknown
    // site status is not offline, so the reader's own link counts.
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
        if (want.state == BoxState::Band) {
            // Aged on this computer's clock; a reading whose age cannot be told yet is not shown
            // as fresh.
            const std::optional<qint64> age = m_watch->siteClock().ageMs(want.timeMs, time.wallMs);
            // Exactly kStaleMs is still fresh. The grey report has value and time zero, so the
            // next timer pass finds no difference and does not repeat the event.
            if (!age || *age > kStaleMs) {
                want = BoxReport{BoxState::Grey, 0, 0, want.tag, 0};
                stale = true;
            }
        }
        // A white box stays white; any other turns grey while the site is offline, however young
        // its reading.
        if (offline && want.state != BoxState::White) {
            want = BoxReport{BoxState::Grey, 0, 0, want.tag, 0};
            stale = true;
        }
        BoxReport &was = shown.boxes[size_t(b)];
        if (want.state == was.state && want.value == was.value && want.timeMs == was.timeMs)
            continue;
        // A new time is a new reading even when the value repeats; then readingDecoded goes out
        // without a boxChanged.
        if (want.state == BoxState::Band && want.timeMs != was.timeMs) {
            Reading reading;
            // The tick is that of this pass, while the wall time is the reading's own, converted
            // to this computer's clock.
            reading.time = {time.tick, m_watch->siteClock().toDesk(want.timeMs)};
            reading.slot = slot;
            reading.box = b + 1;
            // A report without a tag takes the run's: tag1 for box 1, tag2 for box 2.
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
        // What was shown is kept, not what was received: a box greyed as stale is stored with time
        // zero, so its next fresh reading counts as new.
        was = want;
    }
}

} // namespace korvi
