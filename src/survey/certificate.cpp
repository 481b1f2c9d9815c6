/*
 * Judges the zones of a plan against their required share of good area, and proposes a reader move
 * or addition where coverage falls short. Measured points give coverage grids, and a model fitted
 * to the same points predicts the signal across the plan. In each zone a cell is judged by its
 * measured value, or by the prediction where it has none; the two shares of good area decide
 * between pass, pass by prediction and fail. A positioning limit can fail a zone as well. The
 * readers serving each zone are gathered before the judging, because a fix for one zone must not
 * move a reader another one needs.
 */
#include "survey/certificate.h"

#include "survey/predictedmap.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QLineF>

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvi {

namespace {

// Shares are compared in percent; a share that equals the requirement meets it.
constexpr double kShareSlack = 1e-9;
// Limits the cell count by enlarging the cells: a plan of 4000 x 3000 pixels gives 12,000,000 /
// 250,000 = 48, whose root rounded up makes cells of at least 7 pixels.
constexpr double kMaxJudgingCells = 250000;

// Pixels are rounded to whole numbers, metres follow only when the plan has a scale: at 50 pixels
// per metre, (125.4, 80) reads "(125, 80) = (2.51 m, 1.60 m)".
QString placeText(QPointF p, double ppm)
{
    QString text = QStringLiteral("(%1, %2)").arg(std::lround(p.x())).arg(std::lround(p.y()));
    if (ppm > 0)
        text += QStringLiteral(" = (%1 m, %2 m)").arg(p.x() / ppm, 0, 'f', 2).arg(p.y() / ppm, 0, 'f', 2);
    return text;
}

// One cell of the predicted map inside a zone, summed up over the readers, so that a reader
// moved or added changes it in constant time.
struct PredictedCell
{
    QPointF centre;
    int above = 0;  // readers at or above the threshold
    float best = NAN;
    int bestSlot = 0;
    // Takes the place of `best` when the best reader is the one being moved; NAN when no other
    // reader has a value here.
    float second = NAN; // best of the others
};

// A NAN `best` compares false, so a cell without any signal fails. `above` matters only when more
// than one reader is required, so callers may leave it at 0 otherwise. With two required, a strong
// best value and `above` at 1 still fail.
bool meets(float best, int above, int threshold, int readers)
{
    return best >= float(threshold) && (readers <= 1 || above >= readers);
}

// The fix for a zone that failed: the move of one of the readers nearest to it, or a reader
// added, that brings the most of it to the requirement, predicted everywhere.
std::optional<ZoneFix> findFix(const ReaderModel &model, const PredictedMap &map, const ZoneJudgement &j, double ppm,
                               const QSet<int> &keep)
{
    const int threshold = j.requirement.threshold();
    const QList<int> layerSlots = map.readerSlots();
    std::vector<PredictedCell> cells;
    const QRect box = polygonBounds(j.zone.corners);
    const auto addCell = [&](int c, int r) {
        PredictedCell cell;
        cell.centre = map.cellCentre(c, r);
        for (const int s : layerSlots) {
            const float v = map.value(s, c, r);
            // Skipped before the ranking, since the first value seen becomes the best one and a
            // NAN would be stored with its slot.
            if (std::isnan(v))
                continue;
            cell.above += v >= float(threshold);
            // Keeps the two highest values in one pass: 50, 80, 60 gives best 50, then best 80
            // with second 50, then second 60.
            if (std::isnan(cell.best) || v > cell.best) {
                cell.second = cell.best;
                cell.best = v;
                cell.bestSlot = s;
            } else if (std::isnan(cell.second) || v > cell.second) {
                cell.second = v;
            }
        }
        cells.push_back(cell);
    };
    const double step = map.cell();
    for (int r = std::max(0, int(box.top() / step)); r <= std::min(map.rows() - 1, int(box.bottom() / step)); ++r)
        for (int c = std::max(0, int(box.left() / step)); c <= std::min(map.columns() - 1, int(box.right() / step)); ++c)
            if (polygonContains(j.zone.corners, map.cellCentre(c, r)))
                addCell(c, r);
    if (cells.empty()) {
        // A zone smaller than a cell: the cell under its middle.
        const QPointF mid = QRectF(box).center();
        // Guarantees at least one cell, which the division in shareWith() relies on.
        addCell(std::clamp(int(mid.x() / step), 0, map.columns() - 1), std::clamp(int(mid.y() / step), 0, map.rows() - 1));
    }

    // Where a reader may go: a grid of places inside the zone and its middle.
    QList<QPointF> places{QRectF(box).center()};
    // Six steps along the longer side, at least one pixel each. A rectangular zone of 600 x 300
    // pixels gets a step of 100 and 6 x 3 places, plus the middle, which comes first and keeps the
    // list from being empty.
    const double placeStep = std::max(1.0, std::max(box.width(), box.height()) / 6.0);
    for (double y = box.top() + placeStep / 2; y < box.bottom(); y += placeStep)
        for (double x = box.left() + placeStep / 2; x < box.right(); x += placeStep)
            if (polygonContains(j.zone.corners, QPointF(x, y)))
                places << QPointF(x, y);

    // Percentage of the zone's cells that would meet the requirement with this reader at `at`;
    // slot 0 stands for an added reader, which has no old place to leave. Example with threshold
    // 60: a cell has best 80 from the moved reader, second 55 and `above` 1. Taking the reader out
    // leaves 55 and 0; a prediction of 70 at the new place makes it 70 and 1, so the cell is good
    // for one required reader.
    const auto shareWith = [&](int slot, const ReaderFit &fit, QPointF at) {
        int good = 0;
        for (const PredictedCell &cell : cells) {
            float best = cell.best;
            int above = cell.above;
            if (slot > 0) { // the reader leaves its old place
                const int col = int(cell.centre.x() / step), row = int(cell.centre.y() / step);
                const float old = map.value(slot, col, row);
                if (!std::isnan(old)) {
                    above -= old >= float(threshold);
                    if (cell.bestSlot == slot)
                        best = cell.second;
                }
            }
            const ModelPrediction p = fit.predictMoved(at, cell.centre);
            if (p.heard) {
                above += p.value >= threshold;
                if (std::isnan(best) || float(p.value) > best)
                    best = float(p.value);
            }
            good += meets(best, above, threshold, j.requirement.readers);
        }
        return 100.0 * good / double(cells.size());
    };

    // The nearest measured readers are the ones worth moving, but not one that serves another
    // zone: that would trade one failure for another.
    QList<const ReaderFit *> near;
    for (const ReaderFit &f : model.readers())
        if (f.valid() && !keep.contains(f.reader.slot))
            near << &f;
    const QPointF mid = QRectF(box).center();
    std::sort(near.begin(), near.end(), [&](const ReaderFit *a, const ReaderFit *b) {
        return QLineF(a->reader.position, mid).length() < QLineF(b->reader.position, mid).length();
    });
    // At most three candidates, because each is tried at every place against every cell.
    near = near.mid(0, 3);

    std::optional<ZoneFix> bestMove, bestAdd;
    for (const ReaderFit *f : near)
        for (const QPointF &at : places) {
            // Only a strictly larger share replaces the best so far, so on a tie the nearer reader
            // wins, and for one reader the earlier place, starting with the middle.
            const double share = shareWith(f->reader.slot, *f, at);
            if (!bestMove || share > bestMove->shareAfter)
                bestMove = ZoneFix{false, f->reader.slot, f->reader.name, f->reader.position, at, share, false, {}};
        }
    const ReaderFit proposed = model.medianReader({});
    if (proposed.valid())
        for (const QPointF &at : places) {
            const double share = shareWith(0, proposed, at);
            if (!bestAdd || share > bestAdd->shareAfter)
                bestAdd = ZoneFix{true, 0, {}, {}, at, share, false, {}};
        }
    const auto enough = [&](const std::optional<ZoneFix> &f) {
        return f && f->shareAfter + kShareSlack >= j.requirement.share;
    };
    // A sufficient move goes before a sufficient addition, even one with a larger share. With 95
    // required, a move reaching 96 beats an addition reaching 99, but a move reaching 92 loses to
    // an addition reaching 97. If neither suffices the larger share wins, and a tie goes to the
    // move.
    std::optional<ZoneFix> fix;
    if (enough(bestMove))
        fix = bestMove; // no new reader needed
    else if (enough(bestAdd))
        fix = bestAdd;
    else if (bestMove && (!bestAdd || bestMove->shareAfter >= bestAdd->shareAfter))
        fix = bestMove;
    else
        fix = bestAdd;
    // Reached without a candidate when no reader may be moved and the proposed one is not valid.
    if (!fix)
        return std::nullopt;
    fix->enough = enough(fix);
    const QString after = QObject::tr("predicted %1 % of the zone after").arg(fix->shareAfter, 0, 'f', 1);
    // The strings go in through a single arg() call, so a reader name that contains something like
    // %2 is not taken for a placeholder.
    fix->text = fix->add ? QObject::tr("add a reader at %1: %2").arg(placeText(fix->to, ppm), after)
                         : QObject::tr("move reader %1 \"%2\" from %3 to %4: %5")
                               .arg(fix->slot)
                               .arg(fix->reader, placeText(fix->from, ppm), placeText(fix->to, ppm), after);
    if (!fix->enough)
        fix->text += QObject::tr(" (not enough alone: more readers are needed)");
    return fix;
}

} // namespace

QString zoneResultText(ZoneResult result)
{
    switch (result) {
    case ZoneResult::Pass:
        return QObject::tr("pass");
    case ZoneResult::PassByPrediction:
        return QObject::tr("pass by prediction");
    case ZoneResult::Fail:
        // Leaves the switch for the shared return, so a value outside the cases also reads as a
        // fail.
        break;
    }
    return QObject::tr("fail");
}

// A pass by prediction counts as a pass here, and a judgement without zones gives true.
bool CertificateJudgement::allPass() const
{
    return std::all_of(zones.cbegin(), zones.cend(), [](const ZoneJudgement &z) { return z.result != ZoneResult::Fail; });
}

CertificateJudgement judgeZones(const CertificateInput &input)
{
    CertificateJudgement out;
    const QSize plan = input.plan;
    const double ppm = input.pixelsPerMetre;

    // The readers at each measured cell are only counted for a redundancy requirement.
    bool redundancy = false;
    for (const Zone &z : input.zones.zones)
        redundancy = redundancy || input.zones.requirementOf(z).readers > 1;
    // Slot 0 must stay first: measured.front() is read as the best-value map, and the redundancy
    // count below starts at index 1 to take in the single readers only.
    QList<int> mapSlots{0};
    if (redundancy)
        for (const ModelReader &r : input.readers)
            mapSlots << r.slot;
    CoverageOptions options;
    // A large plan is judged on larger cells, so the maps of many readers stay in memory.
    options.cellSize = std::max({1, input.cellSize,
                                 int(std::ceil(std::sqrt(double(plan.width()) * plan.height() / kMaxJudgingCells)))});
    // Without a scale, metres cannot be turned into pixels, so a fixed reach in pixels applies.
    options.reach = ppm > 0 ? coverageReachPixels(ppm, input.reachMetres) : kDefaultReachPixels;
    options.measure = input.measure;
    const std::vector<CoverageGrid> measured = computeCoverageMaps(input.points, mapSlots, plan, options);
    const CoverageGrid &best = measured.front();

    ModelOptions modelOptions;
    modelOptions.pixelsPerMetre = ppm;
    const ReaderModel model = ReaderModel::fit(input.readers, input.points, modelOptions, input.measure);
    for (const ReaderFit &f : model.readers())
        out.fits << f;
    const PredictedMap predicted(model, plan);
    const QList<int> predictedSlots = predicted.readerSlots();

    // Per zone, the readers that are the best somewhere in it.
    QList<QSet<int>> servers;
    // Done for all zones ahead of the judging loop, since the fix for an early zone also needs the
    // readers of later ones.
    for (const Zone &zone : input.zones.zones) {
        QSet<int> s;
        const QRect box = polygonBounds(zone.corners);
        const double step = predicted.cell();
        for (int r = std::max(0, int(box.top() / step)); r <= std::min(predicted.rows() - 1, int(box.bottom() / step)); ++r)
            for (int c = std::max(0, int(box.left() / step)); c <= std::min(predicted.columns() - 1, int(box.right() / step)); ++c)
                if (polygonContains(zone.corners, predicted.cellCentre(c, r)) && predicted.bestSlot(c, r) > 0)
                    s.insert(predicted.bestSlot(c, r));
        servers << s;
    }

    for (qsizetype index = 0; index < input.zones.zones.size(); ++index) {
        const Zone &zone = input.zones.zones[index];
        ZoneJudgement j;
        j.zone = zone;
        j.requirement = input.zones.requirementOf(zone);
        const int threshold = j.requirement.threshold();
        const int readers = j.requirement.readers;
        const QRect box = polygonBounds(zone.corners);
        // Several judging cells can fall into one predicted cell, so the count over the readers is
        // kept and reused.
        QHash<qsizetype, int> predictedAbove; // predicted cell -> readers at the band
        double measuredGood = 0, predictedGood = 0, unmeasured = 0;
        const int cs = best.cellSize();
        // The cells whose centre is in the zone; a zone smaller than a cell is judged on the cell
        // under its middle.
        std::vector<QPoint> cells;
        for (int r = std::max(0, box.top() / cs); r <= std::min(best.rows() - 1, box.bottom() / cs); ++r)
            for (int c = std::max(0, box.left() / cs); c <= std::min(best.columns() - 1, box.right() / cs); ++c)
                if (polygonContains(zone.corners, best.cellCentre(c, r)))
                    cells.push_back({c, r});
        if (cells.empty() && best.columns() > 0 && best.rows() > 0) {
            const QPointF mid = QRectF(box).center();
            const QPoint cell(int(mid.x() / cs), int(mid.y() / cs));
            // The sign is tested on the middle itself because int() cuts towards zero: -3 / 10
            // would become cell 0 and pass as lying on the plan. A zone whose middle is off the
            // plan gets no cell here, keeps no area and fails.
            if (mid.x() >= 0 && mid.y() >= 0 && cell.x() < best.columns() && cell.y() < best.rows())
                cells.push_back(cell);
        }
        // Cells next to each other in a row are one rectangle.
        QRect run, predictedRun;
        // Joins a square to the open rectangle when it continues the same row, else stores that
        // rectangle and opens a new one. QRect::right() is the last pixel inside: a square from 0
        // with width 10 ends at 9, so its neighbour starts at 9 + 1. This needs the cells row by
        // row from left to right, as they were collected.
        const auto extend = [](QRect &r, const QRect &square, QList<QRect> &into) {
            if (!r.isNull() && r.top() == square.top() && r.right() + 1 == square.left()) {
                r.setRight(square.right());
            } else {
                if (!r.isNull())
                    into << r;
                r = square;
            }
        };
        for (const QPoint &at : cells) {
            const int c = at.x(), r = at.y();
            const QPointF centre = best.cellCentre(c, r);
            const QRectF cell = best.cellRect(c, r);
            const double weight = cell.width() * cell.height();
            j.area += weight;
            bool ok = false;
            // A measurement has the last word: a cell that fails on its measured value is not
            // rescued by a good prediction.
            if (best.hasValue(c, r)) {
                int above = 0;
                if (readers > 1)
                    for (size_t m = 1; m < measured.size(); ++m)
                        above += measured[m].hasValue(c, r) && measured[m].value(c, r) >= float(threshold);
                ok = meets(best.value(c, r), above, threshold, readers);
                measuredGood += ok ? weight : 0;
            } else {
                unmeasured += weight;
                const int pc = std::min(predicted.columns() - 1, int(centre.x() / predicted.cell()));
                const int pr = std::min(predicted.rows() - 1, int(centre.y() / predicted.cell()));
                int above = 0;
                if (readers > 1) {
                    // Numbers the predicted cells row by row: with 40 columns, row 2 and column 3
                    // give 2 * 40 + 3 = 83.
                    const qsizetype key = qsizetype(pr) * predicted.columns() + pc;
                    auto it = predictedAbove.constFind(key);
                    if (it == predictedAbove.constEnd()) {
                        int n = 0;
                        for (const int s : predictedSlots)
                            n += predicted.value(s, pc, pr) >= float(threshold);
                        it = predictedAbove.insert(key, n);
                    }
                    above = *it;
                }
                ok = meets(predicted.value(0, pc, pr), above, threshold, readers);
                predictedGood += ok ? weight : 0;
            }
            const QRect square(int(cell.left()), int(cell.top()), int(std::ceil(cell.width())), int(std::ceil(cell.height())));
            // Failing cells are listed whether measured or not, while a good cell is listed only
            // if it rests on prediction. Cells good by measurement appear in neither list.
            if (!ok)
                extend(run, square, j.failingCells);
            else if (!best.hasValue(c, r))
                extend(predictedRun, square, j.predictedCells);
        }
        // extend() stores a rectangle only when the next one begins, so the last of each kind is
        // still open after the loop.
        if (!run.isNull())
            j.failingCells << run;
        if (!predictedRun.isNull())
            j.predictedCells << predictedRun;
        if (j.area > 0) {
            j.measuredShare = 100 * measuredGood / j.area;
            j.predictedShare = 100 * predictedGood / j.area;
            j.unmeasuredShare = 100 * unmeasured / j.area;
        }
        const double need = j.requirement.share - kShareSlack;
        // Both shares refer to the whole zone, so they can be added. With 95 required, 96 measured
        // is a pass; 90 measured plus 6 predicted is a pass by prediction; 90 plus 3 fails. A zone
        // without area fails whatever its requirement.
        j.coverage = j.area > 0 && j.measuredShare >= need                        ? ZoneResult::Pass
                     : j.area > 0 && j.measuredShare + j.predictedShare >= need ? ZoneResult::PassByPrediction
                                                                                : ZoneResult::Fail;
        if (j.requirement.positioningP90) {
            const double limit = *j.requirement.positioningP90;
            // The cases that cannot be judged only set a text and leave positioningFailed alone,
            // so they do not fail the zone. A p90 equal to the limit passes.
            if (!input.positioning || input.positioning->points <= 0)
                j.positioning = QObject::tr("not judged: no positioning figures");
            else if (!input.positioning->metres)
                j.positioning = QObject::tr("not judged: the positioning figures are in pixels (the plan has no scale)");
            else {
                j.positioningFailed = input.positioning->p90 > limit;
                j.positioning = QObject::tr("p90 %1 m %2 %3 m over %4 points: %5")
                                    .arg(input.positioning->p90, 0, 'f', 2)
                                    .arg(j.positioningFailed ? QStringLiteral(">") : QStringLiteral("≤"))
                                    .arg(formatZoneNumber(limit))
                                    .arg(input.positioning->points)
                                    .arg(j.positioningFailed ? QObject::tr("fail") : QObject::tr("pass"));
            }
        }
        j.result = j.positioningFailed ? ZoneResult::Fail : j.coverage;
        // Tests the coverage rather than the result: findFix() works on signal values alone, so a
        // zone that fails only on positioning gets no proposal.
        if (j.coverage == ZoneResult::Fail)
        {
            // Readers serving only this zone, or none, remain free to move.
            QSet<int> keep;
            for (qsizetype other = 0; other < servers.size(); ++other)
                if (other != index)
                    keep |= servers[other];
            j.fix = findFix(model, predicted, j, ppm, keep);
        }
        out.zones << j;
    }
    return out;
}

} // namespace korvi
