// What a browser sends before anything is served: the token and path of each request, the
// messages of a page, and the --web option. Plain data, no server.
#include "app/commandline.h"
#include "web/sharelanguage.h"
#include "web/sharemessage.h"
#include "web/sharerequest.h"
#include "web/shareroute.h"
#include "web/sharetoken.h"

#include <QSet>
#include <QTest>

using namespace korvi;

// Declares the enum-like types to Qt's meta-type system, so that the data tables can hold them as
// columns and QTEST can fetch them back by name. A slot ending in _data fills a table, and the
// slot of the same name without the suffix then runs once for each row.
Q_DECLARE_METATYPE(korvi::ShareAccess)
Q_DECLARE_METATYPE(korvi::ShareResource)
Q_DECLARE_METATYPE(korvi::ShareMessage::Kind)
Q_DECLARE_METATYPE(korvi::ShareLanguage)

namespace {
// Fixed tokens, so the rows can spell out exact paths. They hold letters as well as digits, which
// the upper-case row needs: toUpper() would leave a token of digits alone unchanged.
const ShareTokens kTokens{"0123456789abcdef0123456789abcdef", "fedcba9876543210fedcba9876543210"};
}

class TstShareRequests : public QObject
{
    Q_OBJECT
private slots:
    // Draws 200 pairs and keeps all 400 tokens in one set, so a repeat fails whether it comes from
    // two draws or from the view and survey tokens of one pair.
    void tokensAreFreshRandomHex()
    {
        QSet<QByteArray> seen;
        for (int i = 0; i < 200; ++i) {
            const ShareTokens t = ShareTokens::generate();
            for (const QByteArray &token : {t.view, t.survey}) {
                QCOMPARE(token.size(), 32);
                // fromHex() skips characters that are not hex and toHex() writes lower case, so
                // the round trip gives the token back only if it is lower-case hex throughout;
                // "AB" would return as "ab" and fail.
                QVERIFY(QByteArray::fromHex(token).toHex() == token);
                QVERIFY(!seen.contains(token));
                seen.insert(token);
            }
        }
        QVERIFY(tokenEquals(kTokens.view, kTokens.view));
        // A prefix of 31 digits must not pass for the whole token, and two empty tokens must not
        // count as equal, although as plain strings they are.
        QVERIFY(!tokenEquals(kTokens.view.left(31), kTokens.view));
        QVERIFY(!tokenEquals("", ""));
    }

