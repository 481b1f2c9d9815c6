// The watch window against a real mosquitto started by the test: the plans a site may publish
// (large, PNG, beyond the limit, no picture, cut short, many in a row), the site's clock far
// from this computer's, and a watch process ended by a signal.
#include "brokerfixture.h"

#include "app/colours.h"
#include "app/frmmain.h"
#include "app/korviunit.h"
#include "app/picturebox.h"
#include "core/language.h"
#include "monitor/colourscale.h"
#include "mqtt/mqttclient.h"
#include "mqtt/mqttwiring.h"
#include "mqtt/sitemessages.h"
#include "mqtt/sitewatch.h"
#include "record/mapnote.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTimer>
#include <QTreeWidget>
#include <csignal>

using namespace brokertest;
using korvi::BoxState;
using korvi::LinkState;

namespace {

const QString kPrefix = QStringLiteral("korvi/w");

QByteArray encoded(const QImage &picture, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return bytes;
}

// A small JPEG whose header claims `size`: what it lacks, the decoder fills in.
QByteArray jpegClaiming(QSize size)
{
    QImage small(64, 48, QImage::Format_RGB32);
    small.fill(Qt::darkCyan);
    QByteArray bytes = encoded(small, "JPEG");
    const qsizetype sof = bytes.indexOf(QByteArray("\xff\xc0", 2));
    Q_ASSERT(sof > 0);
    bytes[sof + 5] = char(size.height() >> 8);
    bytes[sof + 6] = char(size.height() & 0xff);
    bytes[sof + 7] = char(size.width() >> 8);
    bytes[sof + 8] = char(size.width() & 0xff);
    return bytes;
}

// A PNG without the end of its pixel data.
QByteArray cutShort(const QByteArray &png)
{
    return png.left(png.size() - 20);
}

QByteArray png(QSize size, QColor colour)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    return encoded(picture, "PNG");
}

// The site's layout (three readers, a plan of `planSize` named unless it is empty), its status
// and reader states with readings of `readingMs`, retained.
void publishSite(const Broker &broker, QSize planSize, qint64 readingMs)
{
    QList<korvi::DeviceRecord> devices;
    for (int slot = 1; slot <= 3; ++slot) {
        korvi::DeviceRecord d;
        d.UnitNo = slot;
        d.DeviceName = QStringLiteral("R%1").arg(slot);
        d.DeviceType = 1;
        d.Manner = korvi::kMannerCom;
        d.ComPortNo = slot;
        d.SavedLeft = 100 * slot;
        d.SavedTop = 80;
        devices.append(d);
    }
    broker.publish(korvi::layoutTopic(kPrefix),
                   korvi::encodeLayout(korvi::siteLayoutOf(QStringLiteral("w"), QStringLiteral("w.ini"),
                                                           QStringLiteral("T1"), QString(),
                                                           planSize.isEmpty() ? QString() : QStringLiteral("plan.jpg"),
                                                           planSize, devices)),
                   true);
    for (int slot = 1; slot <= 3; ++slot) {
        korvi::ReaderState state{slot, true, LinkState::Connected, readingMs, {}, 2};
        state.boxes[0] = {BoxState::Band, 150, korvi::signalBandIndex(150) + 1, QStringLiteral("T1"), readingMs};
        broker.publish(korvi::readerStateTopic(kPrefix, slot), korvi::encodeReaderState(state), true);
    }
    broker.publish(korvi::statusTopic(kPrefix), "online", true);
}

std::unique_ptr<korvi::SiteWatch> openWatch(const Broker &broker)
{
    korvi::MqttTarget target;
    QString error;
    if (!korvi::parseMqttUrl(broker.url(kDeskUser, kPrefix), &target, &error))
        return nullptr;
    target.password = kDeskPassword;
    auto watch = std::make_unique<korvi::SiteWatch>(std::make_unique<korvi::MqttClient>(target, QStringLiteral("test")),
                                                    kPrefix);
    if (!watch->open(&error))
        return nullptr;
    return watch;
}

// The lines of the note on the map, as the user reads them.
QString noteText(const TfrmMain &window)
{
    const auto *note = window.mapView()->findChild<korvi::MapNote *>();
    return note && note->isVisible() ? note->text() : QString();
}

// Every file under `folder`, as paths relative to it.
QStringList filesUnder(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    return found;
}

// The temporary folder of this process for as long as it lives: what a watch would write there
// is seen by the test alone.
class TemporaryFolder
{
public:
    TemporaryFolder() : m_old(qgetenv("TMPDIR")) { qputenv("TMPDIR", m_dir.path().toLocal8Bit()); }
    ~TemporaryFolder() { qputenv("TMPDIR", m_old); }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
};

