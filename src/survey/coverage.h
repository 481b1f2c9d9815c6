#pragma once

#include "survey/surveydata.h"

#include <QPointF>
#include <QRectF>
#include <QSize>
#include <optional>
#include <vector>

namespace korvi {

// One measured value at a place on the floor plan.
struct CoverageSample
{
    QPointF pos;
    double value = 0;
};

// How far a point's evidence reaches: on a plan without a scale a fixed distance in picture
// pixels, on a scaled plan a distance on the floor.
inline constexpr double kDefaultReachPixels = 120;
inline constexpr double kDefaultReachMetres = 3;

struct CoverageOptions
{
    int cellSize = 4;                   // edge of a grid cell, in floor-plan pixels
    double reach = kDefaultReachPixels; // floor-plan pixels: farther than this from every sample there is no value
    SurveyMeasure measure = SurveyMeasure::Newest; // which value of each reading is mapped
};

// The reach in picture pixels: `reachMetres` on the floor when the plan has a scale
// (`pixelsPerMetre` > 0), else the fixed pixel reach.
double coverageReachPixels(double pixelsPerMetre, double reachMetres);

// The values a survey gives for one map: slot 0 for the best of all readers at each point, or
// the slot of one reader, each reading taken as `measure` says. A reader that was measured at a
// point but did not hear the tag counts as 0 there: the surveyor stood there and nothing came
// through, which is evidence of a hole. Points where the reader was not measured at all (not in
// the layout then) give no sample.
std::vector<CoverageSample> coverageSamples(const QList<SurveyPoint> &points, int slot,
                                            SurveyMeasure measure = SurveyMeasure::Newest);

// Interpolated value at `pos`: inverse-distance weighting with weights that fall to zero at
// `reach` (((reach - d) / (reach * d))^2), so far samples do not leak into distant areas. Equal
// to the sample's value at a sample's position (the mean where several share it), always
// between the smallest and the largest sample within reach, and nothing where no sample is
// closer than `reach`.
std::optional<double> interpolateAt(const std::vector<CoverageSample> &samples, QPointF pos, double reach);

// The interpolated values on a grid of square cells over the floor plan, taken at each cell's
// centre. Cells at the right and bottom edges may stand partly outside the plan.
class CoverageGrid
{
public:
    CoverageGrid() = default;
    CoverageGrid(QSize area, int cellSize);

    QSize area() const { return m_area; }
    int cellSize() const { return m_cellSize; }
    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    bool hasValue(int column, int row) const;
    // The value of a cell; NaN where there is no evidence.
    float value(int column, int row) const
    {
        return m_values[size_t(row) * size_t(m_columns) + size_t(column)];
    }
    void setValue(int column, int row, float value);
    // The cell's square, clipped to the floor plan.
    QRectF cellRect(int column, int row) const;
    QPointF cellCentre(int column, int row) const;

private:
    QSize m_area;
    int m_cellSize = 1;
    int m_columns = 0;
    int m_rows = 0;
    std::vector<float> m_values;
};

CoverageGrid computeCoverage(const std::vector<CoverageSample> &samples, QSize area,
                             const CoverageOptions &options);
// The maps of several slots (0: the best of all readers) at once, each the same as
// computeCoverage(coverageSamples(points, slot, options.measure), area, options). Much faster for
// many readers than a map at a time: the distances and weights are worked out once for all.
std::vector<CoverageGrid> computeCoverageMaps(const QList<SurveyPoint> &points, const QList<int> &mapSlots,
                                              QSize area, const CoverageOptions &options);

// Band index 0..7 of the colour scale for an interpolated value (rounded to a whole signal value).
int coverageBandIndex(double value);

// How much of the surveyed area (the cells with a value, weighted by their area inside the plan)
// lies below a threshold band: `thresholdBand` is the index 0..7 of the lowest band that counts
// as covered, e.g. 3 for "at least 141".
struct HoleSummary
{
    double surveyedArea = 0; // square pixels with a value
    double holeArea = 0;     // of those, square pixels below the threshold
    double holeShare() const { return surveyedArea > 0 ? holeArea / surveyedArea : 0; }
};
HoleSummary summariseHoles(const CoverageGrid &grid, int thresholdBand);

// How a site changed between two surveys mapped on the same grid: the cells with a value in both,
// weighted by their area inside the plan, and of those the ones whose band rose or fell by more
// than one band (two or more steps of the colour scale).
struct ChangeSummary
{
    double comparedArea = 0; // square pixels with a value in both surveys
    double betterArea = 0;
    double worseArea = 0;
    double betterShare() const { return comparedArea > 0 ? betterArea / comparedArea : 0; }
    double worseShare() const { return comparedArea > 0 ? worseArea / comparedArea : 0; }
};

// The difference `after` minus `before` in signal units, cell by cell; no value where either
// grid has none. Both grids must cover the same area with the same cells (else an empty grid).
CoverageGrid coverageDifference(const CoverageGrid &after, const CoverageGrid &before);
ChangeSummary summariseChange(const CoverageGrid &after, const CoverageGrid &before);

// Lowest value of a band, as the threshold is offered to the user: "at least 141".
int bandLowerBound(int bandIndex);
// The threshold band for "at least `value`": the first band starting at or above it (a value
// inside a band moves up to the next band's start; the last band at most).
int thresholdBandFor(int value);

} // namespace korvi
