// Where is the tag: the live position against the walker's true path on the demo flat, walked
// through the simulator's walls, reader offsets and correlated shadowing (none of which the
// locator is told), after a survey of the flat and without one; the leave-one-out figures of
// that survey beside the live ones; and the time from a report to its estimate and the CPU the
// locator costs in a run of 100 readers hearing 50 tags 10 times a second each.
//   build/bench/bench_locate [--timings-only | --accuracy-only] [--keep DIR [--reuse]] [--seconds N]
//                            [--picture FILE.png] [--pace M/S]
#include "benchsupport.h"

#include "layout/layoutsnapshot.h"
#include "session/runsession.h"
#include "survey/locator.h"
#include "survey/surveyfile.h"
#include "survey/taglocating.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineF>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

using namespace korvi;

using bench::readAll;
using bench::writeAll;

namespace {

constexpr double kPixelsPerMetre = 40; // the demo flat: about 20 m x 14 m, 10 readers
double g_pace = 1.25; // --pace: metres a second of both walks

void figure(const char *what, double value, const char *unit, const QString &target, bool met)
{
    std::printf("  %-60s %8.2f %-3s target %-16s %s\n", what, value, unit, qPrintable(target), met ? "met" : "NOT MET");
}

double percentile(std::vector<double> v, double q)
{
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    const size_t rank = std::clamp<size_t>(size_t(std::ceil(q * double(v.size()))), 1, v.size()); // nearest rank
    return v[rank - 1];
}

struct Site
{
    QString dir, layout, scenario;
    QByteArray walkerTag;
};

// The demo flat with a plan scale and its scenario on free ports, walked at a slow walking pace.
// `vertical` walks the flat in up-and-down sweeps, across the survey's lines rather than along
// them.
Site makeSite(const QString &dir, const QString &name, bool vertical)
{
    Site s;
    s.dir = dir;
    s.layout = QDir(dir).filePath(name + ".ini");
    s.scenario = QDir(dir).filePath(name + ".json");
    QFile::copy(QStringLiteral(KORVI_SOURCE_DIR "/resources/floorplan.jpg"), QDir(dir).filePath("floorplan.jpg"));
    QByteArray ini = readAll(QStringLiteral(KORVI_SOURCE_DIR "/demo/survey-layout.ini"));
    ini.replace("Picture=floorplan.jpg\n", "Picture=floorplan.jpg\nPixelsPerMetre=40\n");
    QJsonObject scenario = QJsonDocument::fromJson(readAll(QStringLiteral(KORVI_SOURCE_DIR "/demo/survey-scenario.json"))).object();
    QJsonArray readers = scenario["readers"].toArray();
    for (qsizetype i = 0; i < readers.size(); ++i) {
        QJsonObject r = readers[i].toObject();
        r["tcp"] = 0; // free ports, never the demo's fixed ones
        for (const QJsonValue &t : r["tags"].toArray()) {
            if (t.toObject()["walker"].toBool())
                s.walkerTag = t.toObject()["id"].toString().toLatin1();
        }
        readers[i] = r;
    }
    scenario["readers"] = readers;
    // The survey is walked at the pace the tag is walked afterwards (1.25 m/s, a slow walk, unless
    // --pace says otherwise; the demo walks at 2.5 m/s): the site's figure locates each sample as
    // a walking tag is located, lag included, and the lag behind a tag grows with its pace.
    {
        QJsonObject walker = scenario["walker"].toObject();
        walker["speed"] = g_pace * kPixelsPerMetre;
        scenario["walker"] = walker;
    }
    if (vertical) {
        QJsonObject walker = scenario["walker"].toObject();
        QJsonArray path;
        for (int x = 60, k = 0; x <= 740; x += 85, ++k) {
            path.append(QJsonArray{x, k % 2 ? 545 : 50});
            path.append(QJsonArray{x, k % 2 ? 50 : 545});
        }
        walker["path"] = path;
        scenario["walker"] = walker;
    }
    writeAll(s.layout, ini);
    writeAll(s.scenario, QJsonDocument(scenario).toJson());
    return s;
}

struct Walk
{
    QList<SurveyPoint> points;
    std::vector<std::pair<double, QPointF>> truth; // (wall ms, true position)
    struct Report
    {
        double wallMs;
        int reader;
        int value;
    };
    std::vector<Report> reports; // of the walker's tag, in time order
    bool ok = false;
};

bool g_reuse = false; // --reuse: the walks kept in --keep DIR by an earlier run

Walk walk(const Site &site, const QString &name, const QList<SurveyReader> &known)
{
    Walk w;
    const QString out = QDir(site.dir).filePath(name + ".survey.csv");
    const QString log = QDir(site.dir).filePath(name + ".reports.log");
    const QString truth = QDir(site.dir).filePath(name + ".truth.csv");
    const QString offsetFile = QDir(site.dir).filePath(name + ".clock");
    double offsetMs = 0; // wall time of the simulator's monotonic clock
    if (g_reuse && QFileInfo::exists(offsetFile)) {
        offsetMs = readAll(offsetFile).toDouble();
    } else {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const double before = double(QDateTime::currentMSecsSinceEpoch()) - double(bench::monotonicNs()) / 1e6;
        p.start(QStringLiteral(KORVI_WALK_SURVEY_PATH), {"--scenario", site.scenario, "--layout", site.layout, "--route",
                                                         "--out", out, "--replace", "--truth", truth, "--report-log", log});
        if (!p.waitForFinished(600000) || p.exitCode() != 0) {
            std::fprintf(stderr, "bench_locate: the walk %s failed\n", qPrintable(name));
            return w;
        }
        const double after = double(QDateTime::currentMSecsSinceEpoch()) - double(bench::monotonicNs()) / 1e6;
        offsetMs = (before + after) / 2;
        writeAll(offsetFile, QByteArray::number(offsetMs, 'f', 3));
    }
    w.points = loadSurveyFile(out, known).points;
    for (const QByteArray &line : readAll(truth).split('\n')) {
        const QList<QByteArray> f = line.split(',');
        if (f.size() == 5 && f[0] == "walker")
            w.truth.push_back({f[1].toDouble(), QPointF(f[3].toDouble(), f[4].toDouble())});
    }
    for (const QByteArray &line : readAll(log).split('\n')) {
        const QList<QByteArray> f = line.trimmed().split(' ');
        if (f.size() >= 4 && f[1] == site.walkerTag)
            w.reports.push_back({double(f[3].toLongLong()) / 1e6 + offsetMs, f[0].toInt(), f[2].toInt()});
    }
    std::sort(w.reports.begin(), w.reports.end(), [](const auto &a, const auto &b) { return a.wallMs < b.wallMs; });
    w.ok = !w.points.isEmpty() && !w.truth.empty() && !w.reports.empty();
    return w;
}

// Where the walker truly was at `ms`, between the logged positions on either side.
std::optional<QPointF> truthAt(const Walk &w, double ms)
{
    const auto it = std::lower_bound(w.truth.begin(), w.truth.end(), ms,
                                     [](const auto &t, double m) { return t.first < m; });
    if (it == w.truth.begin() || it == w.truth.end())
        return std::nullopt;
    const auto &[t1, p1] = *it;
    const auto &[t0, p0] = *(it - 1);
    const double f = t1 > t0 ? (ms - t0) / (t1 - t0) : 0;
    return p0 + f * (p1 - p0);
}

// The walk's reports fed to a tracker in their order, an estimate every tenth of a second (as
// the run's listener makes them at most), each against where the walker was then. Errors in
// metres; the first two seconds (no estimate has a second of values yet) are left out.
std::vector<double> liveErrors(const Walk &w, std::shared_ptr<const Locator> locator, int *noPosition,
                               std::vector<QPointF> *estimates = nullptr)
{
    TagTracker tracker(locator);
    std::vector<double> errors;
    *noPosition = 0;
    const QByteArray tag("walker");
    const double start = w.reports.front().wallMs;
    double next = start;
    for (const Walk::Report &r : w.reports) {
        while (r.wallMs >= next) {
            if (next >= start + 2000) {
                const TagPosition p = tracker.update(tag, qint64(next));
                if (const auto truth = truthAt(w, next)) {
                    if (p.valid) {
                        errors.push_back(QLineF(p.pos, *truth).length() / kPixelsPerMetre);
                        if (estimates)
                            estimates->push_back(p.pos);
                    }
                    else
                        ++*noPosition;
                }
            }
            next += 100;
        }
        tracker.add(tag, r.reader, r.value, qint64(r.wallMs)); // the demo's readers are slots 1..10 in order
    }
    return errors;
}

bool agree(double loo, double live) { return std::abs(loo - live) <= 0.3 * live; }

// The README's picture: the plan, the readers, the walker's true path and the live estimates
// after the survey and without one.
void drawPicture(const QString &path, const Walk &live, const std::vector<QPointF> &surveyed,
                 const std::vector<QPointF> &bare, const LayoutSnapshot &layout)
{
    QImage plan(QStringLiteral(KORVI_SOURCE_DIR "/resources/floorplan.jpg"));
    QImage picture(plan.size() + QSize(0, 40), QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.drawImage(0, 0, plan);
    p.fillRect(QRect(QPoint(0, 0), plan.size()), QColor(255, 255, 255, 120));
    QPolygonF truth;
    for (const auto &[ms, at] : live.truth)
        truth << at;
    p.setPen(QPen(QColor(0, 150, 0), 3));
    p.drawPolyline(truth);
    const auto dots = [&p](const std::vector<QPointF> &points, QColor colour) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        for (size_t i = 0; i < points.size(); i += 2)
            p.drawEllipse(points[i], 2.5, 2.5);
    };
    dots(bare, QColor(230, 120, 0, 150));
    dots(surveyed, QColor(20, 60, 220, 200));
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(255, 220, 0));
    for (const ModelReader &r : locatorReaders(layout))
        p.drawRect(QRectF(r.position - QPointF(6, 6), QSizeF(12, 12)));
    QFont font = p.font();
    font.setPixelSize(14);
    p.setFont(font);
    const int y = plan.height() + 26;
    p.setPen(QPen(QColor(0, 150, 0), 3));
    p.drawLine(10, y - 5, 40, y - 5);
    p.setPen(Qt::black);
    p.drawText(46, y, QStringLiteral("true path"));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 60, 220));
    p.drawEllipse(QPointF(145, y - 5), 4, 4);
    p.setPen(Qt::black);
    p.drawText(154, y, QStringLiteral("estimate after the survey"));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 120, 0));
    p.drawEllipse(QPointF(350, y - 5), 4, 4);
    p.setPen(Qt::black);
    p.drawText(359, y, QStringLiteral("without a survey"));
    p.setBrush(QColor(255, 220, 0));
    p.drawRect(QRectF(500, y - 11, 12, 12));
    p.drawText(518, y, QStringLiteral("reader"));
    p.end();
    if (!picture.save(path))
        std::fprintf(stderr, "bench_locate: cannot write %s\n", qPrintable(path));
}

