#include "web/shareserver.h"

#include "web/sharelanguage.h"
#include "web/sharemessage.h"
#include "web/shareroute.h"
#include "session/runsession.h"
#include "web/sharerun.h"

#include <QDateTime>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>
#include <QWebSocket>

#include <functional>
#include <sys/socket.h>

// Stands outside the namespace because Q_INIT_RESOURCE cannot be used inside one.
static void initShareResources()
{
    Q_INIT_RESOURCE(web);
}

namespace korvi {

namespace {

// How long a refused connection stays open after its answer, so the client reads the answer
// before the connection is reset.
constexpr int kLingerMs = 2000;

// Bytes a page may leave unread before it counts as gone: a phone that stopped reading must not
// make the program hold the whole run for it.
constexpr qint64 kMaxPageBacklog = 1 << 20;

// A client's WebSocket frames must be masked (RFC 6455 §5.1); Qt WebSockets 6.4 takes unmasked
// ones. This reads each frame's header as its bytes arrive, before the page's WebSocket reads
// them (scan() is connected to readyRead before the handshake, so it runs first), and closes the
// page at the first unmasked frame, before the WebSocket reads that frame. Positions count from
// the end of the handshake: `m_consumed` bytes were read by the WebSocket (measured after it
// read, by measure(), connected after it), `m_arrived` came, the next header starts at `m_next`.
class FrameCheck : public QObject
{
public:
    explicit FrameCheck(QTcpSocket *socket) : QObject(socket), m_socket(socket)
    {
        connect(socket, &QTcpSocket::readyRead, this, &FrameCheck::scan);
    }

    // The handshake is over and `page` reads the socket from now on: what is in the buffer
    // begins with a frame.
    void watch(QWebSocket *page)
    {
        m_page = page;
        m_watching = true;
        connect(m_socket, &QTcpSocket::readyRead, this, &FrameCheck::measure);
        scan();
    }

private:
    void scan()
    {
        if (!m_watching || !m_socket->isOpen())
            return;
        const qint64 available = m_socket->bytesAvailable();
        m_arrived = m_consumed + available;
        if (m_next >= m_arrived)
            return;
        const QByteArray bytes = m_socket->peek(available);
        while (m_next < m_arrived) {
            const qint64 at = m_next - m_consumed;
            const qint64 left = bytes.size() - at;
            if (at < 0 || left < 2)
                return;
            const auto *head = reinterpret_cast<const uchar *>(bytes.constData() + at);
            if (!(head[1] & 0x80)) {
                m_watching = false;
                if (m_page)
                    m_page->close(QWebSocketProtocol::CloseCodeProtocolError, QStringLiteral("unmasked frame"));
                return;
            }
            quint64 length = head[1] & 0x7f;
            int headSize = 2;
            if (length == 126) {
                if (left < 4)
                    return;
                length = qFromBigEndian<quint16>(head + 2);
                headSize = 4;
            } else if (length == 127) {
                if (left < 10)
                    return;
                // Beyond any message allowed: the WebSocket refuses it itself.
                length = qMin<quint64>(qFromBigEndian<quint64>(head + 2), quint64(1) << 40);
                headSize = 10;
            }
            m_next += headSize + 4 + qint64(length);
        }
    }
    void measure()
    {
        if (m_socket->isOpen())
            m_consumed = m_arrived - m_socket->bytesAvailable();
    }

