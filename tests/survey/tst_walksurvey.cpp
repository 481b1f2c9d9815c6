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

#include <cmath>

using namespace korvi;

namespace {

// value0 235 at 30 px, falling 90 per tenfold distance; not heard below 150 (beyond about 260 px).
double meanAt(double d)
{
    return 235 - 90 * std::log10(std::max(d, 30.0) / 30);
}

const QList<QPair<QString, QPoint>> kReaders{{QStringLiteral("West"), {40, 100}},
                                             {QStringLiteral("East"), {560, 100}},
                                             {QStringLiteral("North 倉"), {300, 20}}};

} // namespace

class TstWalkSurvey : public QObject
{
    Q_OBJECT
private slots:
    void walkerSurveyFollowsDistance()
    {
        QTemporaryDir dir;
        // Layout: markers are 32 x 32, so a reader's position is its marker's Left/Top + 16.
        QByteArray ini = "[KORVI]\n";
        QByteArray readers;
        for (int i = 0; i < kReaders.size(); ++i) {
            const auto &[name, pos] = kReaders[i];
            ini += QStringLiteral("[KORVI%1]\nName=%2\nCommunication=127.0.0.1:1\nTop=%3\nLeft=%4\nType=%5\n")
                       .arg(i + 1, 3, 10, QLatin1Char('0'))
                       .arg(name)
                       .arg(pos.y() - 16)
                       .arg(pos.x() - 16)
                       .arg(i % 2 + 1)
                       .toUtf8();
            readers += QStringLiteral(R"({"name": "%1", "model": "%2", "tcp": 0, "position": [%3, %4],
              "pathloss": {"value0": 235, "distance0": 30, "slope": 90, "noise": 0, "cutoff": 150},
              "tags": [{"id": "2010072910309001", "rate": 20, "walker": true}]})")
                           .arg(name, i % 2 ? "RM800" : "QL")
                           .arg(pos.x())
                           .arg(pos.y())
                           .toUtf8();
            if (i + 1 < kReaders.size())
                readers += ",\n";
        }
        const QString layout = dir.filePath("plant.ini");
        QFile layoutFile(layout);
        QVERIFY(layoutFile.open(QIODevice::WriteOnly));
        layoutFile.write(ini);
        layoutFile.close();
        QFile scenarioFile(dir.filePath("walk.json"));
        QVERIFY(scenarioFile.open(QIODevice::WriteOnly));
        scenarioFile.write(
            R"({"seed": 3, "walker": {"path": [[20, 120], [580, 120]], "speed": 40, "repeat": false},
            "readers": [)" +
            readers + "]}\n");
        scenarioFile.close();

        QProcess survey;
        survey.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QString picture = dir.filePath("coverage.png");
        survey.start(QStringLiteral(KORVI_WALK_SURVEY_PATH),
                     {"--scenario", scenarioFile.fileName(), "--layout", layout, "--points", "12", "--every",
                      "0.4", "--picture", picture});
        QVERIFY(survey.waitForFinished(60000));
        QCOMPARE(survey.exitCode(), 0);

        QList<SurveyReader> known;
        for (int i = 0; i < kReaders.size(); ++i)
            known.append({i + 1, kReaders[i].first});
        const SurveyLoad load = loadSurveyFile(dir.filePath("plant.survey.csv"), known);
        QVERIFY(load.error.isEmpty());
        QVERIFY2(load.skipped.isEmpty(), qPrintable(load.skipped.join('\n')));
        QCOMPARE(load.points.size(), 12);

        const std::vector<CoverageSample> best = coverageSamples(load.points, 0);
        QCOMPARE(int(best.size()), 12);
        int heard = 0;
        for (const SurveyPoint &p : load.points) {
            QCOMPARE(p.readings.size(), 3);
            // The walker moves 40 px/s; allow a second between the last report and the point.
            const double slack = 40;
            int strongest = 0, nearest = 0;
            double nearestDistance = 1e9, secondDistance = 1e9;
            for (const SurveyReading &r : p.readings) {
                const double d = QLineF(QPointF(p.pos), QPointF(kReaders[r.slot - 1].second)).length();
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
                    if (strongest == 0 || r.value > p.readingOf(strongest)->value)
                        strongest = r.slot;
                } else {
                    QVERIFY2(lo < 150 + 1, qPrintable(QStringLiteral("point %1: reader %2 not heard at %3 px")
                                                          .arg(p.number)
                                                          .arg(r.slot)
                                                          .arg(d)));
                }
                if (d < nearestDistance) {
                    secondDistance = nearestDistance;
                    nearestDistance = d;
                    nearest = r.slot;
                } else {
                    secondDistance = std::min(secondDistance, d);
                }
            }
            if (secondDistance - nearestDistance > 2 * slack)
                QCOMPARE(strongest, nearest);
            // The best-of-all map at the point shows the strongest reader's band.
            const double atPoint = *interpolateAt(best, QPointF(p.pos), 120);
            QCOMPARE(coverageBandIndex(atPoint), signalBandIndex(p.bestValue()));
        }
        QVERIFY(heard >= 12);
        // The picture holds the plan area (800 x 600 without a floor plan) and the side panel.
        const QImage image(picture);
        QVERIFY(!image.isNull());
        QVERIFY(image.width() > 800 && image.height() >= 600);
    }
};

QTEST_GUILESS_MAIN(TstWalkSurvey)
#include "tst_walksurvey.moc"