QString g_picture; // --picture FILE.png

bool accuracy(const QString &keep)
{
    QTemporaryDir tmp;
    const QString dir = keep.isEmpty() ? tmp.path() : keep;
    QDir().mkpath(dir);
    const Site surveySite = makeSite(dir, "flat", false);
    const Site liveSite = makeSite(dir, "flat-live", true);
    QString error;
    const std::optional<LayoutSnapshot> layout = readLayoutSnapshot(surveySite.layout, CodePage::utf8(), &error);
    if (!layout) {
        std::fprintf(stderr, "bench_locate: %s\n", qPrintable(error));
        return false;
    }
    QList<SurveyReader> known;
    for (const DeviceRecord &d : layout->devices)
        known.append({d.UnitNo, d.DeviceName});
    std::printf("Walking the demo flat (walls, offsets, shadowing) as a survey route at %.2f m/s, ~%.0f s ...\n", g_pace,
                125 / g_pace);
    std::fflush(stdout);
    const Walk survey = walk(surveySite, "flat", known);
    std::printf("Walking it again in sweeps across the survey's lines at the same pace, the true path logged, ~%.0f s ...\n",
                130 / g_pace);
    std::fflush(stdout);
    const Walk live = walk(liveSite, "flat-live", known);
    if (!survey.ok || !live.ok)
        return false;

    const auto surveyed = std::make_shared<const Locator>(Locator::forSite(*layout, survey.points));
    const auto bare = std::make_shared<const Locator>(Locator::forSite(*layout, {}));
    int noPosSurveyed = 0, noPosBare = 0;
    std::vector<QPointF> surveyedPath, barePath;
    const std::vector<double> withSurvey = liveErrors(live, surveyed, &noPosSurveyed, &surveyedPath);
    const std::vector<double> without = liveErrors(live, bare, &noPosBare, &barePath);
    if (!g_picture.isEmpty())
        drawPicture(g_picture, live, surveyedPath, barePath, *layout);
    const double median = percentile(withSurvey, 0.5), p90 = percentile(withSurvey, 0.9);
    const double medianBare = percentile(without, 0.5), p90Bare = percentile(without, 0.9);
    std::printf("\nLive estimate against the walker's true position (%d survey samples; %zu estimates, every 0.1 s "
                "of a %.0f s walk; %d without a position):\n",
                int(survey.points.size()), withSurvey.size(), (live.reports.back().wallMs - live.reports.front().wallMs) / 1000,
                noPosSurveyed);
    figure("after a survey: median error", median, "m", "<= 1.5 m", median <= 1.5);
    figure("after a survey: 90th percentile", p90, "m", "<= 3 m", p90 <= 3);
    figure("without a survey (readers' places, default law): median", medianBare, "m", "<= 3 m", medianBare <= 3);
    std::printf("  (without a survey: 90th percentile %.2f m)\n", p90Bare);

    const std::vector<LocatedPoint> loo = leaveOneOutLocated(*layout, survey.points);
    const LocatingAccuracy a = accuracyOf(loo, true);
    std::printf("\nLeave-one-out on the survey (each sample located by the live tracker fed its route's readings up to "
                "it, with every sample within 1 m left out of the fit): %d samples, median %.2f m, p90 %.2f m, "
                "worst %.2f m\n",
                a.points, a.median, a.p90, a.worst);
    figure("leave-one-out median against the live median (difference)",
           median > 0 ? 100 * std::abs(a.median - median) / median : 0, "%", "<= 30 %", agree(a.median, median));
    figure("leave-one-out p90 against the live p90 (difference)", p90 > 0 ? 100 * std::abs(a.p90 - p90) / p90 : 0, "%",
           "<= 30 %", agree(a.p90, p90));
    return true;
}

