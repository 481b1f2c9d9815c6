#include "mqtt/mqttclient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <cstring>
#include <mosquitto.h>
#include <mutex>
#include <utility>

namespace korvi {

namespace {

constexpr int kKeepAliveSeconds = 15;

void initLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

QString errorText(int rc)
{
    // Here the cause is in errno, so call this right after the failing library call, before
    // something else overwrites it.
    if (rc == MOSQ_ERR_ERRNO)
        return QString::fromLocal8Bit(std::strerror(errno));
    return QString::fromUtf8(mosquitto_strerror(rc));
}

} // namespace

MqttClient::MqttClient(const MqttTarget &target, const QString &clientName, QObject *parent)
    : QObject(parent), m_target(target)
{
    // Client ids are at most 23 characters for every broker.
    m_clientId = QStringLiteral("%1-%2-%3")
                     .arg(clientName.left(8))
                     .arg(QCoreApplication::applicationPid() % 100000)
                     .arg(QRandomGenerator::global()->generate() % 100000);
    m_miscTimer.setInterval(250);
    connect(&m_miscTimer, &QTimer::timeout, this, [this] {
        if (m_mosq && m_socket >= 0)
            afterIo(mosquitto_loop_misc(m_mosq));
    });
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &MqttClient::attempt);
    m_readPause.setSingleShot(true);
    m_readPause.setInterval(0);
    connect(&m_readPause, &QTimer::timeout, this, [this] {
        if (!m_readNotifier)
            return;
        m_readNotifier->setEnabled(true);
        int pending = 0;
        if (::ioctl(m_socket, FIONREAD, &pending) == 0 && pending > 0)
            readAvailable();
    });
}

MqttClient::~MqttClient()
{
    m_closing = true;
    // The notifiers go first, because mosquitto_destroy closes the descriptor they watch.
    dropSocket();
    if (m_mosq)
        mosquitto_destroy(m_mosq);
}

// Only stored here: open() hands it to the library, so a later call has no effect. An empty topic
// means no will.
void MqttClient::setWill(const QString &topic, const QByteArray &payload, bool retain)
{
    m_willTopic = topic;
    m_willPayload = payload;
    m_willRetain = retain;
}

// onConnect sends these to the broker, so a change made while connected takes effect at the next
// connection.
void MqttClient::setSubscriptions(const QStringList &filters, int qos)
{
    m_subscriptions = filters;
    m_subscriptionQos = qos;
}

