// Broker URLs, topic names and the JSON of the topic contract, on plain data: what is published
// reads back the same, and what a stranger may put on the broker is refused whole.
#include "mqtt/mqtturl.h"
#include "mqtt/sitemessages.h"
#include "mqtt/sitewatch.h"

#include <QDateTime>
#include <unistd.h>

#include <QTemporaryDir>
#include <QTest>

using namespace korvi;

// Qt Test pairs the slots by name: for a slot X with an X_data, it runs X_data first to fill a
// table, then X once per row, where QFETCH picks out the columns by name and type. A slot without
// such a table runs once. A new test has to stand under private slots, or the runner does not see
// it.
class TestSiteMessages : public QObject
{
    Q_OBJECT
private slots:
    void urls_data();
    void urls();
    void passwordFromFileOrEnvironment();
    void topicNames();
    void classifiesTopics_data();
    void classifiesTopics();
    void roundTrips();
    void refusesBadStates_data();
    void refusesBadStates();
    void refusesBadLayouts_data();
    void refusesBadLayouts();
    void statuses_data();
    void statuses();
    void hearingMarksASilentSite();
};

// Good rows fix the form displayUrl() gives: the port is filled in from the scheme (1883 for mqtt,
// 8883 for mqtts), a slash at the end of the prefix is dropped ("/a/b/" shows as "/a/b"), and a
// URL without a prefix ends in a bare "/".
void TestSiteMessages::urls_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("shown"); // displayUrl(), or a word of the error
    QTest::newRow("plain") << "mqtt://127.0.0.1/korvi/floor2" << true << "mqtt://127.0.0.1:1883/korvi/floor2";
    QTest::newRow("user and port") << "mqtt://desk@broker.lan:1999/a/b/" << true << "mqtt://desk@broker.lan:1999/a/b";
    QTest::newRow("tls default port") << "mqtts://broker/x" << true << "mqtts://broker:8883/x";
    QTest::newRow("no prefix") << "mqtt://h" << true << "mqtt://h:1883/";
    QTest::newRow("password") << "mqtt://u:secret@h/x" << false << "password";
    QTest::newRow("other scheme") << "http://h/x" << false << "mqtt://";
    QTest::newRow("no host") << "mqtt:///x" << false << "host";
    // A port ends at 65535, so with 70000 the text is no valid URL, and the error is about the URL
    // as a whole.
    QTest::newRow("bad port") << "mqtt://h:70000/x" << false << "URL";
    // '+' is a wildcard in MQTT subscriptions and may not stand in a topic that is published to,
    // so a prefix holding it could not be used by a publisher.
    QTest::newRow("wildcard") << "mqtt://h/korvi/+" << false << "'+'";
    QTest::newRow("empty level") << "mqtt://h/a//b" << false << "empty level";
    QTest::newRow("query") << "mqtt://h/a?x=1" << false << "query";
}

void TestSiteMessages::urls()
{
    QFETCH(QString, url);
    QFETCH(bool, ok);
    QFETCH(QString, shown);
    MqttTarget target;
    QString error;
    // The target is looked at only when parsing succeeded; for a refused URL the test relies on
    // nothing but the return value and the error.
    QCOMPARE(parseMqttUrl(url, &target, &error), ok);
    if (ok)
        QCOMPARE(target.displayUrl(), shown);
    else {
        QVERIFY2(error.contains(shown), qPrintable(error));
        QVERIFY2(!error.contains(u"secret") || url.contains(u"secret") == false || error.contains(url),
                 qPrintable(error));
    }
}

