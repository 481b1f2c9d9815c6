// The plans a watched site may publish, as the watch window meets them on a mosquitto of this
// program's own: a 27 KB JPEG whose header says 20,000 x 15,000 (the largest plan the window
// opens), published again and again, then distinct ones; one beyond the limit; PNG plans; a
// 100 MB retained plan. Prints for each the peak memory above the window before it, the longest
// the window's event loop stood still, whether the readers were shown, and what the watch's
// folder holds, with the targets.
#include "app/mapwindow.h"
#include "layout/layoutsnapshot.h"
#include "mqtt/mqttclient.h"
#include "mqtt/mqttwiring.h"
#include "mqtt/sitemessages.h"
#include "mqtt/sitewatch.h"

#define KORVI_SIM_PATH "" // benchsupport.h names the simulator; this program starts none
#include "benchsupport.h"
#include "brokerfixture.h"
#include "quietdialogs.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <malloc.h>

namespace {

using namespace brokertest;
const QString kPrefix = QStringLiteral("korvi/bench");

QByteArray encoded(const QImage &picture, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return bytes;
}

// A JPEG of about 27 KB whose header claims `size`; `shade` makes distinct plans.
QByteArray jpegClaiming(QSize size, int shade)
{
    QImage small(160, 120, QImage::Format_RGB32);
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x)
            small.setPixelColor(x, y, QColor((x * 7 + y * 13 + shade) % 256, (x * y) % 256, (x + shade) % 256));
    QByteArray bytes = encoded(small, "JPEG");
    const qsizetype sof = bytes.indexOf(QByteArray("\xff\xc0", 2));
    bytes[sof + 5] = char(size.height() >> 8);
    bytes[sof + 6] = char(size.height() & 0xff);
    bytes[sof + 7] = char(size.width() >> 8);
    bytes[sof + 8] = char(size.width() & 0xff);
    return bytes;
}

// The longest the event loop went without serving a 5 ms timer.
class StallMeter
{
public:
    StallMeter()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_since.restart());
        });
    }
    void start()
    {
        m_longest = 0;
        m_since.start();
        m_timer.start();
    }
    qint64 longestMs() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

