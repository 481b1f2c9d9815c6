#pragma once

#include "mqtt/mqtturl.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

struct mosquitto;
struct mosquitto_message;
class QSocketNotifier;

namespace korvi {

// One connection to an MQTT broker (libmosquitto), driven by the Qt event loop through its
// socket: nothing here ever waits for the broker. It connects, keeps the connection alive,
// reconnects with back-off after any loss, and subscribes again after every connect.
//
// publish() refuses (returns false) while there is no connection; what is to be published later
// is the caller's to keep, so the caller decides what a full queue drops.
class MqttClient : public QObject
{
    Q_OBJECT
public:
    // `clientName` starts the client id; the process id and a random part follow, so two
    // programs never take each other's session.
    MqttClient(const MqttTarget &target, const QString &clientName, QObject *parent = nullptr);
    ~MqttClient() override; // disconnects without waiting: the broker publishes the will

    // Before open(): the last will the broker publishes when this client goes without a goodbye.
    void setWill(const QString &topic, const QByteArray &payload, bool retain);
    // Topic filters subscribed after every connect. Watchers take QoS 0: what they need is the
    // latest retained state, which a new connection brings again, and QoS 0 delivery is not held
    // to the broker's window of unacknowledged messages.
    void setSubscriptions(const QStringList &filters, int qos = 0);
    // For a subscriber of many small messages: after each read the socket rests `ms`, so the next
    // read takes what came meanwhile in one go instead of a wake-up per message. A message waits at
    // most that much longer. 0 (the default): read as messages come.
    void setReadPauseMs(int ms) { m_readPause.setInterval(ms); }

    // Sets up TLS and credentials and starts connecting. False (and *error) for a fault of the
    // set-up that no retry mends, such as an unreadable CA file.
    bool open(QString *error);
    bool isConnected() const { return m_connected; }
    // False while not connected. QoS 1 messages count as unacknowledged until the broker has them.
    bool publish(const QString &topic, const QByteArray &payload, int qos, bool retain);
    int unacknowledged() const { return m_unacknowledged; }
    // Publishes `topic` = `payload` (retained) and disconnects cleanly, waiting up to `waitMs`
    // for it to go out: a publisher that ends on purpose says "offline" itself. An empty `topic`
    // publishes nothing: a clean goodbye, after which the broker publishes no last will.
    void closeWith(const QString &topic, const QByteArray &payload, int waitMs);

    const MqttTarget &target() const { return m_target; }
    // Reconnect delays: the first, doubled after each failed attempt up to the last.
    static constexpr int kFirstRetryMs = 100;
    static constexpr int kMaxRetryMs = 500;
    // After the broker refused the connection (password, not allowed): a refusal stays until
    // someone mends the account, and each retry is one more failed login at the broker.
    static constexpr int kMaxRefusedRetryMs = 5000;
    static constexpr int kMaxInFlight = 1000;

signals:
    void connected();
    // The connection went (broker stopped, network, refused after connect); reconnecting.
    void connectionLost(const QString &reason);
    // An attempt failed (refused, wrong password, not allowed, TLS); retrying with back-off.
    void connectFailed(const QString &reason);
    void messageReceived(const QString &topic, const QByteArray &payload, bool retained);
    // The broker acknowledged a QoS 1 publish.
    void acknowledged();

private:
    static void onConnect(struct mosquitto *, void *self, int rc);
    static void onMessage(struct mosquitto *, void *self, const struct mosquitto_message *message);
    static void onPublish(struct mosquitto *, void *self, int mid);
    void attempt();
    void watchSocket();
    void readAvailable();
    void dropSocket();
    void lost(const QString &reason);
    void afterIo(int rc);
    void updateWriteInterest();

    MqttTarget m_target;
    QString m_clientId;
    QString m_willTopic;
    QByteArray m_willPayload;
    bool m_willRetain = false;
    QStringList m_subscriptions;
    int m_subscriptionQos = 0;
    struct mosquitto *m_mosq = nullptr;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    int m_socket = -1;
    QTimer m_miscTimer;  // keep-alive and retries of QoS 1 messages
    QTimer m_retryTimer; // next connect attempt
    QTimer m_readPause;  // while active, the socket rests (setReadPauseMs)
    quint64 m_packetsRead = 0; // messages and acknowledgements read so far
    int m_retryMs = kFirstRetryMs;
    bool m_connected = false;
    bool m_attempted = false; // the first attempt gives the library host and port
    bool m_closing = false;
    int m_unacknowledged = 0;
    QString m_refusal; // the broker's answer to the attempt under way, when it refused
    int m_pendingUnsubscribes = 0; // while closing
};

} // namespace korvi
