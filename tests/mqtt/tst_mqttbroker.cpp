// Sites on the network against a real mosquitto started by the test: the topic contract as a
// plain MQTT client reads it, the last will of a killed publisher, a broker outage, the
// read-only account, and what the watch makes of bad payloads.
#include "brokerfixture.h"
#include "record/simfixture.h"

#include "app/colours.h"
#include "monitor/colourscale.h"
#include "app/frmmain.h"
#include "app/korviunit.h"
#include "app/runfeatures.h"
#include "mqtt/mqttclient.h"
#include "mqtt/mqttwiring.h"
#include "mqtt/positiontopics.h"
#include "survey/locatecontrol.h"
#include "mqtt/sitepublisher.h"
#include "mqtt/sitewatch.h"
#include "record/scriptedsource.h"

#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include "mqtt/sitesetup.h"
#include <QScrollArea>
#include <QTreeWidget>
#include <QApplication>
#include "app/picturebox.h"
#include <QSignalSpy>
#include <QDir>
#include <QScopeGuard>
#include <csignal>

using namespace brokertest;
using namespace recordtest;
using korvi::BoxState;
using korvi::LinkState;

namespace {

// Three readers: Hall hears TAG 1 at 150 (band 4) and TAG 2 at 90 (band 1), Garage hears TAG 2
// at 205 (band 7), Porch refuses its connection.
const char kScenario[] = R"({"seed": 1, "address": "127.0.0.1", "readers": [
  {"name": "Hall", "model": "QL", "tcp": 0, "tags": [
    {"id": "2010072910309001", "rate": 10, "fixed": 150}, {"id": "2010072910309002", "rate": 10, "fixed": 90}]},
  {"name": "Garage", "model": "RM800", "tcp": 0, "tags": [{"id": "2010072910309002", "rate": 10, "fixed": 205}]}
]})";

// One box's expected look on the broker. The same table serves two checks: statesRight compares it
// with the retained states while the site runs, and killedPublisherTurnsWatchGrey derives from it
// what each box must turn to after the kill.
struct Expected
{
    // Slot and box both count from 1, as the topics and the panels do; code that indexes the boxes
    // array subtracts one.
    int slot;
    int box;
    BoxState state;
    // Stays 0 for a box without a band. It is compared for grey and white boxes as well, so a
    // leftover reading in such a box fails the check.
    int value;
};
// Follows from the scenario: Garage is connected but sends no TAG 1, so its box 1 is grey with no
// value. Porch never gets a connection, so both its boxes are white. Change the scenario's fixed
// values and these rows must change with them.
const QList<Expected> kExpected = {{1, 1, BoxState::Band, 150}, {1, 2, BoxState::Band, 90},
                                   {2, 1, BoxState::Grey, 0},   {2, 2, BoxState::Band, 205},
                                   {3, 1, BoxState::White, 0},  {3, 2, BoxState::White, 0}};

// A site: the simulator, a layout with a plan beside it, and the headless publisher.
struct Site
{
    // Declared first so that it is destroyed last: the folder holds the scenario, layout and
    // picture that the simulator and the publisher are started on.
    QTemporaryDir dir;
    Sim sim;
    QProcess publisher;
    QString layout;
    QByteArray plan;
    QMap<QString, QString> env; // more for the publisher's environment (over the defaults)

    // The simulator and the layout; the publisher too unless `publish` is false.
    bool start(const Broker &broker, const QStringList &extra = {}, bool publish = true)
    {
        // Writes the input files, starts the simulator, then builds the layout around the ports
        // the simulator reports. The order matters because the scenario asks for port 0, so the
        // real ports are known only once the simulator runs.
        QFile scenario(dir.filePath(QStringLiteral("scenario.json")));
        if (!scenario.open(QIODevice::WriteOnly) || scenario.write(kScenario) < 0)
            return false;
        // Closed before the simulator starts, so that the other process reads the whole text and
        // not what is left in a buffer.
        scenario.close();
        // Exactly two ports are expected, for Hall and Garage. The third reader exists only in the
        // layout and points at a port that refuses connections.
        if (!sim.start(dir, {QStringLiteral("--scenario"), scenario.fileName()}) || sim.ports.size() != 2)
            return false;
        // The blank in the file name is deliberate input: the site's topics use floor_2, while the
        // published layout must still name the file with its blank.
        layout = writeLayout(dir, QStringLiteral("floor 2.ini"),
                             {{QStringLiteral("Hall"), 1, sim.ports[0]},
                              {QStringLiteral("Garage"), 2, sim.ports[1]},
                              {QStringLiteral("Porch"), 1, refusingPort()}});
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        if (!picture.save(dir.filePath(QStringLiteral("plan.jpg")), "JPEG"))
            return false;
        // The picture is read back from disk because JPEG encoding decides the bytes;
        // topicContract compares the published plan with exactly these bytes.
        QFile pictureFile(dir.filePath(QStringLiteral("plan.jpg")));
        pictureFile.open(QIODevice::ReadOnly);
        plan = pictureFile.readAll();
        QFile layoutFile(layout);
        // Appended, since writeLayout has already put the readers into the file. The picture is
        // named without a folder and lies beside the layout.
        layoutFile.open(QIODevice::Append);
        layoutFile.write("[KORVI]\nPicture=plan.jpg\n");
        layoutFile.close();
        // Tests in which a window does the publishing stop here: the simulator and the layout are
        // ready, but no second process uses the readers or the broker.
        if (!publish)
            return true;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KORVI_MQTT_PASSWORD"), kSitePassword);
        // Without a display or a platform choice in its environment, the publisher has to manage
        // with --headless alone, even when the tests themselves run on a desktop.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        // Applied last, so that a test can replace a default, as wrongPasswordSaidOnce does with
        // the password. The local env hides the member of the same name, hence this->env.
        for (auto it = this->env.cbegin(); it != this->env.cend(); ++it)
            env.insert(it.key(), it.value());
        publisher.setProcessEnvironment(env);
        // The URL names the user but no prefix and no password. The password comes through the
        // environment, and the prefix from the layout's name: "floor 2.ini" gives korvi/floor_2,
        // which is kPrefix.
        publisher.start(QStringLiteral(KORVI_APP_PATH),
                        QStringList{QStringLiteral("--headless"), layout, QStringLiteral("--mqtt"),
                                    broker.url(kSiteUser, QString())} +
                            extra);
        // True means only that the process started. Nothing needs to be on the broker yet, so
        // callers wait for the states before they look at topics.
        return publisher.waitForStarted(5000);
    }
    ~Site()
    {
        // A test that fails early returns with the publisher still running. It is killed and
        // waited for here, before the members it depends on, the simulator and the folder, are
        // destroyed.
        if (publisher.state() != QProcess::NotRunning) {
            publisher.kill();
            publisher.waitForFinished(5000);
        }
    }
};

const QString kPrefix = QStringLiteral("korvi/floor_2");

// The status a payload says: the publisher's identity and online or offline; nothing for none.
std::optional<korvi::SiteStatus> statusOf(const QByteArray &payload)
{
    // The reason is dropped: callers only need to know whether there is a status. Besides the
    // encoded form with an id and a time, the tests also publish the bare words online and
    // offline, and both forms are read through this parser or the watch.
    QString error;
    return korvi::parseSiteStatus(payload, &error);
}

bool saysOnline(const QByteArray &payload)
{
    // No status at all counts as not online, so a poll can call this before the first status has
    // arrived.
    const std::optional<korvi::SiteStatus> status = statusOf(payload);
    return status && status->online;
}

// True when the retained states on the broker are what the simulator sends.
bool statesRight(const QMap<QString, QByteArray> &retained, QString *why)
{
    // Stops at the first mismatch and leaves its description in why, which the caller prints if
    // the wait runs out. A topic that is not on the broker yet reads as an empty payload and goes
    // through the same parser.
    for (const Expected &e : kExpected) {
        QString error;
        const std::optional<korvi::ReaderState> state = korvi::parseReaderState(
            retained.value(korvi::readerStateTopic(kPrefix, e.slot)), e.slot, &error);
        if (!state) {
            *why = QStringLiteral("reader %1: %2").arg(e.slot).arg(error);
            return false;
        }
        const korvi::BoxReport &box = state->boxes[size_t(e.box - 1)];
        if (box.state != e.state || box.value != e.value) {
            *why = QStringLiteral("reader %1 box %2: state %3 value %4")
                       .arg(e.slot)
                       .arg(e.box)
                       .arg(korvi::boxStateName(box.state))
                       .arg(box.value);
            return false;
        }
    }
    // The readers alone are not enough: retained states outlive their publisher, so the status
    // must say that someone is keeping them up to date.
    if (!saysOnline(retained.value(korvi::statusTopic(kPrefix)))) {
        *why = QStringLiteral("status is not online");
        return false;
    }
    return true;
}

bool waitForRightStates(const Broker &broker, int ms, QString *why)
{
    // Polls with a fresh read of all retained topics per round. The time is checked only between
    // rounds, so a slow read can take it past ms. On failure why holds the mismatch of the last
    // round.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (statesRight(broker.retained(kPrefix + QStringLiteral("/#")), why))
            return true;
        QTest::qWait(100);
    }
    return false;
}

