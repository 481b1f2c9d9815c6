/*
 * Lays a grid over the floor plan, predicts the best value of the fitted readers at the cells to
 * be covered, and then places proposed readers one at a time. suggestReaders() takes its cells
 * from predictArea() and turns the median reader's distance law into a disc of fixed radius. Each
 * round puts a disc where it gains the most uncovered cells and never moves an earlier one.
 * coveredShare() rates the same PredictedArea separately, asking each extra fit for its own
 * prediction instead of using a disc.
 */
#include "survey/suggestreaders.h"

#include "survey/predictedmap.h"

#include <QCoreApplication>
#include <QLineF>

#include <algorithm>
#include <cmath>

namespace korvi {

namespace {

double cellOf(const ReaderModel &model, const SuggestOptions &options)
{
    const double ppm = model.options().pixelsPerMetre;
    const double fine = options.cellPixels > 0 ? options.cellPixels : ppm > 0 ? ppm / 2 : 15;
    // A large plan gets coarser cells, which keeps the grid near kMaxCells; the search below
    // visits a disc around every target cell in every round.
    return std::max(fine, std::sqrt(double(options.plan.width()) * options.plan.height() / kMaxCells));
}

} // namespace

PredictedArea predictArea(const ReaderModel &model, const QList<SurveyPoint> &points, const SuggestOptions &options)
{
    PredictedArea area;
    area.cell = cellOf(model, options);
    // Rounded up so the plan's edge is covered: 1010 px at 20 px a cell gives 51 columns. At least
    // one, even for an empty plan size.
    area.columns = std::max(1, int(std::ceil(options.plan.width() / area.cell)));
    area.rows = std::max(1, int(std::ceil(options.plan.height() / area.cell)));
    // The surveyed area: cells within reach of a point, marked through a disc around each point.
    std::vector<char> target(size_t(area.columns) * size_t(area.rows), options.wholePlan ? 1 : 0);
    if (!options.wholePlan) {
        // Half the side, in cells, of the square searched around a point: reach 120 at 15 px gives
        // 8. The distance test below cuts the square to the disc.
        const int r = int(std::ceil(options.reach / area.cell));
        for (const SurveyPoint &p : points) {
            const int pc = int(p.pos.x() / area.cell), pr = int(p.pos.y() / area.cell);
            for (int row = std::max(0, pr - r); row <= std::min(area.rows - 1, pr + r); ++row)
                for (int col = std::max(0, pc - r); col <= std::min(area.columns - 1, pc + r); ++col) {
                    const QPointF c((col + 0.5) * area.cell, (row + 0.5) * area.cell);
                    if (QLineF(c, QPointF(p.pos)).length() <= options.reach)
                        target[size_t(row) * size_t(area.columns) + size_t(col)] = 1;
                }
        }
    }
    for (int row = 0; row < area.rows; ++row)
        for (int col = 0; col < area.columns; ++col)
            if (target[size_t(row) * size_t(area.columns) + size_t(col)])
                area.centres.push_back(QPointF((col + 0.5) * area.cell, (row + 0.5) * area.cell));
    // Cells where every law is more than 60 below the threshold keep -1 too, so these values do
    // not serve for a much lower threshold than the one in `options`.
    area.best.assign(area.centres.size(), -1.f);
    for (const ReaderFit &fit : model.readers()) {
        if (!fit.valid())
            continue;
        for (size_t i = 0; i < area.centres.size(); ++i) {
            // Far below the threshold by the law alone: the residual field cannot lift it there.
            if (fit.lawAt(area.centres[i]) < options.threshold - 60)
                continue;
            const ModelPrediction p = fit.predict(area.centres[i]);
            if (p.heard)
                area.best[i] = std::max(area.best[i], float(p.value));
        }
    }
    return area;
}

double coveredShare(const PredictedArea &area, int threshold, const QList<ReaderFit> &extra)
{
    if (area.centres.empty())
        return 0;
    size_t covered = 0;
    for (size_t i = 0; i < area.centres.size(); ++i) {
        // The extra readers are asked only while the cell is uncovered.
        bool ok = area.best[i] >= threshold;
        for (qsizetype k = 0; !ok && k < extra.size(); ++k) {
            const ModelPrediction p = extra[k].predict(area.centres[i]);
            ok = p.heard && p.value >= threshold;
        }
        covered += ok;
    }
    return double(covered) / double(area.centres.size());
}

Suggestion suggestReaders(const ReaderModel &model, const QList<SurveyPoint> &points, const SuggestOptions &options)
{
    Suggestion s;
    const PredictedArea area = predictArea(model, points, options);
    s.targetCells = int(area.centres.size());
    if (area.centres.empty()) {
        s.error = QCoreApplication::translate("korvi::SuggestReaders", "there is no area to cover");
        return s;
    }
    const ReaderFit proposed = model.medianReader({});
    if (!proposed.valid()) {
        s.error = QCoreApplication::translate("korvi::SuggestReaders", "no reader could be fitted");
        return s;
    }
    // A proposed reader covers a disc: its law falls to the threshold (or its floor) at `radius`.
    const double ppm = model.options().pixelsPerMetre;
    const double d0 = ppm > 0 ? ppm : 30;
    const double level = std::max<double>(options.threshold, proposed.floor);
    // Past this check the exponent below is not negative and its divisor not zero, so the radius
    // is at least d0.
    if (proposed.offset < level || proposed.slope <= 0) {
        s.error = QCoreApplication::translate("korvi::SuggestReaders", "the median reader does not reach the threshold even beside it");
        return s;
    }
    // The law solved for distance: with d0 30, offset 181, level 141 and slope 40, the radius is
    // 30 * 10^1 = 300 px.
    const double radius = d0 * std::pow(10.0, (proposed.offset - level) / proposed.slope);
    s.reachOfProposal = radius;

    std::vector<char> covered(area.centres.size());
    size_t coveredCount = 0;
    for (size_t i = 0; i < area.centres.size(); ++i) {
        covered[i] = area.best[i] >= options.threshold;
        coveredCount += covered[i];
    }
    const double total = double(area.centres.size());
    s.shareBefore = coveredCount / total;

    // Cells by grid position, to count a disc's uncovered cells without scanning them all.
    std::vector<int> at(size_t(area.columns) * size_t(area.rows), -1);
    // A centre lies at (col + 0.5) * cell, so dividing by the cell and truncating gives its column
    // back, and likewise its row. Cells outside the target stay -1.
    for (size_t i = 0; i < area.centres.size(); ++i)
        at[size_t(int(area.centres[i].y() / area.cell)) * size_t(area.columns) + size_t(int(area.centres[i].x() / area.cell))] =
            int(i);
    const int r = int(std::ceil(radius / area.cell));
    const double radius2 = radius * radius;
    const auto forDisc = [&](QPointF c, auto &&visit) {
        const int cc = int(c.x() / area.cell), cr = int(c.y() / area.cell);
        for (int row = std::max(0, cr - r); row <= std::min(area.rows - 1, cr + r); ++row)
            for (int col = std::max(0, cc - r); col <= std::min(area.columns - 1, cc + r); ++col) {
                const int i = at[size_t(row) * size_t(area.columns) + size_t(col)];
                if (i < 0)
                    continue;
                const double dx = area.centres[size_t(i)].x() - c.x(), dy = area.centres[size_t(i)].y() - c.y();
                if (dx * dx + dy * dy <= radius2)
                    visit(size_t(i));
            }
    };
    // Candidates: every target cell's centre (a reader goes where the area is).
    const int wanted = options.count > 0 ? options.count : options.maxReaders;
    while (s.positions.size() < wanted) {
        // A fixed count ignores the required share; without one, a share already met proposes
        // nothing.
        if (options.count == 0 && coveredCount / total >= options.requiredShare)
            break;
        size_t bestGain = 0;
        QPointF bestAt;
        for (const QPointF &c : area.centres) {
            size_t gain = 0;
            forDisc(c, [&](size_t i) { gain += !covered[i]; });
            // Strictly greater, so a tie goes to the first centre in row order.
            if (gain > bestGain) {
                bestGain = gain;
                bestAt = c;
            }
        }
        // An uncovered centre always gains at least itself, so no gain means everything is
        // covered, and fewer than `wanted` may be returned.
        if (bestGain == 0)
            break;
        forDisc(bestAt, [&](size_t i) {
            if (!covered[i]) {
                covered[i] = 1;
                ++coveredCount;
            }
        });
        s.positions.append(bestAt);
        s.shareAfterEach.append(coveredCount / total);
    }
    s.shareAfter = coveredCount / total;
    return s;
}

} // namespace korvi
