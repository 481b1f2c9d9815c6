// Predicted coverage: how honest the reader model is on a survey of the demo flat walked through
// the simulator with walls, each reader's own offset and slope, and correlated shadowing (none of
// which the model is told), whether a suggested reader brings what was predicted once the site is
// walked again with it, and how fast fitting, dragging and suggesting are on a large site.
//   build/bench/bench_model [--timings-only] [--keep DIR]
#include "benchsupport.h"

#include "survey/coverage.h"
#include "survey/coveragepicture.h"
#include "survey/predictedmap.h"
#include "survey/predictedpicture.h"
#include "survey/readermodel.h"
#include "survey/suggestreaders.h"
#include "survey/surveyfile.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

// Must equal the PixelsPerMetre that makeSite writes into the layout, since the model, the
// coverage reach and the printed metres are all worked out from this constant.
constexpr double kPixelsPerMetre = 40; // the demo flat: about 18 m wide
constexpr int kDefaultThreshold = 141;
constexpr int kSuggestThreshold = 181; // the threshold of the README's demo map

// Prints one line of the report. A missed target shows only as NOT MET and does not change the
// exit status.
void figure(const char *what, double value, const char *unit, const QString &target, bool met)
{
    std::printf("  %-58s %9.2f %-4s target %-14s %s\n", what, value, unit, qPrintable(target), met ? "met" : "NOT MET");
}

// One variant of the flat on disk and in memory. readers and known are filled in the same order,
// so index i means the same reader in both.
struct Site
{
    QString dir, layout, scenario;
    QList<ModelReader> readers;
    QList<SurveyReader> known;
    std::map<int, int> slotOfSimReader; // the simulator's reader number -> layout slot
};

// The demo flat in `dir`: its layout with a plan scale, its scenario on free ports, and `extra`
// (a proposed reader, if any) in both.
Site makeSite(const QString &dir, const QString &name, const QPointF *extra)
{
    Site s;
    s.dir = dir;
    s.layout = QDir(dir).filePath(name + ".ini");
    s.scenario = QDir(dir).filePath(name + ".json");
    // QFile::copy does not overwrite, so a second site made in the same directory goes on using
    // the picture already there.
    QFile::copy(QStringLiteral(KORVI_SOURCE_DIR "/resources/floorplan.jpg"), QDir(dir).filePath("floorplan.jpg"));
    QByteArray ini = readAll(QStringLiteral(KORVI_SOURCE_DIR "/demo/survey-layout.ini"));
    // The scale goes in right after the Picture line. If the demo layout had no such line, nothing
    // would be replaced and the layout would carry no scale from here.
    ini.replace("Picture=floorplan.jpg\n", "Picture=floorplan.jpg\nPixelsPerMetre=40\n");
    QJsonObject scenario = QJsonDocument::fromJson(readAll(QStringLiteral(KORVI_SOURCE_DIR "/demo/survey-scenario.json"))).object();
    QJsonArray readers = scenario["readers"].toArray();
    for (qsizetype i = 0; i < readers.size(); ++i) {
        QJsonObject r = readers[i].toObject();
        r["tcp"] = 0; // free ports, never the demo's fixed ones
        readers[i] = r;
    }
    if (extra) {
        // A reader of the same make as the others, where it was proposed.
        QJsonObject r = readers[0].toObject();
        // What is not set here (the port 0 included) is inherited from the demo's first reader.
        // Only the name, the position and the path loss offset and slope are its own.
        r["name"] = "Proposed";
        r["position"] = QJsonArray{extra->x(), extra->y()};
        QJsonObject law = r["pathloss"].toObject();
        law["offset"] = 0;
        law["slope"] = 115;
        r["pathloss"] = law;
        readers.append(r);
        // The section number has to follow the demo's last slot, because the loop below counts
        // slots by Name= lines and then looks for the section of that number. Top and Left lie 16
        // px before the reader's position: y = 100.4 is rounded to 100, written as Top=84 and read
        // back as 100.
        ini += QStringLiteral("[KORVI011]\nName=Proposed\nCommunication=127.0.0.1:1\nTop=%1\nLeft=%2\nType=1\n")
                   .arg(qRound(extra->y()) - 16)
                   .arg(qRound(extra->x()) - 16)
                   .toUtf8();
    }
    scenario["readers"] = readers;
    writeAll(s.layout, ini);
    writeAll(s.scenario, QJsonDocument(scenario).toJson());
    // The layout's slots in section order; the demo's readers are in the scenario's order.
    int slot = 0;
    for (const QByteArray &line : ini.split('\n')) {
        // Every line that starts with Name= takes the next slot, whichever section it stands in,
        // so the layout may use that key for readers only.
        if (line.startsWith("Name=")) {
            ++slot;
            s.known.append({slot, QString::fromUtf8(line.mid(5))});
        }
    }
    for (qsizetype i = 0; i < s.known.size(); ++i) {
        // The slot is padded to three digits: slot 7 looks for [KORVI007].
        const QByteArray section = QStringLiteral("[KORVI%1]").arg(s.known[i].slot, 3, 10, QLatin1Char('0')).toLatin1();
        const qsizetype at = ini.indexOf(section);
        // Reads a number from the section that starts at `at`. The leading newline makes the key
        // match only at the start of a line. For "Left" the value begins 6 bytes after that
        // newline (the newline, four letters, the equals sign) and runs to the next one. The
        // search does not stop at the end of the section, so every section must hold both keys.
        const auto key = [&](const char *k) {
            const qsizetype p = ini.indexOf(QByteArray("\n") + k + "=", at);
            return ini.mid(p + qsizetype(strlen(k)) + 2, ini.indexOf('\n', p + 1) - p - qsizetype(strlen(k)) - 2).toDouble();
        };
        s.readers.append({s.known[i].slot, s.known[i].name, QPointF(key("Left") + 16, key("Top") + 16)});
        // The simulator counts readers from 1 in scenario order. The proposed reader is appended
        // last to both the scenario and the layout, which keeps the two orders in step.
        s.slotOfSimReader[int(i) + 1] = s.known[i].slot;
    }
    return s;
}