// The order of steps matters: the file is read first, then the environment variable is set and
// taken, and only then is a password asked for without a file. That last call has to find the
// taken value although the variable is gone by then.
void TestSiteMessages::passwordFromFileOrEnvironment()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("pw"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Only the first line counts, and its CR LF is cut off with it: "s3cret\r\nsecond line\n"
    // gives "s3cret". A '\r' left on the end would make a password that looks right and fails at
    // the broker.
    f.write("s3cret\r\nsecond line\n");
    // QFile buffers what is written; closing it puts the text on disk before readMqttPassword()
    // opens the same path.
    f.close();
    MqttTarget target;
    QString error;
    QVERIFY(readMqttPassword(file, &target, &error));
    QCOMPARE(target.password, QStringLiteral("s3cret"));
    // Taken once, out of the environment (and its text out of the process's environment block),
    // so that no program started later inherits it.
    qputenv("KORVI_MQTT_PASSWORD", "fromenv");
    QCOMPARE(takeEnvironmentMqttPassword(), QStringLiteral("fromenv"));
    QVERIFY(!qEnvironmentVariableIsSet("KORVI_MQTT_PASSWORD"));
    // Walks the process's own null-terminated list of NAME=value strings, so a copy of the value
    // left under another name would be found too, which the check on the one variable above cannot
    // show.
    for (char **entry = environ; *entry; ++entry)
        QVERIFY(!QByteArray(*entry).contains("fromenv"));
    // An empty file name means the password taken from the environment earlier. It is still there
    // after the variable was removed, so takeEnvironmentMqttPassword() must have kept it within
    // the process.
    QVERIFY(readMqttPassword(QString(), &target, &error));
    QCOMPARE(target.password, QStringLiteral("fromenv"));
    // A file that was named but cannot be read is an error, even with an environment password at
    // hand: there is no silent fallback to the other source.
    QVERIFY(!readMqttPassword(dir.filePath(QStringLiteral("missing")), &target, &error));
    QVERIFY(error.contains(u"password file"));
    // Nothing that is shown carries the password.
    target.password = QStringLiteral("fromenv");
    QVERIFY(!target.displayUrl().contains(u"fromenv"));
}

void TestSiteMessages::topicNames()
{
    // Directory and extension go, and characters outside the plain set become one '_' apiece: the
    // space and "(" give "__" before "east", and ")", "+" and "#" give "___" after it.
    QCOMPARE(defaultSitePrefix(QStringLiteral("/home/x/Floor 2 (east)+#.ini")),
             QStringLiteral("korvi/Floor_2__east___"));
    // Two characters give two underscores: the replacement counts characters, not their UTF-8
    // bytes, of which there are six here.
    QCOMPARE(defaultSitePrefix(QStringLiteral("/x/站點.ini")), QStringLiteral("korvi/__"));
    // An empty name would leave an empty topic level, so a fixed word takes its place.
    QCOMPARE(topicSafe(QString()), QStringLiteral("site"));
    QCOMPARE(readerStateTopic(QStringLiteral("korvi/a"), 7), QStringLiteral("korvi/a/readers/7/state"));
}

// Slots run from 1 to 100. Topics that belong to no reader, and those that are refused, carry slot
// 0, so the kind has to be checked before the slot is used.
void TestSiteMessages::classifiesTopics_data()
{
    QTest::addColumn<QString>("topic");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("slot");
    using K = SiteTopic::Kind;
    QTest::newRow("status") << "korvi/a/status" << int(K::Status) << 0;
    QTest::newRow("plan") << "korvi/a/plan" << int(K::Plan) << 0;
    QTest::newRow("state") << "korvi/a/readers/100/state" << int(K::ReaderState) << 100;
    QTest::newRow("readings") << "korvi/a/readers/1/readings" << int(K::ReaderReadings) << 1;
    QTest::newRow("slot 0") << "korvi/a/readers/0/state" << int(K::Unknown) << 0;
    QTest::newRow("slot 101") << "korvi/a/readers/101/state" << int(K::Unknown) << 0;
    // A slot has one spelling only. If "07" were taken as 7, two different topics would speak for
    // the same reader.
    QTest::newRow("leading zero") << "korvi/a/readers/07/state" << int(K::Unknown) << 0;
    // QString::toInt() would read "+7" as 7, so the number has to be checked digit by digit and
    // not just converted.
    QTest::newRow("sign") << "korvi/a/readers/+7/state" << int(K::Unknown) << 0;
    // QChar::isDigit() is true for U+0663 as well, so the check must be for '0' to '9' and not for
    // a digit in the Unicode sense.
    QTest::newRow("arabic digit") << "korvi/a/readers/\u0663/state" << int(K::Unknown) << 0;
    QTest::newRow("deeper") << "korvi/a/readers/7/state/x" << int(K::Unknown) << 0;
    // "korvi/ab" starts with the same characters as the site's prefix "korvi/a"; the match has to
    // end at a '/', or one site would take in another's messages.
    QTest::newRow("other site") << "korvi/ab/status" << int(K::Unknown) << 0;
    QTest::newRow("unknown") << "korvi/a/hello" << int(K::Unknown) << 0;
}

