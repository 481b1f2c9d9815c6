// Moving through a long replay in the window (offscreen).
//
//   build/bench/bench_replay [--minutes M] [--readers R] [--seeks N]   (defaults 60, 100, 100)
//
// Writes a recording of M minutes of R readers at 10 reports a second into a temporary folder
// (rows written directly in the recording format: readers falling silent and going stale, links
// lost, a gap of a minute), then:
//   - opens it in the window as --replay does and times the index until the timeline is ready;
//   - plays the whole recording as fast as it goes, without a window, taking the state of every
//     reader and box at N random moments;
//   - starts the replay in the window, pauses it and seeks to those moments in random order,
//     each timed until every box of the map shows that moment's state, and compared with it
//     (colour, value, and the link the run's summary holds);
//   - the window's resident memory with the replay open against the same window and layout
//     without one.
#include "app/colours.h"
#include "app/korviunit.h"
#include "app/mapwindow.h"
#include "monitor/colourscale.h"
#include "record/recordingcontrol.h"
#include "record/replaysource.h"
#include "record/replaytimeline.h"
#include "session/runsession.h"
#include "support/recordinggenerator.h"

#include "benchsupport.h"
#include "quietdialogs.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <malloc.h>
#include <map>
#include <random>

namespace {

using bench::monotonicNs;

struct Box
{
    korvi::BoxState state = korvi::BoxState::White;
    int value = 0;
    int band = 0;
};
struct Slot
{
    int link = -1;
    std::array<Box, 2> boxes;
};
using Map = std::vector<Slot>;

bool writeLayout(const QString &path, int readers)
{
    QByteArray ini = "[KORVI]\r\nPicture=\r\n";
    for (int n = 1; n <= readers; ++n) {
        ini += QStringLiteral("[KORVI%1]\r\nName=%2\r\nCommunication=127.0.0.1:%3\r\nTop=%4\r\nLeft=%5\r\nType=%6\r\n")
                   .arg(n, 3, 10, QLatin1Char('0'))
                   .arg(recordgen::readerName(n))
                   .arg(50000 + n)
                   .arg(10 + (n - 1) / 10 * 50)
                   .arg(10 + (n - 1) % 10 * 95)
                   .arg(n % 2 ? 1 : 2)
                   .toLatin1();
    }
    ini += "[TAG01]\r\n01=" + recordgen::kTag1.toLatin1() + "\r\n[TAG02]\r\n01=" + recordgen::kTag2.toLatin1() + "\r\n";
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(ini) == ini.size();
}

QList<korvi::DeviceRecord> devicesOf(int readers)
{
    QList<korvi::DeviceRecord> devices;
    for (int slot = 1; slot <= readers; ++slot) {
        korvi::DeviceRecord d;
        d.UnitNo = slot;
        d.DeviceName = recordgen::readerName(slot);
        d.DeviceType = slot % 2 ? 1 : 2;
        d.Manner = korvi::kMannerTcp;
        d.IPAddress = QStringLiteral("127.0.0.1");
        d.PortNo = 50000 + slot;
        devices << d;
    }
    return devices;
}

// The state at each moment as playing the recording from its start reaches it.
std::map<qint64, Map> playedMaps(const QString &path, int readers, std::vector<qint64> moments)
{
    std::sort(moments.begin(), moments.end());
    std::map<qint64, Map> result;
    Map map(size_t(readers + 1));
    korvi::ReplaySource source(path, devicesOf(readers), recordgen::kTag2, 1e12);
    quint32 base = 0;
    size_t next = 0;
    auto before = [&](const korvi::EventTime &t) {
        const qint64 elapsed = qint64(quint32(t.tick - base));
        while (next < moments.size() && moments[next] < elapsed)
            result[moments[next++]] = map;
    };
    QObject::connect(&source, &korvi::RunEventSource::runStarted, [&](const korvi::RunStarted &e) { base = e.time.tick; });
    QObject::connect(&source, &korvi::RunEventSource::linkChanged, [&](const korvi::LinkChange &e) {
        before(e.time);
        map[size_t(e.slot)].link = int(e.state);
    });
    QObject::connect(&source, &korvi::RunEventSource::boxChanged, [&](const korvi::BoxChange &e) {
        before(e.time);
        map[size_t(e.slot)].boxes[size_t(e.box - 1)] = {e.state, e.value, e.band};
    });
    source.start();
    while (!source.hasEnded())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    while (next < moments.size())
        result[moments[next++]] = map;
    return result;
}

QColor colourOf(const Box &b)
{
    switch (b.state) {
    case korvi::BoxState::White:
        return korvi::colourFromText(korvi::kWhiteText);
    case korvi::BoxState::Grey:
        return korvi::colourFromText(korvi::kGreyText);
    case korvi::BoxState::Band:
        return korvi::colourFromText(korvi::kSignalBands[size_t(b.band - 1)].colourText);
    }
    return {};
}

// Slots whose boxes on the map (or link in the run's summary) differ from `expected`.
int differences(korvi::MapWindow &w, const Map &expected, int readers)
{
    int wrong = 0;
    const korvi::RunSummary &summary = w.session().summary();
    for (int slot = 1; slot <= readers; ++slot) {
        auto *panel = qobject_cast<TKorviPanel *>(w.deviceWidget(slot));
        if (!panel)
            return readers;
        const Slot &s = expected[size_t(slot)];
        bool same = true;
        for (int b = 0; b < 2; ++b) {
            const TStatusBox *box = b == 0 ? panel->pnl01 : panel->pnl02;
            const Box &e = s.boxes[size_t(b)];
            same = same && box->boxColour() == colourOf(e) &&
                   box->text() == (e.state == korvi::BoxState::Band ? QString::number(e.value) : QString());
        }
        const korvi::DeviceFigures &f = summary.figures(slot);
        same = same && (s.link < 0 ? !f.linkKnown : f.linkKnown && int(f.linkState) == s.link);
        wrong += same ? 0 : 1;
    }
    return wrong;
}

double quantile(std::vector<double> v, double q)
{
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(std::max(1.0, std::ceil(q * double(v.size())))) - 1)];
}