    // The two columns are judged apart: access tells which token the path opens with, resource
    // what the rest names. A good token with a bad path is therefore View with NotFound, while a
    // token not recognised gives None.
    void routes_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<ShareAccess>("access");
        QTest::addColumn<ShareResource>("resource");
        const QByteArray v = "/" + kTokens.view;
        const QByteArray s = "/" + kTokens.survey;
        using A = ShareAccess;
        using R = ShareResource;
        QTest::newRow("view page") << v + "/" << A::View << R::Page;
        QTest::newRow("survey page") << s + "/index.html" << A::Survey << R::Page;
        QTest::newRow("script with query") << v + "/app.js?1" << A::View << R::Script;
        QTest::newRow("style") << s + "/app.css" << A::Survey << R::Style;
        QTest::newRow("words") << v + "/words.js" << A::View << R::Words;
        QTest::newRow("plan") << v + "/plan" << A::View << R::Plan;
        QTest::newRow("socket") << s + "/ws" << A::Survey << R::Socket;
        QTest::newRow("no slash after token") << v << A::View << R::NotFound;
        // Dot segments are not resolved. Resolving them would turn this path into the survey
        // token's socket; instead the first token alone decides the access, and the rest names
        // nothing.
        QTest::newRow("dot segments") << v + "/../" + kTokens.survey + "/ws" << A::View << R::NotFound;
        QTest::newRow("encoded dots") << v + "/%2e%2e/app.js" << A::View << R::NotFound;
        // Without a decoded slash the first segment is the token plus "%2Fapp.js", which is no
        // token, so access is None. In the row with encoded dots a real slash ends the token
        // first, and access stays View.
        QTest::newRow("encoded slash") << v + "%2Fapp.js" << A::None << R::NotFound;
        QTest::newRow("double slash") << v + "//ws" << A::View << R::NotFound;
        QTest::newRow("unknown file") << v + "/etc/passwd" << A::View << R::NotFound;
        QTest::newRow("no token") << QByteArray("/") << A::None << R::NotFound;
        QTest::newRow("token in query only") << "/app.js?" + kTokens.view << A::None << R::NotFound;
        // Differs from the view token in its last digit only, e for f.
        QTest::newRow("wrong token") << QByteArray("/0123456789abcdef0123456789abcdee/") << A::None << R::NotFound;
        QTest::newRow("upper-case token") << "/" + kTokens.view.toUpper() + "/" << A::None << R::NotFound;
        QTest::newRow("token prefix") << "/" + kTokens.view.left(16) + "/" << A::None << R::NotFound;
        QTest::newRow("not absolute") << kTokens.view + "/" << A::None << R::NotFound;
        // 635 bytes in all: 33 for slash and token, 2 for "/?" and 600 of query. Token and path
        // are good, so only the length can be what denies access.
        QTest::newRow("too long") << v + "/?" + QByteArray(600, 'a') << A::None << R::NotFound;
    }
    void routes()
    {
        QFETCH(QByteArray, target);
        const ShareRoute route = routeShareRequest(target, kTokens);
        QTEST(route.access, "access");
        QTEST(route.resource, "resource");
    }

    // Rows other than take expect the default QPoint, so a refused message must not leave a
    // half-read position behind.
    void pageMessages_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<ShareMessage::Kind>("kind");
        QTest::addColumn<QPoint>("pos");
        using K = ShareMessage::Kind;
        QTest::newRow("take") << QByteArray(R"({"type":"take","x":120,"y":340})") << K::Take << QPoint(120, 340);
        // Members may come in any order, and a negative position is still a well-formed message;
        // whether it lies on the floor plan is not the parser's question.
        QTest::newRow("take negative") << QByteArray(R"({"y":-5,"x":0,"type":"take"})") << K::Take << QPoint(0, -5);
        QTest::newRow("undo") << QByteArray(R"({"type":"undo"})") << K::Undo << QPoint();
        QTest::newRow("ping") << QByteArray(R"( {"type":"ping"} )") << K::Ping << QPoint();
        QTest::newRow("fraction") << QByteArray(R"({"type":"take","x":1.5,"y":2})") << K::Invalid << QPoint();
        // A number this large does not fit an int, so the range has to be checked on the double,
        // before any conversion.
        QTest::newRow("huge") << QByteArray(R"({"type":"take","x":1e300,"y":2})") << K::Invalid << QPoint();
        QTest::newRow("beyond range") << QByteArray(R"({"type":"take","x":1000001,"y":2})") << K::Invalid << QPoint();
        QTest::newRow("string x") << QByteArray(R"({"type":"take","x":"1","y":2})") << K::Invalid << QPoint();
        QTest::newRow("missing y") << QByteArray(R"({"type":"take","x":1})") << K::Invalid << QPoint();
        // A member the message type does not know makes the whole message invalid; it is not
        // skipped.
        QTest::newRow("extra member") << QByteArray(R"({"type":"undo","all":true})") << K::Invalid << QPoint();
        QTest::newRow("unknown type") << QByteArray(R"({"type":"stop"})") << K::Invalid << QPoint();
        QTest::newRow("array") << QByteArray(R"([{"type":"undo"}])") << K::Invalid << QPoint();
        QTest::newRow("garbage") << QByteArray("\xff\xfe{{{") << K::Invalid << QPoint();
        QTest::newRow("empty") << QByteArray() << K::Invalid << QPoint();
        // The trailing spaces keep this valid JSON, 315 bytes long, so it can fail on its length
        // only.
        QTest::newRow("oversized") << QByteArray(R"({"type":"undo"})") + QByteArray(300, ' ') << K::Invalid << QPoint();
    }
    void pageMessages()
    {
        QFETCH(QByteArray, text);
        const ShareMessage m = parseShareMessage(text);
        QTEST(m.kind, "kind");
        QTEST(m.pos, "pos");
        // Kind, error and refusal must agree: a message is Invalid exactly when it has an error
        // text and a refusal other than None. The last check also demands that None has an empty
        // text, since a valid message's error is empty.
        QCOMPARE(m.error.isEmpty(), m.kind != ShareMessage::Kind::Invalid);
        QCOMPARE(m.refusal == ShareRefusal::None, m.kind != ShareMessage::Kind::Invalid);
        QCOMPARE(m.error, shareRefusalText(m.refusal));
    }

    // The phone's Accept-Language picks the page's language: weights honoured, Traditional
    // Chinese by region or script, Simplified Chinese and unknown languages passed over, and a
    // header that is no list of ranges costs nothing but the choice (English).
    void pageLanguage_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<ShareLanguage>("language");
        const auto zh = ShareLanguage::TraditionalChinese;
        const auto en = ShareLanguage::English;
        QTest::newRow("none") << QByteArray() << en;
        QTest::newRow("a Taiwanese phone") << QByteArray("zh-TW,zh;q=0.9,en-US;q=0.8,en;q=0.7") << zh;
        QTest::newRow("case and spaces") << QByteArray("  ZH-tw ; Q=1 , en ;q=0.5") << zh;
        QTest::newRow("script") << QByteArray("zh-Hant") << zh;
        QTest::newRow("script and region") << QByteArray("zh-Hant-TW") << zh;
        QTest::newRow("Hong Kong") << QByteArray("zh-HK") << zh;
        QTest::newRow("Macau") << QByteArray("zh-MO, en;q=0.9") << zh;
        QTest::newRow("simplified") << QByteArray("zh-CN,zh;q=0.9") << en;
        // The script outranks the region: zh-HK alone gives Traditional Chinese, but Hans names
        // Simplified.
        QTest::newRow("simplified script in Hong Kong") << QByteArray("zh-Hans-HK") << en;
        QTest::newRow("plain zh") << QByteArray("zh") << en;
        QTest::newRow("English first") << QByteArray("en-US,zh-TW;q=0.9") << en;
        QTest::newRow("weight over order") << QByteArray("en;q=0.4,zh-TW;q=0.6") << zh;
        // Equal weights fall back to the order in the header.
        QTest::newRow("equal weights: the first") << QByteArray("zh-TW;q=0.5,en;q=0.5") << zh;
        QTest::newRow("unknown first, ours next") << QByteArray("fr-FR,de;q=0.9,zh-TW;q=0.3") << zh;
        QTest::newRow("only unknown") << QByteArray("fr-FR,de;q=0.9") << en;
        QTest::newRow("refused by q=0") << QByteArray("zh-TW;q=0,fr") << en;
        // The wildcard stands for the default, English, with weight 1 here, and so beats Chinese
        // at 0.5. In the next row its weight is 0.1 and Chinese wins.
        QTest::newRow("wildcard over Chinese") << QByteArray("*,zh-TW;q=0.5") << en;
        QTest::newRow("wildcard below Chinese") << QByteArray("zh-TW,*;q=0.1") << zh;
        QTest::newRow("three decimals") << QByteArray("en;q=0.001,zh-TW;q=0.002") << zh;
        // Malformed entries are passed over, the rest still counts.
        QTest::newRow("q above 1") << QByteArray("en;q=0.5,zh-TW;q=2") << en;
        QTest::newRow("q 1.5") << QByteArray("zh-TW;q=1.5") << en;
        QTest::newRow("four decimals") << QByteArray("zh-TW;q=0.1234") << en;
        // A bad weight drops its entry. Were it read as the default weight of 1, Chinese would
        // beat English at 0.1.
        QTest::newRow("q not a number") << QByteArray("zh-TW;q=abc,en;q=0.1") << en;
        QTest::newRow("q empty") << QByteArray("zh-TW;q=") << en;
        QTest::newRow("other parameter") << QByteArray("zh-TW;level=1") << en;
        // The second subtag has nine letters; a language range allows eight at most.
        QTest::newRow("subtag too long") << QByteArray("zh-Hantabcde") << en;
        QTest::newRow("empty subtag") << QByteArray("zh--TW") << en;
        QTest::newRow("digits first") << QByteArray("123-TW,zh-TW;q=0.2") << zh;
        QTest::newRow("only commas") << QByteArray(",,,;;;") << en;
        // The length is given because the data holds a zero byte; without it the array would end
        // after the first two bytes.
        QTest::newRow("binary") << QByteArray("\xff\xfe\x00zh-TW\x01", 9) << en;
        // The 2000 unknown entries outweigh the last one but are all passed over, so the parser
        // may not stop early on a long list.
        QTest::newRow("thousands of entries") << QByteArray("fr,").repeated(2000) + "zh-TW;q=0.1" << zh;
    }
    void pageLanguage()
    {
        QFETCH(QByteArray, header);
        QTEST(pickShareLanguage(header), "language");
    }

    // Every refusal has a code and an English text of its own: the page looks its words up by
    // the code.
    void refusalCodes()
    {
        QSet<QString> codes, texts;
        // Starts at 1 to leave out None, which has no code. Two refusals sharing a code or a text
        // would leave the set smaller than kShareRefusalCount - 1.
        for (int i = 1; i < kShareRefusalCount; ++i) {
            const auto refusal = ShareRefusal(i);
            QVERIFY(!shareRefusalCode(refusal).isEmpty() && !shareRefusalText(refusal).isEmpty());
            codes.insert(shareRefusalCode(refusal));
            texts.insert(shareRefusalText(refusal));
        }
        QCOMPARE(codes.size(), kShareRefusalCount - 1);
        QCOMPARE(texts.size(), kShareRefusalCount - 1);
        QVERIFY(shareRefusalCode(ShareRefusal::None).isEmpty());
        QCOMPARE(parseShareMessage(R"({"type":"stop"})").refusal, ShareRefusal::UnknownType);
    }

    // The front of the share: a whole request is told from a part of one at every byte, and the
    // framings two HTTP readers may read differently are refused.
    void requestFraming_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status"); // 0: one whole request of all the bytes
        // Ends after a header line, without the blank line that closes the head, so each row can
        // add headers of its own first.
        const QByteArray get = "GET /t/ HTTP/1.1\r\nHost: x\r\n";
        QTest::newRow("plain") << get + "\r\n" << 0;
        QTest::newRow("no headers") << QByteArray("GET / HTTP/1.0\r\n\r\n") << 0;
        QTest::newRow("length") << get + "Content-Length: 3\r\n\r\nabc" << 0;
        // Repeated lengths pass if they agree, and header names match in any case. A list within
        // one header, "3, 3" below, is refused even though its values agree.
        QTest::newRow("same length twice") << get + "Content-Length: 3\r\ncontent-length: 3\r\n\r\nabc" << 0;
        // Covers the whole chunked grammar: a size with an extension, a hex size (A is 10 bytes),
        // the closing zero chunk and a trailer before the last blank line.
        QTest::newRow("chunked") << get + "Transfer-Encoding: chunked\r\n\r\n3;x=y\r\nabc\r\nA\r\n0123456789\r\n0\r\nT: 1\r\n\r\n" << 0;
        QTest::newRow("websocket") << get + "Upgrade: websocket\r\nConnection: Upgrade\r\n\r\n" << 0;
        QTest::newRow("conflicting lengths") << get + "Content-Length: 3\r\nContent-Length: 4\r\n\r\nabcd" << 400;
        QTest::newRow("length list") << get + "Content-Length: 3, 3\r\n\r\nabc" << 400;
        QTest::newRow("signed length") << get + "Content-Length: +3\r\n\r\nabc" << 400;
        // The body "0\r\n\r\n" is exactly 5 bytes, so both framings would end at the same place;
        // having both headers is refused all the same.
        QTest::newRow("length and chunked") << get + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n" << 400;
        QTest::newRow("chunked twice") << get + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n" << 400;
        QTest::newRow("other coding") << get + "Transfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n" << 501;
        QTest::newRow("bad chunk size") << get + "Transfer-Encoding: chunked\r\n\r\nzz\r\n" << 400;
        QTest::newRow("chunk without end") << get + "Transfer-Encoding: chunked\r\n\r\n3\r\nabcX\r\n" << 400;
        // Nine hex digits, 2^36 - 1, overflow a 32-bit size. This counts as malformed (400), while
        // the readable size 2000, 8192 bytes, is merely too large (413).
        QTest::newRow("huge chunk") << get + "Transfer-Encoding: chunked\r\n\r\nFFFFFFFFF\r\n" << 400;
        QTest::newRow("chunks past the limit") << get + "Transfer-Encoding: chunked\r\n\r\n2000\r\n" << 413;
        QTest::newRow("length past the limit") << get + "Content-Length: 8193\r\n\r\n" << 413;
        // Neither this head nor the next row's request line ever ends. They must be refused on
        // size, as waiting for more would let the buffer grow without bound.
        QTest::newRow("head past the limit") << get + "X: " + QByteArray(9000, 'a') << 413;
        QTest::newRow("line past the limit") << "GET /" + QByteArray(9000, 'a') << 413;
        QTest::newRow("space before colon") << get + "Content-Length : 3\r\n\r\nabc" << 400;
        QTest::newRow("folded header") << get + "X: a\r\n b\r\n\r\n" << 400;
        QTest::newRow("bare LF") << get + "X: a\n\r\n" << 400;
        QTest::newRow("control in value") << get + "X: a\x01\r\n\r\n" << 400;
        QTest::newRow("garbage") << QByteArray(3000, '\x01') + "\r\n\r\n" << 400;
        QTest::newRow("no version") << QByteArray("GET /\r\n\r\n") << 400;
        QTest::newRow("HTTP/2 preface") << QByteArray("PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n") << 400;
        QTest::newRow("two spaces") << QByteArray("GET  / HTTP/1.1\r\n\r\n") << 400;
    }
    // For a refused row the verdict, status and a reason are checked and the test ends there,
    // since the prefix checks below hold for whole requests only.
    void requestFraming()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        const ShareRequestCheck whole = checkShareRequest(bytes);
        if (status != 0) {
            QCOMPARE(whole.verdict, ShareRequestCheck::Verdict::Refused);
            QCOMPARE(whole.status, status);
            QVERIFY(!whole.reason.isEmpty());
            return;
        }
        QCOMPARE(whole.verdict, ShareRequestCheck::Verdict::Complete);
        QCOMPARE(whole.length, bytes.size());
        // The expected flag is taken from the bytes themselves, so a new row with status 0 may
        // contain the word "websocket" only if it asks for an upgrade.
        QCOMPARE(whole.upgrade, bytes.contains("websocket"));
        // Every part of it waits for more; with more after it, it is still the same request.
        for (qsizetype n = 0; n < bytes.size(); ++n)
            QVERIFY2(checkShareRequest(bytes.first(n)).verdict == ShareRequestCheck::Verdict::Incomplete,
                     qPrintable(QString::number(n)));
        // A second request sent right behind the first must not be counted in; the length marks
        // where the first one ends.
        QCOMPARE(checkShareRequest(bytes + "GET / HTTP/1.1\r\n\r\n").length, bytes.size());
    }

    void webOption_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("port");
        // A port alone leaves the address empty. Bare literals work in this table because Qt Test
        // stores them as QString; the QByteArray columns above need the type spelled out.
        QTest::newRow("port") << "8950" << true << "" << 8950;
        QTest::newRow("any free port") << "127.0.0.1:0" << true << "127.0.0.1" << 0;
        QTest::newRow("ipv6") << "[::1]:9000" << true << "::1" << 9000;
        // One above the largest port; cut down to 16 bits it would become 0, which means any free
        // port.
        QTest::newRow("too big") << "65536" << false << "" << 0;
        QTest::newRow("name") << "phone.local:80" << false << "" << 0;
        QTest::newRow("empty address") << ":80" << false << "" << 0;
        QTest::newRow("no port") << "127.0.0.1:" << false << "" << 0;
        QTest::newRow("sign") << "+80" << false << "" << 0;
    }
    void webOption()
    {
        QFETCH(QString, text);
        QString address, error;
        quint16 port = 0;
        QTEST(parseWebListen(text, &address, &port, &error), "ok");
        // Address and port are compared only after a success, so their values in the rows that
        // fail are mere fillers.
        if (error.isEmpty()) {
            QTEST(address, "address");
            QTEST(int(port), "port");
        }
        // On the command line: only with the window or --headless, never twice.
        const CommandLine headless = parseCommandLine({"k", "--headless", "a.ini", "--web", "127.0.0.1:0"});
        QCOMPARE(headless.action, CommandLine::Action::Headless);
        QVERIFY(headless.web);
        // Each value is a valid port by itself, so the error can only come from the repeated
        // option.
        QCOMPARE(parseCommandLine({"k", "--web", "1", "--web", "2"}).action, CommandLine::Action::Error);
        QCOMPARE(parseCommandLine({"k", "--web", "x"}).action, CommandLine::Action::Error);
    }
};

// Runs the tests without a GUI application, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(TstShareRequests)
#include "tst_sharerequests.moc"