// A watch in this process, as the read-only account.
std::unique_ptr<korvi::SiteWatch> openWatch(const Broker &broker, const QString &prefix)
{
    // Returns null for a URL that does not parse or a client that cannot be opened. A watch that
    // is returned may still be connecting, so callers wait for a state, a layout or a status
    // before using it.
    korvi::MqttTarget target;
    QString error;
    if (!korvi::parseMqttUrl(broker.url(kDeskUser, prefix), &target, &error))
        return nullptr;
    target.password = kDeskPassword;
    // The watch takes over the client. The prefix is passed again because the watch derives the
    // topics it follows from it.
    auto watch = std::make_unique<korvi::SiteWatch>(std::make_unique<korvi::MqttClient>(target, QStringLiteral("test")),
                                                    prefix);
    if (!watch->open(&error))
        return nullptr;
    return watch;
}

} // namespace

// Each test builds its own Broker, so retained messages do not carry over from one test to the
// next. What they do share is this process's environment, which is why a variable set for one test
// is removed again.
class TestMqttBroker : public QObject
{
    Q_OBJECT
private slots:
    void topicContract();
    void killedPublisherTurnsWatchGrey();
    void brokerOutage();
    void readingQueueIsBounded();
    void readOnlyAccountCannotPublish();
    void watchIgnoresBadPayloads_data();
    void watchIgnoresBadPayloads();
    void watchWindowShowsTheSite();
    void windowPublishesFromTheMapMenu();
    void windowPublishesTagPositionsWhileShown();
    void siteListShowsEverySite();
    void tlsNeedsTheRightAuthority();
    void staleRuleOnReadingTimes();
    void secondPublisherRefusesThePrefix();
    void wrongPasswordSaidOnce();
    void lostReadersLeaveTheBroker();
    void bridgedSiteGoesSilent();
    void watchFromTheListGetsNoPasswordInItsEnvironment();
};

void TestMqttBroker::topicContract()
{
    Broker broker;
    QVERIFY(broker.start());
    Site site;
    QVERIFY(site.start(broker));
    QString why;
    QVERIFY2(waitForRightStates(broker, 10000, &why), qPrintable(why));

    // One snapshot serves the checks of layout, plan, run and readers below, so they describe the
    // same moment.
    const QMap<QString, QByteArray> retained = broker.retained(kPrefix + QStringLiteral("/#"));
    QString error;
    const std::optional<korvi::SiteLayout> layout = korvi::parseLayout(retained.value(kPrefix + QStringLiteral("/layout")), &error);
    QVERIFY2(layout, qPrintable(error));
    QCOMPARE(layout->site, QStringLiteral("floor_2"));
    // The site name is the form used in topics, the file is the name as it is on disk.
    QCOMPARE(layout->file, QStringLiteral("floor 2.ini"));
    QCOMPARE(layout->planSize, QSize(64, 48));
    QCOMPARE(layout->devices.size(), 3);
    QCOMPARE(layout->devices[1].name, QStringLiteral("Garage"));
    QCOMPARE(layout->devices[1].model, QStringLiteral("RM800"));
    // The plan is published byte for byte as the file has it, not decoded and encoded again.
    QCOMPARE(retained.value(kPrefix + QStringLiteral("/plan")), site.plan);
    const std::optional<korvi::SiteRun> run = korvi::parseRun(retained.value(kPrefix + QStringLiteral("/run")), &error);
    QVERIFY2(run && run->running, qPrintable(error));
    QCOMPARE(run->tag1, QString::fromLatin1(kTag1));
    const std::optional<korvi::ReaderState> porch =
        korvi::parseReaderState(retained.value(korvi::readerStateTopic(kPrefix, 3)), 3, &error);
    // A refused connection is a known link state and is published as such; the reader is not
    // simply left out.
    QVERIFY(porch && porch->linkKnown);
    QCOMPARE(porch->link, LinkState::Refused);
    // The layout has three readers, so a topic for slot 4 would be a reader nobody configured.
    QVERIFY(!retained.contains(korvi::readerStateTopic(kPrefix, 4)));
    // A home-automation hub finds each box as a sensor.
    const QMap<QString, QByteArray> discovery =
        broker.retained(QStringLiteral("homeassistant/#"), kSiteUser, kSitePassword);
    // Three readers with two boxes each make six configs. The topic checked next ends in _2_2:
    // slot 2, box 2, which is Garage and TAG 2.
    QCOMPARE(discovery.size(), 6);
    QVERIFY(discovery.value(QStringLiteral("homeassistant/sensor/korvi_floor_2_2_2/config")).contains("Garage TAG 2"));
    // The password given in the environment was taken out of it at start, its text wiped too.
    QFile environment(QStringLiteral("/proc/%1/environ").arg(site.publisher.processId()));
    // Reads what the kernel shows of the running process, so this must come before the publisher
    // is ended.
    QVERIFY(environment.open(QIODevice::ReadOnly));
    QVERIFY(!environment.readAll().contains(kSitePassword.toUtf8()));

    // Ended on purpose: the run is stopped and the site offline.
    site.publisher.terminate();
    QVERIFY(site.publisher.waitForFinished(10000));
    // An orderly end: the terminate request is handled and the program leaves with code 0 after it
    // has published its last words, which the retained topics below show.
    QCOMPARE(site.publisher.exitCode(), 0);
    const QMap<QString, QByteArray> after = broker.retained(kPrefix + QStringLiteral("/#"));
    const std::optional<korvi::SiteStatus> offline = statusOf(after.value(kPrefix + QStringLiteral("/status")));
    // The status must also carry a time, so that a reader can tell since when the site is offline.
    QVERIFY2(offline && !offline->online && offline->timeMs > 0, after.value(kPrefix + QStringLiteral("/status")).constData());
    QVERIFY(korvi::parseRun(after.value(kPrefix + QStringLiteral("/run")), &error)->running == false);
    // The password is in no line the program wrote.
    const QByteArray output = site.publisher.readAllStandardOutput() + site.publisher.readAllStandardError();
    // The broker's URL is expected in the output first, to be sure that there is output to search;
    // only then does the absence of the password mean something.
    QVERIFY(output.contains("MQTT mqtt://site@127.0.0.1"));
    QVERIFY(!output.contains(kSitePassword.toUtf8()));
}

void TestMqttBroker::killedPublisherTurnsWatchGrey()
{
    Broker broker;
    QVERIFY(broker.start());
    Site site;
    QVERIFY(site.start(broker));
    std::unique_ptr<korvi::SiteWatch> watch = openWatch(broker, kPrefix);
    QVERIFY(watch);
    // The order of the conditions guards the dereferences: layout and state stay empty until their
    // messages arrive. Waiting for a band in box 2 of reader 2 makes sure that there is something
    // to turn grey later.
    QTRY_VERIFY_WITH_TIMEOUT(watch->layout() && watch->state(2) && watch->state(2)->boxes[1].state == BoxState::Band,
                             10000);
    // The readers are rebuilt from the published layout, not from the site's file, as a desk
    // without that file has to do.
    QList<korvi::DeviceRecord> devices = korvi::deviceRecordsOf(*watch->layout());
    korvi::WatchSource source(watch.get(), devices, QString::fromLatin1(kTag1), QString::fromLatin1(kTag2));
    // Keeps only the newest change for each slot and box, so a lookup gives what a window would
    // show now.
    QMap<QPair<int, int>, korvi::BoxChange> boxes;
    connect(&source, &korvi::RunEventSource::boxChanged, this,
            [&boxes](const korvi::BoxChange &c) { boxes[{c.slot, c.box}] = c; });
    source.start();
    // No wait is needed: start reports the current boxes before it returns, which is also why the
    // signal is connected first.
    QCOMPARE(boxes.value({2, 2}).value, 205);
    QCOMPARE(boxes.value({1, 1}).band, 4);

    ::kill(pid_t(site.publisher.processId()), SIGKILL);
    // A process killed with SIGKILL cannot say goodbye. The offline status comes from the broker,
    // which publishes the last will when the connection drops.
    QTRY_COMPARE_WITH_TIMEOUT(watch->online(), std::optional<bool>(false), 5000);
    // Boxes with a band turn grey, grey ones stay grey, and white ones stay white. So Hall's box 1
    // goes from band 4 to grey, while Porch's boxes do not change.
    for (const Expected &e : kExpected) {
        const korvi::BoxChange c = boxes.value({e.slot, e.box});
        QCOMPARE(int(c.state), int(e.state == BoxState::White ? BoxState::White : BoxState::Grey));
    }
}

