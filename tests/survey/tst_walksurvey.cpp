// A synthetic survey end to end: the simulator's walker carries TAG 1 past three readers, the
// headless survey takes points over loopback TCP, and the survey file and coverage map follow.
#include "monitor/colourscale.h"
#include "survey/coverage.h"
#include "survey/surveyfile.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineF>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace korvi;

namespace {

// value0 235 at 30 px, falling 90 per tenfold distance; not heard below 150 (beyond about 260 px).
double meanAt(double d)
{
    // The clamp at 30 keeps the logarithm from going negative and lets callers pass 0, for which
    // log10 has no finite value: anything nearer than 30 px reads 235. At 100 px it is 235 - 90 *
    // 0.523, about 188.
    return 235 - 90 * std::log10(std::max(d, 30.0) / 30);
}

// The order matters: entry i becomes section KORVI00(i + 1) of the layout and slot i + 1 in the
// survey, so the tests go back from a slot with kReaders[slot - 1]. The non-ASCII name has to
// survive the layout, the scenario and the survey file as UTF-8.
const QList<QPair<QString, QPoint>> kReaders{{QStringLiteral("West"), {40, 100}},
                                             {QStringLiteral("East"), {560, 100}},
                                             {QStringLiteral("North 倉"), {300, 20}}};

// The layout of kReaders (markers are 32 x 32, so a reader's position is its marker's Left/Top
// + 16) with `more` in its [KORVI] section, and the scenario's readers with `pathloss`.
QByteArray layoutOfReaders(const QByteArray &more)
{
    QByteArray ini = "[KORVI]\n" + more;
    for (int i = 0; i < kReaders.size(); ++i) {
        const auto &[name, pos] = kReaders[i];
        // West at (40, 100) is written as [KORVI001] with Top=84 and Left=24. Type alternates 1,
        // 2, 1 in step with the models QL, RM800, QL in scenarioReaders().
        ini += QStringLiteral("[KORVI%1]\nName=%2\nCommunication=127.0.0.1:1\nTop=%3\nLeft=%4\nType=%5\n")
                   .arg(i + 1, 3, 10, QLatin1Char('0'))
                   .arg(name)
                   .arg(pos.y() - 16)
                   .arg(pos.x() - 16)
                   .arg(i % 2 + 1)
                   .toUtf8();
    }
    return ini;
}

QByteArray scenarioReaders(const QByteArray &pathloss)
{
    QByteArrayList readers;
    for (int i = 0; i < kReaders.size(); ++i) {
        const auto &[name, pos] = kReaders[i];
        // All three readers list the same tag as carried by the walker, so one walk is heard by
        // each of them at its own distance. Name and model go in with a single arg() call.
        readers << QStringLiteral(R"({"name": "%1", "model": "%2", "tcp": 0, "position": [%3, %4],
              "pathloss": %5, "tags": [{"id": "2010072910309001", "rate": 20, "walker": true}]})")
                       .arg(name, i % 2 ? "RM800" : "QL")
                       .arg(pos.x())
                       .arg(pos.y())
                       .arg(QString::fromLatin1(pathloss))
                       .toUtf8();
    }
    return readers.join(",\n");
}

// True only if the whole content was accepted. The file closes on return, so it is complete before
// a test starts the program that reads it.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Splits plainly, without quoting, so a field must not hold the separator. A file that can't be
// opened gives an empty list, which the callers' later checks on counts turn into a failure.
QList<QByteArrayList> csvLines(const QString &path, char separator)
{
    QFile f(path);
    QList<QByteArrayList> lines;
    if (f.open(QIODevice::ReadOnly)) {
        while (!f.atEnd())
            lines.append(f.readLine().trimmed().split(separator));
    }
    return lines;
}

} // namespace

