// Sharing the live map: the window's share dialog, pages on WebSockets following a run of readers
// on 127.0.0.1, survey points taken from a page as clicks on the floor plan, and what a browser
// may not do (no token, a view link's survey action, oversized requests, 50 connections).
#include "monitor/monitorfixture.h"
#include "support/scripteddialogs.h"

#include "app/mapcanvas.h"
#include "app/picturebox.h"
#include "survey/surveycontroller.h"
#include "survey/surveyfile.h"
#include "web/sharerefusal.h"
#include "web/shareserver.h"
#include "web/sharewindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QJsonArray>
#include <QDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QWebSocket>

using namespace monitortest;

namespace {

// A page: a WebSocket client that keeps every message it got.
struct Page
{
    QWebSocket socket;
    QList<QJsonObject> messages;
    bool closed = false;
    int closeCode = 0;

    explicit Page(const QString &url)
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket, [this](const QString &text) {
            messages.append(QJsonDocument::fromJson(text.toUtf8()).object());
        });
        QObject::connect(&socket, &QWebSocket::disconnected, &socket, [this] {
            closed = true;
            closeCode = socket.closeCode();
        });
        socket.open(QUrl(url));
    }
    QList<QJsonObject> of(const QString &type, int slot = 0) const
    {
        QList<QJsonObject> found;
        for (const QJsonObject &m : messages)
            if (m.value("t").toString() == type && (slot == 0 || m.value("slot").toInt() == slot))
                found.append(m);
        return found;
    }
    bool waitFor(const QString &type, int count = 1, int ms = 5000)
    {
        return QTest::qWaitFor([&] { return of(type).size() >= count; }, ms);
    }
    void send(const QByteArray &json) { socket.sendTextMessage(QString::fromUtf8(json)); }
};

// A raw HTTP request; returns the status code and puts the body in *body.
int httpGet(quint16 port, const QByteArray &request, QByteArray *body = nullptr)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(3000))
        return -1;
    s.write(request);
    QByteArray reply;
    // A reply cut short is judged by what came (a refused request may get no reply at all).
    const bool whole = QTest::qWaitFor(
        [&] {
            reply += s.readAll();
            const qsizetype end = reply.indexOf("\r\n\r\n");
            if (end < 0)
                return s.state() != QAbstractSocket::ConnectedState;
            const qsizetype at = reply.toLower().indexOf("content-length:");
            const int length = at < 0 ? 0 : reply.mid(at + 15, reply.indexOf('\r', at) - at - 15).trimmed().toInt();
            return reply.size() >= end + 4 + length;
        },
        5000);
    Q_UNUSED(whole);
    if (body)
        *body = reply.mid(reply.indexOf("\r\n\r\n") + 4);
    return reply.startsWith("HTTP/1.1 ") ? reply.mid(9, 3).toInt() : 0;
}

// A client frame as a browser sends it (masked) or as no browser may (unmasked).
QByteArray frame(const QByteArray &text, bool masked = true)
{
    QByteArray f;
    f.append(char(0x81));
    f.append(char((masked ? 0x80 : 0) | text.size()));
    const char key[4] = {0x12, 0x34, 0x56, 0x78};
    if (masked)
        f.append(key, 4);
    for (qsizetype i = 0; i < text.size(); ++i)
        f.append(masked ? char(text[i] ^ key[i % 4]) : text[i]);
    return f;
}

// The texts of the server's frames in `bytes` (after the handshake's answer); a close frame as
// "close:CODE".
QStringList serverFrames(const QByteArray &bytes)
{
    QStringList texts;
    qsizetype at = bytes.indexOf("\r\n\r\n");
    if (at < 0)
        return texts;
    at += 4;
    while (at + 2 <= bytes.size()) {
        const int opcode = uchar(bytes[at]) & 0x0f;
        qsizetype length = uchar(bytes[at + 1]) & 0x7f;
        qsizetype head = 2;
        if (length == 126) {
            if (at + 4 > bytes.size())
                break;
            length = (uchar(bytes[at + 2]) << 8) | uchar(bytes[at + 3]);
            head = 4;
        }
        if (at + head + length > bytes.size())
            break;
        const QByteArray payload = bytes.mid(at + head, length);
        texts.append(opcode == 8 ? QStringLiteral("close:%1").arg((uchar(payload[0]) << 8) | uchar(payload[1]))
                                 : QString::fromUtf8(payload));
        at += head + length;
    }
    return texts;
}