void TestMqttBroker::brokerOutage()
{
    Broker broker;
    QVERIFY(broker.start());
    Site site;
    // Readings are published as well here, so the publisher has traffic to deal with while no
    // broker is there.
    QVERIFY(site.start(broker, {QStringLiteral("--mqtt-readings")}));
    QString why;
    QVERIFY2(waitForRightStates(broker, 10000, &why), qPrintable(why));

    broker.stop(); // no persistence: every retained message goes with it
    QTest::qWait(10000);
    // An outage must not end the program: it keeps reading the readers and waits for the broker.
    QCOMPARE(site.publisher.state(), QProcess::Running);
    // The broker has to come back on the same port, because the running publisher knows only the
    // URL it was started with.
    QVERIFY(broker.start());
    QElapsedTimer back;
    back.start();
    // The broker restarts empty, so right states mean that the publisher noticed its return,
    // connected and sent everything again. One second is the limit for all of that.
    QVERIFY2(waitForRightStates(broker, 1000, &why), qPrintable(why));
    qInfo("every retained state right %lld ms after the broker was back", back.elapsed());

    site.publisher.terminate();
    QVERIFY(site.publisher.waitForFinished(10000));
    const QByteArray err = site.publisher.readAllStandardError();
    // Three phrases, two events: the loss is reported, and then that publishing goes on again.
    QVERIFY2(err.contains("lost the broker") && err.contains("publishing to") && err.contains("again"), err.constData());
    // The run went on through the outage: its summary has the readers' reports.
    QVERIFY(site.publisher.readAllStandardOutput().contains("Garage"));
}

