/*
 * Turns survey points into grids of interpolated signal values, and those grids into hole and
 * change figures. Points first become samples; SampleBins indexes them once, and the grid
 * functions then look up the centre of each cell in that index. A cell with no sample within reach
 * stays NaN, and the summaries and the difference skip such cells, so a gap in the evidence stays
 * apart from a measured 0. Holes and changes are judged by colour bands, through
 * coverageBandIndex, and weighted by each cell's area inside the plan.
 */
#include "survey/coverage.h"

#include "monitor/colourscale.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvi {

namespace {

// Marks an empty cell, as 0 is a real value: the tag was not heard there. NaN is unequal even to
// itself, so test with hasValue, not with ==.
constexpr float kNoValue = std::numeric_limits<float>::quiet_NaN();
// Closer than this counts as standing on the sample.
constexpr double kSameSpot = 1e-9;

// Samples sorted into square bins half the reach wide, each bin's samples stored together,
// so a lookup visits only the bins that the circle of the reach touches (about half the area of
// 3 x 3 bins as large as the reach) and reads them in order.
class SampleBins
{
public:
    struct Sample
    {
        double x, y, value;
        size_t index; // in the samples given
    };

    SampleBins(const std::vector<CoverageSample> &samples, double reach) : m_reach(reach)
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
        // Bins half the reach wide, but never more bins than a few per sample: a tiny reach (a
        // fraction of a pixel on a plan of few pixels per metre) over a wide survey would
        // otherwise ask for billions of them.
        const double spanX = maxX - minX, spanY = maxY - minY;
        const double maxBins = 4.0 * double(samples.size()) + 64;
        // Nine samples give maxBins = 4 * 9 + 64 = 100. Spread over 999 x 999 pixels they need
        // bins of sqrt(1000 * 1000 / 100) = 100 pixels, so a reach of 120 gets bins of 100, not
        // 60. The + 1 keeps the product above zero when all samples share an x or a y.
        m_bin = std::max(reach / kBinsPerReach, std::sqrt((spanX + 1) * (spanY + 1) / maxBins));
        m_originX = minX;
        m_originY = minY;
        m_columns = int((maxX - minX) / m_bin) + 1;
        m_rows = int((maxY - minY) / m_bin) + 1;
        // Counting sort of the samples by bin.
        m_start.assign(size_t(m_columns) * size_t(m_rows) + 1, 0);
        // Counts go one entry late, so that the running sum turns them into starts: bins with 2, 0
        // and 1 samples give 0, 2, 0, 1 and then 0, 2, 2, 3, where the equal pair is the empty
        // bin.
        std::vector<size_t> binOf(samples.size());
        for (size_t i = 0; i < samples.size(); ++i) {
            binOf[i] = binIndex(std::min(int((samples[i].pos.x() - minX) / m_bin), m_columns - 1),
                                std::min(int((samples[i].pos.y() - minY) / m_bin), m_rows - 1));
            ++m_start[binOf[i] + 1];
        }
        for (size_t b = 1; b < m_start.size(); ++b)
            m_start[b] += m_start[b - 1];
        // Write positions that advance as the bins fill; m_start itself must stay unchanged for
        // the lookups. A bin keeps its samples in the order given.
        std::vector<size_t> next(m_start.begin(), m_start.end() - 1);
        m_sorted.resize(samples.size());
        for (size_t i = 0; i < samples.size(); ++i)
            m_sorted[next[binOf[i]]++] = {samples[i].pos.x(), samples[i].pos.y(), samples[i].value, i};
    }