void TestSiteMessages::classifiesTopics()
{
    QFETCH(QString, topic);
    QFETCH(int, kind);
    QFETCH(int, slot);
    const SiteTopic t = classifyTopic(QStringLiteral("korvi/a"), topic);
    QCOMPARE(int(t.kind), kind);
    QCOMPARE(t.slot, slot);
}

// The layout goes the longest way: records become a SiteLayout, that becomes JSON, is parsed, and
// is turned back into records. One device is on TCP and one on a COM port because both kinds of
// link travel as a single text and have to be told apart again on the way back.
void TestSiteMessages::roundTrips()
{
    DeviceRecord tcp;
    tcp.UnitNo = 1;
    tcp.DeviceName = QStringLiteral("大廳 Hall");
    tcp.DeviceType = kTypeQL;
    tcp.Manner = kMannerTcp;
    tcp.IPAddress = QStringLiteral("127.0.0.1");
    tcp.PortNo = 5001;
    tcp.SavedLeft = 120;
    // A negative position is legal and must keep its sign through the JSON.
    tcp.SavedTop = -4;
    DeviceRecord com;
    com.UnitNo = 2;
    com.DeviceName = QStringLiteral("Garage");
    com.DeviceType = kTypeRM800;
    com.Manner = kMannerCom;
    com.ComPortNo = 3;
    const SiteLayout layout = siteLayoutOf(QStringLiteral("floor2"), QStringLiteral("floor2.ini"), QStringLiteral("T1"),
                                           QString(), QStringLiteral("plan.jpg"), QSize(800, 600), {tcp, com});
    QString error;
    const std::optional<SiteLayout> back = parseLayout(encodeLayout(layout), &error);
    QVERIFY2(back, qPrintable(error));
    QCOMPARE(back->planSize, QSize(800, 600));
    QCOMPARE(back->devices.size(), 2);
    // The port number 3 is published as the text "COM3"; deviceRecordsOf() below takes the 3 and
    // the manner back out of it.
    QCOMPARE(back->devices[1].link, QStringLiteral("COM3"));
    const QList<DeviceRecord> records = deviceRecordsOf(*back);
    QCOMPARE(records[0].IPAddress, tcp.IPAddress);
    QCOMPARE(records[0].PortNo, 5001);
    QCOMPARE(records[0].DeviceName, tcp.DeviceName);
    QCOMPARE(records[0].SavedTop, -4);
    QCOMPARE(records[1].ComPortNo, 3);
    QCOMPARE(records[1].Manner, kMannerCom);

    ReaderState state;
    state.slot = 9;
    state.linkKnown = true;
    state.link = LinkState::Connected;
    // The odd milliseconds here and in the first box show a time format that rounds to seconds,
    // since the whole state is compared for equality below.
    state.linkSinceMs = 1765886400123;
    state.reportsPerSecond = 2.5;
    state.boxes[0] = {BoxState::Band, 181, 6, QStringLiteral("T1"), 1765886401456};
    // A time of 0 stands for no time. It must come back as 0, not as a date in 1970 or a parse
    // error.
    state.boxes[1] = {BoxState::Grey, 0, 0, QStringLiteral("T2"), 0};
    const std::optional<ReaderState> stateBack = parseReaderState(encodeReaderState(state), 9, &error);
    QVERIFY2(stateBack, qPrintable(error));
    QCOMPARE(*stateBack, state);

    const SiteRun run{true, QStringLiteral("T1"), QStringLiteral("T2"), 1765886400000, 12};
    const std::optional<SiteRun> runBack = parseRun(encodeRun(run), &error);
    QVERIFY2(runBack, qPrintable(error));
    QCOMPARE(runBack->startMs, run.startMs);
    QCOMPARE(runBack->droppedReadings, 12);
}