void TestMqttBroker::readingQueueIsBounded()
{
    Broker broker;
    QVERIFY(broker.configure()); // not started yet: the readings wait
    korvi::MqttTarget target;
    QString error;
    QVERIFY(korvi::parseMqttUrl(broker.url(kSiteUser, QStringLiteral("korvi/q")), &target, &error));
    target.password = kSitePassword;
    korvi::SitePublisher::Options options;
    options.readings = true;
    // Small enough to overflow with 25 readings, so the drop rule shows without a long run.
    options.readingQueueLimit = 10;
    korvi::SitePublisher publisher(std::make_unique<korvi::MqttClient>(target, QStringLiteral("pub")),
                                   QStringLiteral("korvi/q"), options);
    // Opening succeeds although no broker listens yet; it only starts the attempts to connect.
    QVERIFY(publisher.open(&error));
    korvi::RunSession session;
    ScriptedSource &source = *startScripted(session);
    // Follows the session before begin is called, so the publisher sees the start of the run and
    // the reader that the readings belong to.
    publisher.followSession(session);
    source.begin(0, QString::fromLatin1(kTag1), QString(), {{1, QStringLiteral("Hall"), 1, QStringLiteral("COM1")}});
    // Values run from 100 to 124, so each reading can be recognised by its value later.
    // signalBandIndex counts from 0 and bands from 1, hence the added one.
    for (int i = 0; i < 25; ++i)
        source.reading(quint32(i), 1, 1, kTag1, 100 + i, korvi::signalBandIndex(100 + i) + 1);
    // 25 readings into a queue of 10 leave 15 dropped. These counts hold at once, with no event
    // loop in between, since the readings are queued as they are reported.
    QCOMPARE(publisher.droppedReadings(), 15);
    QCOMPARE(publisher.queuedReadings(), 10);
    QVERIFY(publisher.statusText().contains(QStringLiteral("15 dropped")));

    // A reader of the readings, then the broker: the ten newest arrive, the count is published.
    QVERIFY(broker.start());
    korvi::MqttTarget readerTarget = target;
    readerTarget.user = kDeskUser;
    readerTarget.password = kDeskPassword;
    korvi::MqttClient reader(readerTarget, QStringLiteral("reader"));
    // Set before open, so that the client can subscribe as soon as it is connected.
    reader.setSubscriptions({QStringLiteral("korvi/q/readers/1/readings"), QStringLiteral("korvi/q/run")});
    QList<int> values;
    // Starts at -1, a count no run can report, so the wait below cannot pass before a run payload
    // was read.
    qint64 droppedSaid = -1;
    connect(&reader, &korvi::MqttClient::messageReceived, this,
            [&](const QString &topic, const QByteArray &payload, bool) {
                // The run can be published more than once as the count changes; the last one
                // received wins.
                if (topic.endsWith(u"/run")) {
                    QString e;
                    if (const auto run = korvi::parseRun(payload, &e))
                        droppedSaid = run->droppedReadings;
                    return;
                }
                // One message carries a list of readings, so the values are counted and not the
                // messages.
                const QJsonArray list = QJsonDocument::fromJson(payload).object().value(u"readings").toArray();
                for (const QJsonValue &v : list)
                    values.append(v.toObject().value(u"value").toInt());
            });
    QVERIFY(reader.open(&error));
    QTRY_VERIFY_WITH_TIMEOUT(reader.isConnected(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(values.size(), 10, 5000);
    // The oldest are dropped, the newest kept: 100 + 15 = 115 is the first to survive and 100 + 24
    // = 124 the last, in the order they were read.
    QCOMPARE(values.constFirst(), 115);
    QCOMPARE(values.constLast(), 124);
    QTRY_COMPARE_WITH_TIMEOUT(droppedSaid, 15, 5000);
    // What was sent leaves the queue, while the dropped count stays as the run reports it.
    QCOMPARE(publisher.queuedReadings(), 0);
}

void TestMqttBroker::readOnlyAccountCannotPublish()
{
    Broker broker;
    QVERIFY(broker.start());
    // Publishes with the site's account, which may write, to have a retained value that a
    // forbidden write would visibly replace.
    QCOMPARE(broker.publish(QStringLiteral("korvi/s/status"), "online", true), 0);
    // The broker drops what the read-only account sends (MQTT 3.1.1 has no refusal to report).
    broker.publish(QStringLiteral("korvi/s/status"), "offline", true, kDeskUser, kDeskPassword);
    broker.publish(QStringLiteral("korvi/s/readers/1/state"), "{}", true, kDeskUser, kDeskPassword);
    // The results of the two writes are not checked, since the client cannot learn that they were
    // dropped. What the broker keeps is the proof: the first topic is unchanged and the second
    // does not exist.
    const QMap<QString, QByteArray> retained = broker.retained(QStringLiteral("korvi/s/#"));
    QCOMPARE(retained.value(QStringLiteral("korvi/s/status")), QByteArray("online"));
    QVERIFY(!retained.contains(QStringLiteral("korvi/s/readers/1/state")));
    // A wrong password is refused, with the reason said once.
    korvi::MqttTarget target;
    QString error;
    QVERIFY(korvi::parseMqttUrl(broker.url(kDeskUser, QStringLiteral("korvi/s")), &target, &error));
    target.password = QStringLiteral("wrong");
    korvi::MqttClient client(target, QStringLiteral("wrong"));
    QSignalSpy failed(&client, &korvi::MqttClient::connectFailed);
    // Opening succeeds even with a wrong password, because the broker's answer comes later,
    // through connectFailed.
    QVERIFY(client.open(&error));
    QTRY_VERIFY_WITH_TIMEOUT(!failed.isEmpty(), 5000);
    QVERIFY2(failed.constFirst().constFirst().toString().contains(u"password"),
             qPrintable(failed.constFirst().constFirst().toString()));
    QVERIFY(!client.isConnected());
}

void TestMqttBroker::watchIgnoresBadPayloads_data()
{
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QByteArray>("payload");
    // Reader 3 with the value 150 marked as band 5, though 150 belongs to band 4. As it stands
    // this is the payload whose band contradicts its value; other rows change its text to make
    // their own faults.
    const QByteArray state = korvi::encodeReaderState(
        {3, true, LinkState::Connected, 1765886400000, {{{BoxState::Band, 150, 5, "T1", 1765886400000}, {}}}, 1});
    QTest::newRow("not JSON") << "korvi/b/readers/3/state" << QByteArray("{\"format\":1");
    QTest::newRow("band not the value's") << "korvi/b/readers/3/state" << state;
    // With the band put right the payload is good in itself, but it speaks for reader 3 on the
    // topic of reader 4.
    QTest::newRow("slot of another topic") << "korvi/b/readers/4/state" << QByteArray(state).replace("\"band\":5", "\"band\":4");
    QTest::newRow("slot 0") << "korvi/b/readers/0/state" << QByteArray("{}");
    QTest::newRow("slot 101") << "korvi/b/readers/101/state" << QByteArray("{}");
    QTest::newRow("value as text") << "korvi/b/readers/3/state"
                                   << QByteArray(state).replace("\"value\":150", "\"value\":\"150\"");
    // Ten bytes over the limit for a layout, to see that size alone does not get it past the
    // watch.
    QTest::newRow("huge layout") << "korvi/b/layout" << QByteArray(korvi::kMaxLayoutPayload + 10, '{');
    QTest::newRow("layout of wrong types") << "korvi/b/layout" << QByteArray(R"({"format":1,"site":7})");
    // Begins like a GIF, so a look at the first bytes is not enough; it has to fail as a picture.
    QTest::newRow("plan no picture") << "korvi/b/plan" << QByteArray("GIF89a but not really");
    QTest::newRow("status word") << "korvi/b/status" << QByteArray("maybe");
    QTest::newRow("run of wrong types") << "korvi/b/run" << QByteArray(R"({"format":1,"running":"yes"})");
}

void TestMqttBroker::watchIgnoresBadPayloads()
{
    QFETCH(QString, topic);
    QFETCH(QByteArray, payload);
    Broker broker;
    QVERIFY(broker.start());
    // A good site first.
    korvi::ReaderState good{3, true, LinkState::Connected, 1765886400000, {}, 1};
    // The band matches the value here: 150 is band 4. The whole struct is kept to compare with
    // what the watch still holds after the bad message.
    good.boxes[0] = {BoxState::Band, 150, 4, QStringLiteral("T1"), QDateTime::currentMSecsSinceEpoch()};
    // Retained, so that the watch opened afterwards receives it on subscribing.
    QCOMPARE(broker.publish(QStringLiteral("korvi/b/readers/3/state"), korvi::encodeReaderState(good), true), 0);
    QCOMPARE(broker.publish(QStringLiteral("korvi/b/status"), "online", true), 0);
    std::unique_ptr<korvi::SiteWatch> watch = openWatch(broker, QStringLiteral("korvi/b"));
    QVERIFY(watch);
    QSignalSpy notices(watch.get(), &korvi::SiteWatch::notice);
    // Both good messages must be in before the bad one is sent; otherwise the comparison at the
    // end could not tell a state left alone from one not yet received.
    QTRY_VERIFY_WITH_TIMEOUT(watch->state(3) && watch->online(), 5000);

    // Sent without the retain flag, to the watch that is already connected.
    QCOMPARE(broker.publish(topic, payload, false), 0);
    // Exactly one: the bad payload is counted, and neither of the good messages was.
    QTRY_COMPARE_WITH_TIMEOUT(watch->ignoredMessages(), 1, 5000);
    QVERIFY(notices.size() >= 1);
    QVERIFY(notices.constLast().constFirst().toString().contains(u"ignored a message on"));
    // Compares the whole state, so a payload that is taken over in part before it is turned down
    // would show.
    QCOMPARE(*watch->state(3), good);
    QCOMPARE(watch->online(), std::optional<bool>(true));
    // No good layout or plan was ever published here, so anything found in these two could only
    // come from the bad payload.
    QVERIFY(!watch->layout());
    QVERIFY(watch->plan().picture.isNull());
}

void TestMqttBroker::watchWindowShowsTheSite()
{
    Broker broker;
    QVERIFY(broker.start());
    Site site;
    QVERIFY(site.start(broker));
    QTemporaryDir appDir;
    TfrmMain window(nullptr, appDir.path());
    window.show();
    // The window takes over the watch and from then on shows the published run in place of one of
    // its own.
    korvi::installWatch(window, openWatch(broker, kPrefix));
    QTRY_VERIFY_WITH_TIMEOUT(window.showsRun(), 10000);
    QCOMPARE(window.unitCount(), 3);
    // A watched site is only looked at: starting a run and editing the layout are switched off.
    QVERIFY(!window.btnStart->isEnabled());
    QVERIFY(!window.btn_Edit->isEnabled());
    // The plan travels on a topic of its own and may arrive after the readers, so it gets its own
    // wait.
    QTRY_COMPARE_WITH_TIMEOUT(window.imgMap->picture().size(), QSize(64, 48), 5000);
    // Gives an invalid colour while the panel does not exist yet, so that the polling below goes
    // on instead of reading through a null pointer.
    auto colourOf = [&window](int slot, int box) {
        const TKorviPanel *panel = window.statusPanel(slot);
        return panel ? (box == 1 ? panel->pnl01 : panel->pnl02)->boxColour() : QColor();
    };
    // Takes the expected colour from the program's own band table: the value gives the band's
    // index, the index gives the colour. A changed palette does not break the test.
    auto bandColour = [](int value) {
        return korvi::colourFromText(korvi::kSignalBands[size_t(korvi::signalBandIndex(value))].colourText);
    };
    // The colours the simulator sends.
    QTRY_COMPARE_WITH_TIMEOUT(colourOf(2, 2), bandColour(205), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(colourOf(1, 1), bandColour(150), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(colourOf(1, 2), bandColour(90), 5000);
    QCOMPARE(colourOf(2, 1), korvi::colourFromText(korvi::kGreyText));
    QCOMPARE(colourOf(3, 1), korvi::colourFromText(korvi::kWhiteText));
    QVERIFY(window.windowTitle().contains(u"(online)"));

    ::kill(pid_t(site.publisher.processId()), SIGKILL);
    // The first grey box is waited for; the next one is compared at once, because the site going
    // offline greys its boxes together.
    QTRY_COMPARE_WITH_TIMEOUT(colourOf(1, 1), korvi::colourFromText(korvi::kGreyText), 5000);
    QCOMPARE(colourOf(2, 2), korvi::colourFromText(korvi::kGreyText));
    QTRY_VERIFY_WITH_TIMEOUT(window.windowTitle().contains(u"(offline)"), 3000);
}

void TestMqttBroker::windowPublishesTagPositionsWhileShown()
{
    // The window publishes (--mqtt at start) and shows tag positions: TAG 1's goes to the broker
    // as an unattended run with --locate-tags puts it there. Hall hears TAG 1, so it is located.
    Broker broker;
    QVERIFY(broker.start());
    Site site;
    // The window is the only publisher here, on a prefix of its own, so what appears there cannot
    // come from a headless run.
    QVERIFY(site.start(broker, {}, false));
    QTemporaryDir appDir;
    TfrmMain w(nullptr, appDir.path());
    // Wired as the program wires the window: the positions reach the broker through its listeners.
    const QString prefix = QStringLiteral("korvi/desk3");
    korvi::RunFeatureOptions options;
    options.mqtt.url = broker.url(kSiteUser, prefix);
    options.mqtt.password = kSitePassword;
    const korvi::RunFeatures features = korvi::addRunFeatures(w, std::move(options));
    // A broker that cannot be used is reported as text in the result, so an empty text means that
    // publishing was set up.
    QVERIFY2(features.mqttError.isEmpty(), qPrintable(features.mqttError));
    korvi::LocateControl *locate = features.locate;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.OpenLayoutAtStart(site.layout);
    // Sends the click to the window at the widget's position, so it takes the same way through the
    // window as a user's click and would miss a covered widget.
    auto click = [&w](QWidget *target, Qt::MouseButton button, QPoint at) {
        QTest::mouseClick(w.windowHandle(), button, {}, target->mapTo(&w, at));
    };
    // "Show tag positions" from the map menu, as a user switches them on.
    click(w.sclBaseView->viewport(), Qt::RightButton, QPoint(5, 5));
    // The menu is open when the click returns, and it is a window of its own; the next click
    // therefore goes to the menu's window, with coordinates inside the menu.
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QAction *show = nullptr;
    for (QAction *a : menu->actions()) {
        if (a->text() == korvi::LocateControl::tr("Show tag positions"))
            show = a;
    }
    QVERIFY(show);
    QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(show).center());
    QVERIFY(locate->isOn());
    // Switched on before the run starts, so that the readings are used for positions from the
    // beginning.
    click(w.btnStart, Qt::LeftButton, w.btnStart->rect().center());
    QVERIFY(w.showsRun());
    const QString topic = korvi::PositionTopics::positionTopic(prefix, kTag1);
    QJsonObject p;
    // Each poll reads the broker again and stores the payload in p, which the checks below then
    // use. Until a position is there, p is an empty object, x is not a number and the poll goes
    // on.
    QTRY_VERIFY_WITH_TIMEOUT(
        (p = QJsonDocument::fromJson(broker.retained(topic).value(topic)).object()).value("x").isDouble(), 10000);
    QCOMPARE(p["tag"].toString(), QString::fromLatin1(kTag1));
    QVERIFY(p["readers"].toInt() >= 1);
    QVERIFY(p["accuracy"].toDouble() > 0);
    // The discovery topic lies outside the site's prefix and is read with the site's account, as
    // in topicContract.
    const QString discovery = korvi::PositionTopics::discoveryTopic(prefix, kTag1);
    QVERIFY(!broker.retained(discovery, kSiteUser, kSitePassword).value(discovery).isEmpty());
    // The same button ends the run while it is going.
    click(w.btnStart, Qt::LeftButton, w.btnStart->rect().center());
}

void TestMqttBroker::windowPublishesFromTheMapMenu()
{
    Broker broker;
    QVERIFY(broker.start());
    Site site;
    QVERIFY(site.start(broker, {}, false));
    QTemporaryDir appDir;
    TfrmMain w(nullptr, appDir.path());
    QString error;
    // Empty settings put the entry into the map menu without publishing anything yet.
    QVERIFY(korvi::installPublishing(w, {}, &error));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.OpenLayoutAtStart(site.layout);
    QCOMPARE(w.unitCount(), 3);

    // Right-click the map, choose "Publish to MQTT…", fill in the dialog as a user does.
    auto click = [&w](QWidget *target, Qt::MouseButton button, QPoint at) {
        QTest::mouseClick(w.windowHandle(), button, {}, target->mapTo(&w, at));
    };
    bool filled = false;
    // Scheduled before the menu is opened, because the click that brings up a modal dialog may not
    // return until the dialog closes. If no dialog is up when the timer fires, filled stays false
    // and the wait for it fails the test.
    QTimer::singleShot(300, this, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        auto type = [dialog](const char *field, const QString &text) {
            auto *edit = dialog->findChild<QLineEdit *>(QLatin1String(field));
            QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, {}, edit->mapTo(dialog, edit->rect().center()));
            // Selects what the field already holds, so that the typed text replaces it instead of
            // being added to it.
            QTest::keyClick(dialog->windowHandle(), Qt::Key_A, Qt::ControlModifier);
            // Typed character by character as Latin-1; a character outside it would arrive as 0,
            // so the texts must stay within that range.
            for (const QChar c : text)
                QTest::keyClick(dialog->windowHandle(), c.toLatin1());
        };
        type("mqttUrl", broker.url(kSiteUser, QStringLiteral("korvi/desk2")));
        type("mqttPassword", kSitePassword);
        // Set before Return is pressed, since that key closes the dialog.
        filled = true;
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
    });
    click(w.sclBaseView->viewport(), Qt::RightButton, QPoint(5, 5));
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QAction *publish = nullptr;
    for (QAction *a : menu->actions()) {
        if (a->text() == QStringLiteral("Publish to MQTT…"))
            publish = a;
    }
    QVERIFY(publish);
    QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(publish).center());
    QTRY_VERIFY(filled);
    // The site is online before any run is started: the status speaks for the publisher, not for
    // the run.
    QTRY_VERIFY_WITH_TIMEOUT(
        saysOnline(broker.retained(QStringLiteral("korvi/desk2/status")).value(QStringLiteral("korvi/desk2/status"))),
        5000);
    click(w.btnStart, Qt::LeftButton, w.btnStart->rect().center());
    QVERIFY(w.showsRun());
    // Garage is reader 2 and TAG 2 is box 2, hence index 1 and the 205 of the scenario. Until the
    // state is there, the parse gives nothing and the poll goes on.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            QString e;
            const auto state = korvi::parseReaderState(
                broker.retained(QStringLiteral("korvi/desk2/#")).value(QStringLiteral("korvi/desk2/readers/2/state")), 2,
                &e);
            return state && state->boxes[1].value == 205;
        }(),
        10000);
    click(w.btnStart, Qt::LeftButton, w.btnStart->rect().center());
    // The menu now offers to stop; stopping says offline.
    click(w.sclBaseView->viewport(), Qt::RightButton, QPoint(5, 5));
    // Fetched again: the menu is opened anew, and its entry now depends on publishing being on.
    menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QAction *stop = nullptr;
    for (QAction *a : menu->actions()) {
        if (a->text() == QStringLiteral("Stop publishing to MQTT"))
            stop = a;
    }
    QVERIFY(stop);
    QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(stop).center());
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            // A status has to be there and say offline; an emptied topic would not do.
            const auto status = statusOf(broker.retained(QStringLiteral("korvi/desk2/status")).value(QStringLiteral("korvi/desk2/status")));
            return status && !status->online;
        }(),
        5000);
}