// Established TCP connections on this machine to port `port` of 127.0.0.1, as the kernel lists them.
int connectionsTo(quint16 port)
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray remote = QByteArray("0100007F:") + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    int count = 0;
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 3 && fields[2] == remote && fields[3] == "01")
            ++count;
    }
    return count;
}

QColor boxColour(const TfrmMain &window, int slot)
{
    const TKorviPanel *panel = window.statusPanel(slot);
    return panel ? panel->pnl01->boxColour() : QColor();
}

QColor bandColour(int value)
{
    return korvi::colourFromText(korvi::kSignalBands[size_t(korvi::signalBandIndex(value))].colourText);
}

} // namespace

class TestWatchWindow : public QObject
{
    Q_OBJECT
private slots:
    void siteHealthInTheNote();
    void titleInTheLanguage();
    void plans_data();
    void plans();
    void newestPlanWins();
    void siteClockFarOff_data();
    void siteClockFarOff();
    void signalEndsWatchWithoutLeftovers_data();
    void signalEndsWatchWithoutLeftovers();
};

void TestWatchWindow::plans_data()
{
    QTest::addColumn<QByteArray>("plan");
    QTest::addColumn<QSize>("shown");   // the plan's size on the map
    QTest::addColumn<bool>("picture");  // a picture, or a blank map of that size
    QTest::addColumn<QString>("note");  // in the note on the map; empty for no note
    QTest::newRow("JPEG above Qt's default limit") << jpegClaiming({8000, 5000}) << QSize(8000, 5000) << true << QString();
    QTest::newRow("PNG") << png({640, 480}, Qt::darkGreen) << QSize(640, 480) << true << QString();
    QTest::newRow("header beyond the limit")
        << jpegClaiming({20000, 15001}) << QSize(1200, 900) << false << QStringLiteral("20000 x 15001 pixels");
    QTest::newRow("payload beyond the limit")
        << (jpegClaiming({640, 480}) + QByteArray(korvi::kMaxPlanPayload, '\0')) << QSize(1200, 900) << false
        << QStringLiteral("16.0 MB, more than 16 MB");
    QTest::newRow("no picture") << QByteArray("GIF89a but not really") << QSize(1200, 900) << false
                                << QStringLiteral("no JPEG, PNG or BMP picture");
    QTest::newRow("PNG cut after its header")
        << cutShort(png({640, 480}, Qt::darkGreen)) << QSize(1200, 900) << false << QStringLiteral("cannot be decoded");
}

// Whatever plan the site publishes, its readers are shown; a plan that cannot be shown leaves them
// on a blank map of the layout's size with one line saying why, and no plan is stored on disk.
void TestWatchWindow::plans()
{
    QFETCH(QByteArray, plan);
    QFETCH(QSize, shown);
    QFETCH(bool, picture);
    QFETCH(QString, note);
    Broker broker;
    QVERIFY(broker.start());
    publishSite(broker, QSize(1200, 900), QDateTime::currentMSecsSinceEpoch());
    QCOMPARE(broker.publish(korvi::planTopic(kPrefix), plan, true), 0);

    const TemporaryFolder tmp;
    QTemporaryDir appDir;
    TfrmMain window(nullptr, appDir.path());
    window.show();
    korvi::installWatch(window, openWatch(broker));
    QTRY_VERIFY_WITH_TIMEOUT(window.showsRun(), 10000);
    QCOMPARE(window.unitCount(), 3);
    if (picture) {
        QTRY_COMPARE_WITH_TIMEOUT(window.imgMap->picture().size(), shown, 20000);
        QCOMPARE(noteText(window), QString());
    } else {
        QTRY_VERIFY2_WITH_TIMEOUT(noteText(window).contains(note), qPrintable(noteText(window)), 20000);
        QVERIFY(!window.imgMap->hasPicture());
    }
    QCOMPARE(window.floorPlan().area.size(), shown);
    QCOMPARE(window.layoutSnapshot().pictureSize, shown);
    // The readers stand at their places on the plan, in their colours.
    QCOMPARE(window.deviceArea(2).topLeft(), QPoint(200, 80));
    QTRY_COMPARE_WITH_TIMEOUT(boxColour(window, 1), bandColour(150), 15000);
    QVERIFY(window.windowTitle().contains(u"(online)"));
    // The site's layout is shown as it came: no layout file, nothing written for it anywhere.
    QCOMPARE(window.layoutSnapshot().file, QString());
    QCOMPARE(window.layoutSnapshot().deviceName(3), QStringLiteral("R3"));
    QCOMPARE(window.layoutSnapshot().tags1, QStringList{QStringLiteral("T1")});
    QCOMPARE(filesUnder(tmp.path()), QStringList());
    QCOMPARE(filesUnder(appDir.path()), QStringList());
}