namespace {
// The payload that the rows below alter by text replacement. They search for exact strings such as
// "\"slot\":3", so a change of spacing or of a value here can leave a replacement without a match,
// and its row would then test the unaltered good payload.
const char kGoodState[] =
    R"({"format":1,"slot":3,"link":"connected","since":"2026-12-16T12:00:00.000Z","rate":1,)"
    R"("boxes":[{"box":1,"tag":"T1","state":"band","value":130,"band":3,"time":"2026-12-16T12:00:01.000Z"},)"
    R"({"box":2,"tag":"","state":"white"}]})";
}

void TestSiteMessages::refusesBadStates_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("topicSlot");
    QTest::addColumn<QString>("why");
    const QByteArray good(kGoodState);
    // Works on a fresh copy, so rows do not affect one another. QByteArray::replace() changes
    // every match, so the text searched for must be long enough to hit one place: "01.000Z" hits
    // the box's time and not "since", which ends in "00.000Z".
    auto with = [&good](const char *from, const char *to) { return QByteArray(good).replace(from, to); };
    QTest::newRow("good") << good << 3 << QString();
    QTest::newRow("not json") << QByteArray("{\"format\":1,") << 3 << "not JSON";
    QTest::newRow("array") << QByteArray("[1,2]") << 3 << "object";
    // One byte over the limit, and made of spaces, which are no JSON either: the expected "more
    // than" shows that the size is checked before any parsing.
    QTest::newRow("huge") << QByteArray(kMaxStatePayload + 1, ' ') << 3 << "more than";
    QTest::newRow("other format") << with("\"format\":1", "\"format\":2") << 3 << "format";
    QTest::newRow("slot out of range") << with("\"slot\":3", "\"slot\":101") << 3 << "slot";
    // The payload is good in itself, but says slot 3 on the topic of slot 4. A message may not
    // speak for a reader other than its topic's.
    QTest::newRow("slot of another topic") << good << 4 << "topic";
    QTest::newRow("slot as text") << with("\"slot\":3", "\"slot\":\"3\"") << 3 << "slot";
    QTest::newRow("value too big") << with("\"value\":130", "\"value\":256") << 3 << "value";
    QTest::newRow("fraction") << with("\"value\":130", "\"value\":130.5") << 3 << "value";
    QTest::newRow("wrong band") << with("\"band\":3", "\"band\":8") << 3 << "band 8";
    QTest::newRow("band missing") << with("\"band\":3,", "") << 3 << "band";
    QTest::newRow("unknown state") << with("\"state\":\"white\"", "\"state\":\"red\"") << 3 << "state";
    QTest::newRow("unknown link") << with("\"connected\"", "\"up\"") << 3 << "link";
    QTest::newRow("local time") << with("01.000Z", "01.000") << 3 << "time";
    // The comma goes with the box, so that what is left is still valid JSON and the refusal is
    // about the number of boxes.
    QTest::newRow("one box") << with(R"(,{"box":2,"tag":"","state":"white"})", "") << 3 << "two boxes";
    // Both entries now say 2. The first entry has to be box 1, because the boxes are kept by
    // position.
    QTest::newRow("boxes swapped") << with("\"box\":1", "\"box\":2") << 3 << "box";
    QTest::newRow("negative rate") << with("\"rate\":1", "\"rate\":-1") << 3 << "rate";
    // Qt's JSON parser gives up beyond 1024 levels, so 3000 is past its limit; another reader has
    // to refuse this as well and must not run out of stack on it.
    QTest::newRow("deep nesting") << QByteArray(3000, '[') << 3 << "";
    QTest::newRow("deep nesting in a field") << with("\"rate\":1", "\"rate\":" + QByteArray(3000, '[')) << 3 << "JSON";
    QTest::newRow("a box that is no object") << with(R"({"box":2,"tag":"","state":"white"})", "2") << 3 << "object";
    QTest::newRow("link missing") << with(R"("link":"connected",)", "") << 3 << "link";
    // Forms the publisher does not write but a reader of the format takes.
    QTest::newRow("spaces") << " " + with(",", " , ") << 3 << QString();
    QTest::newRow("tag not ASCII") << with("\"T1\"", "\"大廳\"") << 3 << QString();
    // In a raw string the backslashes reach the JSON reader undecoded. It has to turn them into
    // the tag "T1" followed by a line feed.
    QTest::newRow("tag escaped") << with("\"T1\"", R"("T\u0031\n")") << 3 << QString();
    // The last of two equal fields wins: slot 4 is overwritten by 3, which fits the topic.
    QTest::newRow("a field twice") << with("\"slot\":3", "\"slot\":4,\"slot\":3") << 3 << QString();
    QTest::newRow("time without ms") << with("01.000Z", "01Z") << 3 << QString();
    // 1.3e2 is 130, a whole number, so it passes where 130.5 does not: the value counts, not the
    // way it is written.
    QTest::newRow("value as 1.3e2") << with("\"value\":130", "\"value\":1.3e2") << 3 << QString();
    // Unknown fields are skipped whatever they hold, nested or repeated, so that a publisher can
    // add fields without shutting out older readers.
    QTest::newRow("fields of a later version") << with("\"rate\":1", R"("rate":1,"x":{"y":[1,{"z":null}]},"x":2)") << 3
                                               << QString();
    QTest::newRow("link unknown, since ignored") << with(R"("link":"connected","since":"2026-12-16T12:00:00.000Z")",
                                                         R"("link":null,"since":7)")
                                                 << 3 << QString();
}