void TestMqttBroker::siteListShowsEverySite()
{
    Broker broker;
    QVERIFY(broker.start());
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Two sites as their publishers leave them; a third whose publisher died.
    auto publishSite = [&](const QString &name, bool online, bool running, const QList<int> &tag1Values) {
        // Writes what a publisher leaves behind for one site: layout, run, one state per reader,
        // and last the status. The values are those of TAG 1, by slot; -1 stands for a reader that
        // does not hear it.
        const QString prefix = QStringLiteral("korvi/") + name;
        QList<korvi::DeviceRecord> devices;
        for (int slot = 1; slot <= tag1Values.size(); ++slot) {
            korvi::DeviceRecord d;
            d.UnitNo = slot;
            d.DeviceName = QStringLiteral("R%1").arg(slot);
            d.Manner = korvi::kMannerCom;
            d.ComPortNo = slot;
            devices.append(d);
        }
        broker.publish(korvi::layoutTopic(prefix),
                       korvi::encodeLayout(korvi::siteLayoutOf(name, name + QStringLiteral(".ini"), QStringLiteral("T1"), QString(),
                                                               QString(), QSize(), devices)),
                       true);
        broker.publish(korvi::runTopic(prefix), korvi::encodeRun({running, QStringLiteral("T1"), QString(), now, 0}), true);
        for (int slot = 1; slot <= tag1Values.size(); ++slot) {
            // Reader 1 of each site has a refused link, which is why the list counts one reader
            // fewer as connected than the layout has.
            korvi::ReaderState state{slot, true, slot == 1 ? LinkState::Refused : LinkState::Connected, now, {}, 2};
            if (tag1Values[slot - 1] >= 0)
                state.boxes[0] = {BoxState::Band, tag1Values[slot - 1], korvi::signalBandIndex(tag1Values[slot - 1]) + 1,
                                  QStringLiteral("T1"), now};
            broker.publish(korvi::readerStateTopic(prefix, slot), korvi::encodeReaderState(state), true);
        }
        broker.publish(korvi::statusTopic(prefix), online ? "online" : "offline", true);
    };
    // Expected row: 3 of 4 readers connected, and 130 as the lowest of 190, 130 and 210.
    publishSite(QStringLiteral("floor1"), true, true, {-1, 190, 130, 210});
    publishSite(QStringLiteral("floor2"), true, false, {-1, 150});
    // The run left by this site still says running and its lowest value is 90, yet the row must
    // show stopped and no value, because the site is offline.
    publishSite(QStringLiteral("garage"), false, true, {-1, 90, 170});
    broker.publish(QStringLiteral("korvi/floor1/readers/7/state"), "not json", true); // ignored
    // Site health of floor1: one open alert; garage's alerts payload is no list and is ignored.
    broker.publish(QStringLiteral("korvi/floor1/alerts"),
                   R"({"time":"2027-01-02T10:00:00Z","alerts":[{"id":1,"kind":"silent","severity":"critical","slot":2,)"
                   R"("reader":"R2","tag":"","start":"2027-01-02T09:59:30Z","figures":"no reports for 31 s","normal":3,"now":31}]})",
                   true);
    broker.publish(QStringLiteral("korvi/garage/alerts"), R"({"alerts":[{"kind":"gone"}]})", true);
    // A reader floor2's layout lost, whose state an older publisher left: no reader of the site.
    broker.publish(korvi::readerStateTopic(QStringLiteral("korvi/floor2"), 9),
                   korvi::encodeReaderState({9, true, LinkState::Connected, now, {}, 2}), true);

    korvi::MqttTarget target;
    QString error;
    // The target names the level above the sites, so that one connection sees all three.
    QVERIFY(korvi::parseMqttUrl(broker.url(kDeskUser, QStringLiteral("korvi")), &target, &error));
    target.password = kDeskPassword;
    std::unique_ptr<QWidget> list = korvi::openSiteList(target, {}, &error);
    QVERIFY2(list, qPrintable(error));
    list->show();
    auto *tree = list->findChild<QTreeWidget *>(QStringLiteral("sites"));
    QVERIFY(tree);
    // Joins a row's cells into one text to compare in a single step. A row that does not exist yet
    // gives an empty text, so the first comparison can poll.
    auto rowOf = [tree](int row) {
        QStringList texts;
        QTreeWidgetItem *item = tree->topLevelItem(row);
        for (int c = 0; item && c < tree->columnCount(); ++c)
            texts << item->text(c);
        return texts.join(u'|');
    };
    QTRY_COMPARE_WITH_TIMEOUT(rowOf(0), QStringLiteral("floor1|online|running|3 of 4|130|1: R2 silent"), 5000);
    QVERIFY(tree->topLevelItem(0)->toolTip(5).contains(QStringLiteral("no reports for 31 s")));
    // Reader 9 left a connected state, but the layout has two readers. The count must be 1 of 2;
    // it would be wrong if states were counted without looking at the layout.
    QCOMPARE(rowOf(1), QStringLiteral("floor2|online|stopped|1 of 2|150|"));
    // Offline: no live reading counts.
    QCOMPARE(rowOf(2), QStringLiteral("garage|offline|stopped|2 of 3|-|"));
    // The cell of the lowest value is coloured by that value's band, here the one of 130.
    QCOMPARE(tree->topLevelItem(0)->background(4).color(),
             korvi::colourFromText(korvi::kSignalBands[size_t(korvi::signalBandIndex(130))].colourText));
    // Saves a picture of the list only when the variable names a folder; the test's result does
    // not depend on it.
    if (qEnvironmentVariableIsSet("KORVI_PICTURE_DIR"))
        list->grab().save(qEnvironmentVariable("KORVI_PICTURE_DIR") + QStringLiteral("/site-list.png"));
}