void clickAt(QWidget *widget, QPoint pos, Qt::MouseButton button = Qt::LeftButton)
{
    QWidget *top = widget->window();
    QTest::mouseClick(top->windowHandle(), button, {}, widget->mapTo(top, pos));
}

bool chooseFromMapMenu(TfrmMain *w, QPoint mapPos, const QString &entry)
{
    clickAt(w->imgMap, mapPos, Qt::RightButton);
    QMenu *menu = nullptr;
    if (!QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())); }, 2000))
        return false;
    for (QAction *action : menu->actions()) {
        if (action->text() == entry && action->isEnabled()) {
            QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(action).center());
            return true;
        }
    }
    menu->close();
    return false;
}

} // namespace

class TstShareServer : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    FakeReader m_west, m_east;
    std::unique_ptr<Window> m_win;
    korvi::SurveyController *m_survey = nullptr;
    korvi::ShareControl *m_share = nullptr;

    TfrmMain *w() const { return m_win->w.get(); }
    QString link(bool survey) const
    {
        korvi::ShareServer *s = m_share->server();
        return (survey ? s->surveyLink("127.0.0.1") : s->viewLink("127.0.0.1"));
    }
    QString socketUrl(bool survey) const { return link(survey).replace("http://", "ws://") + "ws"; }
    void report(int west, int east)
    {
        QVERIFY(m_west.send(qlReport(kTag1, west)));
        QVERIFY(m_east.send(rm800Report(kTag1, quint8(east))));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_west.listen() && m_east.listen());
        const QString layout = m_dir.filePath("site.ini");
        QFile f(layout);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[KORVI001]\nName=West\nCommunication=127.0.0.1:%1\nTop=40\nLeft=40\nType=1\n"
                               "[KORVI002]\nName=East\nCommunication=127.0.0.1:%2\nTop=40\nLeft=400\nType=2\n"
                               "[TAG01]\n01=%3\n[TAG02]\n01=%4\n")
                    .arg(m_west.port())
                    .arg(m_east.port())
                    .arg(kTag1, kTag2)
                    .toUtf8());
        f.close();
        m_win = std::make_unique<Window>();
        w()->setFileDialogs(std::make_unique<ScriptedDialogs>());
        m_survey = new korvi::SurveyController(*w());
        m_share = new korvi::ShareControl(*w(), m_survey);
        w()->OpenLayoutAtStart(layout);
        w()->show();
        QVERIFY(QTest::qWaitForWindowExposed(w()));
    }

    // The map menu opens the dialog; Start sharing shows both links with their QR codes; the
    // links work, anything without a token gets 403 and no data.
    void dialogLinksAndRefusals()
    {
        QVERIFY(chooseFromMapMenu(w(), {300, 300}, QStringLiteral("Share on the network…")));
        QDialog *dialog = m_share->dialog();
        QVERIFY(dialog && dialog->isVisible());
        // This computer only: the test listens on loopback, not on the site's network.
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        auto *every = dialog->findChild<QCheckBox *>();
        clickAt(every, QPoint(8, every->height() / 2)); // on its box
        QVERIFY(!every->isChecked());
        // A free port instead of the default, which may be taken on this machine.
        quint16 freePort = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            freePort = probe.serverPort();
        }
        auto *portField = dialog->findChild<QSpinBox *>();
        QCOMPARE(portField->value(), 8950);
        clickAt(portField, QPoint(10, portField->height() / 2));
        QTest::keyClick(dialog->windowHandle(), Qt::Key_A, Qt::ControlModifier);
        for (const QChar digit : QString::number(freePort))
            QTest::keyClick(dialog->windowHandle(), Qt::Key(Qt::Key_0 + digit.digitValue()));
        QCOMPARE(portField->value(), int(freePort));
        auto *button = dialog->findChild<QPushButton *>("shareStartStop");
        clickAt(button, button->rect().center());
        QVERIFY(m_share->server());
        const quint16 port = m_share->server()->port();
        QCOMPARE(port, freePort);
        QCOMPARE(m_share->server()->address(), QHostAddress(QHostAddress::LocalHost));
        const QByteArray view = m_share->server()->tokens().view;
        // The view token with its last digit changed: one digit off.
        const QByteArray nearMiss = view.left(31) + (view.endsWith('0') ? "1" : "0");
        int codes = 0;
        bool viewShown = false;
        for (QLabel *l : dialog->findChildren<QLabel *>()) {
            codes += !l->pixmap().isNull();
            viewShown |= l->text() == link(false);
        }
        QCOMPARE(codes, 2);
        QVERIFY(viewShown);
        // Both codes scan from a picture of the dialog as it shows on the screen.
        const QString zbarimg = QStandardPaths::findExecutable("zbarimg");
        QVERIFY2(!zbarimg.isEmpty(), "zbarimg (zbar-tools) is missing: run scripts/install-deps.sh");
        QVERIFY(QTest::qWaitFor([&] { return !dialog->grab().isNull(); }, 2000));
        const QString grab = m_dir.filePath("dialog.png");
        QVERIFY(dialog->grab().save(grab));
        QProcess scan;
        scan.start(zbarimg, {"--quiet", "--raw", grab});
        QVERIFY(scan.waitForFinished(30000));
        QStringList decoded = QString::fromUtf8(scan.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        decoded.sort();
        QStringList links{m_share->server()->viewLink(m_share->server()->linkHost()),
                          m_share->server()->surveyLink(m_share->server()->linkHost())};
        links.sort();
        QCOMPARE(decoded, links);

        QByteArray body;
        QCOMPARE(httpGet(port, "GET /" + view + "/ HTTP/1.1\r\nHost: x\r\n\r\n", &body), 200);
        QVERIFY(body.contains("app.js"));
        const struct
        {
            QByteArray request;
            int status;
        } refusals[] = {
            {"GET / HTTP/1.1\r\nHost: x\r\n\r\n", 403},
            {"GET /app.js HTTP/1.1\r\nHost: x\r\n\r\n", 403},
            {"GET /" + nearMiss + "/ HTTP/1.1\r\nHost: x\r\n\r\n", 403},
            {"GET /" + view + "/%2e%2e/" + view + "/app.js HTTP/1.1\r\nHost: x\r\n\r\n", 404},
            {"GET /" + view + "/..%2Fapp.js HTTP/1.1\r\nHost: x\r\n\r\n", 404},
            {"POST /" + view + "/ HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\nab", 405},
            {"GET /" + view + "/ HTTP/1.1\r\nHost: x\r\nX-Big: " + QByteArray(20000, 'a') + "\r\n\r\n", 413},
            // Framings two readers may read differently.
            {"GET /" + view + "/ HTTP/1.1\r\nHost: x\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", 400},
            {"GET /" + view + "/ HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400},
            {"GET /" + view + "/ HTTP/1.1\r\nHost: x\r\nContent-Length: 1x\r\n\r\nab", 400},
            {"GET /" + view + "/ HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 400},
            {"GET /" + view + "/ HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n4000\r\n", 413},
        };
        for (const auto &r : refusals) {
            QCOMPARE(httpGet(port, r.request, &body), r.status);
            QVERIFY(!body.contains(view));
        }
        // Garbage instead of HTTP: the connection ends, the server goes on.
        QCOMPARE(httpGet(port, QByteArray(3000, '\x01') + "\r\n\r\n"), 400);
        QCOMPARE(httpGet(port, "GET /" + view + "/app.css HTTP/1.1\r\nHost: x\r\n\r\n"), 200);

        // A WebSocket handshake with a wrong token is refused before any upgrade.
        const QByteArray handshake = " HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                     "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
        QCOMPARE(httpGet(port, "GET /" + nearMiss + "/ws" + handshake), 403);
        QCOMPARE(httpGet(port, "GET /" + view + "/app.js" + handshake), 404);
        // Only the share's own page may open a WebSocket; a client that is no browser names none.
        QCOMPARE(httpGet(port, "GET /" + view + "/ws" + handshake), 101);
        const QByteArray own = "127.0.0.1:" + QByteArray::number(port);
        QCOMPARE(httpGet(port, "GET /" + view + "/ws" + QByteArray(handshake).replace("Host: x", "Host: " + own + "\r\nOrigin: http://" + own)), 101);
        const struct
        {
            QByteArray host, origin;
        } foreign[] = {
            {own, "http://evil.example"},
            {own, "null"},
            {own, "https://" + own},
            {own, "http://127.0.0.1"},
            {"evil.example:" + QByteArray::number(port), "http://evil.example:" + QByteArray::number(port)}, // rebound name
        };
        for (const auto &f : foreign)
            QCOMPARE(httpGet(port, "GET /" + view + "/ws" + QByteArray(handshake).replace("Host: x", "Host: " + f.host + "\r\nOrigin: " + f.origin)), 403);
        Page stranger(QStringLiteral("ws://127.0.0.1:%1/%2/ws").arg(port).arg(QString(nearMiss)));
        QVERIFY(QTest::qWaitFor([&] { return stranger.closed; }, 5000));
        QVERIFY(stranger.messages.isEmpty());
    }

    // The page speaks the language the phone asks for: named in <html lang> and Content-Language,
    // whatever the header holds; an old link's refusal too. The page's words have every
    // refusal the program sends, in every language, and each language every word.
    void pageInThePhonesLanguage()
    {
        const quint16 port = m_share->server()->port();
        const QByteArray view = m_share->server()->tokens().view;
        const auto get = [&](const QByteArray &path, const QByteArray &acceptLanguage, QByteArray *head) {
            QByteArray reply;
            const QByteArray header = acceptLanguage.isNull() ? QByteArray() : "Accept-Language: " + acceptLanguage + "\r\n";
            const int status = httpGet(port, "GET " + path + " HTTP/1.1\r\nHost: x\r\n" + header + "\r\n", &reply);
            *head = reply;
            return status;
        };
        const struct
        {
            QByteArray header;
            const char *lang;
        } cases[] = {
            {QByteArray(), "en"},
            {"zh-TW,zh;q=0.9,en-US;q=0.8,en;q=0.7", "zh-TW"},
            {"zh-Hant-HK", "zh-TW"},
            {"zh-CN,zh;q=0.9", "en"},
            {"en;q=0.2, zh-tw;q=0.8", "zh-TW"},
            {"zh-TW;q=0, en", "en"},
            {"", "en"},
            {";;;,,,q=", "en"},
            {"zh-TW;q=9", "en"},
            {QByteArray(4000, 'z'), "en"},
            {"\xe4\xb8\xad\xe6\x96\x87, zh-HK;q=0.1", "zh-TW"},
        };
        for (const auto &c : cases) {
            QByteArray body;
            QCOMPARE(get("/" + view + "/", c.header, &body), 200);
            QVERIFY2(body.contains("<html lang=\"" + QByteArray(c.lang) + "\">"), c.header.left(60).constData());
        }
        // Two header lines count as one list.
        {
            QByteArray body;
            QCOMPARE(httpGet(port, "GET /" + view + "/ HTTP/1.1\r\nHost: x\r\nAccept-Language: fr\r\n"
                                   "Accept-Language: zh-TW;q=0.5\r\n\r\n", &body), 200);
            QVERIFY(body.contains("<html lang=\"zh-TW\">"));
        }
        // The headers themselves: the raw reply.
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(s.waitForConnected(3000));
        s.write("GET /" + view + "/ HTTP/1.1\r\nHost: x\r\nAccept-Language: zh-TW\r\n\r\n");
        QByteArray reply;
        QVERIFY(QTest::qWaitFor([&] { reply += s.readAll(); return reply.contains("</html>"); }, 5000));
        const QByteArray head = reply.left(reply.indexOf("\r\n\r\n")).toLower();
        QVERIFY2(head.contains("\r\ncontent-language: zh-tw") && head.contains("\r\nvary: accept-language"), head.constData());

        QByteArray body;
        QCOMPARE(get("/", "zh-TW", &body), 403);
        QVERIFY2(body.contains("此連結無效"), body.constData());
        QCOMPARE(get("/", "en", &body), 403);
        QVERIFY(body.contains("not valid"));

        QCOMPARE(get("/" + view + "/words.js", QByteArray(), &body), 200);
        const QByteArray assignment = "window.korviWords = ";
        const qsizetype start = body.indexOf(assignment) + assignment.size() - 2;
        QVERIFY(start > 0);
        QJsonParseError error;
        const QJsonObject words =
            QJsonDocument::fromJson(body.mid(start + 2, body.lastIndexOf('}') - start - 1), &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        QCOMPARE(words.keys(), QStringList({"en", "zh-TW"}));
        const QJsonObject en = words.value("en").toObject();
        const QJsonObject zh = words.value("zh-TW").toObject();
        QCOMPARE(zh.keys(), en.keys());
        for (int i = 1; i < korvi::kShareRefusalCount; ++i) {
            const QString key = "refused." + korvi::shareRefusalCode(korvi::ShareRefusal(i));
            QCOMPARE(en.value(key).toString(), korvi::shareRefusalText(korvi::ShareRefusal(i)));
            QVERIFY2(zh.value(key).toString().contains(QRegularExpression("\\p{Han}")), qPrintable(key));
        }
    }

    // What anyone who reaches the port may try: connections held open without a word keep no
    // page out and are closed; a huge body is refused at once; a WebSocket's frames must be masked.
    void hostileClients()
    {
        const quint16 port = m_share->server()->port();
        const QByteArray view = m_share->server()->tokens().view;
        std::vector<std::unique_ptr<QTcpSocket>> idle;
        int connected = 0;
        for (int i = 0; i < 64; ++i) {
            auto s = std::make_unique<QTcpSocket>();
            QObject::connect(s.get(), &QTcpSocket::connected, s.get(), [s = s.get(), i, &view, &connected] {
                ++connected;
                if (i % 2)
                    s->write("GET /" + view.left(10)); // half a request line
            });
            s->connectToHost(QHostAddress::LocalHost, port);
            idle.push_back(std::move(s));
        }
        QVERIFY(QTest::qWaitFor([&] { return connected == 64; }, 5000));
        QTest::qWait(200);
        QByteArray body;
        QCOMPARE(httpGet(port, "GET /" + view + "/ HTTP/1.1\r\nHost: x\r\n\r\n", &body), 200);
        Page page(socketUrl(true));
        QVERIFY(page.waitFor("hello"));
        // The window says so while it goes on.
        const auto status = [&] {
            QString text;
            for (QLabel *l : m_share->dialog()->findChildren<QLabel *>())
                text += l->text();
            return text;
        };
        QVERIFY2(status().contains("Connections are being refused"), qPrintable(status()));
        // Each held connection is closed within a few seconds.
        QVERIFY(QTest::qWaitFor(
            [&] {
                return std::all_of(idle.begin(), idle.end(),
                                   [](const auto &s) { return s->state() == QAbstractSocket::UnconnectedState; });
            },
            korvi::ShareServer::kRequestTimeoutMs + 10000));
        QVERIFY(!page.closed);

        // 10 MB sent to the survey link: 413 and closed long before the body is through, declared
        // or chunked.
        for (const bool chunked : {false, true}) {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, port);
            QVERIFY(s.waitForConnected(3000));
            s.write("POST /" + m_share->server()->tokens().survey + "/ HTTP/1.1\r\nHost: x\r\n" +
                    (chunked ? "Transfer-Encoding: chunked\r\n\r\n" : "Content-Length: 10000000\r\n\r\n"));
            const QByteArray piece = chunked ? "1000\r\n" + QByteArray(0x1000, 'a') + "\r\n" : QByteArray(0x1000, 'a');
            qint64 sent = 0;
            QByteArray reply;
            QVERIFY(QTest::qWaitFor(
                [&] {
                    while (s.state() == QAbstractSocket::ConnectedState && s.bytesToWrite() < 65536 && sent < 10000000) {
                        s.write(piece);
                        sent += piece.size();
                    }
                    reply += s.readAll();
                    return s.state() != QAbstractSocket::ConnectedState;
                },
                10000));
            reply += s.readAll();
            QVERIFY2(reply.startsWith("HTTP/1.1 413"), reply.constData());
            QVERIFY2(sent < 10000000, qPrintable(QString::number(sent)));
        }

        // A WebSocket by hand: masked frames are answered, across reads too; an unmasked one
        // closes the connection with a protocol error, unanswered.
        QTcpSocket ws;
        ws.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(ws.waitForConnected(3000));
        ws.write("GET /" + view + "/ws HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                 "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
        QByteArray got;
        const auto pongs = [&] {
            got += ws.readAll();
            return serverFrames(got).count(R"({"t":"pong"})");
        };
        QVERIFY(QTest::qWaitFor([&] { return pongs() == 0 && serverFrames(got).size() >= 2; }, 5000));
        ws.write(frame(R"({"type":"ping"})"));
        QVERIFY(QTest::qWaitFor([&] { return pongs() == 1; }, 5000));
        const QByteArray twice = frame(R"({"type":"ping"})") + frame(R"({"type":"ping"})");
        ws.write(twice.left(5));
        ws.flush();
        QTest::qWait(50);
        ws.write(twice.mid(5));
        QVERIFY2(QTest::qWaitFor([&] { return pongs() == 3; }, 5000), qPrintable(serverFrames(got).join(" | ") + QString::number(ws.state())));
        ws.write(frame(R"({"type":"ping"})", false));
        QVERIFY(QTest::qWaitFor([&] { pongs(); return ws.state() == QAbstractSocket::UnconnectedState; }, 5000));
        got += ws.readAll();
        QCOMPARE(serverFrames(got).count(R"({"t":"pong"})"), 3);
        QCOMPARE(serverFrames(got).last(), QStringLiteral("close:%1").arg(int(QWebSocketProtocol::CloseCodeProtocolError)));
        QVERIFY(!page.closed);
    }

    // A page hears the run: the readers, their boxes in band colours, at most four times a second
    // per reader however fast they report.
    void pagesFollowTheRun()
    {
        Page page(socketUrl(false));
        QVERIFY(page.waitFor("hello"));
        QCOMPARE(page.of("hello").first().value("role").toString(), "view");
        QCOMPARE(page.of("hello").first().value("readers").toArray().size(), 2);

        clickAt(w()->btnStart, {10, 10});
        QVERIFY(w()->isRunning());
        QVERIFY(QTest::qWaitFor([&] { return page.of("run").last().value("running").toBool(); }, 5000));
        QVERIFY(QTest::qWaitFor([&] { return m_west.client() && m_east.client(); }, 5000));
        report(200, 120);
        QVERIFY(QTest::qWaitFor(
            [&] {
                const auto west = page.of("reader", 1);
                return !west.isEmpty() &&
                       west.last().value("boxes").toArray().at(0).toObject().value("v").toInt() == 200;
            },
            5000));
        const QJsonObject box = page.of("reader", 1).last().value("boxes").toArray().at(0).toObject();
        QCOMPARE(box.value("s").toString(), "band");
        QCOMPARE(box.value("b").toInt(), 6); // 181..200
        QCOMPARE(page.of("reader", 1).last().value("link").toString(), "connected");

        // Forty reports in one second: at most five messages for that reader, and the newest value
        // comes although no change follows it (it waited out the interval).
        QTest::qWait(300);
        const qsizetype before = page.of("reader", 1).size();
        for (int i = 0; i < 40; ++i) {
            QVERIFY(m_west.send(qlReport(kTag1, 100 + i)));
            QTest::qWait(25);
        }
        const auto westValue = [&] {
            return page.of("reader", 1).last().value("boxes").toArray().at(0).toObject().value("v").toInt();
        };
        QVERIFY(QTest::qWaitFor([&] { return westValue() == 139; }, 5000));
        QTest::qWait(500);
        const auto sent = page.of("reader", 1).mid(before);
        QVERIFY2(sent.size() >= 3 && sent.size() <= 6, qPrintable(QString::number(sent.size())));
        QCOMPARE(westValue(), 139);

        // The 10-second rule: a reading not renewed turns grey on the page as in the window; the
        // details keep the last value.
        m_win->clock->ms += 10001;
        QVERIFY(QTest::qWaitFor(
            [&] {
                const QJsonObject b = page.of("reader", 1).last().value("boxes").toArray().at(0).toObject();
                return b.value("s").toString() == "grey" && b.value("stale").toBool() && b.value("v").toInt() == 139;
            },
            5000));
        QVERIFY(m_win->box(1, 1)->text().isEmpty());
    }

    // The survey link takes a point as a click at that floor-plan position would: same file,
    // same dot, shown on the page. A view link, a position beside the plan or on a status panel,
    // and garbage are refused with nothing changed.
    void surveyFromThePage()
    {
        QVERIFY(w()->isRunning());
        report(200, 120);
        QVERIFY(chooseFromMapMenu(w(), {300, 300}, "Start survey"));
        QVERIFY(m_survey->isSurveying());
        Page viewer(socketUrl(false));
        Page surveyor(socketUrl(true));
        QVERIFY(viewer.waitFor("survey") && surveyor.waitFor("survey"));
        QVERIFY(surveyor.of("survey").last().value("surveying").toBool());

        const auto refusedWith = [](Page &page, const QByteArray &json) {
            const qsizetype before = page.of("refused").size();
            page.send(json);
            if (!page.waitFor("refused", int(before) + 1))
                return QString();
            // The code, by which the page words it, and the English text.
            const QJsonObject refused = page.of("refused").last();
            return refused.value("code").toString().isEmpty() ? QString()
                                                              : refused.value("code").toString() + ": " + refused.value("why").toString();
        };
        QVERIFY(refusedWith(viewer, R"({"type":"take","x":300,"y":300})").contains("only view"));
        QVERIFY(refusedWith(viewer, R"({"type":"undo"})").contains("only view"));
        QVERIFY(refusedWith(surveyor, R"({"type":"take","x":-5,"y":300})").contains("outside"));
        QVERIFY(refusedWith(surveyor, R"({"type":"take","x":300,"y":90000})").contains("outside"));
        QVERIFY(refusedWith(surveyor, R"({"type":"take","x":50,"y":50})").contains("reader")); // West's panel
        QVERIFY(!refusedWith(surveyor, "{\"type\":\"take\",\"x\":3").isEmpty());
        QVERIFY(!refusedWith(surveyor, "\xff\xfe garbage").isEmpty());
        QCOMPARE(m_survey->points().size(), 0);

        surveyor.send(R"({"type":"take","x":300,"y":300})");
        QVERIFY(surveyor.waitFor("taken"));
        QCOMPARE(m_survey->points().size(), 1);
        QCOMPARE(m_survey->points().first().pos, QPoint(300, 300));
        const QString file = korvi::surveyFilePath(w()->layoutSnapshot().file);
        const korvi::SurveyLoad load = korvi::loadSurveyFile(file, m_survey->layoutReaders());
        QCOMPARE(load.points.size(), 1);
        QCOMPARE(load.points.first().readingOf(1)->value, 200);
        QVERIFY(w()->sclBase->findChild<QLabel *>("surveyPoint1"));
        // Both pages see the point.
        for (Page *p : {&viewer, &surveyor}) {
            QVERIFY(QTest::qWaitFor([&] { return p->of("survey").last().value("points").toArray().size() == 1; }, 1000));
        }

        surveyor.send(R"({"type":"undo"})");
        QVERIFY(surveyor.waitFor("undone"));
        QCOMPARE(m_survey->points().size(), 0);
        QVERIFY(refusedWith(surveyor, R"({"type":"undo"})").contains("no point"));

        // While a route is walked in the window its clicks mark turns: a phone's tap becomes no
        // turn and its undo takes no stretch back; both are refused with the reason.
        surveyor.send(R"({"type":"take","x":300,"y":300})");
        QVERIFY(surveyor.waitFor("taken", 2));
        QVERIFY(chooseFromMapMenu(w(), {300, 300}, "Walk route"));
        QVERIFY(m_survey->isWalking());
        QCOMPARE(refusedWith(surveyor, R"({"type":"take","x":320,"y":300})"),
                 "route-walking: a route is being walked in the window; points are taken there until End route");
        QVERIFY(refusedWith(surveyor, R"({"type":"undo"})").contains("route is being walked"));
        QCOMPARE(m_survey->points().size(), 1);
        QVERIFY(chooseFromMapMenu(w(), {300, 300}, "End route"));
        QVERIFY(!m_survey->isWalking());
        QCOMPARE(m_survey->points().size(), 1);
        surveyor.send(R"({"type":"undo"})");
        QVERIFY(surveyor.waitFor("undone", 2));
        QCOMPARE(m_survey->points().size(), 0);

        // An oversized or binary message ends that page's connection, nothing else.
        surveyor.send("{\"type\":\"take\",\"x\":300,\"y\":300,\"pad\":\"" + QByteArray(400, 'x') + "\"}");
        QVERIFY(QTest::qWaitFor([&] { return surveyor.closed; }, 5000));
        QCOMPARE(surveyor.closeCode, int(QWebSocketProtocol::CloseCodeTooMuchData));
        viewer.socket.sendBinaryMessage("x");
        QVERIFY(QTest::qWaitFor([&] { return viewer.closed; }, 5000));
        QCOMPARE(m_survey->points().size(), 0);
        QVERIFY(w()->isRunning());
    }

    // Fifty pages at once: the first twenty get the run, the rest are told to try later; the run
    // goes on. Stopping the share ends every connection and closes the port.
    void fiftyPagesAndStop()
    {
        const quint16 port = m_share->server()->port();
        std::vector<std::unique_ptr<Page>> pages;
        for (int i = 0; i < 50; ++i)
            pages.push_back(std::make_unique<Page>(socketUrl(i % 2)));
        QVERIFY(QTest::qWaitFor(
            [&] {
                return std::all_of(pages.begin(), pages.end(),
                                   [](const auto &p) { return p->closed || !p->of("hello").isEmpty(); });
            },
            10000));
        const auto refused = std::count_if(pages.begin(), pages.end(), [](const auto &p) { return p->closed; });
        QCOMPARE(int(50 - refused + 0), korvi::ShareServer::kMaxPages);
        report(180, 150);
        QVERIFY(QTest::qWaitFor([&] { return m_win->box(1, 1)->text() == "180"; }, 5000));

        m_share->stopShare();
        QVERIFY(QTest::qWaitFor(
            [&] { return std::all_of(pages.begin(), pages.end(), [](const auto &p) { return p->closed; }); }, 5000));
        QCOMPARE(httpGet(port, "GET / HTTP/1.1\r\n\r\n"), -1);
        QVERIFY(w()->isRunning());
    }

    // A share begun on loopback (as --web 127.0.0.1:PORT begins it, before the dialog shows) says
    // so in the dialog and stays there through Stop sharing and Start sharing.
    void restartKeepsTheAddress()
    {
        QVERIFY(!m_share->server());
        delete m_share->dialog(); // as in a program just started
        QString error;
        QVERIFY2(m_share->startShare("127.0.0.1", 0, &error), qPrintable(error));
        m_share->showDialog();
        QDialog *dialog = m_share->dialog();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        const auto shown = [&] {
            QString text;
            for (QLabel *l : dialog->findChildren<QLabel *>())
                text += l->text() + '\n';
            return text;
        };
        QVERIFY(!dialog->findChild<QCheckBox *>()->isChecked());
        QVERIFY2(shown().contains("Shared on 127.0.0.1 (this computer only)"), qPrintable(shown()));
        auto *button = dialog->findChild<QPushButton *>("shareStartStop");
        clickAt(button, button->rect().center());
        QVERIFY(!m_share->server());
        QVERIFY2(shown().contains("Start sharing listens on 127.0.0.1"), qPrintable(shown()));
        clickAt(button, button->rect().center());
        QVERIFY(m_share->server());
        QCOMPARE(m_share->server()->address(), QHostAddress(QHostAddress::LocalHost));
        QCOMPARE(m_share->server()->linkHost(), "127.0.0.1");
        QVERIFY(shown().contains(m_share->server()->viewLink("127.0.0.1")));
        m_share->stopShare();
    }

    void cleanupTestCase()
    {
        if (w()->isRunning())
            clickAt(w()->btnStart, {10, 10});
        m_win.reset();
    }
};

QTEST_MAIN(TstShareServer)
#include "tst_shareserver.moc"