// What one run of the walking tool yields. ok stays false if the tool fails or the survey holds no
// points.
struct Walk
{
    QList<SurveyPoint> points;
    // Per layout slot: (wall ms, noise-free value) of every report of TAG 1 the simulator sent.
    std::map<int, std::vector<std::pair<double, double>>> noiseFree;
    bool ok = false;
};

Walk walk(const Site &site, const QString &name)
{
    Walk w;
    const QString out = QDir(site.dir).filePath(name + ".survey.csv");
    const QString log = QDir(site.dir).filePath(name + ".reports.log");
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Wall time minus monotonic time, in milliseconds. It is taken again after the walk and
    // averaged, so a shift between the clocks during the walk is split over both ends.
    const double before = double(QDateTime::currentMSecsSinceEpoch()) - double(bench::monotonicNs()) / 1e6;
    p.start(QStringLiteral(KORVI_WALK_SURVEY_PATH),
            {"--scenario", site.scenario, "--layout", site.layout, "--route", "--out", out, "--replace",
             "--truth", QDir(site.dir).filePath(name + ".truth.csv"), "--report-log", log});
    // Waits at most five minutes. On a timeout the QProcess destructor kills the tool when this
    // function returns.
    if (!p.waitForFinished(300000) || p.exitCode() != 0) {
        std::fprintf(stderr, "bench_model: the walk %s failed\n", qPrintable(name));
        return w;
    }
    const double after = double(QDateTime::currentMSecsSinceEpoch()) - double(bench::monotonicNs()) / 1e6;
    // Wall time of the simulator's monotonic clock: both clocks read in this process.
    const double offsetMs = (before + after) / 2;
    const SurveyLoad load = loadSurveyFile(out, site.known);
    w.points = load.points;
    QFile f(log);
    if (f.open(QIODevice::ReadOnly)) {
        while (!f.atEnd()) {
            // A report line has five fields, of which the first is the simulator's reader number,
            // the fourth a monotonic time in nanoseconds and the fifth the noise-free value. Lines
            // with another number of fields are skipped. A reader number that is not in
            // slotOfSimReader makes at() throw.
            const QList<QByteArray> fields = f.readLine().trimmed().split(' ');
            if (fields.size() == 5)
                w.noiseFree[site.slotOfSimReader.at(fields[0].toInt())].push_back(
                    {double(fields[3].toLongLong()) / 1e6 + offsetMs, fields[4].toDouble()});
        }
    }
    // Only the points decide. Without a report log the walk still counts, but truthOf then returns
    // NaN for every sample.
    w.ok = !w.points.isEmpty();
    return w;
}