void TestMqttBroker::tlsNeedsTheRightAuthority()
{
    // A certificate authority, a server certificate for 127.0.0.1 signed by it, and a stranger CA.
    QTemporaryDir dir;
    auto path = [&dir](const char *name) { return dir.filePath(QLatin1String(name)); };
    // True only if openssl ran to its end within 30 seconds with code 0. A program that cannot be
    // started fails the wait and gives false as well.
    auto openssl = [](const QStringList &args) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("openssl"), args);
        return p.waitForFinished(30000) && p.exitCode() == 0;
    };
    // Two self-signed authorities made in the same way. Only the first signs the server's
    // certificate, so the trust in it is the one difference between the two rounds below.
    for (const char *ca : {"ca", "stranger"}) {
        QVERIFY(openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                         QStringLiteral("/CN=%1").arg(QLatin1String(ca)), "-keyout", path(ca) + ".key", "-out",
                         path(ca) + ".crt"}));
    }
    // The -nodes option leaves the key without a passphrase, so that the broker can load it
    // unattended.
    QVERIFY(openssl({"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout", path("server.key"),
                     "-out", path("server.csr")}));
    QFile ext(path("ext"));
    QVERIFY(ext.open(QIODevice::WriteOnly));
    // The client connects to an address, not to a host name, so the certificate has to list the
    // address as an IP entry for the check of the peer to succeed.
    ext.write("subjectAltName=IP:127.0.0.1\n");
    ext.close();
    QVERIFY(openssl({"x509", "-req", "-in", path("server.csr"), "-CA", path("ca.crt"), "-CAkey", path("ca.key"),
                     "-CAcreateserial", "-days", "2", "-extfile", path("ext"), "-out", path("server.crt")}));

    Broker broker;
    // Writes the configuration without starting the broker: mosquitto reads the file at its start,
    // so additions have to be in before start is called.
    QVERIFY(broker.configure());
    QFile conf(broker.dir.filePath(QStringLiteral("mosquitto.conf")));
    QVERIFY(conf.open(QIODevice::Append));
    // In mosquitto these three belong to a listener and turn it into a TLS one, so they are added
    // after what configure wrote.
    conf.write(QStringLiteral("cafile %1\ncertfile %2\nkeyfile %3\n")
                   .arg(path("ca.crt"), path("server.crt"), path("server.key"))
                   .toUtf8());
    conf.close();
    QVERIFY(broker.start());

    for (const char *ca : {"ca", "stranger"}) {
        korvi::MqttTarget target;
        QString error;
        // Written out by hand because the mqtts scheme is needed to ask for TLS.
        QVERIFY(korvi::parseMqttUrl(QStringLiteral("mqtts://desk@127.0.0.1:%1/korvi/t").arg(broker.port), &target,
                                    &error));
        target.caFile = path(ca) + ".crt";
        target.password = kDeskPassword;
        korvi::MqttClient client(target, QStringLiteral("tls"));
        QSignalSpy failed(&client, &korvi::MqttClient::connectFailed);
        QVERIFY2(client.open(&error), qPrintable(error));
        if (QByteArray(ca) == "ca") {
            // The server and the account are the same in both rounds, so a connection here shows
            // that the refusal in the other round comes from the authority alone.
            QTRY_VERIFY_WITH_TIMEOUT(client.isConnected(), 10000);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!failed.isEmpty(), 10000);
            // Gives a further attempt the time to come through, so that one failure followed by a
            // connection would be noticed.
            QTest::qWait(500);
            QVERIFY(!client.isConnected());
        }
    }
}

// A reading whose time is more than 10 s old turns grey at the watch, though its publisher
// said nothing since (a publisher cut off without its will reaching the broker yet).
void TestMqttBroker::staleRuleOnReadingTimes()
{
    Broker broker;
    QVERIFY(broker.start());
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The state itself is stamped a minute ago, yet box 2 must stay coloured: the age that counts
    // is that of each box's reading, not of the message.
    korvi::ReaderState state{1, true, LinkState::Connected, now - 60000, {}, 1};
    state.boxes[0] = {BoxState::Band, 150, 4, QStringLiteral("T1"), now - 9000}; // stale in about 1 s
    // Would turn grey only after about ten seconds, long after the test has ended.
    state.boxes[1] = {BoxState::Band, 90, 1, QStringLiteral("T2"), now};
    QCOMPARE(broker.publish(korvi::readerStateTopic(QStringLiteral("korvi/st"), 1), korvi::encodeReaderState(state), true), 0);
    QCOMPARE(broker.publish(QStringLiteral("korvi/st/status"), "online", true), 0);
    std::unique_ptr<korvi::SiteWatch> watch = openWatch(broker, QStringLiteral("korvi/st"));
    QVERIFY(watch);
    QTRY_VERIFY_WITH_TIMEOUT(watch->state(1), 5000);
    // No layout is published here, so the reader is described by hand; its slot must match the
    // topic's.
    korvi::DeviceRecord hall;
    hall.UnitNo = 1;
    hall.DeviceName = QStringLiteral("Hall");
    korvi::WatchSource source(watch.get(), {hall}, QStringLiteral("T1"), QStringLiteral("T2"));
    QList<korvi::BoxChange> changes;
    connect(&source, &korvi::RunEventSource::boxChanged, this, [&changes](const korvi::BoxChange &c) { changes << c; });
    QSignalSpy readings(&source, &korvi::RunEventSource::readingDecoded);
    source.start();
    // start reports both boxes at once, the older one still with its band at 9 seconds.
    QCOMPARE(changes.size(), 2);
    QCOMPARE(int(changes[0].state), int(BoxState::Band));
    QCOMPARE(readings.size(), 2); // the readings behind the boxes, for the views
    // Box 1 crosses the limit about a second later, at 10 seconds, with no new message from the
    // broker: the source keeps watching the clock itself.
    QTRY_COMPARE_WITH_TIMEOUT(changes.size(), 3, 3000);
    QCOMPARE(changes[2].box, 1);
    QCOMPARE(int(changes[2].state), int(BoxState::Grey));
    // The flag tells a reading that grew too old from a box that is grey for another reason.
    QVERIFY(changes[2].stale);
    // Long enough to catch a second report of the same change or a grey box 2.
    QTest::qWait(300);
    QCOMPARE(changes.size(), 3); // box 2 is fresh
}

// A second publisher on a prefix another one publishes to refuses it, naming another prefix, and
// leaves everything of the first as it was; what replaces the first one's retained topics (a
// publisher that stops after it says "offline") is published again.
void TestMqttBroker::secondPublisherRefusesThePrefix()
{
    Broker broker;
    QVERIFY(broker.start());
    Site first;
    first.env.insert(QStringLiteral("KORVI_MQTT_HEARTBEAT_MS"), QStringLiteral("500"));
    QVERIFY(first.start(broker));
    QString why;
    QVERIFY2(waitForRightStates(broker, 10000, &why), qPrintable(why));
    const QMap<QString, QByteArray> before = broker.retained(kPrefix + QStringLiteral("/#"));
    const std::optional<korvi::SiteStatus> firstStatus = statusOf(before.value(korvi::statusTopic(kPrefix)));
    // Remembered from here on: the id, 32 characters long, is what proves later whose status is on
    // the broker.
    QVERIFY(firstStatus && firstStatus->publisher.size() == 32 && firstStatus->timeMs > 0);
    const QByteArray firstLayout = before.value(korvi::layoutTopic(kPrefix));

    // The same layout's file name on a second laptop: the same prefix.
    Site second;
    second.env = first.env;
    QVERIFY(second.start(broker));
    // The second program ends by itself, with a code that differs from a normal end.
    QVERIFY(second.publisher.waitForFinished(20000));
    QCOMPARE(second.publisher.exitCode(), 2);
    const QByteArray err = second.publisher.readAllStandardError();
    // The message holds an argument ready to copy, with the real port and a free-looking prefix
    // made by adding -2.
    QVERIFY2(err.contains("another publisher") &&
                 err.contains(QStringLiteral("--mqtt mqtt://site@127.0.0.1:%1/korvi/floor_2-2").arg(broker.port).toUtf8()),
             err.constData());
    const QMap<QString, QByteArray> after = broker.retained(kPrefix + QStringLiteral("/#"));
    // The ids are compared and not the whole payloads, since the status also carries a time.
    QCOMPARE(statusOf(after.value(korvi::statusTopic(kPrefix)))->publisher, firstStatus->publisher);
    QVERIFY(saysOnline(after.value(korvi::statusTopic(kPrefix))));
    QCOMPARE(after.value(korvi::layoutTopic(kPrefix)), firstLayout);
    {
        // The window, told to publish there, says so and offers publishing again.
        QTemporaryDir appDir;
        TfrmMain w(nullptr, appDir.path());
        QString error;
        korvi::MqttSettings settings;
        settings.url = broker.url(kSiteUser, kPrefix);
        settings.password = kSitePassword;
        // Setting up succeeds even though the prefix is taken. The refusal is found out afterwards
        // and comes as a message, so the test waits for the box.
        QVERIFY2(korvi::installPublishing(w, settings, &error), qPrintable(error));
        w.show();
        QMessageBox *message = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((message = w.findChild<QMessageBox *>(QStringLiteral("mqttMessage"))), 20000);
        QVERIFY2(message->text().contains(u"another publisher") && message->text().contains(u"korvi/floor_2-2"),
                 qPrintable(message->text()));
        QTest::mouseClick(w.windowHandle(), Qt::RightButton, {}, w.sclBaseView->viewport()->mapTo(&w, QPoint(5, 5)));
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QStringList actions;
        for (QAction *a : menu->actions())
            actions << a->text();
        menu->close();
        // The menu shows this entry while publishing is off and the stop entry while it is on, so
        // its presence means that the window has given up the prefix.
        QVERIFY2(actions.contains(QStringLiteral("Publish to MQTT…")), qPrintable(actions.join(u',')));
    }
    // The window's attempt, too, must leave the first publisher's status in place.
    QCOMPARE(statusOf(broker.retained(korvi::statusTopic(kPrefix)).value(korvi::statusTopic(kPrefix)))->publisher,
             firstStatus->publisher);

    // Another publisher's "offline", a stranger's layout and a stopped run replace the first's.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // A fresh id makes this the word of another publisher, not the first one's own offline status.
    QCOMPARE(broker.publish(korvi::statusTopic(kPrefix), korvi::encodeStatus({false, korvi::newPublisherId(), now}), true), 0);
    QCOMPARE(broker.publish(korvi::layoutTopic(kPrefix),
                            korvi::encodeLayout(korvi::siteLayoutOf(QStringLiteral("floor_2"), QStringLiteral("floor 2.ini"),
                                                                    QString(), QString(), QString(), QSize(), {})),
                            true),
             0);
    QCOMPARE(broker.publish(korvi::runTopic(kPrefix), korvi::encodeRun({false, QString(), QString(), now, 0}), true), 0);
    // All three topics have to be right in one snapshot: the status online with the first id, the
    // layout equal byte for byte to the one seen at the start, and the run going again.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const auto r = broker.retained(kPrefix + QStringLiteral("/#"));
            const std::optional<korvi::SiteStatus> status = statusOf(r.value(korvi::statusTopic(kPrefix)));
            QString e;
            const std::optional<korvi::SiteRun> run = korvi::parseRun(r.value(korvi::runTopic(kPrefix)), &e);
            return status && status->online && status->publisher == firstStatus->publisher &&
                   r.value(korvi::layoutTopic(kPrefix)) == firstLayout && run && run->running;
        }(),
        10000);
}