qint64 folderBytes(const QString &dir)
{
    qint64 total = 0;
    for (const QFileInfo &f : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
        total += f.size();
    return total;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Broker broker;
    if (!broker.start()) {
        std::fprintf(stderr, "bench_watchplan: mosquitto does not start\n");
        return 1;
    }
    QList<korvi::DeviceRecord> devices;
    for (int slot = 1; slot <= 3; ++slot) {
        korvi::DeviceRecord d;
        d.UnitNo = slot;
        d.DeviceName = QStringLiteral("R%1").arg(slot);
        d.DeviceType = 1;
        d.Manner = korvi::kMannerCom;
        d.ComPortNo = slot;
        d.SavedLeft = 1000 * slot;
        d.SavedTop = 800;
        devices.append(d);
    }
    broker.publish(korvi::layoutTopic(kPrefix),
                   korvi::encodeLayout(korvi::siteLayoutOf(QStringLiteral("bench"), QStringLiteral("bench.ini"),
                                                           QStringLiteral("T1"), QString(), QStringLiteral("plan.jpg"),
                                                           QSize(20000, 15000), devices)),
                   true);
    broker.publish(korvi::statusTopic(kPrefix), "online", true);

    QTemporaryDir appDir;
    std::unique_ptr<korvi::MapWindow> window = korvi::createMainWindow(nullptr, appDir.path());
    window->setFileDialogs(std::make_unique<bench::QuietDialogs>());
    window->show();
    korvi::MqttTarget target;
    QString error;
    korvi::parseMqttUrl(broker.url(kDeskUser, kPrefix), &target, &error);
    target.password = kDeskPassword;
    auto watch = std::make_unique<korvi::SiteWatch>(std::make_unique<korvi::MqttClient>(target, QStringLiteral("bench")),
                                                    kPrefix);
    korvi::SiteWatch *w = watch.get();
    if (!watch->open(&error)) {
        std::fprintf(stderr, "bench_watchplan: %s\n", qPrintable(error));
        return 1;
    }
    korvi::installWatch(*window, std::move(watch));
    QElapsedTimer waited;
    waited.start();
    while (!window->showsRun() && waited.elapsed() < 20000)
        bench::runEventLoop(50);
    const double before = bench::residentMemoryMb();
    const QString folder = QFileInfo(window->layoutSnapshot().file).absolutePath();

    StallMeter stall;
    std::printf("%-58s %9s %9s %8s %8s %12s\n", "plans published", "peak+MB", "stall ms", "shown", "readers",
                "folder bytes");
    // Publishes `plans` in turn, each after the one before was taken, and waits until the watch
    // has settled on the last.
    QTemporaryDir files;
    auto row = [&](const char *what, QList<QByteArray> plans, bool picture) {
        // Published from files, so that no copy of a plan in this program counts as the watch's.
        QStringList paths;
        for (int i = 0; i < plans.size(); ++i) {
            paths << files.filePath(QStringLiteral("plan%1").arg(i));
            QFile file(paths.last());
            if (!file.open(QIODevice::WriteOnly) || file.write(plans[i]) != plans[i].size())
                std::fprintf(stderr, "bench_watchplan: cannot write %s\n", qPrintable(paths.last()));
        }
        plans.clear();
        ::malloc_trim(0);
        bench::resetPeakMemory();
        const double start = bench::residentMemoryMb();
        for (const QString &path : paths) {
            // mosquitto_pub blocks this thread while it publishes: the meter starts after.
            QProcess::execute(QStringLiteral("mosquitto_pub"),
                              {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                               QString::number(broker.port), QStringLiteral("-u"), kSiteUser, QStringLiteral("-P"),
                               kSitePassword, QStringLiteral("-q"), QStringLiteral("1"), QStringLiteral("-r"),
                               QStringLiteral("-t"), korvi::planTopic(kPrefix), QStringLiteral("-f"), path});
        }
        stall.start();
        QElapsedTimer t;
        t.start();
        bench::runEventLoop(300); // the last message arrives
        while (t.elapsed() < 60000 && w->plan().state == korvi::SitePlan::State::Decoding)
            bench::runEventLoop(20);
        bench::runEventLoop(500);
        const bool expected = window->floorPlan().picture.isNull() != picture;
        const bool readers = window->showsRun() && window->deviceWidget(3);
        std::printf("%-58s %9.0f %9lld %8s %8s %12lld\n", what, bench::peakMemoryMb() - start, stall.longestMs(),
                    window->floorPlan().picture.isNull() ? (expected ? "blank" : "blank!") : (expected ? "picture" : "picture!"),
                    readers ? "yes" : "NO",
                    folderBytes(folder));
    };
    const QByteArray big = jpegClaiming({20000, 15000}, 0);
    std::printf("(a plan of %lld bytes claiming 20000 x 15000; the window before: %.0f MB)\n", qint64(big.size()), before);
    row("small JPEG claiming 20000 x 15000, first", {big}, true);
    row("the same plan again, 3 times", {big, big, big}, true);
    row("3 distinct such plans, one after another", {jpegClaiming({20000, 15000}, 1), jpegClaiming({20000, 15000}, 2),
                                                     jpegClaiming({20000, 15000}, 3)},
        true);
    row("20001 x 15000 (beyond the limit)", {jpegClaiming({20001, 15000}, 4)}, false);
    QList<QByteArray> pngs;
    for (int i = 0; i < 5; ++i) {
        QImage picture(4000, 3000, QImage::Format_RGB32);
        picture.fill(QColor(10 * i, 120, 200));
        pngs << encoded(picture, "PNG");
    }
    row("5 distinct PNG plans of 4000 x 3000", pngs, true);
    row("100 MB retained plan", {QByteArray(100 * 1024 * 1024, 'x')}, false);
    std::printf("\npeak+MB: the peak resident size above the size at the row's start (the plan shown before "
                "stays until the new one is decoded)\n"
                "targets: a 20000 x 15000 plan <= 1.5 x its 1145 MB + 100 (the picture and its halved copies); "
                "a new one while one is shown <= twice that (the one shown, the one decoded); the same plan again "
                "and a plan refused by its header <= 10; a 100 MB plan refused by its size <= 320 (the broker "
                "hands it over whole: libmosquitto holds the packet and the message, the watch one copy); readers shown in every row; folder bytes = the layout file only (no plan "
                "stored)\n");
    std::printf("stall: the longest the window's event loop stood still after the last publish, target <= 500 ms "
                "(decoding runs on a thread of its own; what remains is the map taking or dropping the picture)\n");
    return 0;
}