    QTcpSocket *m_socket;
    QPointer<QWebSocket> m_page;
    bool m_watching = false;
    qint64 m_consumed = 0;
    qint64 m_arrived = 0;
    qint64 m_next = 0;
};

} // namespace

// In front of the HTTP server: each new connection is held here until it has sent one whole
// request that checkShareRequest() passes, and only then handed on with its bytes still unread
// (peeked, never read): a WebSocket handshake to the share's own WebSocket server, anything else
// to the HTTP server. Qt HttpServer 6.4 reads and buffers whatever a connection sends (a body
// without end, a request that never ends) before any handler of ours sees it, takes conflicting
// lengths as they come and hands a WebSocket on with no way to look at its frames; looking at
// the bytes before it does is the least code that keeps the limits without a second HTTP parser
// serving the pages. A connection that waits too long gets 408, one too large 413, a malformed
// one 400; each is closed without reading on.
class ShareServer::Front : public QTcpServer
{
public:
    explicit Front(ShareServer *server) : QTcpServer(server), m_server(server) {}

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        // Every descriptor is the program's too (readers' links, files): past the bound a
        // connection is closed unheard, whatever it would have sent.
        if (findChildren<QTcpSocket *>(Qt::FindDirectChildrenOnly).size() > kMaxConnections) {
            socket->abort();
            socket->deleteLater();
            m_server->countRefusal();
            return;
        }
        m_waiting.removeAll(nullptr);
        if (m_waiting.size() >= kMaxWaitingConnections) {
            QTcpSocket *oldest = m_waiting.takeFirst();
            oldest->abort();
            oldest->deleteLater();
            m_server->countRefusal();
        }
        m_waiting.append(socket);
        // The system holds what does not fit, so a client sending without end fills no memory here.
        socket->setReadBufferSize(kMaxRequestBytes);
        auto *deadline = new QTimer(socket);
        deadline->setObjectName(QStringLiteral("deadline"));
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, socket, [this, socket] {
            if (m_waiting.contains(socket))
                refuse(socket, 408, QStringLiteral("no whole request in time"));
            else
                socket->abort(); // answered, and the answer not taken
        });
        deadline->start(kRequestTimeoutMs);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { inspect(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            if (m_waiting.removeOne(socket))
                socket->deleteLater();
        });
    }

private:
    void inspect(QTcpSocket *socket)
    {
        if (!socket->isOpen())
            return;
        const QByteArray bytes = socket->peek(kMaxRequestBytes);
        const ShareRequestCheck check = checkShareRequest(bytes);
        switch (check.verdict) {
        case ShareRequestCheck::Verdict::Incomplete:
            return;
        case ShareRequestCheck::Verdict::Refused:
            refuse(socket, check.status, check.reason);
            return;
        case ShareRequestCheck::Verdict::Complete:
            break;
        }
        // One request a connection: bytes after it would reach the HTTP server unchecked, and a
        // WebSocket client sends nothing before the handshake's answer.
        if (bytes.size() > check.length) {
            refuse(socket, 400, QStringLiteral("one request per connection"));
            return;
        }
        if (check.upgrade) {
            const auto [status, why] = m_server->webSocketRefusal(check);
            if (status != 0) {
                refuse(socket, status, why);
                return;
            }
        }
        m_waiting.removeOne(socket);
        socket->disconnect(this);
        auto *deadline = socket->findChild<QTimer *>(QStringLiteral("deadline"), Qt::FindDirectChildrenOnly);
        if (check.upgrade) {
            // A page's WebSocket lives on; the WebSocket server owns the socket from here.
            delete deadline;
            m_server->m_upgrading.removeIf([](const auto &entry) { return entry.value().isNull(); });
            m_server->m_upgrading.insert({socket->peerAddress(), socket->peerPort()}, new FrameCheck(socket));
            m_server->m_webSockets.handleConnection(socket);
        } else {
            // An answer must be taken: a connection that takes none of it for this long goes (a
            // plan that takes longer to download over a slow network is never cut while it moves).
            deadline->start(kRequestTimeoutMs);
            connect(socket, &QTcpSocket::bytesWritten, deadline, qOverload<>(&QTimer::start));
            addPendingConnection(socket);
            emit newConnection();
        }
        // Both read on the next readyRead only: the request is in the buffer now.
        emit socket->readyRead();
    }

    void refuse(QTcpSocket *socket, int status, const QString &reason)
    {
        m_waiting.removeOne(socket);
        socket->disconnect(this);
        static const QHash<int, QByteArray> phrases = {{400, "Bad Request"},
                                                       {403, "Forbidden"},
                                                       {404, "Not Found"},
                                                       {408, "Request Timeout"},
                                                       {413, "Content Too Large"},
                                                       {503, "Service Unavailable"},
                                                       {501, "Not Implemented"}};
        const QByteArray body = reason.toUtf8() + '\n';
        socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + phrases.value(status, "Error") +
                      "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        // The rest is never read. Closing with it unread would reset the connection, and the
        // client would lose the answer with it: the answer is followed by the end of our side
        // only, and the connection goes when the client closes or kLingerMs later.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        const auto endOurSide = [socket] {
            if (socket->bytesToWrite() == 0 && socket->state() == QAbstractSocket::ConnectedState)
                ::shutdown(int(socket->socketDescriptor()), SHUT_WR);
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, endOurSide);
        socket->flush();
        endOurSide();
        if (auto *deadline = socket->findChild<QTimer *>(QStringLiteral("deadline"), Qt::FindDirectChildrenOnly))
            deadline->start(kLingerMs);
    }

    ShareServer *m_server;
    // In the order they came.
    QList<QPointer<QTcpSocket>> m_waiting;
};