// Both tests run the headless survey as a child process in a temporary directory of their own, so
// neither finds the other's plant.survey.csv. The first has no noise and checks values against
// meanAt(); the second has noise and checks against the simulator's own logs.
class TstWalkSurvey : public QObject
{
    Q_OBJECT
private slots:
    void walkerSurveyFollowsDistance()
    {
        QTemporaryDir dir;
        const QString layout = dir.filePath("plant.ini");
        QVERIFY(writeFile(layout, layoutOfReaders(QByteArray())));
        const QString scenario = dir.filePath("walk.json");
        QVERIFY(writeFile(scenario,
                          R"({"seed": 3, "walker": {"path": [[20, 120], [580, 120]], "speed": 40, "repeat": false},
            "readers": [)" +
                              scenarioReaders(R"({"value0": 235, "distance0": 30, "slope": 90, "noise": 0, "cutoff": 150})") +
                              "]}\n"));

        QProcess survey;
        survey.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QString picture = dir.filePath("coverage.png");
        survey.start(QStringLiteral(KORVI_WALK_SURVEY_PATH),
                     {"--scenario", scenario, "--layout", layout, "--points", "12", "--every",
                      "0.4", "--picture", picture});
        // False as well if the program could not be started, so the exit code is read only from a
        // run that ended.
        QVERIFY(survey.waitForFinished(60000));
        QCOMPARE(survey.exitCode(), 0);

        QList<SurveyReader> known;
        for (int i = 0; i < kReaders.size(); ++i)
            known.append({i + 1, kReaders[i].first});
        const SurveyLoad load = loadSurveyFile(dir.filePath("plant.survey.csv"), known);
        QVERIFY(load.error.isEmpty());
        QVERIFY2(load.skipped.isEmpty(), qPrintable(load.skipped.join('\n')));
        QCOMPARE(load.points.size(), 12);

        // Slots start at 1; 0 asks for the best of all readers, which is why the map is compared
        // with bestValue() further down.
        const std::vector<CoverageSample> best = coverageSamples(load.points, 0);
        QCOMPARE(int(best.size()), 12);
        int heard = 0;
        for (const SurveyPoint &p : load.points) {
            // A reader that was not heard still has its reading in the point; heard() tells the
            // two apart.
            QCOMPARE(p.readings.size(), 3);
            // The walker moves 40 px/s; allow a second between the last report and the point.
            const double slack = 40;
            int strongest = 0, nearest = 0;
            double nearestDistance = 1e9, secondDistance = 1e9;
            for (const SurveyReading &r : p.readings) {
                const double d = QLineF(QPointF(p.pos), QPointF(kReaders[r.slot - 1].second)).length();
                // The nearer distance gives the upper bound. At 200 px the walker may have been
                // anywhere from 160 to 240 px away when it was reported, so 153 to 170 passes once
                // the bounds are rounded outwards.
                const double hi = meanAt(std::max(0.0, d - slack)), lo = meanAt(d + slack);
                if (r.heard()) {
                    ++heard;
                    QVERIFY2(r.value >= std::floor(lo) && r.value <= std::ceil(hi),
                             qPrintable(QStringLiteral("point %1 reader %2: %3 at %4 px")
                                            .arg(p.number)
                                            .arg(r.slot)
                                            .arg(r.value)
                                            .arg(d)));
                    QVERIFY(r.reports >= 1);
                    // The test for 0 must come first: until a reader has been heard there is no
                    // slot to look up with readingOf(). On a tie the earlier reader stays.
                    if (strongest == 0 || r.value > p.readingOf(strongest)->value)
                        strongest = r.slot;
                } else {
                    // Silence is accepted only if the reader could have been at the cutoff within
                    // the slack, with one unit to spare for rounding. With these numbers a reader
                    // nearer than about 217 px must have been heard.
                    QVERIFY2(lo < 150 + 1, qPrintable(QStringLiteral("point %1: reader %2 not heard at %3 px")
                                                          .arg(p.number)
                                                          .arg(r.slot)
                                                          .arg(d)));
                }
                // Two equal distances end up in the else branch, which makes the gap 0 and skips
                // the check on the strongest reader.
                if (d < nearestDistance) {
                    secondDistance = nearestDistance;
                    nearestDistance = d;
                    nearest = r.slot;
                } else {
                    secondDistance = std::min(secondDistance, d);
                }
            }
            // Each distance can be out by the slack, one up and the other down, so the order is
            // certain only when the gap is over 80 px.
            if (secondDistance - nearestDistance > 2 * slack)
                QCOMPARE(strongest, nearest);
            // The best-of-all map at the point shows the strongest reader's band.
            const double atPoint = *interpolateAt(best, QPointF(p.pos), 120);
            // Bands are compared, not values, so the interpolated value may differ a little as
            // long as it stays in the same band.
            QCOMPARE(coverageBandIndex(atPoint), signalBandIndex(p.bestValue()));
        }
        // Out of 36 readings, 3 for each of 12 points.
        QVERIFY(heard >= 12);
        // The picture holds the plan area (800 x 600 without a floor plan) and the side panel.
        const QImage image(picture);
        QVERIFY(!image.isNull());
        QVERIFY(image.width() > 800 && image.height() >= 600);

        // A window surveying this layout holds its lock: --replace leaves its file alone.
        QFile surveyFile(dir.filePath("plant.survey.csv"));
        QVERIFY(surveyFile.open(QIODevice::ReadOnly));
        const QByteArray surveyed = surveyFile.readAll();
        surveyFile.close();
        // Held until the end of the test, and so for the whole of the second run.
        SurveyLock windowLock(layout);
        QString holder;
        QCOMPARE(windowLock.take(&holder), SurveyLock::Result::Taken);
        // The error channel is not forwarded here, unlike in the first run: its text is read below
        // to tell a refusal over the lock from any other failure.
        QProcess again;
        again.start(QStringLiteral(KORVI_WALK_SURVEY_PATH),
                    {"--scenario", scenario, "--layout", layout, "--points", "2", "--replace"});
        QVERIFY(again.waitForFinished(60000));
        QVERIFY(again.exitCode() != 0);
        QVERIFY2(again.readAllStandardError().contains("surveyed elsewhere"), "no word of the survey's lock");
        QVERIFY(surveyFile.open(QIODevice::ReadOnly));
        QCOMPARE(surveyFile.readAll(), surveyed);
    }