// Reads each payload with two parsers and compares the results, where two refusals count as equal.
// The wording of an error is checked for parseReaderState() only. A null "why" marks a row that
// must parse; the test is for null and not for empty, so an empty text still means a refusal.
void TestSiteMessages::refusesBadStates()
{
    QFETCH(QByteArray, payload);
    QFETCH(int, topicSlot);
    QFETCH(QString, why);
    QString error;
    const std::optional<ReaderState> state = parseReaderState(payload, topicSlot, &error);
    // The quick reader takes only what the Qt reader takes, and reads it the same.
    QString referenceError;
    QCOMPARE(state, parseReaderStateWithQtJson(payload, topicSlot, &referenceError));
    if (why.isNull()) {
        QVERIFY2(state, qPrintable(error));
        // No accepted row touches the band of the first box, so 3 holds for them all.
        QCOMPARE(state->boxes[0].band, 3);
        return;
    }
    QVERIFY(!state);
    QVERIFY2(error.contains(why), qPrintable(error));
}

void TestSiteMessages::refusesBadLayouts_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("why");
    // Slot 2 is listed before slot 1 on purpose: the good row then proves that parseLayout() sorts
    // the devices.
    const QByteArray good = R"({"format":1,"site":"s","file":"s.ini","tag1":"T1","tag2":"",)"
                            R"("plan":{"name":"p.jpg","width":800,"height":600},)"
                            R"("devices":[{"slot":2,"name":"B","model":"QL","link":"COM2","x":1,"y":2},)"
                            R"({"slot":1,"name":"A","model":"RM800","link":"127.0.0.1:5001","x":3,"y":4}]})";
    auto with = [&good](const char *from, const char *to) { return QByteArray(good).replace(from, to); };
    QTest::newRow("good") << good << QString();
    QTest::newRow("slot twice") << with("\"slot\":2", "\"slot\":1") << "twice";
    QTest::newRow("slot 0") << with("\"slot\":2", "\"slot\":0") << "slot";
    // Leaves slots 3 and 1. Slots must run from 1 without a gap, and the error names the first one
    // absent.
    QTest::newRow("slot gap") << with("\"slot\":2", "\"slot\":3") << "slot 2 is missing";
    QTest::newRow("model") << with("\"QL\"", "\"XR\"") << "model";
    QTest::newRow("empty name") << with("\"B\"", "\"\"") << "name";
    QTest::newRow("huge plan") << with("\"width\":800", "\"width\":100000") << "width";
    // 1e12 does not fit into 32 bits, so it has to be refused before it is converted to such an
    // integer.
    QTest::newRow("far position") << with("\"x\":1", "\"x\":1e12") << "\"x\"";
    // The second replacement closes the brace that the first one opens. The JSON stays valid, and
    // only the type of "devices" is wrong.
    QTest::newRow("devices not a list") << with(R"("devices":[)", R"("devices":{"a":[)").replace("]}", "]}}")
                                        << "devices";
    QTest::newRow("device not an object") << with(R"("devices":[)", R"("devices":[7,)") << "not an object";
    QTest::newRow("long name") << with("\"B\"", ("\"" + QByteArray(300, 'x') + "\"").constData()) << "name";
}

