// Sites on the network against a real mosquitto started by the test: the topic contract as a
// plain MQTT client reads it, the last will of a killed publisher, a broker outage, the
// read-only account, and what the watch makes of bad payloads.
#include "brokerfixture.h"
#include "record/simfixture.h"

#include "app/colours.h"
#include "monitor/colourscale.h"
#include "app/frmmain.h"
#include "app/korviunit.h"
#include "mqtt/mqttclient.h"
#include "mqtt/mqttwiring.h"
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
#include <QScrollArea>
#include <QTreeWidget>
#include <QApplication>
#include "app/picturebox.h"
#include <QSignalSpy>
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

struct Expected
{
    int slot;
    int box;
    BoxState state;
    int value;
};
const QList<Expected> kExpected = {{1, 1, BoxState::Band, 150}, {1, 2, BoxState::Band, 90},
                                   {2, 1, BoxState::Grey, 0},   {2, 2, BoxState::Band, 205},
                                   {3, 1, BoxState::White, 0},  {3, 2, BoxState::White, 0}};

// A site: the simulator, a layout with a plan beside it, and the headless publisher.
struct Site
{
    QTemporaryDir dir;
    Sim sim;
    QProcess publisher;
    QString layout;
    QByteArray plan;

    // The simulator and the layout; the publisher too unless `publish` is false.
    bool start(const Broker &broker, const QStringList &extra = {}, bool publish = true)
    {
        QFile scenario(dir.filePath(QStringLiteral("scenario.json")));
        if (!scenario.open(QIODevice::WriteOnly) || scenario.write(kScenario) < 0)
            return false;
        scenario.close();
        if (!sim.start(dir, {QStringLiteral("--scenario"), scenario.fileName()}) || sim.ports.size() != 2)
            return false;
        layout = writeLayout(dir, QStringLiteral("floor 2.ini"),
                             {{QStringLiteral("Hall"), 1, sim.ports[0]},
                              {QStringLiteral("Garage"), 2, sim.ports[1]},
                              {QStringLiteral("Porch"), 1, refusingPort()}});
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        if (!picture.save(dir.filePath(QStringLiteral("plan.jpg")), "JPEG"))
            return false;
        QFile pictureFile(dir.filePath(QStringLiteral("plan.jpg")));
        pictureFile.open(QIODevice::ReadOnly);
        plan = pictureFile.readAll();
        QFile layoutFile(layout);
        layoutFile.open(QIODevice::Append);
        layoutFile.write("[KORVI]\nPicture=plan.jpg\n");
        layoutFile.close();
        if (!publish)
            return true;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KORVI_MQTT_PASSWORD"), kSitePassword);
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        publisher.setProcessEnvironment(env);
        publisher.start(QStringLiteral(KORVI_APP_PATH),
                        QStringList{QStringLiteral("--headless"), layout, QStringLiteral("--mqtt"),
                                    broker.url(kSiteUser, QString())} +
                            extra);
        return publisher.waitForStarted(5000);
    }
    ~Site()
    {
        if (publisher.state() != QProcess::NotRunning) {
            publisher.kill();
            publisher.waitForFinished(5000);
        }
    }
};

const QString kPrefix = QStringLiteral("korvi/floor_2");

// True when the retained states on the broker are what the simulator sends.
bool statesRight(const QMap<QString, QByteArray> &retained, QString *why)
{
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
    if (retained.value(korvi::statusTopic(kPrefix)) != "online") {
        *why = QStringLiteral("status is not online");
        return false;
    }
    return true;
}

bool waitForRightStates(const Broker &broker, int ms, QString *why)
{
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
    korvi::MqttTarget target;
    QString error;
    if (!korvi::parseMqttUrl(broker.url(kDeskUser, prefix), &target, &error))
        return nullptr;
    target.password = kDeskPassword;
    auto watch = std::make_unique<korvi::SiteWatch>(std::make_unique<korvi::MqttClient>(target, QStringLiteral("test")),
                                                    prefix);
    if (!watch->open(&error))
        return nullptr;
    return watch;
}

} // namespace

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
    void siteListShowsEverySite();
    void tlsNeedsTheRightAuthority();
    void staleRuleOnReadingTimes();
};