// A wrong password is one line, the broker's answer; the broker going away one more; publishing
// again one more.
void TestMqttBroker::wrongPasswordSaidOnce()
{
    Broker broker;
    QVERIFY(broker.start());
    Site site;
    // Replaces the right password, because the site's own environment is applied over the
    // defaults.
    const QString typo = QStringLiteral("site-pw-18");
    site.env.insert(QStringLiteral("KORVI_MQTT_PASSWORD"), typo);
    QVERIFY(site.start(broker));
    QByteArray err;
    const auto mqttLines = [&] {
        // Reading takes the new output away from the process, so it is collected in err. Each call
        // counts the lines of everything said so far, and the last check can search the whole
        // text.
        err += site.publisher.readAllStandardError();
        QStringList lines;
        for (const QByteArray &line : err.split('\n')) {
            if (line.contains("MQTT:"))
                lines << QString::fromUtf8(line);
        }
        return lines;
    };
    QTRY_VERIFY_WITH_TIMEOUT(!mqttLines().isEmpty(), 10000);
    QTest::qWait(3000); // retries go on meanwhile, each refused
    // One line in spite of the repeated attempts: the same answer is not reported again.
    QCOMPARE(mqttLines().size(), 1);
    QVERIFY2(mqttLines().constFirst().contains(u"refused the user name or password"), qPrintable(mqttLines().join(u'\n')));
    // The line has to give the broker's answer about the account, not the general text of a
    // refused connection.
    QVERIFY(!err.contains("The connection was refused"));

    broker.stop();
    // The broker going away is a new situation and gets a line of its own; the two seconds after
    // it show that it is not repeated either.
    QTRY_COMPARE_WITH_TIMEOUT(mqttLines().size(), 2, 10000);
    QTest::qWait(2000);
    QCOMPARE(mqttLines().size(), 2);

    // The account mended at the broker: the site's password is right now.
    QCOMPARE(QProcess::execute(QStringLiteral("mosquitto_passwd"),
                               {QStringLiteral("-b"), broker.dir.filePath(QStringLiteral("passwd")), kSiteUser, typo}),
             0);
    // Started after the password file was changed, so the broker reads the new entry as it starts.
    // The publisher keeps its password and gets in on one of its next attempts.
    QVERIFY(broker.start());
    QTRY_COMPARE_WITH_TIMEOUT(mqttLines().size(), 3, 20000);
    QVERIFY2(mqttLines().constLast().contains(u"publishing to"), qPrintable(mqttLines().join(u'\n')));
    QTRY_VERIFY_WITH_TIMEOUT(saysOnline(broker.retained(korvi::statusTopic(kPrefix)).value(korvi::statusTopic(kPrefix))),
                             5000);
    // Checked at the end, over the output of the refusals, the outage and the success together.
    QVERIFY(!err.contains(typo.toUtf8()));
}