// The noise-free value of a sample: the mean of the simulator's own values of the reports in its
// half second.
double truthOf(const Walk &w, int slot, qint64 wallMs)
{
    const auto it = w.noiseFree.find(slot);
    if (it == w.noiseFree.end())
        return NAN;
    double sum = 0;
    int n = 0;
    for (const auto &[ms, value] : it->second) {
        // The window is 250 ms to either side, both ends included: a sample at 10000 ms takes the
        // reports from 9750 to 10250 ms.
        if (std::abs(ms - double(wallMs)) <= 250) {
            sum += value;
            ++n;
        }
    }
    // NaN says that no report fell into the window. The caller must test for it, as one NaN would
    // spoil a whole sum.
    return n ? sum / n : NAN;
}

// Share of the plan's surveyed area, 0 to 1, that reaches the threshold by measured means. An
// empty `only` keeps all readers, otherwise just the listed slots count.
double measuredShare(const QList<SurveyPoint> &points, QSize plan, int threshold, const QList<int> &only = {})
{
    CoverageOptions o;
    o.reach = coverageReachPixels(kPixelsPerMetre, kDefaultReachMetres);
    o.measure = SurveyMeasure::Mean;
    QList<SurveyPoint> kept = points;
    if (!only.isEmpty()) {
        // Works on the copy, so the caller's points keep all their readings for the next call.
        for (SurveyPoint &p : kept)
            p.readings.removeIf([&](const SurveyReading &r) { return !only.contains(r.slot); });
    }
    const CoverageGrid grid = computeCoverage(coverageSamples(kept, 0, o.measure), plan, o);
    // Coverage is the complement of the holes: a hole share of 0.12 gives 0.88.
    return 1 - summariseHoles(grid, thresholdBandFor(threshold)).holeShare();
}