    // Noise makes single values unpredictable, so positions are checked against the truth file and
    // statistics against the report log. The cutoff of 40 keeps the readers in range throughout:
    // even at 510 px, about the farthest on this path, the mean is still near 124.
    void walkedRouteFollowsTheWalkerAndItsReports()
    {
        QTemporaryDir dir;
        // 40 pixels per metre: the walker goes at 2 m/s, pauses 1 s at the start and the turn.
        const QString layout = dir.filePath("plant.ini");
        QVERIFY(writeFile(layout, layoutOfReaders("PixelsPerMetre=40\n")));
        const QString scenario = dir.filePath("walk.json");
        QVERIFY(writeFile(
            scenario,
            R"({"seed": 5, "walker": {"path": [[60, 200], [420, 200], [420, 60]], "speed": 80, "pause": 1,
                 "repeat": false}, "readers": [)" +
                scenarioReaders(
                    R"({"value0": 235, "distance0": 30, "slope": 90, "noise": 6, "cutoff": 40})") +
                "]}\n"));
        QProcess survey;
        survey.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QString truthPath = dir.filePath("truth.csv");
        const QString reportPath = dir.filePath("reports.log");
        survey.start(QStringLiteral(KORVI_WALK_SURVEY_PATH),
                     {"--scenario", scenario, "--layout", layout, "--route", "--truth", truthPath,
                      "--report-log", reportPath});
        QVERIFY(survey.waitForFinished(60000));
        QCOMPARE(survey.exitCode(), 0);

        QList<SurveyReader> known;
        for (int i = 0; i < kReaders.size(); ++i)
            known.append({i + 1, kReaders[i].first});
        const SurveyLoad load = loadSurveyFile(dir.filePath("plant.survey.csv"), known);
        QVERIFY(load.error.isEmpty() && load.damaged.isEmpty() && load.skipped.isEmpty());
        QCOMPARE(load.columns, SurveyColumns::All);

        // The truth: the walker every 50 ms, and the four clicks (start, after the pause, the
        // turn, after the pause there, the end).
        QList<QPair<qint64, QPointF>> walker;
        QList<quint32> clicks;
        for (const QByteArrayList &f : csvLines(truthPath, ',')) {
            // Walker rows give wall time in field 1 and the position in fields 3 and 4; click rows
            // give the tick in field 2. Other rows, such as a header, are passed over.
            if (f.value(0) == "walker")
                walker.append({f[1].toLongLong(), QPointF(f[3].toDouble(), f[4].toDouble())});
            else if (f.value(0) == "click")
                clicks.append(f[2].toUInt());
        }
        QCOMPARE(clicks.size(), 5);
        QVERIFY(walker.size() > 100);
        // Interpolates between the two rows around the time, which relies on rows in time order.
        // With rows at 1000 and 1050 ms, 1020 gives a share of 0.4, or 1.6 of the 4 px walked
        // between them. Times outside the log get its first or last position, and two rows with
        // equal times don't divide by zero.
        const auto truthAt = [&](qint64 wallMs) {
            for (qsizetype i = 1; i < walker.size(); ++i) {
                if (walker[i].first >= wallMs) {
                    const auto &[t0, p0] = walker[i - 1];
                    const auto &[t1, p1] = walker[i];
                    const double share = t1 > t0 ? double(wallMs - t0) / double(t1 - t0) : 0;
                    return p0 + (p1 - p0) * std::clamp(share, 0.0, 1.0);
                }
            }
            return walker.last().second;
        };