void TestMqttBroker::topicContract()
{
    Broker broker;
    QVERIFY(broker.start());
    Site site;
    QVERIFY(site.start(broker));
    QString why;
    QVERIFY2(waitForRightStates(broker, 10000, &why), qPrintable(why));

    const QMap<QString, QByteArray> retained = broker.retained(kPrefix + QStringLiteral("/#"));
    QString error;
    const std::optional<korvi::SiteLayout> layout = korvi::parseLayout(retained.value(kPrefix + QStringLiteral("/layout")), &error);
    QVERIFY2(layout, qPrintable(error));
    QCOMPARE(layout->site, QStringLiteral("floor_2"));
    QCOMPARE(layout->file, QStringLiteral("floor 2.ini"));
    QCOMPARE(layout->planSize, QSize(64, 48));
    QCOMPARE(layout->devices.size(), 3);
    QCOMPARE(layout->devices[1].name, QStringLiteral("Garage"));
    QCOMPARE(layout->devices[1].model, QStringLiteral("RM800"));
    QCOMPARE(retained.value(kPrefix + QStringLiteral("/plan")), site.plan);
    const std::optional<korvi::SiteRun> run = korvi::parseRun(retained.value(kPrefix + QStringLiteral("/run")), &error);
    QVERIFY2(run && run->running, qPrintable(error));
    QCOMPARE(run->tag1, QString::fromLatin1(kTag1));
    const std::optional<korvi::ReaderState> porch =
        korvi::parseReaderState(retained.value(korvi::readerStateTopic(kPrefix, 3)), 3, &error);
    QVERIFY(porch && porch->linkKnown);
    QCOMPARE(porch->link, LinkState::Refused);
    QVERIFY(!retained.contains(korvi::readerStateTopic(kPrefix, 4)));
    // A home-automation hub finds each box as a sensor.
    const QMap<QString, QByteArray> discovery =
        broker.retained(QStringLiteral("homeassistant/#"), kSiteUser, kSitePassword);
    QCOMPARE(discovery.size(), 6);
    QVERIFY(discovery.value(QStringLiteral("homeassistant/sensor/korvi_floor_2_2_2/config")).contains("Garage TAG 2"));

    // Ended on purpose: the run is stopped and the site offline.
    site.publisher.terminate();
    QVERIFY(site.publisher.waitForFinished(10000));
    QCOMPARE(site.publisher.exitCode(), 0);
    const QMap<QString, QByteArray> after = broker.retained(kPrefix + QStringLiteral("/#"));
    QCOMPARE(after.value(kPrefix + QStringLiteral("/status")), QByteArray("offline"));
    QVERIFY(korvi::parseRun(after.value(kPrefix + QStringLiteral("/run")), &error)->running == false);
    // The password is in no line the program wrote.
    const QByteArray output = site.publisher.readAllStandardOutput() + site.publisher.readAllStandardError();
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
    QTRY_VERIFY_WITH_TIMEOUT(watch->layout() && watch->state(2) && watch->state(2)->boxes[1].state == BoxState::Band,
                             10000);
    QList<korvi::DeviceRecord> devices = korvi::deviceRecordsOf(*watch->layout());
    korvi::WatchSource source(watch.get(), devices, QString::fromLatin1(kTag1), QString::fromLatin1(kTag2));
    QMap<QPair<int, int>, korvi::BoxChange> boxes;
    connect(&source, &korvi::RunEventSource::boxChanged, this,
            [&boxes](const korvi::BoxChange &c) { boxes[{c.slot, c.box}] = c; });
    source.start();
    QCOMPARE(boxes.value({2, 2}).value, 205);
    QCOMPARE(boxes.value({1, 1}).band, 4);

    ::kill(pid_t(site.publisher.processId()), SIGKILL);
    QTRY_COMPARE_WITH_TIMEOUT(watch->online(), std::optional<bool>(false), 5000);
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
    QVERIFY(site.start(broker, {QStringLiteral("--mqtt-readings")}));
    QString why;
    QVERIFY2(waitForRightStates(broker, 10000, &why), qPrintable(why));

    broker.stop(); // no persistence: every retained message goes with it
    QTest::qWait(10000);
    QCOMPARE(site.publisher.state(), QProcess::Running);
    QVERIFY(broker.start());
    QElapsedTimer back;
    back.start();
    QVERIFY2(waitForRightStates(broker, 1000, &why), qPrintable(why));
    qInfo("every retained state right %lld ms after the broker was back", back.elapsed());

    site.publisher.terminate();
    QVERIFY(site.publisher.waitForFinished(10000));
    const QByteArray err = site.publisher.readAllStandardError();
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
    options.readingQueueLimit = 10;
    korvi::SitePublisher publisher(std::make_unique<korvi::MqttClient>(target, QStringLiteral("pub")),
                                   QStringLiteral("korvi/q"), options);
    QVERIFY(publisher.open(&error));
    ScriptedSource source;
    publisher.attach(&source);
    source.begin(0, QString::fromLatin1(kTag1), QString(), {{1, QStringLiteral("Hall"), 1, QStringLiteral("COM1")}});
    for (int i = 0; i < 25; ++i)
        source.reading(quint32(i), 1, 1, kTag1, 100 + i, korvi::signalBandIndex(100 + i) + 1);
    QCOMPARE(publisher.droppedReadings(), 15);
    QCOMPARE(publisher.queuedReadings(), 10);
    QVERIFY(publisher.statusText().contains(QStringLiteral("15 dropped")));

    // A reader of the readings, then the broker: the ten newest arrive, the count is published.
    QVERIFY(broker.start());
    korvi::MqttTarget readerTarget = target;
    readerTarget.user = kDeskUser;
    readerTarget.password = kDeskPassword;
    korvi::MqttClient reader(readerTarget, QStringLiteral("reader"));
    reader.setSubscriptions({QStringLiteral("korvi/q/readers/1/readings"), QStringLiteral("korvi/q/run")});
    QList<int> values;
    qint64 droppedSaid = -1;
    connect(&reader, &korvi::MqttClient::messageReceived, this,
            [&](const QString &topic, const QByteArray &payload, bool) {
                if (topic.endsWith(u"/run")) {
                    QString e;
                    if (const auto run = korvi::parseRun(payload, &e))
                        droppedSaid = run->droppedReadings;
                    return;
                }
                const QJsonArray list = QJsonDocument::fromJson(payload).object().value(u"readings").toArray();
                for (const QJsonValue &v : list)
                    values.append(v.toObject().value(u"value").toInt());
            });
    QVERIFY(reader.open(&error));
    QTRY_VERIFY_WITH_TIMEOUT(reader.isConnected(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(values.size(), 10, 5000);
    QCOMPARE(values.constFirst(), 115);
    QCOMPARE(values.constLast(), 124);
    QTRY_COMPARE_WITH_TIMEOUT(droppedSaid, 15, 5000);
    QCOMPARE(publisher.queuedReadings(), 0);
}

void TestMqttBroker::readOnlyAccountCannotPublish()
{
    Broker broker;
    QVERIFY(broker.start());
    QCOMPARE(broker.publish(QStringLiteral("korvi/s/status"), "online", true), 0);
    // The broker drops what the read-only account sends (MQTT 3.1.1 has no refusal to report).
    broker.publish(QStringLiteral("korvi/s/status"), "offline", true, kDeskUser, kDeskPassword);
    broker.publish(QStringLiteral("korvi/s/readers/1/state"), "{}", true, kDeskUser, kDeskPassword);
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
    const QByteArray state = korvi::encodeReaderState(
        {3, true, LinkState::Connected, 1765886400000, {{{BoxState::Band, 150, 5, "T1", 1765886400000}, {}}}, 1});
    QTest::newRow("not JSON") << "korvi/b/readers/3/state" << QByteArray("{\"format\":1");
    QTest::newRow("band not the value's") << "korvi/b/readers/3/state" << state;
    QTest::newRow("slot of another topic") << "korvi/b/readers/4/state" << QByteArray(state).replace("\"band\":5", "\"band\":4");
    QTest::newRow("slot 0") << "korvi/b/readers/0/state" << QByteArray("{}");
    QTest::newRow("slot 101") << "korvi/b/readers/101/state" << QByteArray("{}");
    QTest::newRow("value as text") << "korvi/b/readers/3/state"
                                   << QByteArray(state).replace("\"value\":150", "\"value\":\"150\"");
    QTest::newRow("huge layout") << "korvi/b/layout" << QByteArray(korvi::kMaxLayoutPayload + 10, '{');
    QTest::newRow("layout of wrong types") << "korvi/b/layout" << QByteArray(R"({"format":1,"site":7})");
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
    good.boxes[0] = {BoxState::Band, 150, 4, QStringLiteral("T1"), QDateTime::currentMSecsSinceEpoch()};
    QCOMPARE(broker.publish(QStringLiteral("korvi/b/readers/3/state"), korvi::encodeReaderState(good), true), 0);
    QCOMPARE(broker.publish(QStringLiteral("korvi/b/status"), "online", true), 0);
    std::unique_ptr<korvi::SiteWatch> watch = openWatch(broker, QStringLiteral("korvi/b"));
    QVERIFY(watch);
    QSignalSpy notices(watch.get(), &korvi::SiteWatch::notice);
    QTRY_VERIFY_WITH_TIMEOUT(watch->state(3) && watch->online(), 5000);

    QCOMPARE(broker.publish(topic, payload, false), 0);
    QTRY_COMPARE_WITH_TIMEOUT(watch->ignoredMessages(), 1, 5000);
    QVERIFY(notices.size() >= 1);
    QVERIFY(notices.constLast().constFirst().toString().contains(u"ignored a message on"));
    QCOMPARE(*watch->state(3), good);
    QCOMPARE(watch->online(), std::optional<bool>(true));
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
    korvi::installWatch(window, openWatch(broker, kPrefix));
    QTRY_VERIFY_WITH_TIMEOUT(window.showsRun(), 10000);
    QCOMPARE(window.unitCount(), 3);
    QVERIFY(!window.btnStart->isEnabled());
    QVERIFY(!window.btn_Edit->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(window.imgMap->picture().size(), QSize(64, 48), 5000);
    auto colourOf = [&window](int slot, int box) {
        const TKorviPanel *panel = window.statusPanel(slot);
        return panel ? (box == 1 ? panel->pnl01 : panel->pnl02)->boxColour() : QColor();
    };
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
    QTRY_COMPARE_WITH_TIMEOUT(colourOf(1, 1), korvi::colourFromText(korvi::kGreyText), 5000);
    QCOMPARE(colourOf(2, 2), korvi::colourFromText(korvi::kGreyText));
    QTRY_VERIFY_WITH_TIMEOUT(window.windowTitle().contains(u"(offline)"), 3000);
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
    QTimer::singleShot(300, this, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        auto type = [dialog](const char *field, const QString &text) {
            auto *edit = dialog->findChild<QLineEdit *>(QLatin1String(field));
            QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, {}, edit->mapTo(dialog, edit->rect().center()));
            QTest::keyClick(dialog->windowHandle(), Qt::Key_A, Qt::ControlModifier);
            for (const QChar c : text)
                QTest::keyClick(dialog->windowHandle(), c.toLatin1());
        };
        type("mqttUrl", broker.url(kSiteUser, QStringLiteral("korvi/desk2")));
        type("mqttPassword", kSitePassword);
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
    QTRY_COMPARE_WITH_TIMEOUT(broker.retained(QStringLiteral("korvi/desk2/status")).value(QStringLiteral("korvi/desk2/status")),
                              QByteArray("online"), 5000);
    click(w.btnStart, Qt::LeftButton, w.btnStart->rect().center());
    QVERIFY(w.showsRun());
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
    menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QAction *stop = nullptr;
    for (QAction *a : menu->actions()) {
        if (a->text() == QStringLiteral("Stop publishing to MQTT"))
            stop = a;
    }
    QVERIFY(stop);
    QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(stop).center());
    QTRY_COMPARE_WITH_TIMEOUT(broker.retained(QStringLiteral("korvi/desk2/status")).value(QStringLiteral("korvi/desk2/status")),
                              QByteArray("offline"), 5000);
}

void TestMqttBroker::siteListShowsEverySite()
{
    Broker broker;
    QVERIFY(broker.start());
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Two sites as their publishers leave them; a third whose publisher died.
    auto publishSite = [&](const QString &name, bool online, bool running, const QList<int> &tag1Values) {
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
            korvi::ReaderState state{slot, true, slot == 1 ? LinkState::Refused : LinkState::Connected, now, {}, 2};
            if (tag1Values[slot - 1] >= 0)
                state.boxes[0] = {BoxState::Band, tag1Values[slot - 1], korvi::signalBandIndex(tag1Values[slot - 1]) + 1,
                                  QStringLiteral("T1"), now};
            broker.publish(korvi::readerStateTopic(prefix, slot), korvi::encodeReaderState(state), true);
        }
        broker.publish(korvi::statusTopic(prefix), online ? "online" : "offline", true);
    };
    publishSite(QStringLiteral("floor1"), true, true, {-1, 190, 130, 210});
    publishSite(QStringLiteral("floor2"), true, false, {-1, 150});
    publishSite(QStringLiteral("garage"), false, true, {-1, 90, 170});
    broker.publish(QStringLiteral("korvi/floor1/readers/7/state"), "not json", true); // ignored

    korvi::MqttTarget target;
    QString error;
    QVERIFY(korvi::parseMqttUrl(broker.url(kDeskUser, QStringLiteral("korvi")), &target, &error));
    target.password = kDeskPassword;
    std::unique_ptr<QWidget> list = korvi::openSiteList(target, {}, &error);
    QVERIFY2(list, qPrintable(error));
    list->show();
    auto *tree = list->findChild<QTreeWidget *>(QStringLiteral("sites"));
    QVERIFY(tree);
    auto rowOf = [tree](int row) {
        QStringList texts;
        QTreeWidgetItem *item = tree->topLevelItem(row);
        for (int c = 0; item && c < tree->columnCount(); ++c)
            texts << item->text(c);
        return texts.join(u'|');
    };
    QTRY_COMPARE_WITH_TIMEOUT(rowOf(0), QStringLiteral("floor1|online|running|3 of 4|130"), 5000);
    QCOMPARE(rowOf(1), QStringLiteral("floor2|online|stopped|1 of 2|150"));
    // Offline: no live reading counts.
    QCOMPARE(rowOf(2), QStringLiteral("garage|offline|stopped|2 of 3|-"));
    QCOMPARE(tree->topLevelItem(0)->background(4).color(),
             korvi::colourFromText(korvi::kSignalBands[size_t(korvi::signalBandIndex(130))].colourText));
    if (qEnvironmentVariableIsSet("KORVI_PICTURE_DIR"))
        list->grab().save(qEnvironmentVariable("KORVI_PICTURE_DIR") + QStringLiteral("/site-list.png"));
}

void TestMqttBroker::tlsNeedsTheRightAuthority()
{
    // A certificate authority, a server certificate for 127.0.0.1 signed by it, and a stranger CA.
    QTemporaryDir dir;
    auto path = [&dir](const char *name) { return dir.filePath(QLatin1String(name)); };
    auto openssl = [](const QStringList &args) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("openssl"), args);
        return p.waitForFinished(30000) && p.exitCode() == 0;
    };
    for (const char *ca : {"ca", "stranger"}) {
        QVERIFY(openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                         QStringLiteral("/CN=%1").arg(QLatin1String(ca)), "-keyout", path(ca) + ".key", "-out",
                         path(ca) + ".crt"}));
    }
    QVERIFY(openssl({"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout", path("server.key"),
                     "-out", path("server.csr")}));
    QFile ext(path("ext"));
    QVERIFY(ext.open(QIODevice::WriteOnly));
    ext.write("subjectAltName=IP:127.0.0.1\n");
    ext.close();
    QVERIFY(openssl({"x509", "-req", "-in", path("server.csr"), "-CA", path("ca.crt"), "-CAkey", path("ca.key"),
                     "-CAcreateserial", "-days", "2", "-extfile", path("ext"), "-out", path("server.crt")}));

    Broker broker;
    QVERIFY(broker.configure());
    QFile conf(broker.dir.filePath(QStringLiteral("mosquitto.conf")));
    QVERIFY(conf.open(QIODevice::Append));
    conf.write(QStringLiteral("cafile %1\ncertfile %2\nkeyfile %3\n")
                   .arg(path("ca.crt"), path("server.crt"), path("server.key"))
                   .toUtf8());
    conf.close();
    QVERIFY(broker.start());

    for (const char *ca : {"ca", "stranger"}) {
        korvi::MqttTarget target;
        QString error;
        QVERIFY(korvi::parseMqttUrl(QStringLiteral("mqtts://desk@127.0.0.1:%1/korvi/t").arg(broker.port), &target,
                                    &error));
        target.caFile = path(ca) + ".crt";
        target.password = kDeskPassword;
        korvi::MqttClient client(target, QStringLiteral("tls"));
        QSignalSpy failed(&client, &korvi::MqttClient::connectFailed);
        QVERIFY2(client.open(&error), qPrintable(error));
        if (QByteArray(ca) == "ca") {
            QTRY_VERIFY_WITH_TIMEOUT(client.isConnected(), 10000);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!failed.isEmpty(), 10000);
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
    korvi::ReaderState state{1, true, LinkState::Connected, now - 60000, {}, 1};
    state.boxes[0] = {BoxState::Band, 150, 4, QStringLiteral("T1"), now - 9000}; // stale in about 1 s
    state.boxes[1] = {BoxState::Band, 90, 1, QStringLiteral("T2"), now};
    QCOMPARE(broker.publish(korvi::readerStateTopic(QStringLiteral("korvi/st"), 1), korvi::encodeReaderState(state), true), 0);
    QCOMPARE(broker.publish(QStringLiteral("korvi/st/status"), "online", true), 0);
    std::unique_ptr<korvi::SiteWatch> watch = openWatch(broker, QStringLiteral("korvi/st"));
    QVERIFY(watch);
    QTRY_VERIFY_WITH_TIMEOUT(watch->state(1), 5000);
    korvi::DeviceRecord hall;
    hall.UnitNo = 1;
    hall.DeviceName = QStringLiteral("Hall");
    korvi::WatchSource source(watch.get(), {hall}, QStringLiteral("T1"), QStringLiteral("T2"));
    QList<korvi::BoxChange> changes;
    connect(&source, &korvi::RunEventSource::boxChanged, this, [&changes](const korvi::BoxChange &c) { changes << c; });
    QSignalSpy readings(&source, &korvi::RunEventSource::readingDecoded);
    source.start();
    QCOMPARE(changes.size(), 2);
    QCOMPARE(int(changes[0].state), int(BoxState::Band));
    QCOMPARE(readings.size(), 2); // the readings behind the boxes, for the views
    QTRY_COMPARE_WITH_TIMEOUT(changes.size(), 3, 3000);
    QCOMPARE(changes[2].box, 1);
    QCOMPARE(int(changes[2].state), int(BoxState::Grey));
    QVERIFY(changes[2].stale);
    QTest::qWait(300);
    QCOMPARE(changes.size(), 3); // box 2 is fresh
}

QTEST_MAIN(TestMqttBroker)
#include "tst_mqttbroker.moc"