bool accuracy(const QString &keep)
{
    // The directory is removed when tmp goes out of scope, so it has to live until both walks have
    // been read. It is also created, unused, when a directory to keep is given.
    QTemporaryDir tmp;
    const QString dir = keep.isEmpty() ? tmp.path() : keep;
    QDir().mkpath(dir);
    const Site site = makeSite(dir, "flat", nullptr);
    std::printf("Walking the demo flat (walls, offsets, shadowing) as a route, ~50 s ...\n");
    std::fflush(stdout);
    const Walk a = walk(site, "flat");
    if (!a.ok)
        return false;
    ModelOptions options;
    options.pixelsPerMetre = kPixelsPerMetre;
    const ReaderModel model = ReaderModel::fit(site.readers, a.points, options);
    ModelOptions plainOptions = options;
    // The second fit sees the same readings and differs only in this switch, so the gap between
    // the two models is what the residual field brings.
    plainOptions.residualField = false;
    const ReaderModel plain = ReaderModel::fit(site.readers, a.points, plainOptions);

    double ssModel = 0, ssPlain = 0, ssTruth = 0;
    std::vector<std::pair<double, double>> modelPairs;
    int n = 0;
    for (const ModelReader &r : site.readers) {
        const auto pm = model.heldOutPairs(r.slot), pp = plain.heldOutPairs(r.slot);
        size_t k = 0;
        for (const SurveyPoint &p : a.points) {
            const SurveyReading *reading = p.readingOf(r.slot);
            if (!reading || !reading->heard())
                continue;
            // heldOutPairs is matched by position to the heard readings of this reader in point
            // order. The index therefore advances for each heard reading before any other test can
            // skip it, or all later pairs would be compared with the wrong sample.
            const size_t i = k++;
            if (i >= pm.size() || i >= pp.size())
                continue;
            const double truth = truthOf(a, r.slot, p.wallMs);
            const double measured = pm[i].first;
            // A reading is dropped from all three sums if one value is missing, so that the three
            // RMS figures cover the same readings.
            if (std::isnan(truth) || std::isnan(pm[i].second) || std::isnan(pp[i].second))
                continue;
            ssModel += std::pow(pm[i].second - measured, 2);
            ssPlain += std::pow(pp[i].second - measured, 2);
            ssTruth += std::pow(truth - measured, 2);
            modelPairs.push_back(pm[i]);
            ++n;
        }
    }
    const double rmsModel = std::sqrt(ssModel / n), rmsPlain = std::sqrt(ssPlain / n), rmsTruth = std::sqrt(ssTruth / n);
    // 0 means no better than the plain law, 1 as close to the measurements as the noise-free
    // values themselves. With RMS values of 8 (plain), 5 (model) and 2 (truth) it is (8 - 5) / (8
    // - 2) = 0.5, which just meets the target.
    const double closed = (rmsPlain - rmsModel) / (rmsPlain - rmsTruth);
    const HonestyFigures h = honestyOf(modelPairs, kDefaultThreshold);
    const HonestyFigures h181 = honestyOf(modelPairs, kSuggestThreshold);
    std::printf("\nHeld out (each heard sample with every sample closer than 1 m left out), %d readings of %d "
                "samples:\n",
                n, int(a.points.size()));
    std::printf("  held-out RMS: model %.2f, plain distance law %.2f, truth (measured against the simulator's "
                "noise-free value) %.2f\n",
                rmsModel, rmsPlain, rmsTruth);
    figure("share of the plain law's gap to the truth the model closes", 100 * closed, "%", ">= 50 %", closed >= 0.5);
    figure("band_right (predicted in the measured band of the legend)", 100 * h.bandRight, "%", ">= 85 %",
           h.bandRight >= 0.85);
    std::printf("  (predicted on the measured side of the threshold: %.1f %% at least 141, %.1f %% at least 181; "
                "bias %.2f)\n",
                100 * h.thresholdRight, 100 * h181.thresholdRight, h.bias);

    // One suggested reader, added where proposed and the flat walked again.
    const QSize plan(788, 572);
    // Threshold, reach and plan are the same as in the measuredShare calls below, otherwise the
    // predicted and the measured gain could not be compared.
    SuggestOptions so;
    so.threshold = kSuggestThreshold;
    so.reach = coverageReachPixels(kPixelsPerMetre, kDefaultReachMetres);
    so.plan = plan;
    so.count = 1;
    const Suggestion s = suggestReaders(model, a.points, so);
    if (!s.error.isEmpty() || s.positions.isEmpty()) {
        std::printf("no suggestion: %s\n", qPrintable(s.error));
        return false;
    }
    const QPointF at = s.positions[0];
    const double predictedGain = s.shareAfter - s.shareBefore;
    std::printf("\nSuggested reader at %.0f,%.0f (%.2f m, %.2f m) for at least %d: predicted covered share of the "
                "surveyed area %.1f %% -> %.1f %%\n",
                at.x(), at.y(), at.x() / kPixelsPerMetre, at.y() / kPixelsPerMetre, kSuggestThreshold,
                100 * s.shareBefore, 100 * s.shareAfter);
    // The other name keeps the files of the first walk from being overwritten, as both sites share
    // the directory.
    const Site withReader = makeSite(dir, "flat-proposed", &at);
    std::printf("Walking the flat again with the reader added, ~50 s ...\n");
    std::fflush(stdout);
    const Walk b = walk(withReader, "flat-proposed");
    if (!b.ok)
        return false;
    const double measuredBefore = measuredShare(a.points, plan, kSuggestThreshold);
    const double measuredAfter = measuredShare(b.points, plan, kSuggestThreshold);
    QList<int> old;
    for (const ModelReader &r : site.readers)
        old.append(r.slot);
    // Leaves the new reader's readings out of the second walk. Compared with measuredAfter this
    // shows its effect free of differences between the two walks.
    const double sameWalkWithout = measuredShare(b.points, plan, kSuggestThreshold, old);
    const double measuredGain = measuredAfter - measuredBefore;
    std::printf("  measured covered share (best reader, mean values, 3 m reach): first walk %.1f %%, second walk "
                "with the reader %.1f %% (second walk without its readings: %.1f %%)\n",
                100 * measuredBefore, 100 * measuredAfter, 100 * sameWalkWithout);
    // A predicted rise from 70 % to 90 % with a measured gain of 17 points gives 85 %, which meets
    // the target. Without a predicted gain there is nothing to divide by, so 0 is printed and the
    // target counts as missed.
    figure("measured gain as a share of the predicted gain", predictedGain > 0 ? 100 * measuredGain / predictedGain : 0,
           "%", ">= 80 %", predictedGain > 0 && measuredGain >= 0.8 * predictedGain);
    std::printf("  (within the second walk, with against without the new reader: %.1f %% of the predicted gain)\n",
                predictedGain > 0 ? 100 * (measuredAfter - sameWalkWithout) / predictedGain : 0.0);
    return true;
}

