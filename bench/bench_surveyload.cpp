// Loading a large survey: a season of walked routes, 1,000,000 rows (10,000 route samples with
// 100 readers each). Prints the time and the memory a load takes per row, the undo of the newest
// point on that file, and how long korvi-survey-pictures takes to draw its pictures and report.
//   build/bench/bench_surveyload [--rows-per-point N] [--points N] [--no-pictures]
#include "survey/surveyfile.h"

#include "benchsupport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

using namespace korvi;

namespace {

// Both targets are inclusive limits for the verdicts printed at the end. Missing one changes the
// printed word, not the exit status.
constexpr double kBytesPerRowTarget = 150;
constexpr double kPicturesSecondsTarget = 120;

// A survey point as a walk records it: `readers` readers, most of them heard with the statistics
// of the sample's window, some not.
SurveyPoint samplePoint(int number, int readers, int samplesPerRoute, QRandomGenerator &rng)
{
    SurveyPoint p;
    p.number = number;
    // Numbers start at 1 and so do routes: with 100 samples per route, number 100 is route 1 at
    // step 99 and number 101 is route 2 at step 0.
    p.route = (number - 1) / samplesPerRoute + 1;
    const int step = (number - 1) % samplesPerRoute;
    // The remainders keep x in 20 to 779 and y in 20 to 559 however many points are asked for.
    // Number 101 has step 0 and 100 / 40 = 2, so it lands on (20, 46).
    p.pos = QPoint(20 + (step * 7) % 760, 20 + ((number - 1) / 40 * 13 + step) % 540);
    // Samples lie half a second apart. The cast makes the product 64-bit; as int it would overflow
    // above 4,294,967 points.
    p.wallMs = 1765861443123 + qint64(number) * 500;
    p.readings.reserve(readers);
    for (int slot = 1; slot <= readers; ++slot) {
        SurveyReading r;
        r.slot = slot;
        r.reader = QStringLiteral("Reader %1").arg(slot);
        // Draws of 2 to 9 count as heard, about eight readers in ten. The others keep the defaults
        // of SurveyReading but are still appended, so a point has `readers` readings either way.
        if (rng.bounded(10) > 1) {
            r.value = 100 + int(rng.bounded(140));
            r.reports = 1 + int(rng.bounded(9));
            r.lowest = r.value - int(rng.bounded(10));
            // The value is at most 239 and the spread at most 9, so 248 is the highest reached;
            // the cap starts to matter if either range is widened.
            r.highest = std::min(255, r.value + int(rng.bounded(10)));
            r.mean = (r.lowest + r.highest) / 2.0 + 0.25;
        }
        p.readings.append(r);
    }
    return p;
}

bool writeSurvey(const QString &path, int points, int readers, int samplesPerRoute, qint64 *rows)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // The fixed seed gives the same readings on every run, so timings compare. It also makes the
    // 100 points of the "before" file equal to the first 100 of a longer survey with the same
    // readers.
    QRandomGenerator rng(11);
    QByteArray bytes = QByteArray(kSurveyHeader) + '\n';
    *rows = 0;
    for (int n = 1; n <= points; ++n) {
        // The same 40 goes to SurveyFileWriter and to --pixels-per-metre in main; change all three
        // together.
        bytes += surveyRows(samplePoint(n, readers, samplesPerRoute, rng), 40);
        *rows += readers;
        // Writing whenever the buffer passes 1 MiB keeps this program's memory small for a large
        // survey. The test for the last point writes the remainder.
        if (bytes.size() > (1 << 20) || n == points) {
            if (f.write(bytes) != bytes.size())
                return false;
            bytes.clear();
        }
    }
    // QFile buffers its writes, so a full disk may show up only here.
    return f.flush();
}

bool writeLayout(const QString &path, int readers)
{
    QByteArray ini;
    // Sections are numbered with three digits, and readers stand ten to a row: reader 37 is
    // [KORVI037] at Top 20 + 3 * 50 = 170, Left 20 + 6 * 75 = 470. The names match those in the
    // survey rows and in main's reader list.
    for (int n = 1; n <= readers; ++n)
        ini += QStringLiteral("[KORVI%1]\nName=Reader %2\nCommunication=127.0.0.1:9\nTop=%3\nLeft=%4\nType=1\n")
                   .arg(n, 3, 10, QLatin1Char('0'))
                   .arg(n)
                   .arg(20 + (n - 1) / 10 * 50)
                   .arg(20 + (n - 1) % 10 * 75)
                   .toLatin1();
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(ini) == ini.size();
}