// The timings: 100 readers on a 10 x 10 grid over 60 m x 50 m (one per 30 m2) at 40 px/m, each
// hearing 50 tags 10 times a second, run by the engine against korvi-reader-sim on loopback.
constexpr int kReaders = 100, kTags = 50, kRate = 10;

QByteArray tagId(int i) { return QByteArray("20100729103") + QByteArray::number(10000 + i); }

QStringList simArgs()
{
    QStringList args;
    QRandomGenerator rng(3);
    for (int n = 1; n <= kReaders; ++n) {
        QString reader = QStringLiteral("model=%1,tcp=0").arg(n % 2 ? "QL" : "RM800");
        for (int t = 0; t < kTags; ++t) {
            const int low = 60 + int(rng.bounded(120));
            reader += QStringLiteral(",tag=%1:%2-%3/4:%4").arg(QString::fromLatin1(tagId(t))).arg(low).arg(low + 40).arg(kRate);
        }
        args << "--reader" << reader;
    }
    return args;
}

struct Grid
{
    QList<ModelReader> readers;
    QList<SurveyPoint> points;
};

// The site's readers and a survey of it (a smooth law with noise, 600 samples), so the run uses
// the fitted models as a surveyed site would.
Grid grid()
{
    Grid g;
    QRandomGenerator rng(5);
    for (int j = 0; j < 10; ++j)
        for (int i = 0; i < 10; ++i) {
            const int slot = j * 10 + i + 1;
            g.readers.append({slot, QStringLiteral("Reader %1").arg(slot), QPointF((i + 0.5) * 240, (j + 0.5) * 200)});
        }
    for (int k = 0; k < 600; ++k) {
        SurveyPoint p;
        p.number = k + 1;
        p.route = 1;
        p.pos = QPoint(int(rng.bounded(2400)), int(rng.bounded(2000)));
        for (const ModelReader &r : g.readers) {
            const double d = std::max(40.0, QLineF(r.position, QPointF(p.pos)).length());
            const double v = 220 - 120 * std::log10(d / 40) + 4 * (rng.generateDouble() - 0.5);
            SurveyReading reading;
            reading.slot = r.slot;
            reading.reader = r.name;
            if (v >= 60) {
                reading.value = int(std::lround(std::min(v, 255.0)));
                reading.mean = reading.value;
                reading.lowest = reading.highest = reading.value;
                reading.reports = 5;
            }
            p.readings.append(reading);
        }
        g.points.append(p);
    }
    return g;
}

