// Site health as a site meets it: the unattended mode on korvi-reader-sim readers, one of which
// is connected but never reports, publishing to a real mosquitto the test starts. The silent
// reader is said on stderr within 60 s and stands in the broker's retained alerts and in its
// health topic; the baseline is kept beside the layout when the run ends.
#include "brokerfixture.h"
#include "record/simfixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace brokertest;
using namespace recordtest;

namespace {

const char kScenario[] = R"({"seed": 3, "address": "127.0.0.1", "readers": [
  {"name": "Hall", "model": "QL", "tcp": 0, "tags": [{"id": "2010072910309001", "rate": 10, "fixed": 150}]},
  {"name": "Lobby", "model": "QL", "tcp": 0, "mute": true, "tags": [{"id": "2010072910309001", "rate": 10, "fixed": 150}]}
]})";

} // namespace

class TestHealthRun : public QObject
{
    Q_OBJECT
private slots:
    void silentReaderIsSaidAndPublished();
};

void TestHealthRun::silentReaderIsSaidAndPublished()
{
    Broker broker;
    QVERIFY(broker.start());
    QTemporaryDir dir;
    QFile scenario(dir.filePath(QStringLiteral("scenario.json")));
    QVERIFY(scenario.open(QIODevice::WriteOnly) && scenario.write(kScenario) > 0);
    scenario.close();
    Sim sim;
    QVERIFY(sim.start(dir, {QStringLiteral("--scenario"), scenario.fileName()}));
    QCOMPARE(sim.ports.size(), 2);
    const QString layout = writeLayout(dir, QStringLiteral("ward.ini"),
                                       {{QStringLiteral("Hall"), 1, sim.ports[0]}, {QStringLiteral("Lobby"), 1, sim.ports[1]}});

    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KORVI_MQTT_PASSWORD"), kSitePassword);
    env.remove(QStringLiteral("DISPLAY"));
    run.setProcessEnvironment(env);
    run.start(QStringLiteral(KORVI_APP_PATH),
              {QStringLiteral("--headless"), layout, QStringLiteral("--health"), QStringLiteral("--mqtt"),
               broker.url(kSiteUser, QStringLiteral("korvi/ward"))});
    QVERIFY(run.waitForStarted(5000));
    QElapsedTimer clock;
    clock.start();
    QByteArray err;
    while (!err.contains("slot 2 Lobby: silent") && clock.elapsed() < 70000) {
        run.waitForReadyRead(500);
        err += run.readAllStandardError();
    }
    QVERIFY2(err.contains("health: slot 2 Lobby: silent (critical)"), err.constData());
    QVERIFY2(clock.elapsed() < 60000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!err.contains("slot 1 Hall"));

    // On the broker: the open alerts and the reader's health, retained; a problem sensor each.
    QMap<QString, QByteArray> retained;
    QTRY_VERIFY_WITH_TIMEOUT((retained = broker.retained(QStringLiteral("korvi/ward/#"))).value(QStringLiteral("korvi/ward/alerts")).contains("silent"), 10000);
    const QJsonArray alerts = QJsonDocument::fromJson(retained.value(QStringLiteral("korvi/ward/alerts"))).object().value("alerts").toArray();
    QCOMPARE(alerts.size(), 1);
    QCOMPARE(alerts[0].toObject().value("slot").toInt(), 2);
    QCOMPARE(alerts[0].toObject().value("severity").toString(), QStringLiteral("critical"));
    QCOMPARE(QJsonDocument::fromJson(retained.value(QStringLiteral("korvi/ward/readers/2/health"))).object().value("state").toString(),
             QStringLiteral("problem"));
    QCOMPARE(QJsonDocument::fromJson(retained.value(QStringLiteral("korvi/ward/readers/1/health"))).object().value("state").toString(),
             QStringLiteral("ok"));
    const auto discovery = broker.retained(QStringLiteral("homeassistant/binary_sensor/#"), kSiteUser, kSitePassword);
    QCOMPARE(discovery.size(), 2);
    QVERIFY(discovery.first().contains("\"device_class\":\"problem\""));

    run.terminate();
    QVERIFY(run.waitForFinished(10000));
    QCOMPARE(run.exitCode(), 0);
    err += run.readAllStandardError();
    QVERIFY2(err.contains("slot 2 Lobby: silent ended"), err.constData());
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("ward.health.json"))));
}

QTEST_MAIN(TestHealthRun)
#include "tst_healthrun.moc"