const char *verdict(bool met)
{
    return met ? "met" : "NOT MET";
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption pointsOption("points", "Route samples in the survey (10000).", "N", "10000");
    const QCommandLineOption readersOption("readers", "Readers of the layout, one row each per sample (100).",
                                           "N", "100");
    const QCommandLineOption noPictures("no-pictures", "Do not run korvi-survey-pictures.");
    parser.addOptions({pointsOption, readersOption, noPictures});
    parser.process(app);
    const int points = parser.value(pointsOption).toInt();
    const int readerCount = parser.value(readersOption).toInt();
    // toInt gives 0 for text that is no number, so this check refuses that as well. Two points are
    // the least that leave one in the file after the undo.
    if (points < 2 || readerCount < 1 || readerCount > 100) {
        std::fprintf(stderr, "bench_surveyload: --points at least 2, --readers 1 to 100\n");
        return 2;
    }

    // The directory goes with its contents when main returns, the pictures and the report
    // included.
    QTemporaryDir dir;
    const QString layout = dir.filePath("season.ini");
    const QString survey = dir.filePath("season.survey.csv");
    const QString before = dir.filePath("before.survey.csv");
    qint64 rows = 0, beforeRows = 0;
    if (!writeLayout(layout, readerCount) || !writeSurvey(survey, points, readerCount, 100, &rows) ||
        !writeSurvey(before, 100, readerCount, 100, &beforeRows)) {
        std::fprintf(stderr, "bench_surveyload: cannot write the files in %s\n", qPrintable(dir.path()));
        return 1;
    }
    const double fileMb = QFileInfo(survey).size() / 1e6;
    QList<SurveyReader> readers;
    for (int n = 1; n <= readerCount; ++n)
        readers.append({n, QStringLiteral("Reader %1").arg(n)});

    std::printf("A survey of %d walked routes, %d route samples with %d readers each: %lld rows, %.1f MB.\n",
                (points + 99) / 100, points, readerCount, static_cast<long long>(rows), fileMb);
    std::printf("Memory per row is the peak resident size during the load above the size before it,\n"
                "over the rows; the points stay loaded, as the window keeps them.\n\n");

    // The load, as the window and korvi-survey-pictures do it.
    const double residentBefore = bench::residentMemoryMb();
    // The reset comes after the files are written, so that memory used to generate them does not
    // count as the load's peak.
    bench::resetPeakMemory();
    QElapsedTimer clock;
    clock.start();
    SurveyLoad load = loadSurveyFile(survey, readers);
    const double loadSeconds = clock.nsecsElapsed() / 1e9;
    const double loadPeakMb = bench::peakMemoryMb() - residentBefore;
    const double heldMb = bench::residentMemoryMb() - residentBefore;
    // At 1,000,000 rows a peak of 143 MB gives 149.9 bytes a row and meets the target; 144 MB
    // gives 151.0 and does not.
    const double bytesPerRow = loadPeakMb * 1024 * 1024 / double(rows);
    // A load that lost points would make the figure per row meaningless, so the count must match
    // exactly. It also guarantees that last() below has a point to return.
    if (!load.error.isEmpty() || load.points.size() != points) {
        std::fprintf(stderr, "bench_surveyload: the load failed: %s (%lld points)\n", qPrintable(load.error),
                     static_cast<long long>(load.points.size()));
        return 1;
    }
    std::printf("load             %6.2f s   peak %7.1f MB above before, %5.1f bytes a row; %.1f MB held after\n",
                loadSeconds, loadPeakMb, bytesPerRow, heldMb);

    // Undo of the newest point: its rows are cut off the end of the file.
    const SurveyPoint newest = load.points.last();
    // `newest` is a copy and outlives the load. Dropping the points before the next baseline is
    // read keeps them out of the undo's figures.
    load = {};
    const double residentUndo = bench::residentMemoryMb();
    bench::resetPeakMemory();
    clock.restart();
    QString error;
    // This really shortens the survey file, which is why the pictures step below reports points -
    // 1.
    if (!SurveyFileWriter(survey, 40).removePoint(newest, &error)) {
        std::fprintf(stderr, "bench_surveyload: undo failed: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("undo newest      %6.2f s   peak %7.1f MB above before\n", clock.nsecsElapsed() / 1e9,
                bench::peakMemoryMb() - residentUndo);

    // Negative means the pictures were not run, and the last target line is then left out.
    double picturesSeconds = -1;
    if (!parser.isSet(noPictures)) {
        QProcess pictures;
        pictures.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        clock.restart();
        pictures.start(QStringLiteral(KORVI_SURVEY_PICTURES_PATH),
                       {"--pixels-per-metre", "40", layout, before, survey, dir.path()});
        // -1 waits without a time limit; the wait returns false if the program could not be
        // started.
        if (!pictures.waitForFinished(-1) || pictures.exitCode() != 0) {
            std::fprintf(stderr, "bench_surveyload: korvi-survey-pictures failed\n");
            return 1;
        }
        picturesSeconds = clock.nsecsElapsed() / 1e9;
        std::printf("survey pictures  %6.2f s   route and difference maps, report of %d points (%.1f MB PDF)\n",
                    picturesSeconds, points - 1, QFileInfo(dir.filePath("report.pdf")).size() / 1e6);
    }

    std::printf("\ntargets\n");
    std::printf("memory of a load      <= %.0f bytes a row   %5.1f bytes a row  %s\n", kBytesPerRowTarget,
                bytesPerRow, verdict(bytesPerRow <= kBytesPerRowTarget));
    if (picturesSeconds >= 0)
        std::printf("korvi-survey-pictures <= %.0f s            %6.1f s          %s\n", kPicturesSecondsTarget,
                    picturesSeconds, verdict(picturesSeconds <= kPicturesSecondsTarget));
    return 0;
}
