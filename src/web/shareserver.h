#pragma once

#include "survey/locator.h"
#include "web/sharelayout.h"
#include "web/sharerequest.h"
#include "web/sharetoken.h"

#include <QAbstractHttpServer>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWebSocketServer>
#include <array>
#include <memory>
#include <optional>
#include <vector>

class QTcpServer;
class QWebSocket;

namespace korvi {

class RunSession;

// Serves the live map to browsers on the network: the page, its script and style, the floor plan
// and one WebSocket per page that carries the run as it goes and the page's survey actions. Every
// request needs one of the share's tokens as the first path segment; anything else gets 403 and
// no data. The share lasts as long as this object: deleting it closes the port and every
// connection. Widget-free.
class ShareServer : public QAbstractHttpServer
{
    Q_OBJECT
public:
    static constexpr quint16 kDefaultPort = 8950;
    // Pages open at once; one more is told so and closed.
    static constexpr int kMaxPages = 20;
    // Connections that have not yet sent a whole request. One more closes the one that has waited
    // longest, so connections held open without a word cannot keep a phone out: a phone sends its
    // request as soon as it is connected.
    static constexpr int kMaxWaitingConnections = 32;
    // TCP connections at once (waiting, being answered, refused and closing, pages); one more is
    // closed at once. Well above kMaxWaitingConnections and kMaxPages together: it bounds what
    // lingers, each connection being a descriptor the program also needs for its readers.
    static constexpr int kMaxConnections = 128;
    // A connection that has not sent a whole request this long after it opened is answered 408
    // and closed; one that takes none of its answer for this long is closed.
    static constexpr int kRequestTimeoutMs = 5000;
    // Longest request (line, headers and any body) read; a longer one gets 413 and is closed
    // unread. Every connection carries one request (the answer closes it) or one WebSocket.
    static constexpr qint64 kMaxRequestBytes = kMaxShareRequest;
    // A page hears of one reader at most this often (4 a second). A change that comes after the
    // interval goes out at once; one that comes sooner waits for the reader's next change after
    // the interval (its value is then the freshest), or at the latest kLateFlushMs past it.
    static constexpr int kMinReaderIntervalMs = 250;
    static constexpr int kLateFlushMs = 120;

    // Shows the runs of `session`, which must outlive the server, from its model: a share begun
    // in the middle of a run shows it whole.
    explicit ShareServer(RunSession &session, QObject *parent = nullptr);
    ~ShareServer() override;

    // Makes fresh tokens and listens on `address`:`port` (port 0: any free one). False with
    // *error set when the port cannot be had.
    bool start(const QHostAddress &address, quint16 port, QString *error);
    quint16 port() const { return m_port; }
    QHostAddress address() const { return m_address; }
    const ShareTokens &tokens() const { return m_tokens; }

    // The two links: map and table; and map, table and survey actions. `host` is where the
    // phone reaches this machine (linkHost()).
    QString viewLink(const QString &host) const;
    QString surveyLink(const QString &host) const;
    // The host to put in the links: the address listened on, or for any address this machine's
    // first network address that is not loopback (loopback when it has none).
    QString linkHost() const;

    void setLayout(const ShareLayout &layout);
    // The survey that survey links act on; nullptr for none (headless runs have none).
    void setSurvey(ShareSurvey *survey);
    // The survey's points or state changed: every page is told.
    void surveyChanged();

    int pageCount() const { return int(m_pages.size()); }
    // Connections closed unheard since the share started because too many were waiting, and
    // pages refused because kMaxPages were open: a phone may have been kept out.
    int refusedConnections() const { return m_refused; }

signals:
    void pageCountChanged(int pages);
    void connectionRefused();

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    class Front;

    struct Page
    {
        std::unique_ptr<QWebSocket> socket;
        bool survey = false;
    };

    void acceptWebSocket();
    void pageMessage(QWebSocket *socket, const QString &text);
    void dropPage(QWebSocket *socket);
    void sendAll(const QJsonObject &message);
    void send(QWebSocket *socket, const QJsonObject &message);
    QJsonObject helloJson(bool survey) const;
    QJsonObject layoutJson() const;
    QJsonObject readerMessage(int slot) const;
    QJsonObject surveyJson() const;
    void readerChanged(int slot);
    void flushReaders();
    void armLateFlush(qint64 due);
    void runChanged();

    void countRefusal();
    // Why a WebSocket handshake is refused before it is answered: a status and a text; 0 to
    // accept it.
    std::pair<int, QString> webSocketRefusal(const ShareRequestCheck &handshake);

    // Whoever locates the tags says where they are (sharePositionJson); the pages hear each at
    // once, and a page that opens hears the last ones of this run.
public:
    void setTagPosition(int box, const TagPosition &position);
    bool hasPosition(int box) const { return box >= 1 && box <= 2 && m_positions[size_t(box - 1)].has_value(); }

private:
    QList<int> runSlots() const;

    RunSession &m_session;
    std::array<std::optional<TagPosition>, 2> m_positions;
    QTcpServer *m_tcp = nullptr;
    int m_refused = 0;
    QWebSocketServer m_webSockets{QStringLiteral("korvi-signal-test"), QWebSocketServer::NonSecureMode};
    // Handshakes handed to m_webSockets, by the client's address and port: the check of their
    // frames, until the page is accepted.
    QHash<std::pair<QHostAddress, quint16>, QPointer<QObject>> m_upgrading;
    ShareTokens m_tokens;
    QHostAddress m_address;
    quint16 m_port = 0;
    ShareLayout m_layout;
    ShareSurvey *m_survey = nullptr;
    std::vector<Page> m_pages;
    // Readers whose news waits; those of them that changed after their interval (sent as soon as
    // the event loop is back from the run's work); when each was last sent (on m_clock).
    QSet<int> m_dirty;
    QSet<int> m_ready;
    QHash<int, qint64> m_lastSent;
    QElapsedTimer m_clock;
    QTimer m_soon;      // sends the ready readers
    QTimer m_late;      // sends what waited kLateFlushMs past its interval
    qint64 m_lateDue = -1; // when m_late fires (on m_clock), while it is active
};

} // namespace korvi