        // The sample windows the clicks give: each stretch cut into parts of about 0.5 s.
        struct Window
        {
            // Half open, so a tick on a shared edge belongs to one window only.
            quint32 from, to; // ticks, (from, to]
        };
        QList<Window> windows;
        for (qsizetype c = 1; c < clicks.size(); ++c) {
            const quint32 total = clicks[c] - clicks[c - 1];
            // 4500 ms gives 9 parts and 1750 ms gives 4, since 3.5 rounds up; a very short stretch
            // still gets one.
            const int parts = std::max(1, int(std::lround(total / 500.0)));
            // Both edges come from the same formula, so windows meet without gaps and the last
            // ends exactly on the click: 1750 ms in 4 parts is cut at 437, 875, 1312 and 1750. The
            // 64-bit product can't overflow before the division.
            for (int k = 0; k < parts; ++k)
                windows.append({clicks[c - 1] + quint32(quint64(total) * k / parts),
                                clicks[c - 1] + quint32(quint64(total) * (k + 1) / parts)});
        }
        // Equal counts let the loop below pair point i with window i.
        QCOMPARE(load.points.size(), windows.size());
        QVERIFY(windows.size() >= 14); // 7.75 s of route

        // Reports as the simulator sent them: reader, value, tick (its clock is the run's).
        struct Sent
        {
            int reader, value;
            quint32 tick;
        };
        QList<Sent> sent;
        // The log's time is in nanoseconds and is cut down to millisecond ticks, the unit of the
        // clicks.
        for (const QByteArrayList &f : csvLines(reportPath, ' '))
            sent.append({f[0].toInt(), f[2].toInt(), quint32(f[3].toLongLong() / 1000000)});

        int checkedWindows = 0;
        for (qsizetype i = 0; i < load.points.size(); ++i) {
            const SurveyPoint &p = load.points[i];
            QCOMPARE(p.route, 1);
            // Where the walker really was at the sample's time, within half a metre.
            const double off = QLineF(QPointF(p.pos), truthAt(p.wallMs)).length();
            // 20 px is half a metre at 40 px per metre, a quarter of a second at this walking
            // speed.
            QVERIFY2(off <= 20,
                     qPrintable(QStringLiteral("sample %1 is %2 m off").arg(p.number).arg(off / 40)));
            // Its statistics against the reports sent in its window; a report on the way across a
            // window's edge (up to 60 ms) may count on either side.
            const Window &w = windows[i];
            for (const SurveyReading &r : p.readings) {
                QList<int> surely, maybe;
                for (const Sent &s : sent) {
                    if (s.reader != r.slot)
                        continue;
                    // The unsigned difference read as signed goes negative for a tick outside the
                    // window and stays right if the tick counter wraps.
                    const qint32 sinceFrom = qint32(s.tick - w.from), untilTo = qint32(w.to - s.tick);
                    // For the window (1000, 1500], a report sent at 1440 surely counts, while one
                    // sent at 1460 may arrive too late and one sent at 950 may arrive inside;
                    // those two are only in `maybe`. Whatever is in `surely` is in `maybe` too.
                    if (sinceFrom > 0 && untilTo >= 60)
                        surely.append(s.value);
                    if (sinceFrom > -60 && untilTo >= 0)
                        maybe.append(s.value);
                }
                const QString where = QStringLiteral("sample %1 reader %2: %3 reports, %4..%5 sent")
                                          .arg(p.number)
                                          .arg(r.slot)
                                          .arg(r.reports)
                                          .arg(surely.size())
                                          .arg(maybe.size());
                QVERIFY2(r.reports >= surely.size() && r.reports <= maybe.size(), qPrintable(where));
                // With no sure report there is no minimum to take. Past this point `maybe` isn't
                // empty either, so lo and hi can be dereferenced.
                if (surely.isEmpty())
                    continue;
                ++checkedWindows;
                const auto [lo, hi] = std::minmax_element(maybe.begin(), maybe.end());
                // The lowest value covers at least the sure reports and at most the possible ones:
                // with 180 and 186 sure and 175 possible, it must lie in 175..180. The highest is
                // bounded the same way.
                QVERIFY2(r.lowest <= *std::min_element(surely.begin(), surely.end()) && r.lowest >= *lo,
                         qPrintable(where));
                QVERIFY2(r.highest >= *std::max_element(surely.begin(), surely.end()) && r.highest <= *hi,
                         qPrintable(where));
                QVERIFY2(r.mean >= r.lowest && r.mean <= r.highest, qPrintable(where));
            }
        }
        // Counts pairs of window and reader, at most three per sample. More than one per sample on
        // average shows that the statistics were really compared and not mostly skipped.
        QVERIFY(checkedWindows > load.points.size());
    }
};

// Runs on a QCoreApplication, so the test needs no display; QImage can load the picture without
// one.
QTEST_GUILESS_MAIN(TstWalkSurvey)
#include "tst_walksurvey.moc"