// A reader the layout lost (after a run that had it) leaves the broker: its retained state and
// its discovery configs are removed.
void TestMqttBroker::lostReadersLeaveTheBroker()
{
    Broker broker;
    QVERIFY(broker.start());
    const QString prefix = QStringLiteral("korvi/lost");
    korvi::MqttTarget target;
    QString error;
    QVERIFY(korvi::parseMqttUrl(broker.url(kSiteUser, prefix), &target, &error));
    target.password = kSitePassword;
    korvi::SitePublisher publisher(std::make_unique<korvi::MqttClient>(target, QStringLiteral("pub")), prefix, {});
    QVERIFY(publisher.open(&error));
    // Builds a layout of the given size with serial readers. No device is opened: the readings
    // side is a scripted source.
    const auto layoutOf = [](int readers) {
        QList<korvi::DeviceRecord> devices;
        for (int slot = 1; slot <= readers; ++slot) {
            korvi::DeviceRecord d;
            d.UnitNo = slot;
            d.DeviceName = QStringLiteral("R%1").arg(slot);
            d.Manner = korvi::kMannerCom;
            d.ComPortNo = slot;
            devices.append(d);
        }
        return korvi::siteLayoutOf(QStringLiteral("lost"), QStringLiteral("lost.ini"), QStringLiteral("T1"), QString(),
                                   QString(), QSize(), devices);
    };
    // The layout is set before the run begins, as the configs on the broker come from it.
    publisher.setSite(layoutOf(3), {});
    korvi::RunSession session;
    ScriptedSource &source = *startScripted(session);
    publisher.followSession(session);
    source.begin(0, QStringLiteral("T1"), QString(),
                 {{1, QStringLiteral("R1"), 1, QStringLiteral("COM1")},
                  {2, QStringLiteral("R2"), 1, QStringLiteral("COM2")},
                  {3, QStringLiteral("R3"), 1, QStringLiteral("COM3")}});
    const auto published = [&] {
        // Asks for everything with the site's account, because the discovery topics lie outside
        // the prefix, then keeps only reader topics and discovery configs. Layout, run and status
        // would otherwise disturb the count.
        QStringList topics = broker.retained(QStringLiteral("#"), kSiteUser, kSitePassword).keys();
        topics.removeIf([](const QString &t) { return !t.contains(u"/readers/") && !t.startsWith(u"homeassistant/"); });
        return topics;
    };
    // Asking the broker blocks this test's event loop, which the publisher needs: it gets time
    // between the questions.
    const auto brokerHolds = [&](int topics) {
        // Waits for an exact number of topics, at most 15 seconds plus the last question, and
        // starts each round with the event loop so that the publisher can send before it is
        // counted.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 15000) {
            QTest::qWait(300);
            if (published().size() == topics)
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(publisher.publishedStates() >= 3, 10000);
    // Three reader states and two discovery configs for each of the three readers: 3 + 6 = 9
    // topics.
    QVERIFY(brokerHolds(3 + 6));
    // The run has to be over first: the reader is taken out of the layout between runs.
    source.end(100);

    publisher.setSite(layoutOf(2), {}); // the third reader deleted from the layout
    QVERIFY2(brokerHolds(2 + 4), qPrintable(published().join(u' ')));
    // The number alone would not tell which reader went. The state topic has the slot between
    // slashes, the discovery topic between underscores.
    QVERIFY(!published().join(u' ').contains(u"/3/") && !published().join(u' ').contains(u"_3_"));
}

// Behind a bridge (a site broker of its own, bridged to the head office's), a site whose broker
// dies stays "online" in the head office's retained status; the desk marks it not heard.
void TestMqttBroker::bridgedSiteGoesSilent()
{
    Broker head;
    QVERIFY(head.start());
    Broker siteBroker;
    QVERIFY(siteBroker.configure());
    {
        // The configuration the README shows, with the test's ports and account.
        QFile conf(siteBroker.dir.filePath(QStringLiteral("mosquitto.conf")));
        QVERIFY(conf.open(QIODevice::Append));
        // The bridge carries korvi topics both ways and discovery only outwards. With
        // notifications on, it keeps 1 on its own topic while connected and 0 once it is gone. The
        // short restart timeout keeps the test quick.
        conf.write(QStringLiteral("\nconnection head-office\naddress 127.0.0.1:%1\nbridge_protocol_version mqttv311\n"
                                  "remote_username %2\nremote_password %3\nremote_clientid floor_2-bridge\n"
                                  "topic korvi/# both 1\ntopic homeassistant/# out 1\n"
                                  "notifications true\nnotification_topic korvi/floor_2/bridge\n"
                                  "cleansession true\nrestart_timeout 1\n")
                       .arg(head.port)
                       .arg(kSiteUser, kSitePassword)
                       .toUtf8());
    }
    QVERIFY(siteBroker.start());
    const QString bridgeTopic = kPrefix + QStringLiteral("/bridge");
    // Waits until the bridge stands before the site starts, so that the later steps measure the
    // site and not the bridge's connecting.
    QTRY_COMPARE_WITH_TIMEOUT(head.retained(bridgeTopic).value(bridgeTopic), QByteArray("1"), 10000);
    Site site;
    // Six heartbeats fit into the three seconds of silence set below, so a living site is never
    // near the limit.
    site.env.insert(QStringLiteral("KORVI_MQTT_HEARTBEAT_MS"), QStringLiteral("500"));
    QVERIFY(site.start(siteBroker));
    // A short silence for the test (30 s by default); the desk reads it when it judges.
    qputenv("KORVI_MQTT_SILENCE_MS", "3000");
    // Removes the variable on every way out, a failed check included, so that later tests get the
    // default silence again.
    const auto restore = qScopeGuard([] { qunsetenv("KORVI_MQTT_SILENCE_MS"); });

    QTemporaryDir appDir;
    TfrmMain window(nullptr, appDir.path());
    window.show();
    // The window and the list both look at the head office's broker; the publisher knows only the
    // site's.
    korvi::installWatch(window, openWatch(head, kPrefix));
    QTRY_VERIFY_WITH_TIMEOUT(window.showsRun() && window.windowTitle().contains(u"(online)"), 15000);
    korvi::MqttTarget target;
    QString error;
    QVERIFY(korvi::parseMqttUrl(head.url(kDeskUser, QStringLiteral("korvi")), &target, &error));
    target.password = kDeskPassword;
    std::unique_ptr<QWidget> list = korvi::openSiteList(target, {}, &error);
    QVERIFY2(list, qPrintable(error));
    list->show();
    auto *tree = list->findChild<QTreeWidget *>(QStringLiteral("sites"));
    // Joins name, status and run of the first row, and gives an empty text while the list has no
    // row yet.
    const auto row = [tree] {
        QTreeWidgetItem *item = tree->topLevelItemCount() ? tree->topLevelItem(0) : nullptr;
        return item ? item->text(0) + u'|' + item->text(1) + u'|' + item->text(2) : QString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(row(), QStringLiteral("floor_2|online|running"), 10000);
    QTest::qWait(4000); // longer than the silence: the heartbeat keeps the site heard
    QVERIFY(window.windowTitle().contains(u"(online)"));
    QCOMPARE(row(), QStringLiteral("floor_2|online|running"));

    ::kill(pid_t(siteBroker.process.processId()), SIGKILL);
    // The publisher still runs, but nothing of it gets to the head office any more, and its last
    // will dies with the broker that held it.
    QVERIFY(siteBroker.process.waitForFinished(5000));
    QElapsedTimer silent;
    silent.start();
    // Nothing arrives to trigger this. The desk has to notice by its own clock that the last
    // heartbeat is more than three seconds old.
    QTRY_VERIFY_WITH_TIMEOUT(window.windowTitle().contains(u"not heard for"), 15000);
    qInfo("the watch says \"%s\" %lld ms after the site broker was killed (silence 3 s)",
          qPrintable(window.windowTitle()), silent.elapsed());
    // The run is shown as stopped too, although the retained run still says running: nothing
    // confirms it any longer.
    QTRY_VERIFY_WITH_TIMEOUT(row().startsWith(u"floor_2|not heard for") && row().endsWith(u"|stopped"), 5000);
    // What the head office keeps says online all the same; the bridge's notification says it went.
    QVERIFY(saysOnline(head.retained(korvi::statusTopic(kPrefix)).value(korvi::statusTopic(kPrefix))));
    // The 0 is the bridge's own last will, published by the head office's broker when the bridge
    // connection breaks.
    QTRY_COMPARE_WITH_TIMEOUT(head.retained(bridgeTopic).value(bridgeTopic), QByteArray("0"), 5000);
}

// A watch opened from the site list is a program the tool starts: the broker password reaches it
// through a pipe, not its environment (the list's own was taken out at start) nor its command line.
void TestMqttBroker::watchFromTheListGetsNoPasswordInItsEnvironment()
{
    Broker broker;
    QVERIFY(broker.configure());
    // The broker's log is the only place where this test can see that the watch, a process it did
    // not start itself, has logged in.
    const QString log = broker.dir.filePath(QStringLiteral("log"));
    {
        // The inner block closes the file, which writes it out before the broker reads it.
        QFile conf(broker.dir.filePath(QStringLiteral("mosquitto.conf")));
        QVERIFY(conf.open(QIODevice::Append));
        conf.write(QStringLiteral("log_dest file %1\nlog_type notice\n").arg(log).toUtf8());
    }
    QVERIFY(broker.start());
    // A status alone is enough for a site to get its row in the list.
    QCOMPARE(broker.publish(QStringLiteral("korvi/w1/status"),
                            korvi::encodeStatus({true, korvi::newPublisherId(), QDateTime::currentMSecsSinceEpoch()}), true),
             0);
    // As the program does at its start.
    qputenv("KORVI_MQTT_PASSWORD", kDeskPassword.toUtf8());
    // Has to come before the list starts a program, because a started process inherits the
    // environment as it is at that moment.
    korvi::takeEnvironmentMqttPassword();
    QVERIFY(!qEnvironmentVariableIsSet("KORVI_MQTT_PASSWORD"));

    korvi::MqttTarget target;
    QString error;
    QVERIFY(korvi::parseMqttUrl(broker.url(kDeskUser, QStringLiteral("korvi")), &target, &error));
    target.password = kDeskPassword;
    // The last argument is the program that the list starts for a watch; without it the list would
    // have to go by the running program, which here is the test.
    std::unique_ptr<QWidget> list = korvi::openSiteList(target, {}, &error, QStringLiteral(KORVI_APP_PATH));
    QVERIFY2(list, qPrintable(error));
    list->show();
    QVERIFY(QTest::qWaitForWindowExposed(list.get()));
    auto *tree = list->findChild<QTreeWidget *>(QStringLiteral("sites"));
    QTRY_COMPARE_WITH_TIMEOUT(tree->topLevelItemCount(), 1, 5000);
    // The rectangle is in the coordinates of the tree's viewport, so the double click maps its
    // centre to the list's window first.
    const QRect rect = tree->visualItemRect(tree->topLevelItem(0));
    QTest::mouseDClick(list->windowHandle(), Qt::LeftButton, {}, tree->viewport()->mapTo(list.get(), rect.center()));

    // The watch: the program with --watch of this broker's site.
    const QByteArray url = QStringLiteral("127.0.0.1:%1/korvi/w1").arg(broker.port).toUtf8();
    // Searches /proc because the list starts the process and does not hand out its id. The port in
    // the URL belongs to this test's broker, so a watch of some other run does not match.
    const auto watchPid = [&url]() -> QString {
        for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
            // A process may end between the listing and the reading; its file then does not open
            // and it is passed over.
            if (f.open(QIODevice::ReadOnly)) {
                const QByteArray cmdline = f.readAll();
                if (cmdline.contains("--watch") && cmdline.contains(url))
                    return pid;
            }
        }
        return QString();
    };
    QTRY_VERIFY_WITH_TIMEOUT(!watchPid().isEmpty(), 10000);
    const QString pid = watchPid();
    // The watch is not a child this test holds, so it is ended by its id, also when one of the
    // checks below fails.
    const auto guard = qScopeGuard([&pid] { ::kill(pid_t(pid.toInt()), SIGTERM); });
    const auto connectedAsDesk = [&log] {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) && f.readAll().contains("as korviwat");
    };
    // Only after the login is it certain that the password has reached the watch. Looking at its
    // environment earlier would prove nothing.
    QTRY_VERIFY_WITH_TIMEOUT(connectedAsDesk(), 20000);
    QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
    QVERIFY(environment.open(QIODevice::ReadOnly));
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    QVERIFY(cmdline.open(QIODevice::ReadOnly));
    // Both places are searched together, for the password itself and for the variable's name, so
    // an empty variable passed on would be found too.
    const QByteArray seen = environment.readAll() + cmdline.readAll();
    QVERIFY(!seen.contains(kDeskPassword.toUtf8()));
    QVERIFY(!seen.contains("KORVI_MQTT_PASSWORD"));
    QFile brokerLog(log);
    QVERIFY(brokerLog.open(QIODevice::ReadOnly));
    const QByteArray logText = brokerLog.readAll();
    // mosquitto logs the user name of a client in this form, so the login was made with the
    // account and not anonymously.
    QVERIFY2(logText.contains("u'desk'"), logText.constData());
}

// Supplies main with an application object, which the windows, menus and dialogs in these tests
// need, and runs the private slots as tests.
QTEST_MAIN(TestMqttBroker)
#include "tst_mqttbroker.moc"