struct RunFigures
{
    double cpuPercent = 0;
    qint64 readings = 0;
    qint64 estimates = 0;
    std::vector<double> latencyMs;
};

RunFigures run(const QList<quint16> &ports, std::shared_ptr<const Locator> locator, int seconds)
{
    RunFigures f;
    QList<DeviceRecord> devices;
    for (int n = 1; n <= ports.size(); ++n) {
        DeviceRecord d;
        d.DeviceName = QStringLiteral("Reader %1").arg(n);
        d.DeviceType = n % 2 ? kTypeQL : kTypeRM800;
        d.UnitNo = n;
        d.Manner = kMannerTcp;
        d.IPAddress = QStringLiteral("127.0.0.1");
        d.PortNo = ports[n - 1];
        devices.append(d);
    }
    RunSession session;
    std::unique_ptr<TagLocating> locating;
    // Per tag: when the oldest reading not yet in an estimate arrived.
    QHash<QByteArray, qint64> waiting;
    bool measuring = false;
    QObject::connect(&session, &RunSession::readingDecoded, [&](const Reading &r) {
        ++f.readings;
        if (locating && !waiting.contains(r.tag))
            waiting.insert(r.tag, bench::monotonicNs());
    });
    if (locator) {
        locating = std::make_unique<TagLocating>(locator);
        locating->setAllTags(true);
        locating->followSession(session);
        QObject::connect(locating.get(), &TagLocating::positionChanged, [&](const QByteArray &tag, const TagPosition &) {
            f.estimates += measuring;
            const auto it = waiting.find(tag);
            if (it != waiting.end()) {
                if (measuring)
                    f.latencyMs.push_back(double(bench::monotonicNs() - *it) / 1e6);
                waiting.erase(it);
            }
        });
    }
    session.start(devices, QString::fromLatin1(tagId(0)), QString::fromLatin1(tagId(1)));
    bench::runEventLoop(3000); // connections up, first rounds done
    measuring = true;
    const qint64 readings0 = f.readings;
    const double cpu0 = bench::cpuSeconds();
    const qint64 t0 = bench::monotonicNs();
    bench::runEventLoop(seconds * 1000);
    const double cpu1 = bench::cpuSeconds();
    const qint64 t1 = bench::monotonicNs();
    measuring = false;
    f.readings -= readings0;
    session.stop();
    f.cpuPercent = 100.0 * (cpu1 - cpu0) / (double(t1 - t0) / 1e9);
    return f;
}