void TestSiteMessages::refusesBadLayouts()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, why);
    QString error;
    const std::optional<SiteLayout> layout = parseLayout(payload, &error);
    if (why.isNull()) {
        QVERIFY2(layout, qPrintable(error));
        QCOMPARE(layout->devices.constFirst().slot, 1); // in slot order
        return;
    }
    QVERIFY(!layout);
    QVERIFY2(error.contains(why), qPrintable(error));
}

void TestSiteMessages::statuses_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("why"); // null: parses
    QTest::addColumn<bool>("online");
    QTest::addColumn<qint64>("timeMs");
    const QString id(32, u'a');
    const QByteArray good = R"({"state":"online","publisher":"0123456789abcdef0123456789abcdef","time":"2026-01-31T20:00:00.250+08:00"})";
    auto with = [&good](const char *from, const char *to) { return QByteArray(good).replace(from, to); };
    // 20:00:00.250 at +08:00 is 12:00:00.250 UTC, so the two spellings of the time below must give
    // the same number.
    const qint64 noon = QDateTime(QDate(2026, 1, 31), QTime(12, 0, 0, 250), Qt::UTC).toMSecsSinceEpoch();
    QTest::newRow("heartbeat") << good << QString() << true << noon;
    QTest::newRow("UTC") << with("20:00:00.250+08:00", "12:00:00.250Z") << QString() << true << noon;
    // A last will is handed to the broker on connecting, before anyone can know when the
    // connection will break, so it carries no time and reads as 0.
    QTest::newRow("last will, no time") << QByteArray(R"({"state":"offline","publisher":"0123456789abcdef0123456789abcdef"})")
                                        << QString() << false << qint64(0);
    // Publishers of an earlier version.
    QTest::newRow("plain online") << QByteArray("online") << QString() << true << qint64(0);
    QTest::newRow("plain offline") << QByteArray("offline") << QString() << false << qint64(0);
    QTest::newRow("other word") << QByteArray("maybe") << "neither" << false << qint64(0);
    QTest::newRow("other state") << with("\"online\"", "\"busy\"") << "state" << false << qint64(0);
    QTest::newRow("no state") << with("\"state\":\"online\",", "") << "state" << false << qint64(0);
    QTest::newRow("upper-case id") << with("abcdef0123456789abcdef", "ABCDEF0123456789abcdef") << "publisher" << false
                                   << qint64(0);
    // Both runs of "0123456789" are removed, which leaves "abcdefabcdef": 12 characters instead of
    // 32.
    QTest::newRow("short id") << with("0123456789", "") << "publisher" << false << qint64(0);
    QTest::newRow("id a number") << with("\"0123456789abcdef0123456789abcdef\"", "7") << "publisher" << false << qint64(0);
    // Without an offset the time could be in any zone, so it is refused and not taken as local.
    QTest::newRow("time without offset") << with("+08:00", "") << "time" << false << qint64(0);
    QTest::newRow("time no time") << with("2026-01-31T20:00:00.250+08:00", "soon") << "time" << false << qint64(0);
    QTest::newRow("huge") << QByteArray(kMaxStatusPayload + 1, ' ') << "more than" << false << qint64(0);
    QTest::newRow("array") << QByteArray("[\"online\"]") << "JSON object" << false << qint64(0);
}