// Site health's open alerts of the watched site stand in the map's note, and go with them.
void TestWatchWindow::siteHealthInTheNote()
{
    Broker broker;
    QVERIFY(broker.start());
    publishSite(broker, QSize(600, 400), QDateTime::currentMSecsSinceEpoch());
    const QString alerts = kPrefix + QStringLiteral("/alerts");
    QCOMPARE(broker.publish(alerts,
                            R"({"time":"2027-01-02T10:00:00Z","alerts":[{"id":1,"kind":"silent","severity":"critical",)"
                            R"("slot":2,"reader":"Lobby","tag":"","start":"2027-01-02T09:59:30Z",)"
                            R"("figures":"no reports for 31 s","normal":3,"now":31}]})",
                            true),
             0);
    QTemporaryDir appDir;
    TfrmMain window(nullptr, appDir.path());
    window.show();
    korvi::installWatch(window, openWatch(broker));
    QTRY_VERIFY2_WITH_TIMEOUT(noteText(window).contains(u"Site health: 1 open: 2 Lobby: silent (no reports for 31 s)"),
                              qPrintable(noteText(window)), 10000);
    QCOMPARE(broker.publish(alerts, R"({"time":"2027-01-02T10:01:00Z","alerts":[]})", true), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!noteText(window).contains(u"Site health"), 10000);
}

// The title says the site's state in the interface's language, after the caption as it is.
void TestWatchWindow::titleInTheLanguage()
{
    Broker broker;
    QVERIFY(broker.start());
    publishSite(broker, QSize(600, 400), QDateTime::currentMSecsSinceEpoch());
    const korvi::LanguageScope chinese(korvi::UiLanguage::TraditionalChinese);
    QTemporaryDir appDir;
    TfrmMain window(nullptr, appDir.path());
    window.show();
    korvi::installWatch(window, openWatch(broker));
    QTRY_COMPARE_WITH_TIMEOUT(window.windowTitle(), QStringLiteral("訊號測試工具 — korvi/w（上線）"), 10000);
    QCOMPARE(broker.publish(korvi::statusTopic(kPrefix), "offline", true), 0);
    QTRY_COMPARE_WITH_TIMEOUT(window.windowTitle(), QStringLiteral("訊號測試工具 — korvi/w（離線）"), 10000);
}