    // Calls `visit(sample, weight)` for every sample closer than the reach to `pos`, in the same
    // order for the same samples: weight is the squared inverse-distance weight, or a negative
    // number for a sample on the spot itself.
    template<typename Visit>
    void forEachNear(QPointF pos, Visit &&visit) const
    {
        if (m_sorted.empty())
            return;
        const double x = pos.x(), y = pos.y();
        // floor, not a plain cast: left of the samples, -0.5 must become -1 in c1, which leaves no
        // column to visit, while a cast would give 0 and visit the first.
        const int c0 = std::max(0, int(std::floor((x - m_reach - m_originX) / m_bin)));
        const int c1 = std::min(m_columns - 1, int(std::floor((x + m_reach - m_originX) / m_bin)));
        const int r0 = std::max(0, int(std::floor((y - m_reach - m_originY) / m_bin)));
        const int r1 = std::min(m_rows - 1, int(std::floor((y + m_reach - m_originY) / m_bin)));
        const double reach2 = m_reach * m_reach;
        for (int r = r0; r <= r1; ++r) {
            // Distance from the position to the bin row, and to each bin of it below.
            const double top = m_originY + r * m_bin;
            // The gap to the nearer edge of the row, 0 when level with it. A gap of the reach or
            // more rules out the whole row.
            const double dyBin = y < top ? top - y : (y > top + m_bin ? y - top - m_bin : 0);
            if (dyBin * dyBin >= reach2)
                continue;
            for (int c = c0; c <= c1; ++c) {
                const double left = m_originX + c * m_bin;
                const double dxBin = x < left ? left - x : (x > left + m_bin ? x - left - m_bin : 0);
                if (dxBin * dxBin + dyBin * dyBin >= reach2)
                    continue;
                const size_t b = binIndex(c, r);
                for (size_t i = m_start[b]; i < m_start[b + 1]; ++i) {
                    const Sample &s = m_sorted[i];
                    const double dx = s.x - x, dy = s.y - y;
                    const double d2 = dx * dx + dy * dy;
                    if (d2 >= reach2)
                        continue;
                    const double d = std::sqrt(d2);
                    // The weight below divides by d, so a sample on the spot is reported as -1,
                    // which no square can be. The search goes on, as others may share the spot.
                    if (d < kSameSpot) {
                        visit(s, -1.0);
                        continue;
                    }
                    // With a reach of 120, a sample at distance 60 gets w = 60 / 7200 = 1/120 and
                    // one at 30 gets 90 / 3600 = 1/40: squared, the nearer one counts nine times
                    // as much.
                    const double w = (m_reach - d) / (m_reach * d);
                    visit(s, w * w);
                }
            }
        }
    }

    // Samples on the spot decide alone, by their mean; otherwise the weighted mean holds. With a
    // reach of 120, a 200 at distance 30 and a 100 at 60 weigh 9 to 1 and give (9 * 200 + 100) /
    // 10 = 190.
    std::optional<double> valueAt(QPointF pos) const
    {
        double weightSum = 0, valueSum = 0;
        double sameSum = 0;
        int sameCount = 0;
        forEachNear(pos, [&](const Sample &s, double weight) {
            if (weight < 0) {
                sameSum += s.value;
                ++sameCount;
                return;
            }
            weightSum += weight;
            valueSum += weight * s.value;
        });
        if (sameCount > 0)
            return sameSum / sameCount;
        if (weightSum <= 0)
            return std::nullopt;
        return valueSum / weightSum;
    }

private:
    static constexpr double kBinsPerReach = 2;
    size_t binIndex(int c, int r) const { return size_t(r) * size_t(m_columns) + size_t(c); }

    double m_reach;
    double m_bin = 1;
    double m_originX = 0;
    double m_originY = 0;
    int m_columns = 0;
    int m_rows = 0;
    std::vector<size_t> m_start; // bin b holds m_sorted[m_start[b] .. m_start[b + 1])
    std::vector<Sample> m_sorted;
};

} // namespace

double coverageReachPixels(double pixelsPerMetre, double reachMetres)
{
    if (pixelsPerMetre > 0 && reachMetres > 0)
        return pixelsPerMetre * reachMetres;
    return kDefaultReachPixels;
}

namespace {

// The value a point gives the map of `slot` (0: the best of all readers); nothing when that map
// has no sample there. Not heard is measured as 0: a hole, not a gap in the evidence.
std::optional<double> sampleValue(const SurveyPoint &p, int slot, SurveyMeasure measure)
{
    auto valueOf = [measure](const SurveyReading &r) { return r.heard() ? r.measured(measure) : 0.0; };
    // -1 means no reading found, as opposed to the 0 of a reading that heard nothing. For slot 0,
    // readings of unheard, 90 and 150 give 150.
    double value = -1;
    if (slot == 0) {
        for (const SurveyReading &r : p.readings)
            value = std::max(value, valueOf(r));
    } else if (const SurveyReading *r = p.readingOf(slot)) {
        value = valueOf(*r);
    }
    if (value < 0)
        return std::nullopt;
    return value;
}

} // namespace

std::vector<CoverageSample> coverageSamples(const QList<SurveyPoint> &points, int slot, SurveyMeasure measure)
{
    std::vector<CoverageSample> samples;
    samples.reserve(size_t(points.size()));
    for (const SurveyPoint &p : points) {
        if (const std::optional<double> value = sampleValue(p, slot, measure))
            samples.push_back({QPointF(p.pos), *value});
    }
    return samples;
}

std::optional<double> interpolateAt(const std::vector<CoverageSample> &samples, QPointF pos, double reach)
{
    return SampleBins(samples, reach).valueAt(pos);
}

// Negative sizes become 0 and the cell edge at least 1, so the divisions below are defined. They
// round up: a plan 10 wide with cells of 4 gets (10 + 3) / 4 = 3 columns, the last one half
// outside.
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

