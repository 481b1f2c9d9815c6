#include "survey/coverage.h"

#include "monitor/colourscale.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvi {

namespace {

constexpr float kNoValue = std::numeric_limits<float>::quiet_NaN();
// Closer than this counts as standing on the sample.
constexpr double kSameSpot = 1e-9;

// Samples sorted into square bins as large as the reach, so each lookup only visits the 3 x 3
// bins around it instead of every sample.
class SampleBins
{
public:
    SampleBins(const std::vector<CoverageSample> &samples, double reach) : m_samples(samples), m_reach(reach)
    {
        if (samples.empty() || !(reach > 0))
            return;
        double minX = samples[0].pos.x(), minY = samples[0].pos.y(), maxX = minX, maxY = minY;
        for (const CoverageSample &s : samples) {
            minX = std::min(minX, s.pos.x());
            minY = std::min(minY, s.pos.y());
            maxX = std::max(maxX, s.pos.x());
            maxY = std::max(maxY, s.pos.y());
        }
        m_origin = QPointF(minX, minY);
        m_columns = int((maxX - minX) / reach) + 1;
        m_rows = int((maxY - minY) / reach) + 1;
        m_bins.assign(size_t(m_columns) * size_t(m_rows), {});
        for (size_t i = 0; i < samples.size(); ++i)
            m_bins[binIndex(column(samples[i].pos.x()), row(samples[i].pos.y()))].push_back(i);
    }

    std::optional<double> valueAt(QPointF pos) const
    {
        if (m_bins.empty())
            return std::nullopt;
        const int c0 = column(pos.x()), r0 = row(pos.y());
        double weightSum = 0, valueSum = 0;
        double sameSum = 0;
        int sameCount = 0;
        const double reach2 = m_reach * m_reach;
        for (int r = std::max(0, r0 - 1); r <= std::min(m_rows - 1, r0 + 1); ++r) {
            for (int c = std::max(0, c0 - 1); c <= std::min(m_columns - 1, c0 + 1); ++c) {
                for (size_t i : m_bins[binIndex(c, r)]) {
                    const CoverageSample &s = m_samples[i];
                    const double dx = s.pos.x() - pos.x(), dy = s.pos.y() - pos.y();
                    const double d2 = dx * dx + dy * dy;
                    if (d2 >= reach2)
                        continue;
                    const double d = std::sqrt(d2);
                    if (d < kSameSpot) {
                        sameSum += s.value;
                        ++sameCount;
                        continue;
                    }
                    const double w = (m_reach - d) / (m_reach * d);
                    weightSum += w * w;
                    valueSum += w * w * s.value;
                }
            }
        }
        if (sameCount > 0)
            return sameSum / sameCount;
        if (weightSum <= 0)
            return std::nullopt;
        return valueSum / weightSum;
    }

private:
    // Positions outside the samples' box clamp to the edge bins; the distance test sorts out
    // the rest.
    int column(double x) const
    {
        return std::clamp(int(std::floor((x - m_origin.x()) / m_reach)), 0, m_columns - 1);
    }
    int row(double y) const
    {
        return std::clamp(int(std::floor((y - m_origin.y()) / m_reach)), 0, m_rows - 1);
    }
    size_t binIndex(int c, int r) const { return size_t(r) * size_t(m_columns) + size_t(c); }

    const std::vector<CoverageSample> &m_samples;
    double m_reach;
    QPointF m_origin;
    int m_columns = 0;
    int m_rows = 0;
    std::vector<std::vector<size_t>> m_bins;
};

} // namespace

double coverageReachPixels(double pixelsPerMetre, double reachMetres)
{
    if (pixelsPerMetre > 0 && reachMetres > 0)
        return pixelsPerMetre * reachMetres;
    return kDefaultReachPixels;
}

std::vector<CoverageSample> coverageSamples(const QList<SurveyPoint> &points, int slot, SurveyMeasure measure)
{
    // Not heard is measured as 0: a hole, not a gap in the evidence.
    auto valueOf = [measure](const SurveyReading &r) { return r.heard() ? r.measured(measure) : 0.0; };
    std::vector<CoverageSample> samples;
    samples.reserve(size_t(points.size()));
    for (const SurveyPoint &p : points) {
        double value = -1;
        if (slot == 0) {
            for (const SurveyReading &r : p.readings)
                value = std::max(value, valueOf(r));
        } else if (const SurveyReading *r = p.readingOf(slot)) {
            value = valueOf(*r);
        }
        if (value >= 0)
            samples.push_back({QPointF(p.pos), value});
    }
    return samples;
}