// A large synthetic site for the timings: 100 readers on a grid over `plan` at 100 px/m and
// `count` survey points at random places, heard by a law with smooth disturbances and noise.
struct Synthetic
{
    QList<ModelReader> readers;
    QList<SurveyPoint> points;
};

Synthetic synthetic(QSize plan, int count)
{
    Synthetic s;
    // The fixed seed gives the same points and noise in each run, so timings of different runs are
    // for the same work.
    QRandomGenerator rng(7);
    for (int j = 0; j < 10; ++j)
        for (int i = 0; i < 10; ++i) {
            // Slots run from 1 to 100 row by row, so slot 45 is the fifth reader of the fifth row.
            const int slot = j * 10 + i + 1;
            s.readers.append({slot, QStringLiteral("R%1").arg(slot),
                              QPointF((i + 0.5) * plan.width() / 10.0, (j + 0.5) * plan.height() / 10.0)});
        }
    for (int k = 0; k < count; ++k) {
        SurveyPoint p;
        p.number = k + 1;
        p.route = 1;
        p.pos = QPoint(int(rng.bounded(plan.width())), int(rng.bounded(plan.height())));
        for (const ModelReader &r : s.readers) {
            // Nearer than 1 m (100 px) counts as 1 m, which keeps the logarithm from going below
            // zero.
            const double d = std::max(100.0, QLineF(r.position, QPointF(p.pos)).length());
            // 225 at 1 m, falling by 110 for each tenfold distance: 115 at 10 m. The waves add at
            // most 5 either way and the noise at most 1.5.
            const double v = 225 - 110 * std::log10(d / 100) + 5 * std::sin(p.pos.x() / 300.0 + r.slot) *
                                                                   std::cos(p.pos.y() / 250.0) +
                             3 * (rng.generateDouble() - 0.5);
            SurveyReading reading;
            reading.slot = r.slot;
            reading.reader = r.name;
            // A weaker reader keeps a reading without a value, so every point lists all 100
            // readers. Without disturbances the law falls to 60 at about 32 m.
            if (v >= 60) {
                reading.value = int(std::lround(std::min(v, 255.0)));
                reading.mean = reading.value;
                reading.lowest = reading.highest = reading.value;
                reading.reports = 1;
            }
            p.readings.append(reading);
        }
        s.points.append(p);
    }
    return s;
}