const char *met(bool ok)
{
    return ok ? "met" : "NOT MET";
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    QApplication app(argc, argv);
    int minutes = 60, readers = 100, seeks = 100;
    for (int i = 1; i + 1 < argc; i += 2) {
        const QByteArray option(argv[i]);
        const int v = std::max(1, atoi(argv[i + 1]));
        if (option == "--minutes")
            minutes = v;
        else if (option == "--readers")
            readers = std::min(v, korvi::kMaxSlot);
        else if (option == "--seeks")
            seeks = v;
    }

    recordgen::Options options;
    options.readers = readers;
    options.durationMs = qint64(minutes) * 60 * 1000;
    const QString recording = dir.filePath(QStringLiteral("night.csv"));
    const QString layout = dir.filePath(QStringLiteral("site.ini"));
    qint64 t0 = monotonicNs();
    if (!recordgen::write(recording, options) || !writeLayout(layout, readers)) {
        std::fprintf(stderr, "cannot write the recording into %s\n", qPrintable(dir.path()));
        return 1;
    }
    std::printf("Replay of %d minutes, %d readers x 10/s: %.1f MB written in %.1f s\n", minutes, readers,
                double(QFileInfo(recording).size()) / 1e6, double(monotonicNs() - t0) / 1e9);

    // The random moments and what playing up to each of them shows.
    std::mt19937 random(11);
    std::vector<qint64> moments;
    for (int i = 0; i < seeks; ++i)
        moments.push_back(qint64(random() % quint32(options.durationMs)));
    t0 = monotonicNs();
    const std::map<qint64, Map> played = playedMaps(recording, readers, moments);
    std::printf("played the whole recording without a window in %.1f s\n", double(monotonicNs() - t0) / 1e9);
    ::malloc_trim(0);

    auto window = korvi::createMainWindow(nullptr, dir.path());
    korvi::MapWindow &w = *window;
    w.setFileDialogs(std::make_unique<bench::QuietDialogs>());
    w.placeOnScreen(QRect(0, 0, 1920, 1040), QRect(0, 0, 1920, 1080));
    w.show();
    w.OpenLayoutAtStart(layout);
    bench::runEventLoop(300);
    const double without = bench::residentMemoryMb();
    bench::resetPeakMemory();

    t0 = monotonicNs();
    korvi::installReplay(w, recording, 1.0);
    auto *timeline = w.findChild<korvi::ReplayTimeline *>();
    while (timeline && !timeline->index())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const double openS = double(monotonicNs() - t0) / 1e9;
    if (!timeline || !timeline->index()) {
        std::fprintf(stderr, "the recording has no index\n");
        return 1;
    }

    w.startRun();
    auto *replay = qobject_cast<korvi::ReplaySource *>(w.session().source());
    if (!replay) {
        std::fprintf(stderr, "Start made no replay\n");
        return 1;
    }
    replay->setPaused(true);
    std::vector<double> seekMs;
    int wrongMoments = 0, wrongSlots = 0;
    std::shuffle(moments.begin(), moments.end(), random);
    for (const qint64 moment : moments) {
        const Map &expected = played.at(moment);
        const qint64 s0 = monotonicNs();
        replay->seek(moment);
        // Until every box shows it (or 5 s: then it never will).
        int wrong = readers;
        while ((wrong = differences(w, expected, readers)) > 0 && monotonicNs() - s0 < 5'000'000'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        seekMs.push_back(double(monotonicNs() - s0) / 1e6);
        wrongMoments += wrong > 0 ? 1 : 0;
        wrongSlots += wrong;
    }
    const double with = bench::residentMemoryMb();
    const double peak = bench::peakMemoryMb();
    const qint64 indexKb = timeline->index()->memoryBytes() / 1024;
    w.stopRun();

    const double p50 = quantile(seekMs, 0.5), p99 = quantile(seekMs, 0.99);
    std::printf("\n%-58s %14s %16s\n", "figure", "measured", "target");
    std::printf("%-58s %12.2f s %16s  %s\n", "open with its index (until the timeline is ready)", openS, "<= 10 s",
                met(openS <= 10));
    std::printf("%-58s %9.1f/%5.1f ms %13s  %s\n", "seek until the map shows the moment, p50/p99", p50, p99,
                "p99 <= 200 ms", met(p99 <= 200));
    std::printf("%-58s %11.1f MB %16s  %s\n", "resident memory more than the window without a replay",
                std::max(with, peak) - without, "<= 100 MB", met(std::max(with, peak) - without <= 100));
    std::printf("%-58s %8d of %3d %16s  %s\n", "moments whose map differs from playing up to them", wrongMoments,
                int(moments.size()), "0", met(wrongMoments == 0));
    std::printf("  (%d readers x 2 boxes and links compared at each moment; %d slots differed; index %lld KB,"
                " %zu checkpoints, window %.1f MB without, %.1f MB with, peak %.1f MB)\n",
                readers, wrongSlots, indexKb, timeline->index()->checkpoints().size(), without, with, peak);
    return wrongMoments == 0 ? 0 : 1;
}