std::optional<double> interpolateAt(const std::vector<CoverageSample> &samples, QPointF pos, double reach)
{
    return SampleBins(samples, reach).valueAt(pos);
}

CoverageGrid::CoverageGrid(QSize area, int cellSize)
    : m_area(area.expandedTo(QSize(0, 0))), m_cellSize(std::max(1, cellSize))
{
    m_columns = (m_area.width() + m_cellSize - 1) / m_cellSize;
    m_rows = (m_area.height() + m_cellSize - 1) / m_cellSize;
    m_values.assign(size_t(m_columns) * size_t(m_rows), kNoValue);
}

bool CoverageGrid::hasValue(int column, int row) const
{
    return !std::isnan(value(column, row));
}

void CoverageGrid::setValue(int column, int row, float value)
{
    m_values[size_t(row) * size_t(m_columns) + size_t(column)] = value;
}

QRectF CoverageGrid::cellRect(int column, int row) const
{
    const QRectF cell(column * m_cellSize, row * m_cellSize, m_cellSize, m_cellSize);
    return cell.intersected(QRectF(QPointF(0, 0), QSizeF(m_area)));
}

QPointF CoverageGrid::cellCentre(int column, int row) const
{
    return QPointF((column + 0.5) * m_cellSize, (row + 0.5) * m_cellSize);
}

CoverageGrid computeCoverage(const std::vector<CoverageSample> &samples, QSize area,
                             const CoverageOptions &options)
{
    CoverageGrid grid(area, options.cellSize);
    const SampleBins bins(samples, options.reach);
    for (int r = 0; r < grid.rows(); ++r) {
        for (int c = 0; c < grid.columns(); ++c) {
            if (const std::optional<double> v = bins.valueAt(grid.cellCentre(c, r)))
                grid.setValue(c, r, float(*v));
        }
    }
    return grid;
}

int coverageBandIndex(double value)
{
    return signalBandIndex(int(std::lround(std::clamp(value, 0.0, 255.0))));
}

HoleSummary summariseHoles(const CoverageGrid &grid, int thresholdBand)
{
    HoleSummary summary;
    for (int r = 0; r < grid.rows(); ++r) {
        for (int c = 0; c < grid.columns(); ++c) {
            if (!grid.hasValue(c, r))
                continue;
            const QRectF cell = grid.cellRect(c, r);
            const double area = cell.width() * cell.height();
            summary.surveyedArea += area;
            if (coverageBandIndex(grid.value(c, r)) < thresholdBand)
                summary.holeArea += area;
        }
    }
    return summary;
}

namespace {

bool sameCells(const CoverageGrid &a, const CoverageGrid &b)
{
    return a.area() == b.area() && a.cellSize() == b.cellSize();
}

} // namespace

CoverageGrid coverageDifference(const CoverageGrid &after, const CoverageGrid &before)
{
    if (!sameCells(after, before))
        return {};
    CoverageGrid difference(after.area(), after.cellSize());
    for (int r = 0; r < after.rows(); ++r) {
        for (int c = 0; c < after.columns(); ++c) {
            if (after.hasValue(c, r) && before.hasValue(c, r))
                difference.setValue(c, r, after.value(c, r) - before.value(c, r));
        }
    }
    return difference;
}

ChangeSummary summariseChange(const CoverageGrid &after, const CoverageGrid &before)
{
    ChangeSummary summary;
    if (!sameCells(after, before))
        return summary;
    for (int r = 0; r < after.rows(); ++r) {
        for (int c = 0; c < after.columns(); ++c) {
            if (!after.hasValue(c, r) || !before.hasValue(c, r))
                continue;
            const QRectF cell = after.cellRect(c, r);
            const double area = cell.width() * cell.height();
            summary.comparedArea += area;
            const int steps = coverageBandIndex(after.value(c, r)) - coverageBandIndex(before.value(c, r));
            if (steps > 1)
                summary.betterArea += area;
            else if (steps < -1)
                summary.worseArea += area;
        }
    }
    return summary;
}

int bandLowerBound(int bandIndex)
{
    if (bandIndex <= 0)
        return 0;
    return kSignalBands[size_t(std::min(bandIndex, int(kSignalBands.size()) - 1) - 1)].upperBound + 1;
}

int thresholdBandFor(int value)
{
    for (int i = 0; i < int(kSignalBands.size()); ++i) {
        if (bandLowerBound(i) >= value)
            return i;
    }
    return int(kSignalBands.size()) - 1;
}

} // namespace korvi