bool timings(int seconds)
{
    const Grid g = grid();
    ModelOptions o;
    o.pixelsPerMetre = kPixelsPerMetre;
    QElapsedTimer t;
    t.start();
    const ReaderModel model = ReaderModel::fit(g.readers, g.points, o);
    const auto locator = std::make_shared<const Locator>(g.readers, kPixelsPerMetre, &model, QRectF(0, 0, 2400, 2000));
    std::printf("\nTimings: %d readers on 60 m x 50 m (one per 30 m2), each hearing %d tags %d times a second, "
                "the engine against korvi-reader-sim on loopback, %d s each; the locator fitted from a survey of "
                "600 samples and its grid made in %.2f s\n",
                kReaders, kTags, kRate, seconds, double(t.elapsed()) / 1000);
    std::fflush(stdout);
    QTemporaryDir dir;
    bench::Simulator sim;
    QString error;
    QList<quint16> ports;
    for (const QString &link : sim.start(simArgs(), dir.path(), &error))
        ports << link.section(u':', -1).toUShort();
    if (ports.size() != kReaders) {
        std::fprintf(stderr, "bench_locate: %s\n", qPrintable(error.isEmpty() ? QStringLiteral("simulator not ready") : error));
        return false;
    }
    // Without and with the locator, twice each in turn: loopback's CPU accounting scatters.
    std::vector<double> off, on;
    RunFigures last;
    for (int round = 0; round < 2; ++round) {
        off.push_back(run(ports, nullptr, seconds).cpuPercent);
        last = run(ports, locator, seconds);
        on.push_back(last.cpuPercent);
    }
    std::sort(off.begin(), off.end());
    std::sort(on.begin(), on.end());
    const double cpuOff = (off[0] + off[1]) / 2, cpuOn = (on[0] + on[1]) / 2;
    std::printf("  readings %.0f a second (%lld in the last run), estimates %.0f a second\n",
                double(last.readings) / seconds, static_cast<long long>(last.readings), double(last.estimates) / seconds);
    std::printf("  CPU of this process: without the locator %.1f %%, with it %.1f %% of a core\n", cpuOff, cpuOn);
    figure("locator's cost, 50 tags x 100 readers x 10/s", cpuOn - cpuOff, "%", "<= 10 % of a core", cpuOn - cpuOff <= 10);
    const double p50 = percentile(last.latencyMs, 0.5), p99 = percentile(last.latencyMs, 0.99);
    std::printf("  report to estimate: p50 %.1f ms over %zu estimates\n", p50, last.latencyMs.size());
    figure("report (decoded reading) to its estimate, p99", p99, "ms", "<= 250 ms", p99 <= 250);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // the picture's text
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf("--picture"); at > 0)
        g_picture = args.value(at + 1);
    const qsizetype keep = args.indexOf("--keep");
    g_reuse = args.contains("--reuse") && keep > 0;
    if (const qsizetype at = args.indexOf("--pace"); at > 0)
        g_pace = std::clamp(args.value(at + 1).toDouble(), 0.25, 5.0);
    const qsizetype secondsAt = args.indexOf("--seconds");
    const int seconds = secondsAt > 0 ? std::max(3, args.value(secondsAt + 1).toInt()) : 10;
    bool ok = true;
    if (!args.contains("--timings-only"))
        ok = accuracy(keep > 0 ? args.value(keep + 1) : QString());
    if (!args.contains("--accuracy-only"))
        ok = timings(seconds) && ok;
    return ok ? 0 : 1;
}