void timings()
{
    ModelOptions o;
    o.pixelsPerMetre = 100;
    const QSize plan(10000, 8000);
    const Synthetic site = synthetic(plan, 2000);
    QElapsedTimer t;
    t.start();
    // The site is built before the timer starts, so only the fit is measured.
    const ReaderModel model = ReaderModel::fit(site.readers, site.points, o);
    const double fitSeconds = double(t.nsecsElapsed()) / 1e9;
    std::printf("\nTimings (a synthetic site, 100 readers on 10,000 x 8,000 px at 100 px/m):\n");
    figure("fit of 100 readers x 2,000 points", fitSeconds, "s", "<= 1 s", fitSeconds <= 1);

    t.restart();
    std::vector<std::pair<double, double>> heldOut;
    for (const ModelReader &r : site.readers) {
        const auto pairs = model.heldOutPairs(r.slot);
        heldOut.insert(heldOut.end(), pairs.begin(), pairs.end());
    }
    const HonestyFigures h = honestyOf(heldOut, kDefaultThreshold);
    std::printf("  held-out figures of all readers (%d readings held out) in %.1f s (no target; the window works them "
                "out in the background): RMS %.2f\n",
                h.heldOut, double(t.nsecsElapsed()) / 1e9, h.rms);

    t.restart();
    PredictedMap map(model, plan);
    const double buildSeconds = double(t.nsecsElapsed()) / 1e9;
    std::printf("  the whole plan's predicted map (%d x %d cells of 0.5 m) built in %.2f s\n", map.columns(), map.rows(),
                buildSeconds);
    // A drag: each step moves the reader, and the best map is coloured again for the view.
    std::vector<double> steps;
    const QPointF from = map.positionOf(45);
    for (int i = 0; i < 300; ++i) {
        t.restart();
        // Each position is counted from the starting point, not from the last step. The reader
        // ends 2990 px right and 1794 px down from where it began, still on the plan.
        map.moveReader(45, from + QPointF(10.0 * i, 6.0 * i));
        const QImage overlay = coverageOverlay(predictedGrid(map, 0));
        const QImage veil = unsureOverlay(map, 0);
        // The zero term leaves the time as it is but makes the result depend on both images.
        steps.push_back(double(t.nsecsElapsed()) / 1e6 + 0 * overlay.width() * veil.width());
    }
    std::sort(steps.begin(), steps.end());
    // With 300 steps this is index 297 of the sorted times, so only the two slowest steps lie
    // above it.
    const double p99 = steps[size_t(double(steps.size()) * 0.99)];
    std::printf("  drag steps: p50 %.1f ms\n", steps[steps.size() / 2]);
    figure("predicted map follows a dragged reader, p99", p99, "ms", "<= 50 ms", p99 <= 50);

    const QSize smaller(10000, 5000); // 100 m x 50 m
    const Synthetic five = synthetic(smaller, 2000);
    const ReaderModel fiveModel = ReaderModel::fit(five.readers, five.points, o);
    SuggestOptions so;
    so.threshold = 161;
    // Here the whole plan has to be covered, where accuracy asks only about the surveyed area.
    so.wholePlan = true;
    so.plan = smaller;
    so.requiredShare = 0.95;
    t.restart();
    const Suggestion s = suggestReaders(fiveModel, five.points, so);
    const double suggestSeconds = double(t.nsecsElapsed()) / 1e9;
    std::printf("  suggestions for at least 161 over the whole 5,000 m2: %d readers, covered %.1f %% -> %.1f %%\n",
                int(s.positions.size()), 100 * s.shareBefore, 100 * s.shareAfter);
    figure("suggestions for 100 readers on 5,000 m2", suggestSeconds, "s", "<= 10 s", suggestSeconds <= 10);
    // Both figures are for the whole process, so the peak also includes the accuracy part if that
    // ran first.
    std::printf("  memory: peak %.1f MB, now %.1f MB (resident)\n", bench::processMemoryMb("VmHWM"),
                bench::processMemoryMb("VmRSS"));
}

} // namespace

int main(int argc, char *argv[])
{
    // Has to come before QGuiApplication is constructed, because that is when the platform plugin
    // is chosen. A platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype keep = args.indexOf("--keep");
    // indexOf gives -1 without --keep, and index 0 is the program's name. If --keep comes last,
    // value() returns an empty string and accuracy uses its temporary directory. A failed walk or
    // a missing suggestion ends the run here, before the timings.
    if (!args.contains("--timings-only") && !accuracy(keep > 0 ? args.value(keep + 1) : QString()))
        return 1;
    timings();
    return 0;
}
