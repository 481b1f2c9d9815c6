// Where each tag is, on a real mosquitto: an unattended run with --locate-tags against
// korvi-reader-sim readers publishes TAG 1's position (retained, its Home Assistant sensor
// beside it) no more than 4 times a second, and says of TAG 2, which no reader hears, that it
// has no position.
#include "brokerfixture.h"
#include "record/simfixture.h"

#include "mqtt/positiontopics.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace brokertest;
using namespace recordtest;

namespace {

const QString kPrefix = QStringLiteral("korvi/square");

// Four readers round a square of 10 m at 30 px/m (markers' centres at 100 and 400), each on
// one of the simulator's ports.
QString writeSquare(const QTemporaryDir &dir, const QList<quint16> &ports)
{
    QByteArray ini = "[KORVI]\nPixelsPerMetre=30\n";
    const QPoint corners[] = {{84, 84}, {384, 84}, {84, 384}, {384, 384}};
    for (int i = 0; i < 4; ++i)
        ini += QStringLiteral("[KORVI00%1]\nName=R%1\nCommunication=127.0.0.1:%2\nTop=%3\nLeft=%4\nType=1\n")
                   .arg(i + 1)
                   .arg(ports[i])
                   .arg(corners[i].y())
                   .arg(corners[i].x())
                   .toUtf8();
    ini += "[TAG01]\n01=" + kTag1 + "\n[TAG02]\n01=" + kTag2 + "\n";
    const QString path = dir.filePath(QStringLiteral("square.ini"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(ini);
    return path;
}

QJsonObject json(const QByteArray &bytes) { return QJsonDocument::fromJson(bytes).object(); }

} // namespace

class TestPositionTopics : public QObject
{
    Q_OBJECT
private slots:
    void publishesWhereTheTagIs()
    {
        Broker broker;
        QVERIFY(broker.start());
        QTemporaryDir dir;
        Sim sim;
        QStringList readers;
        for (int i = 0; i < 4; ++i)
            readers << "--reader" << QStringLiteral("model=QL,tcp=0,tag=%1:150:10").arg(QString::fromLatin1(kTag1));
        QVERIFY(sim.start(dir, readers));
        QCOMPARE(sim.ports.size(), 4);
        const QString layout = writeSquare(dir, sim.ports);

        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KORVI_MQTT_PASSWORD"), kSitePassword);
        env.remove(QStringLiteral("DISPLAY"));
        run.setProcessEnvironment(env);
        run.start(QStringLiteral(KORVI_APP_PATH), {"--headless", layout, "--mqtt", broker.url(kSiteUser, kPrefix),
                                                   "--locate-tags"});
        QVERIFY(run.waitForStarted(5000));

        // All four hear TAG 1 alike: the centre of the square, 8.33 m from either wall.
        const QString topic1 = korvi::PositionTopics::positionTopic(kPrefix, kTag1);
        QJsonObject p;
        QTRY_VERIFY_WITH_TIMEOUT((p = json(broker.retained(topic1).value(topic1))).value("x").isDouble(), 20000);
        QVERIFY2(std::abs(p["x"].toDouble() - 250) <= 3 && std::abs(p["y"].toDouble() - 250) <= 3,
                 QJsonDocument(p).toJson().constData());
        QVERIFY(std::abs(p["x_m"].toDouble() - 8.33) <= 0.1 && std::abs(p["y_m"].toDouble() - 8.33) <= 0.1);
        QVERIFY(p["accuracy"].toDouble() > 0);
        QCOMPARE(p["accuracy_unit"].toString(), QStringLiteral("m"));
        QCOMPARE(p["readers"].toInt(), 4);
        QCOMPARE(p["tag"].toString(), QString::fromLatin1(kTag1));
        QVERIFY(p["time"].toString().endsWith('Z'));
        QCOMPARE(p["format"].toInt(), 1);

        // TAG 2 is heard by no reader: said, with no place.
        const QString topic2 = korvi::PositionTopics::positionTopic(kPrefix, kTag2);
        QJsonObject none;
        QTRY_VERIFY_WITH_TIMEOUT(!(none = json(broker.retained(topic2).value(topic2))).isEmpty(), 20000);
        QVERIFY(none["x"].isNull() && none["y"].isNull() && none["accuracy"].isNull());
        QCOMPARE(none["reason"].toString(), QStringLiteral("not heard by any reader"));

        // Home Assistant: a sensor whose attributes are the position.
        const QString discovery = korvi::PositionTopics::discoveryTopic(kPrefix, kTag1);
        const QJsonObject config = json(broker.retained(discovery, kSiteUser, kSitePassword).value(discovery));
        QCOMPARE(config["json_attributes_topic"].toString(), topic1);
        QCOMPARE(config["state_topic"].toString(), topic1);
        QCOMPARE(config["unit_of_measurement"].toString(), QStringLiteral("m"));

        // At most 4 a second: 40 readings a second come in, 3 s of messages on the topic.
        QProcess sub;
        sub.start(QStringLiteral("mosquitto_sub"),
                  {"-h", "127.0.0.1", "-p", QString::number(broker.port), "-u", kDeskUser, "-P", kDeskPassword, "-t",
                   topic1, "-W", "3"});
        QVERIFY(sub.waitForFinished(10000));
        const int messages = int(sub.readAllStandardOutput().trimmed().split('\n').size());
        QVERIFY2(messages >= 4 && messages <= 13, qPrintable(QString::number(messages))); // the retained one besides

        run.terminate();
        QVERIFY(run.waitForFinished(10000));
        QVERIFY(run.readAllStandardError().contains("tag " + kTag2 + ": not heard by any reader"));
    }
};

QTEST_GUILESS_MAIN(TestPositionTopics)
#include "tst_positiontopics.moc"
