#pragma once

// Judging zones against their requirements at hand-over. Per zone, the share of its area that
// meets the requirement where the survey reaches (measured: the interpolated survey, within the
// coverage reach) and, separately, the share that meets it elsewhere by the reader model's
// prediction. A zone passes on the measured share alone, "passes by prediction" when only the
// two together reach the requirement, and fails otherwise; a failed zone gets a fix from the
// model. No widgets: shared by the window, the command line and the benchmark.

#include "survey/coverage.h"
#include "survey/readermodel.h"
#include "survey/zones.h"

#include <QList>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

namespace korvi {

// The site's tag positioning figures, field for field those of the tag locator
// (LocatingAccuracy): how many held-out points, the median, 90th percentile and worst error, in
// metres when `metres`, else plan pixels.
struct PositioningFigures
{
    int points = 0;
    double median = 0;
    double p90 = 0;
    double worst = 0;
    bool metres = false;
};

// Any figures with those fields (the locator's own) as PositioningFigures.
template <class Figures>
PositioningFigures positioningFigures(const Figures &f)
{
    return {f.points, f.median, f.p90, f.worst, f.metres};
}

struct CertificateInput
{
    QSize plan;                // floor-plan pixels
    double pixelsPerMetre = 0; // 0: no plan scale
    QList<ModelReader> readers;
    QList<SurveyPoint> points;
    ZoneSet zones;
    // Nothing: no positioning requirement can be judged.
    std::optional<PositioningFigures> positioning;
    double reachMetres = kDefaultReachMetres; // on a scaled plan; else kDefaultReachPixels
    int cellSize = 4; // judging cell, plan pixels (larger on a plan of more than 250,000 such cells)
    SurveyMeasure measure = SurveyMeasure::Mean;
};

enum class ZoneResult { Pass, PassByPrediction, Fail };
// "pass", "pass by prediction", "fail".
QString zoneResultText(ZoneResult result);

// What would bring a failed zone up: a reader moved or one added.
struct ZoneFix
{
    bool add = false;   // else move `slot`
    int slot = 0;
    QString reader;
    QPointF from, to;   // plan pixels
    double shareAfter = 0; // percent of the zone, predicted everywhere with the change
    bool enough = false;   // shareAfter meets the requirement
    QString text;
};

struct ZoneJudgement
{
    Zone zone;
    ZoneRequirement requirement;
    double area = 0;           // square plan pixels judged (cells whose centre is in the zone)
    double measuredShare = 0;  // percent of the zone measured and meeting the requirement
    double predictedShare = 0; // percent not measured, predicted to meet it
    double unmeasuredShare = 0; // percent beyond the survey's reach
    ZoneResult coverage = ZoneResult::Fail;
    // The positioning requirement: "" when the zone has none.
    QString positioning;
    bool positioningFailed = false;
    ZoneResult result = ZoneResult::Fail; // coverage, and failed by positioning
    QList<QRect> failingCells;   // plan pixels: runs of judging cells in a row
    QList<QRect> predictedCells; // the same for cells beyond the survey's reach predicted to meet it
    std::optional<ZoneFix> fix;
};

struct CertificateJudgement
{
    QList<ZoneJudgement> zones;
    QList<ReaderFit> fits; // the model's readers (invalid ones with the reason)
    bool allPass() const;
};

CertificateJudgement judgeZones(const CertificateInput &input);

} // namespace korvi