// Plans published one after another: the watch ends on the newest, keeps no copy of any, and a
// bad one between good ones is only a line until the next.
void TestWatchWindow::newestPlanWins()
{
    Broker broker;
    QVERIFY(broker.start());
    publishSite(broker, QSize(1200, 900), QDateTime::currentMSecsSinceEpoch());
    QCOMPARE(broker.publish(korvi::planTopic(kPrefix), png({300, 200}, Qt::red), true), 0);
    QTemporaryDir appDir;
    TfrmMain window(nullptr, appDir.path());
    window.show();
    korvi::installWatch(window, openWatch(broker));
    QTRY_VERIFY_WITH_TIMEOUT(window.imgMap->hasPicture(), 10000);

    QCOMPARE(broker.publish(korvi::planTopic(kPrefix), QByteArray("not a picture"), true), 0);
    QTRY_VERIFY_WITH_TIMEOUT(noteText(window).contains(u"no JPEG, PNG or BMP picture"), 10000);
    QVERIFY(!window.imgMap->hasPicture());
    QCOMPARE(window.floorPlan().area.size(), QSize(1200, 900));
    QVERIFY(window.showsRun());

    // A large plan still decoding when smaller ones follow: the last one is what stays.
    QCOMPARE(broker.publish(korvi::planTopic(kPrefix), jpegClaiming({8000, 6000}), true), 0);
    for (int i = 1; i <= 10; ++i)
        QCOMPARE(broker.publish(korvi::planTopic(kPrefix), png({400 + i, 300}, QColor(20 * i, 0, 0)), true), 0);
    QTRY_COMPARE_WITH_TIMEOUT(window.floorPlan().area.size(), QSize(410, 300), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(noteText(window), QString(), 5000);
    QCOMPARE(window.imgMap->picture().pixelColor(0, 0), QColor(200, 0, 0));
    QCOMPARE(filesUnder(appDir.path()), QStringList());
    QVERIFY(window.showsRun());
}

void TestWatchWindow::siteClockFarOff_data()
{
    QTest::addColumn<qint64>("aheadMs"); // the site's clock against this computer's
    QTest::addColumn<QString>("note");
    QTest::newRow("30 s behind") << qint64(-30000) << QStringLiteral("30 s behind");
    QTest::newRow("an hour ahead") << qint64(3600000) << QStringLiteral("1 h 0 min ahead");
}

// Staleness is judged on this computer's clock, in the watch and the site list. Readers 1 and 3's
// retained states are a minute old at the site when the watch subscribes; reader 2 reports live,
// stamped by the site's clock.
void TestWatchWindow::siteClockFarOff()
{
    QFETCH(qint64, aheadMs);
    QFETCH(QString, note);
    Broker broker;
    QVERIFY(broker.start());
    auto siteNow = [aheadMs] { return QDateTime::currentMSecsSinceEpoch() + aheadMs; };
    publishSite(broker, QSize(), siteNow() - 60000);

    korvi::MqttTarget target;
    QString error;
    QVERIFY(korvi::parseMqttUrl(broker.url(kSiteUser, kPrefix), &target, &error));
    target.password = kSitePassword;
    korvi::MqttClient site(target, QStringLiteral("site"));
    QVERIFY(site.open(&error));
    QTRY_VERIFY_WITH_TIMEOUT(site.isConnected(), 5000);
    QTimer reports;
    reports.setInterval(250);
    connect(&reports, &QTimer::timeout, this, [&] {
        korvi::ReaderState state{2, true, LinkState::Connected, siteNow() - 60000, {}, 4};
        state.boxes[0] = {BoxState::Band, 205, korvi::signalBandIndex(205) + 1, QStringLiteral("T1"), siteNow()};
        site.publish(korvi::readerStateTopic(kPrefix, 2), korvi::encodeReaderState(state), 1, true);
    });
    reports.start();

    QTemporaryDir appDir;
    TfrmMain window(nullptr, appDir.path());
    window.show();
    korvi::installWatch(window, openWatch(broker));
    QTRY_VERIFY_WITH_TIMEOUT(window.showsRun(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(boxColour(window, 2), bandColour(205), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(noteText(window).contains(note), 5000);
    // The live reader stays coloured, the old reading grey, whatever the site's clock says.
    QTest::qWait(1000);
    QCOMPARE(boxColour(window, 2), bandColour(205));
    QCOMPARE(boxColour(window, 1), korvi::colourFromText(korvi::kGreyText));

    // The site list ages them the same way: its weakest TAG 1 is the live reader's.
    korvi::MqttTarget listTarget;
    QVERIFY(korvi::parseMqttUrl(broker.url(kDeskUser, QStringLiteral("korvi")), &listTarget, &error));
    listTarget.password = kDeskPassword;
    const std::unique_ptr<QWidget> list = korvi::openSiteList(listTarget, {}, &error);
    QVERIFY2(list, qPrintable(error));
    auto *sites = list->findChild<QTreeWidget *>(QStringLiteral("sites"));
    QVERIFY(sites);
    auto weakest = [sites] { return sites->topLevelItemCount() ? sites->topLevelItem(0)->text(4) : QString(); };
    QTRY_COMPARE_WITH_TIMEOUT(weakest(), QStringLiteral("205"), 5000);
    QTest::qWait(1000);
    QCOMPARE(weakest(), QStringLiteral("205"));

    // The reader falls silent: grey 10 s after its last state came, not when the site's clock says.
    reports.stop();
    QTRY_COMPARE_WITH_TIMEOUT(boxColour(window, 2), korvi::colourFromText(korvi::kGreyText), 20000);
}

void TestWatchWindow::signalEndsWatchWithoutLeftovers_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

// A watch ended by logout or Ctrl+C leaves nothing in the temporary folder, as a closed one.
void TestWatchWindow::signalEndsWatchWithoutLeftovers()
{
    QFETCH(int, signal);
    Broker broker;
    QVERIFY(broker.start());
    publishSite(broker, QSize(640, 480), QDateTime::currentMSecsSinceEpoch());
    QCOMPARE(broker.publish(korvi::planTopic(kPrefix), png({640, 480}, Qt::blue), true), 0);
    QTemporaryDir tmp;
    QTemporaryDir home;
    QProcess watch;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), tmp.path());
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("KORVI_MQTT_PASSWORD"), kDeskPassword);
    watch.setProcessEnvironment(env);
    watch.setProcessChannelMode(QProcess::ForwardedChannels);
    watch.start(QStringLiteral(KORVI_APP_PATH), {QStringLiteral("--watch"), broker.url(kDeskUser, kPrefix)});
    QVERIFY(watch.waitForStarted(5000));
    // Up once it holds a connection to the broker (the test's own clients have all gone).
    QTRY_VERIFY_WITH_TIMEOUT(connectionsTo(broker.port) > 0, 20000);
    ::kill(pid_t(watch.processId()), signal);
    QVERIFY(watch.waitForFinished(10000));
    QCOMPARE(watch.exitStatus(), QProcess::NormalExit);
    QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

QTEST_MAIN(TestWatchWindow)
#include "tst_watchwindow.moc"