// parseSiteStatus() gives the whole status and parseStatus() only whether the site is online; they
// have to agree on what is refused as well as on the answer.
void TestSiteMessages::statuses()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, why);
    QFETCH(bool, online);
    QFETCH(qint64, timeMs);
    QString error;
    const std::optional<SiteStatus> status = parseSiteStatus(payload, &error);
    if (!why.isNull()) {
        QVERIFY(!status);
        QVERIFY2(error.contains(why), qPrintable(error));
        QVERIFY(!parseStatus(payload, &error));
        return;
    }
    QVERIFY2(status, qPrintable(error));
    QCOMPARE(status->online, online);
    QCOMPARE(status->timeMs, timeMs);
    QCOMPARE(parseStatus(payload, &error), std::optional<bool>(online));
    // What a publisher sends reads back the same, its time in the local zone with the offset.
    const SiteStatus mine{online, newPublisherId(), timeMs};
    QCOMPARE(mine.publisher.size(), 32);
    const QByteArray encoded = encodeStatus(mine);
    QCOMPARE(parseSiteStatus(encoded, &error), std::optional<SiteStatus>(mine));
    // The field is left out when the time is 0, so a status without a time does not turn into one
    // dated 1970.
    QCOMPARE(encoded.contains("\"time\""), timeMs != 0);
}

// The clock is passed in as a number, so no waiting is needed. silentFor() gives nothing until the
// gap is longer than the limit, then the gap itself: 30000 ms is still fine, 30001 ms is reported.
void TestSiteMessages::hearingMarksASilentSite()
{
    const qint64 t0 = 1767225600000;
    const qint64 silence = 30000;
    SiteHearing hearing;
    hearing.listening(t0);
    QVERIFY(!hearing.silentFor(t0 + silence, silence));
    // Nothing heard since the desk began listening.
    QCOMPARE(hearing.silentFor(t0 + silence + 1, silence), std::optional<qint64>(silence + 1));
    // A retained status counts at its own time: a site dead for an hour is at once not heard.
    SiteHearing dead;
    dead.listening(t0);
    // The status's own time goes before the later moment at which listening began; otherwise a
    // dead site would seem alive for another 30 s after the desk starts.
    dead.heard(true, SiteStatus{true, QString(32, u'a'), t0 - 3600000}, t0);
    QCOMPARE(dead.silentFor(t0, silence), std::optional<qint64>(3600000));
    QCOMPARE(SiteHearing::notHeardText(3600000), QStringLiteral("not heard for 3600 s"));
    // A retained message without a time says nothing; one that comes live is heard now.
    dead.heard(true, std::nullopt, t0 + 1000);
    // The last time heard is still an hour before t0, so the site stays silent; the arrival of a
    // retained message proves nothing about its sender.
    QVERIFY(dead.silentFor(t0 + 1000, silence));
    dead.heard(false, std::nullopt, t0 + 2000);
    // Heard at t0 + 2000, the gap is now exactly 30000 ms, which is not yet over the limit.
    QVERIFY(!dead.silentFor(t0 + 2000 + silence, silence));
    // A site clock an hour ahead is not heard in the future.
    SiteHearing ahead;
    // The time from the future is cut back to the arrival, t0. Kept as it is, it would hide a
    // silence for an hour more; this way the gap below is 30005 ms.
    ahead.heard(true, SiteStatus{true, QString(32, u'a'), t0 + 3600000}, t0);
    QCOMPARE(ahead.silentFor(t0 + silence + 5, silence), std::optional<qint64>(silence + 5));
}

// Runs on a QCoreApplication, so no display is needed. The .moc has to be included after it
// because a class with Q_OBJECT is declared in this .cpp; without it the class's meta-object would
// be missing at link time.
QTEST_GUILESS_MAIN(TestSiteMessages)
#include "tst_sitemessages.moc"