// Two flat tables hold one entry per map for each kept sample: with two maps, the entries of
// sample 2 start at 2 * 2 = 4. A point is kept when at least one map has a value there; SampleBins
// hands back its index, which leads to its entries.
std::vector<CoverageGrid> computeCoverageMaps(const QList<SurveyPoint> &points, const QList<int> &mapSlots, QSize area,
                                             const CoverageOptions &options)
{
    const size_t maps = size_t(mapSlots.size());
    // One sample per point that any map has a value at; per map its value there and whether it
    // has one (1 or 0, so missing values add nothing without a branch).
    std::vector<CoverageSample> samples;
    std::vector<double> values, has;
    std::vector<double> row(maps), rowHas(maps);
    for (const SurveyPoint &p : points) {
        bool any = false;
        for (size_t m = 0; m < maps; ++m) {
            const std::optional<double> value = sampleValue(p, mapSlots[qsizetype(m)], options.measure);
            row[m] = value.value_or(0.0);
            rowHas[m] = value ? 1.0 : 0.0;
            any = any || value;
        }
        if (!any)
            continue;
        samples.push_back({QPointF(p.pos), 0});
        values.insert(values.end(), row.begin(), row.end());
        has.insert(has.end(), rowHas.begin(), rowHas.end());
    }

    std::vector<CoverageGrid> grids(maps, CoverageGrid(area, options.cellSize));
    const SampleBins bins(samples, options.reach);
    std::vector<double> weightSum(maps), valueSum(maps), sameSum(maps), sameCount(maps);
    const CoverageGrid &shape = grids.empty() ? CoverageGrid() : grids.front();
    for (int r = 0; r < shape.rows(); ++r) {
        for (int c = 0; c < shape.columns(); ++c) {
            std::fill(weightSum.begin(), weightSum.end(), 0.0);
            std::fill(valueSum.begin(), valueSum.end(), 0.0);
            std::fill(sameSum.begin(), sameSum.end(), 0.0);
            std::fill(sameCount.begin(), sameCount.end(), 0.0);
            bool same = false;
            bins.forEachNear(shape.cellCentre(c, r), [&](const SampleBins::Sample &s, double weight) {
                const double *v = values.data() + s.index * maps;
                const double *h = has.data() + s.index * maps;
                // A sample on the spot may have no value for some map. Its count there stays 0 and
                // that map falls back to the weighted sums below, as it would when computed alone.
                if (weight < 0) {
                    same = true;
                    for (size_t m = 0; m < maps; ++m) {
                        sameSum[m] += v[m];
                        sameCount[m] += h[m];
                    }
                    return;
                }
                for (size_t m = 0; m < maps; ++m) {
                    weightSum[m] += weight * h[m];
                    valueSum[m] += weight * v[m];
                }
            });
            for (size_t m = 0; m < maps; ++m) {
                if (same && sameCount[m] > 0)
                    grids[m].setValue(c, r, float(sameSum[m] / sameCount[m]));
                else if (weightSum[m] > 0)
                    grids[m].setValue(c, r, float(valueSum[m] / weightSum[m]));
            }
        }
    }
    return grids;
}

int coverageBandIndex(double value)
{
    return signalBandIndex(int(std::lround(std::clamp(value, 0.0, 255.0))));
}

// Cells without a value enter neither sum, so the share is of the surveyed area, not of the plan.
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

// Columns and rows follow from these two, so when both match, a column and row name the same
// square in either grid.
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
            // A single step is left out, since a change from 140 to 141 already crosses a band
            // edge. From band 2 to 3 a cell adds to comparedArea alone, from 2 to 4 also to
            // betterArea.
            const int steps = coverageBandIndex(after.value(c, r)) - coverageBandIndex(before.value(c, r));
            if (steps > 1)
                summary.betterArea += area;
            else if (steps < -1)
                summary.worseArea += area;
        }
    }
    return summary;
}

// A band starts one above the upper bound of the band before it. Indices past the end count as the
// last band.
int bandLowerBound(int bandIndex)
{
    if (bandIndex <= 0)
        return 0;
    return kSignalBands[size_t(std::min(bandIndex, int(kSignalBands.size()) - 1) - 1)].upperBound + 1;
}

// 141 is where band 3 starts, so it gives 3, while 142 moves on to 4. 0 or less gives 0.
int thresholdBandFor(int value)
{
    for (int i = 0; i < int(kSignalBands.size()); ++i) {
        if (bandLowerBound(i) >= value)
            return i;
    }
    return int(kSignalBands.size()) - 1;
}

} // namespace korvi