bool MqttClient::open(QString *error)
{
    initLibrary();
    m_mosq = mosquitto_new(m_clientId.toUtf8().constData(), true, this);
    if (!m_mosq) {
        *error = QStringLiteral("cannot set up an MQTT client: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    mosquitto_int_option(m_mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    // The library's default of 20 QoS 1 messages in flight caps a publisher at 20 per round trip
    // to the broker, which a busy machine stretches; the caller bounds what it leaves unacknowledged.
    mosquitto_int_option(m_mosq, MOSQ_OPT_SEND_MAXIMUM, kMaxInFlight);
    // Small messages go out at once, not held back for more to fill a segment.
    mosquitto_int_option(m_mosq, MOSQ_OPT_TCP_NODELAY, 1);
    mosquitto_connect_callback_set(m_mosq, &MqttClient::onConnect);
    mosquitto_message_callback_set(m_mosq, &MqttClient::onMessage);
    mosquitto_publish_callback_set(m_mosq, &MqttClient::onPublish);
    mosquitto_unsubscribe_callback_set(m_mosq, [](struct mosquitto *, void *self, int) {
        auto *client = static_cast<MqttClient *>(self);
        if (client->m_pendingUnsubscribes > 0)
            --client->m_pendingUnsubscribes;
    });
    if (!m_target.user.isEmpty() || !m_target.password.isEmpty()) {
        const QByteArray user = m_target.user.toUtf8();
        const QByteArray password = m_target.password.toUtf8();
        mosquitto_username_pw_set(m_mosq, user.constData(), m_target.password.isEmpty() ? nullptr : password.constData());
    }
    if (!m_willTopic.isEmpty()) {
        mosquitto_will_set(m_mosq, m_willTopic.toUtf8().constData(), int(m_willPayload.size()),
                           m_willPayload.constData(), 1, m_willRetain);
    }
    if (m_target.tls) {
        if (m_target.caFile.isEmpty() || !QFileInfo(m_target.caFile).isReadable()) {
            *error = m_target.caFile.isEmpty()
                         ? QStringLiteral("mqtts:// needs the broker's certificate authority: --mqtt-ca FILE")
                         : QStringLiteral("cannot read the certificate authority file %1").arg(m_target.caFile);
            return false;
        }
        const int rc = mosquitto_tls_set(m_mosq, m_target.caFile.toLocal8Bit().constData(), nullptr, nullptr,
                                         nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            *error = QStringLiteral("cannot use the certificate authority file %1: %2").arg(m_target.caFile, errorText(rc));
            return false;
        }
    }
    attempt();
    return true;
}

void MqttClient::attempt()
{
    // A listener may close the client while lost() is emitting, and lost() then still starts the
    // timer; this check ends that attempt.
    if (m_closing)
        return;
    // A reconnect may bring another descriptor, so notifiers of the old one must be gone first.
    dropSocket();
    const QByteArray host = m_target.host.toUtf8();
    const int rc = m_attempted ? mosquitto_reconnect_async(m_mosq)
                               : mosquitto_connect_async(m_mosq, host.constData(), m_target.port, kKeepAliveSeconds);
    m_attempted = true;
    if (rc != MOSQ_ERR_SUCCESS || mosquitto_socket(m_mosq) < 0) {
        const QString reason = errorText(rc);
        emit connectFailed(reason);
        // Up to a fifth is added at random, which spreads out clients that lost the same broker:
        // with m_retryMs at 1000 the wait is 1000 to 1200 ms, and the next base is 2000, or
        // kMaxRetryMs if lower.
        m_retryTimer.start(m_retryMs + int(QRandomGenerator::global()->bounded(m_retryMs / 5 + 1)));
        m_retryMs = qMin(m_retryMs * 2, kMaxRetryMs);
        return;
    }
    watchSocket();
}

void MqttClient::watchSocket()
{
    m_socket = mosquitto_socket(m_mosq);
    m_readNotifier = new QSocketNotifier(m_socket, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &MqttClient::readAvailable);
    m_writeNotifier = new QSocketNotifier(m_socket, QSocketNotifier::Write, this);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, [this] { afterIo(mosquitto_loop_write(m_mosq, 16)); });
    updateWriteInterest();
    m_miscTimer.start();
}

// The library reads one packet per call when nothing of QoS 1 is queued; a busy watcher would go
// round the event loop once per message. Every packet already in the socket is read at once,
// up to a bound that keeps timers and other sockets served.
void MqttClient::readAvailable()
{
    for (int i = 0; i < 500; ++i) {
        const quint64 before = m_packetsRead;
        const int rc = mosquitto_loop_read(m_mosq, 1);
        if (rc != MOSQ_ERR_SUCCESS || m_socket < 0) {
            afterIo(rc);
            return;
        }
        // A call that brought no message or acknowledgement found the socket empty (or a packet
        // not yet whole, or one of the rare others): the notifier tells when there is more. No
        // system call per packet to ask.
        if (m_packetsRead == before)
            break;
    }
    afterIo(MOSQ_ERR_SUCCESS);
    if (m_readPause.interval() > 0 && m_readNotifier && m_socket >= 0) {
        m_readNotifier->setEnabled(false);
        m_readPause.start();
    }
}

void MqttClient::dropSocket()
{
    m_miscTimer.stop();
    m_readPause.stop();
    for (QSocketNotifier **n : {&m_readNotifier, &m_writeNotifier}) {
        if (*n) {
            (*n)->setEnabled(false);
            (*n)->deleteLater();
            *n = nullptr;
        }
    }
    m_socket = -1;
}

// A socket is writable nearly all the time, so a write notifier left on with nothing to send would
// spin the event loop.
void MqttClient::updateWriteInterest()
{
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(mosquitto_want_write(m_mosq));
}

void MqttClient::afterIo(int rc)
{
    if (!m_mosq || m_socket < 0)
        return;
    // The library closes the socket itself on some faults (a keep-alive not answered).
    if (rc != MOSQ_ERR_SUCCESS || mosquitto_socket(m_mosq) != m_socket) {
        lost(rc == MOSQ_ERR_SUCCESS ? QStringLiteral("the broker does not answer") : errorText(rc));
        return;
    }
    updateWriteInterest();
}

void MqttClient::lost(const QString &reason)
{
    dropSocket();
    const bool wasConnected = m_connected;
    m_connected = false;
    m_unacknowledged = 0;
    if (m_closing)
        return;
    // A broker that refused the connection closes it: that close is the refusal, not a reason
    // of its own (it would read as if no broker were listening). A refusal is not mended by
    // retrying at once either, so retries after one come less often.
    const QString refusal = std::exchange(m_refusal, QString());
    if (wasConnected) {
        m_retryMs = kFirstRetryMs;
        emit connectionLost(reason);
    } else {
        emit connectFailed(refusal.isEmpty() ? reason : refusal);
    }
    m_retryTimer.start(m_retryMs + int(QRandomGenerator::global()->bounded(m_retryMs / 5 + 1)));
    m_retryMs = qMin(m_retryMs * 2, refusal.isEmpty() ? kMaxRetryMs : kMaxRefusedRetryMs);
}

void MqttClient::onConnect(struct mosquitto *, void *self, int rc)
{
    auto *client = static_cast<MqttClient *>(self);
    if (rc != 0) {
        // The broker closes the connection; the next read reports it and a retry follows.
        QString reason = QString::fromUtf8(mosquitto_connack_string(rc));
        if (rc == 4 || rc == 5)
            reason = QStringLiteral("the broker refused the user name or password (%1)").arg(reason);
        client->m_refusal = reason;
        emit client->connectFailed(reason);
        return;
    }
    client->m_connected = true;
    client->m_retryMs = kFirstRetryMs;
    client->m_unacknowledged = 0;
    for (const QString &filter : std::as_const(client->m_subscriptions))
        mosquitto_subscribe(client->m_mosq, nullptr, filter.toUtf8().constData(), client->m_subscriptionQos);
    emit client->connected();
    client->updateWriteInterest();
}

void MqttClient::onMessage(struct mosquitto *, void *self, const struct mosquitto_message *message)
{
    auto *client = static_cast<MqttClient *>(self);
    ++client->m_packetsRead;
    if (client->m_closing)
        return;
    emit client->messageReceived(QString::fromUtf8(message->topic),
                                 QByteArray(static_cast<const char *>(message->payload), message->payloadlen),
                                 message->retain);
}

void MqttClient::onPublish(struct mosquitto *, void *self, int)
{
    auto *client = static_cast<MqttClient *>(self);
    ++client->m_packetsRead;
    if (client->m_unacknowledged > 0)
        --client->m_unacknowledged;
    if (!client->m_closing)
        emit client->acknowledged();
}

bool MqttClient::publish(const QString &topic, const QByteArray &payload, int qos, bool retain)
{
    if (!m_connected || m_socket < 0)
        return false;
    const int rc = mosquitto_publish(m_mosq, nullptr, topic.toUtf8().constData(), int(payload.size()),
                                     payload.constData(), qos, retain);
    if (rc != MOSQ_ERR_SUCCESS) {
        // Other errors, such as a payload that is too large, turn down just this message and leave
        // the connection up.
        if (rc == MOSQ_ERR_NO_CONN || rc == MOSQ_ERR_CONN_LOST || rc == MOSQ_ERR_ERRNO)
            lost(errorText(rc));
        return false;
    }
    if (qos > 0)
        ++m_unacknowledged;
    // The library may not have written the whole message yet; the rest goes out through the write
    // notifier.
    updateWriteInterest();
    return true;
}

void MqttClient::closeWith(const QString &topic, const QByteArray &payload, int waitMs)
{
    m_retryTimer.stop();
    m_closing = true; // what still comes is not passed on
    if (m_connected && m_socket >= 0) {
        // The library closes its socket as soon as the goodbye is written. Whatever the broker
        // sent that is still unread then (a subscribed message, an acknowledgement) makes that
        // close a reset, and a broker that sees the reset before the goodbye publishes the last
        // will after all. So first nothing more is subscribed, and every acknowledgement is in.
        m_pendingUnsubscribes = 0;
        for (const QString &filter : std::as_const(m_subscriptions)) {
            if (mosquitto_unsubscribe(m_mosq, nullptr, filter.toUtf8().constData()) == MOSQ_ERR_SUCCESS)
                ++m_pendingUnsubscribes;
        }
        if (!topic.isEmpty() &&
            mosquitto_publish(m_mosq, nullptr, topic.toUtf8().constData(), int(payload.size()), payload.constData(), 1,
                              true) == MOSQ_ERR_SUCCESS)
            ++m_unacknowledged;
        // Shutting down: a short wait for the last bytes is all the blocking this client does.
        QElapsedTimer waited;
        waited.start();
        const int socket = mosquitto_socket(m_mosq);
        while (socket >= 0 && (m_unacknowledged > 0 || m_pendingUnsubscribes > 0) && waited.elapsed() < waitMs) {
            if (mosquitto_want_write(m_mosq) && mosquitto_loop_write(m_mosq, 16) != MOSQ_ERR_SUCCESS)
                break;
            pollfd readable{socket, POLLIN, 0};
            if (::poll(&readable, 1, 5) < 0 && errno != EINTR)
                break;
            if ((readable.revents & POLLIN) && mosquitto_loop_read(m_mosq, 1) != MOSQ_ERR_SUCCESS)
                break;
        }
        mosquitto_disconnect(m_mosq);
        while (mosquitto_want_write(m_mosq) && waited.elapsed() < waitMs) {
            if (mosquitto_loop_write(m_mosq, 16) != MOSQ_ERR_SUCCESS)
                break;
            if (mosquitto_want_write(m_mosq))
                QThread::msleep(5);
        }
    }
    m_connected = false;
    dropSocket();
}

} // namespace korvi