namespace {

QByteArray resource(const char *name)
{
    QFile file(QStringLiteral(":/web/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The HTTP server's own messages name the request's address, which holds the token: they are
// kept out of every log, whatever logging rules are set.
QLoggingCategory::CategoryFilter g_previousFilter = nullptr;
void quietHttpServer(QLoggingCategory *category)
{
    // The earlier filter applies the usual logging rules; running it first gives the lines below
    // the last word. It is still null while installFilter() runs this function over the categories
    // that already exist, hence the test.
    if (g_previousFilter)
        g_previousFilter(category);
    if (qstrncmp(category->categoryName(), "qt.httpserver", 13) == 0) {
        category->setEnabled(QtDebugMsg, false);
        category->setEnabled(QtInfoMsg, false);
        category->setEnabled(QtWarningMsg, false);
    }
}

// The page as it is served in `language`: named in its <html lang>, by which its script picks its
// words (words.js holds every language's).
QByteArray pageIn(ShareLanguage language)
{
    QByteArray page = resource("index.html");
    page.replace("<html lang=\"en\">", "<html lang=\"" + shareLanguageTag(language).toLatin1() + "\">");
    return page;
}

QByteArray toText(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

ShareServer::ShareServer(RunSession &session, QObject *parent) : QAbstractHttpServer(parent), m_session(session)
{
    initShareResources();
    static const bool quiet = [] {
        g_previousFilter = QLoggingCategory::installFilter(quietHttpServer);
        return true;
    }();
    Q_UNUSED(quiet);
    m_clock.start();
    m_soon.setSingleShot(true);
    m_soon.setInterval(0);
    connect(&m_soon, &QTimer::timeout, this, &ShareServer::flushReaders);
    m_late.setSingleShot(true);
    m_late.setTimerType(Qt::PreciseTimer);
    connect(&m_late, &QTimer::timeout, this, &ShareServer::flushReaders);
    connect(&m_webSockets, &QWebSocketServer::newConnection, this, &ShareServer::acceptWebSocket);
    // The model holds each event before the session tells of it.
    connect(&session.trace(), &RunTrace::deviceChanged, this, &ShareServer::readerChanged);
    connect(&session, &RunSession::runStarted, this, [this] {
        // A new run's tags are located afresh.
        m_positions.fill(std::nullopt);
        runChanged();
    });
    connect(&session, &RunSession::runStopped, this, &ShareServer::runChanged);
}

// Positions come at most ten times a second per tag from the locator: sent as they come.
void ShareServer::setTagPosition(int box, const TagPosition &position)
{
    if (box < 1 || box > 2)
        return;
    m_positions[size_t(box - 1)] = position;
    sendAll(sharePositionJson(box, position));
}

QList<int> ShareServer::runSlots() const
{
    QList<int> readers;
    if (const RunStarted *started = m_session.trace().started()) {
        for (const RunDevice &d : started->devices)
            readers.append(d.slot);
    }
    return readers;
}

ShareServer::~ShareServer()
{
    // Every page is closed now, not when the event loop gets to it. Taken out of the list first:
    // closing a page tells this server, which would otherwise change the list while it is walked.
    std::vector<Page> pages = std::move(m_pages);
    m_pages.clear();
    for (Page &page : pages) {
        // Cuts the connection to dropPage() before the abort, so that no pageCountChanged goes out
        // from a server being destroyed. The sockets themselves are deleted with `pages` at the
        // end of this body.
        page.socket->disconnect(this);
        page.socket->abort();
    }
    if (m_tcp)
        m_tcp->close();
}

bool ShareServer::start(const QHostAddress &address, quint16 port, QString *error)
{
    if (m_tcp) {
        *error = QStringLiteral("already shared");
        return false;
    }
    auto *tcp = new Front(this);
    if (!tcp->listen(address, port)) {
        *error = QStringLiteral("cannot listen on %1:%2: %3")
                     .arg(address.toString())
                     .arg(port)
                     .arg(tcp->errorString());
        delete tcp;
        return false;
    }
    m_tokens = ShareTokens::generate();
    m_tcp = tcp;
    m_address = address;
    m_port = tcp->serverPort();
    bind(tcp);
    return true;
}

// A URL needs brackets around an IPv6 address to tell its colons from the one before the port. A
// wildcard address is no destination for a browser, so the machine's first non-loopback IPv4
// address is used instead, or loopback when there is none.
QString ShareServer::linkHost() const
{
    if (m_address != QHostAddress::Any && m_address != QHostAddress::AnyIPv4 && m_address != QHostAddress::AnyIPv6)
        return m_address.protocol() == QAbstractSocket::IPv6Protocol ? QStringLiteral("[%1]").arg(m_address.toString())
                                                                      : m_address.toString();
    for (const QHostAddress &a : QNetworkInterface::allAddresses()) {
        if (!a.isLoopback() && a.protocol() == QAbstractSocket::IPv4Protocol)
            return a.toString();
    }
    return QStringLiteral("127.0.0.1");
}

QString ShareServer::viewLink(const QString &host) const
{
    return QStringLiteral("http://%1:%2/%3/").arg(host).arg(m_port).arg(QString::fromLatin1(m_tokens.view));
}

QString ShareServer::surveyLink(const QString &host) const
{
    return QStringLiteral("http://%1:%2/%3/").arg(host).arg(m_port).arg(QString::fromLatin1(m_tokens.survey));
}

void ShareServer::setLayout(const ShareLayout &layout)
{
    m_layout = layout;
    sendAll(layoutJson());
}

// The survey is neither copied nor deleted here, so its owner must call this with null before
// destroying it. Null is an ordinary value: pages are told that no survey is available, and
// pageMessage() refuses points.
void ShareServer::setSurvey(ShareSurvey *survey)
{
    m_survey = survey;
    surveyChanged();
}

void ShareServer::surveyChanged()
{
    sendAll(surveyJson());
}

bool ShareServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    const QUrl url = request.url();
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    const ShareRoute route = routeShareRequest(target, m_tokens);
    // The page and what a browser shows of an old link speak the phone's language.
    QByteArray acceptLanguage;
    for (const auto &[name, value] : request.headers()) {
        if (name.compare("Accept-Language", Qt::CaseInsensitive) == 0)
            acceptLanguage += (acceptLanguage.isEmpty() ? "" : ",") + value;
    }
    const ShareLanguage language = pickShareLanguage(acceptLanguage);
    const QByteArray languageTag = shareLanguageTag(language).toLatin1();
    // The token is in the address: no page of ours links elsewhere, and none may learn it.
    const auto write = [&](const QByteArray &body, const QByteArray &type, QHttpServerResponder::StatusCode status) {
        responder.write(body,
                        {{"Content-Type", type},
                         {"Content-Language", languageTag},
                         {"Vary", "Accept-Language"},
                         {"Cache-Control", "no-store"},
                         {"Referrer-Policy", "no-referrer"},
                         {"X-Content-Type-Options", "nosniff"},
                         {"Connection", "close"},
                         {"Content-Security-Policy",
                          "default-src 'self'; img-src 'self'; connect-src 'self'; frame-ancestors 'none'"}},
                        status);
    };
    using Status = QHttpServerResponder::StatusCode;
    // Every answer closes its connection (the page's few requests each open one): a second
    // request on it would reach the HTTP server without the front's checks.
    const auto close = qScopeGuard([socket] {
        socket->disconnect(SIGNAL(readyRead()));
        socket->disconnectFromHost();
    });
    if (route.access == ShareAccess::None) {
        write(language == ShareLanguage::TraditionalChinese
                  ? QByteArrayLiteral("禁止存取：此連結無效或已失效，請向分享者索取新連結。\n")
                  : QByteArrayLiteral("Forbidden: this link is not valid (any more). Ask for a new one.\n"),
              "text/plain; charset=utf-8", Status::Forbidden);
        return true;
    }
    if (request.method() != QHttpServerRequest::Method::Get) {
        write("Only GET\n", "text/plain; charset=utf-8", Status::MethodNotAllowed);
        return true;
    }
    switch (route.resource) {
    case ShareResource::Page:
        write(pageIn(language), "text/html; charset=utf-8", Status::Ok);
        break;
    case ShareResource::Words:
        write(resource("words.js"), "text/javascript; charset=utf-8", Status::Ok);
        break;
    case ShareResource::Script:
        write(resource("app.js"), "text/javascript; charset=utf-8", Status::Ok);
        break;
    case ShareResource::Style:
        write(resource("app.css"), "text/css; charset=utf-8", Status::Ok);
        break;
    case ShareResource::Plan:
        if (m_layout.plan.isEmpty())
            write("No floor plan\n", "text/plain; charset=utf-8", Status::NotFound);
        else
            write(m_layout.plan, m_layout.planType, Status::Ok);
        break;
    case ShareResource::Socket:
        write("WebSocket only\n", "text/plain; charset=utf-8", Status::BadRequest);
        break;
    case ShareResource::NotFound:
        write("Not found\n", "text/plain; charset=utf-8", Status::NotFound);
        break;
    }
    return true;
}

std::pair<int, QString> ShareServer::webSocketRefusal(const ShareRequestCheck &handshake)
{
    const ShareRoute route = routeShareRequest(handshake.target, m_tokens);
    // A browser names the page that opens a WebSocket: only our own page may, the share's address
    // as the browser reached it. The links name an address, never a host name: a page of a name
    // that was pointed at this machine afterwards (DNS rebinding) is no page of ours. A client
    // that is no browser sends no Origin.
    const auto isAddress = [](const QByteArray &host) {
        QByteArray name = host;
        if (name.startsWith('[')) // [v6]:port
            name = name.mid(1, name.indexOf(']') - 1);
        else if (name.count(':') == 1)
            name = name.left(name.indexOf(':'));
        return !QHostAddress(QString::fromLatin1(name)).isNull();
    };
    const bool ownOrigin = handshake.origin.isEmpty() ||
                           (isAddress(handshake.host) &&
                            handshake.origin.compare("http://" + handshake.host, Qt::CaseInsensitive) == 0);
    if (route.access == ShareAccess::None || !ownOrigin)
        return {403, QStringLiteral("Forbidden")};
    if (route.resource != ShareResource::Socket)
        return {404, QStringLiteral("Not found")};
    if (pageCount() >= kMaxPages) {
        countRefusal();
        return {503, QStringLiteral("Too many pages open; try again later")};
    }
    return {0, QString()};
}

void ShareServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

void ShareServer::countRefusal()
{
    ++m_refused;
    emit connectionRefused();
}

void ShareServer::acceptWebSocket()
{
    while (m_webSockets.hasPendingConnections()) {
        std::unique_ptr<QWebSocket> socket(m_webSockets.nextPendingConnection());
        if (!socket)
            continue;
        const ShareRoute route = routeShareRequest(socket->requestUrl().path(QUrl::FullyEncoded).toLatin1(), m_tokens);
        QWebSocketProtocol::CloseCode refusal = QWebSocketProtocol::CloseCodeNormal;
        QString why;
        if (route.access == ShareAccess::None || route.resource != ShareResource::Socket) {
            refusal = QWebSocketProtocol::CloseCodePolicyViolated;
            why = QStringLiteral("forbidden");
        } else if (int(m_pages.size()) >= kMaxPages) {
            refusal = QWebSocketProtocol::CloseCode(1013); // try again later
            why = QStringLiteral("too many pages open");
            countRefusal();
        }
        if (!why.isEmpty()) {
            QWebSocket *raw = socket.release();
            raw->setParent(this);
            connect(raw, &QWebSocket::disconnected, raw, &QObject::deleteLater);
            raw->close(refusal, why);
            continue;
        }
        QWebSocket *raw = socket.get();
        if (const QPointer<QObject> frames = m_upgrading.take({raw->peerAddress(), raw->peerPort()}))
            static_cast<FrameCheck *>(frames.data())->watch(raw);
        raw->setMaxAllowedIncomingMessageSize(kMaxShareMessage);
        raw->setMaxAllowedIncomingFrameSize(kMaxShareMessage);
        connect(raw, &QWebSocket::textMessageReceived, this,
                [this, raw](const QString &text) { pageMessage(raw, text); });
        connect(raw, &QWebSocket::binaryMessageReceived, this, [raw] {
            raw->close(QWebSocketProtocol::CloseCodeDatatypeNotSupported, QStringLiteral("text only"));
        });
        connect(raw, &QWebSocket::disconnected, this, [this, raw] { dropPage(raw); });
        const bool survey = route.access == ShareAccess::Survey;
        m_pages.push_back({std::move(socket), survey});
        send(raw, helloJson(survey));
        send(raw, shareRunJson(m_session.trace()));
        for (int slot : runSlots())
            send(raw, readerMessage(slot));
        for (int box = 1; box <= 2; ++box) {
            if (m_positions[size_t(box - 1)])
                send(raw, sharePositionJson(box, *m_positions[size_t(box - 1)]));
        }
        send(raw, surveyJson());
        emit pageCountChanged(pageCount());
    }
}

void ShareServer::dropPage(QWebSocket *socket)
{
    for (auto it = m_pages.begin(); it != m_pages.end(); ++it) {
        if (it->socket.get() == socket) {
            // Deleted once its own signal is over.
            it->socket.release()->deleteLater();
            m_pages.erase(it);
            emit pageCountChanged(pageCount());
            return;
        }
    }
}

void ShareServer::pageMessage(QWebSocket *socket, const QString &text)
{
    const auto page = std::find_if(m_pages.begin(), m_pages.end(),
                                   [socket](const Page &p) { return p.socket.get() == socket; });
    if (page == m_pages.end())
        return;
    const ShareMessage message = parseShareMessage(text.toUtf8());
    // The code for the page's own words in the phone's language, the English text for a client
    // without them.
    const auto refuse = [&](ShareRefusal why) {
        send(socket, QJsonObject{{QStringLiteral("t"), QStringLiteral("refused")},
                                 {QStringLiteral("code"), shareRefusalCode(why)},
                                 {QStringLiteral("why"), shareRefusalText(why)}});
    };
    switch (message.kind) {
    case ShareMessage::Kind::Invalid:
        refuse(message.refusal);
        return;
    case ShareMessage::Kind::Ping:
        send(socket, QJsonObject{{QStringLiteral("t"), QStringLiteral("pong")}});
        return;
    case ShareMessage::Kind::Take:
    case ShareMessage::Kind::Undo:
        break;
    }
    if (!page->survey) {
        refuse(ShareRefusal::ViewOnly);
        return;
    }
    if (!m_survey) {
        refuse(ShareRefusal::NoSurveyHere);
        return;
    }
    const ShareRefusal problem = message.kind == ShareMessage::Kind::Take ? m_survey->takePointAt(message.pos)
                                                                          : m_survey->undoLastPoint();
    if (problem != ShareRefusal::None)
        refuse(problem);
    else
        send(socket, QJsonObject{{QStringLiteral("t"), message.kind == ShareMessage::Kind::Take
                                                           ? QStringLiteral("taken")
                                                           : QStringLiteral("undone")}});
}

void ShareServer::send(QWebSocket *socket, const QJsonObject &message)
{
    // The backlog is tested before the new message is added: at exactly 1048576 unsent bytes the
    // message still goes out, at one more the page is cut off. abort() raises the disconnected
    // signal, so m_pages may have changed when this returns.
    if (socket->bytesToWrite() > kMaxPageBacklog) {
        socket->abort(); // the page stopped reading; it reconnects and gets everything anew
        return;
    }
    socket->sendTextMessage(QString::fromUtf8(toText(message)));
}

void ShareServer::sendAll(const QJsonObject &message)
{
    if (m_pages.empty())
        return;
    const QString text = QString::fromUtf8(toText(message));
    // A copy: an aborted page leaves the list while it is walked.
    std::vector<QPointer<QWebSocket>> sockets;
    for (const Page &p : m_pages)
        sockets.emplace_back(p.socket.get());
    for (const QPointer<QWebSocket> &s : sockets) {
        if (!s)
            continue;
        if (s->bytesToWrite() > kMaxPageBacklog)
            s->abort();
        else
            s->sendTextMessage(text);
    }
}

QJsonObject ShareServer::readerMessage(int slot) const
{
    // The page works out ages against the program's clock, not its own.
    QJsonObject message = shareReaderJson(m_session.trace(), slot);
    message.insert(QStringLiteral("now"), double(QDateTime::currentMSecsSinceEpoch()));
    return message;
}

QJsonObject ShareServer::layoutJson() const
{
    QJsonArray readers;
    for (const ShareReader &r : m_layout.readers)
        readers.append(QJsonObject{{QStringLiteral("slot"), r.slot},
                                   {QStringLiteral("name"), r.name},
                                   {QStringLiteral("x"), r.pos.x()},
                                   {QStringLiteral("y"), r.pos.y()}});
    return QJsonObject{{QStringLiteral("t"), QStringLiteral("layout")},
                       {QStringLiteral("name"), m_layout.name},
                       {QStringLiteral("plan"), !m_layout.plan.isEmpty()},
                       {QStringLiteral("w"), m_layout.planSize.width()},
                       {QStringLiteral("h"), m_layout.planSize.height()},
                       {QStringLiteral("readers"), readers}};
}

// insert() replaces the value of an existing key, so hello is the layout message under another "t"
// with the role added; a field added to layoutJson() reaches both.
QJsonObject ShareServer::helloJson(bool survey) const
{
    QJsonObject hello = layoutJson();
    hello.insert(QStringLiteral("t"), QStringLiteral("hello"));
    hello.insert(QStringLiteral("role"), survey ? QStringLiteral("survey") : QStringLiteral("view"));
    return hello;
}

// With no survey the message still has all its fields: both flags false and an empty list.
QJsonObject ShareServer::surveyJson() const
{
    QJsonArray points;
    if (m_survey) {
        for (const ShareSurvey::Point &p : m_survey->surveyPoints())
            points.append(QJsonObject{{QStringLiteral("n"), p.number},
                                      {QStringLiteral("x"), p.pos.x()},
                                      {QStringLiteral("y"), p.pos.y()},
                                      {QStringLiteral("heard"), p.heard}});
    }
    return QJsonObject{{QStringLiteral("t"), QStringLiteral("survey")},
                       {QStringLiteral("available"), m_survey != nullptr},
                       {QStringLiteral("surveying"), m_survey && m_survey->isSurveying()},
                       {QStringLiteral("points"), points}};
}

void ShareServer::runChanged()
{
    m_dirty.clear();
    m_ready.clear();
    m_soon.stop();
    m_late.stop();
    sendAll(shareRunJson(m_session.trace()));
    const QList<int> readers = runSlots();
    for (int slot : readers)
        sendAll(readerMessage(slot));
    const qint64 now = m_clock.elapsed();
    for (int slot : readers)
        m_lastSent.insert(slot, now);
}

void ShareServer::readerChanged(int slot)
{
    if (m_pages.empty())
        return;
    m_dirty.insert(slot);
    if (m_ready.contains(slot))
        return;
    const qint64 lastSent = m_lastSent.value(slot, -kMinReaderIntervalMs);
    if (m_clock.elapsed() - lastSent >= kMinReaderIntervalMs) {
        m_ready.insert(slot);
        if (!m_soon.isActive())
            m_soon.start();
    } else {
        armLateFlush(lastSent + kMinReaderIntervalMs + kLateFlushMs);
    }
}

void ShareServer::armLateFlush(qint64 due)
{
    if (m_late.isActive() && m_lateDue <= due)
        return;
    m_lateDue = due;
    m_late.start(int(qMax<qint64>(0, due - m_clock.elapsed())));
}

void ShareServer::flushReaders()
{
    const qint64 now = m_clock.elapsed();
    qint64 nextLate = -1;
    for (auto it = m_dirty.begin(); it != m_dirty.end();) {
        const qint64 lastSent = m_lastSent.value(*it, -kMinReaderIntervalMs);
        const qint64 late = lastSent + kMinReaderIntervalMs + kLateFlushMs;
        if (m_ready.contains(*it) || late <= now) {
            sendAll(readerMessage(*it));
            m_lastSent.insert(*it, now);
            it = m_dirty.erase(it);
        } else {
            nextLate = nextLate < 0 ? late : qMin(nextLate, late);
            ++it;
        }
    }
    m_ready.clear();
    if (m_late.isActive() && (nextLate < 0 || m_lateDue < nextLate))
        m_late.stop(); // armed for a reader sent just now
    if (nextLate >= 0)
        armLateFlush(nextLate);
}

} // namespace korvi
