/*
 * Turns survey readings into one signal model per reader and predicts from it. Readings become
 * observations, a distance law is fitted to them with silent points as upper bounds, and what the
 * law misses is smoothed into a field that is kept only if it predicts left-out cells better.
 * ReaderModel::fit() runs this twice, so that the median slope of the first pass can steady the
 * second. Predictions add law and field, while the held-out figures repeat the fit without a
 * point's surroundings to measure the error. Observations and fitted readers are parallel lists,
 * matched by index.
 */
#include "survey/readermodel.h"

#include "monitor/colourscale.h"

#include <Eigen/Dense>

#include <QCoreApplication>
#include <QHash>
#include <QLineF>

#include <algorithm>
#include <cmath>

namespace korvi {

namespace {

// Support points of one residual field at most: the field's solve is cubic in them, and route
// samples closer than half a metre add little beyond their mean.
constexpr int MaxSupport = 160;
// Weight of the median slope of all readers in a reader's own fit, as so many observations: a
// reader heard only close by (or only far off) has a slope its points barely fix.
constexpr double PriorWeight = 3;

double law(double offset, double slope, double d0, double distance)
{
    // Distances under d0 count as d0, so the logarithm never goes below zero and the value never
    // exceeds offset. With d0 = 30, a place 300 pixels away gets offset - slope and one 10 pixels
    // away gets offset.
    return offset - slope * std::log10(std::max(distance, d0) / d0);
}

// E[y | y < c] of a normal (mu, sigma) is mu - sigma * ratio((c - mu) / sigma).
double millsRatio(double alpha)
{
    // Far in the lower tail the ratio approaches -alpha, which avoids dividing two vanishing
    // numbers. At alpha = 0 the normal path gives 0.399 / 0.5 = 0.798.
    if (alpha < -30)
        return -alpha;
    const double pdf = std::exp(-0.5 * alpha * alpha) / std::sqrt(2 * M_PI);
    const double cdf = 0.5 * std::erfc(-alpha / std::sqrt(2.0));
    return cdf > 1e-300 ? pdf / cdf : -alpha;
}

double median(std::vector<double> v)
{
    // Zero stands for "no values" here, so callers check for an empty list or mark the result
    // invalid.
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    // An even count averages the middle two: 1, 2, 3, 10 gives 2.5.
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

// Simple kriging of the law's residuals: support points (means of the residuals in small cells),
// their weights alpha = K^-1 r, and K^-1 itself for the variance.
struct ReaderFit::Field
{
    // Entry i of at and alpha and row and column i of inverse belong to the same support point.
    // There are at most MaxSupport of them, which the fixed arrays in predict() rely on.
    std::vector<QPointF> at;
    Eigen::VectorXd alpha;
    Eigen::MatrixXd inverse;
    double signalVariance = 0;
    double noiseVariance = 0; // of one observation
    double length = 1;
};

std::vector<ModelObservation> modelObservations(const QList<SurveyPoint> &points, int slot, SurveyMeasure measure)
{
    std::vector<ModelObservation> out;
    out.reserve(size_t(points.size()));
    for (const SurveyPoint &p : points) {
        // A point without a reading for the slot is left out, while one that was measured but
        // silent becomes -1. The difference matters: the silent one pulls the fit down as a
        // censored observation, the missing one says nothing.
        if (const SurveyReading *r = p.readingOf(slot))
            out.push_back({QPointF(p.pos), r->heard() ? r->measured(measure) : -1.0});
    }
    return out;
}

double ReaderFit::lawAt(QPointF pos) const
{
    return law(offset, slope, m_d0, QLineF(reader.position, pos).length());
}

ModelPrediction ReaderFit::fromLaw(double lawValue, double residual, double residualVariance) const
{
    ModelPrediction p;
    p.value = lawValue + residual;
    // Rounding can leave a variance slightly negative, and the square root would then be NaN.
    p.deviation = std::sqrt(std::max(0.0, residualVariance));
    p.heard = p.value >= floor;
    return p;
}

ModelPrediction ReaderFit::predict(QPointF pos) const
{
    const double base = lawAt(pos);
    // No field exists for a median reader, for a law-only fit, or where no field beat the plain
    // law.
    if (!m_field)
        return fromLaw(base, 0, lawDeviation * lawDeviation);
    const Field &f = *m_field;
    // Support points beyond three lengths weigh less than 1 % of one at the place: left out.
    const double reach2 = 9 * f.length * f.length;
    int near[MaxSupport];
    double k[MaxSupport];
    int n = 0;
    double residual = 0;
    for (size_t i = 0; i < f.at.size(); ++i) {
        const double dx = f.at[i].x() - pos.x(), dy = f.at[i].y() - pos.y();
        const double d2 = dx * dx + dy * dy;
        if (d2 > reach2)
            continue;
        // The kernel must stay the same as the one fitReader() built its matrix from, or alpha and
        // inverse no longer fit it.
        const double ki = f.signalVariance * std::exp(-d2 / (2 * f.length * f.length));
        residual += ki * f.alpha[Eigen::Index(i)];
        near[n] = int(i);
        k[n++] = ki;
    }
    // The part of the signal variance that the nearby support points account for, k' K^-1 k, taken
    // over the points within reach only.
    double explained = 0;
    for (int a = 0; a < n; ++a) {
        double row = 0;
        for (int b = 0; b < n; ++b)
            row += f.inverse(near[a], near[b]) * k[b];
        explained += k[a] * row;
    }
    // Noise is added back because the deviation is that of a single report. With a law deviation
    // of 5 and a noise share of 0.4, noise is 10 and signal 15: far from any support point the
    // deviation is sqrt(25) = 5, and it never drops below sqrt(10), about 3.2.
    return fromLaw(base, residual, std::max(0.0, f.signalVariance - explained) + f.noiseVariance);
}

ModelPrediction ReaderFit::predictMoved(QPointF at, QPointF pos) const
{
    return fromLaw(law(offset, slope, m_d0, QLineF(at, pos).length()), 0, lawDeviation * lawDeviation);
}

ReaderFit ReaderModel::fitReader(const ModelReader &reader, const std::vector<ModelObservation> &observations,
                                 const ModelOptions &options, const ReaderFit *prior)
{
    ReaderFit fit;
    fit.reader = reader;
    fit.m_d0 = options.pixelsPerMetre > 0 ? options.pixelsPerMetre : 30;
    const double d0 = fit.m_d0;

    std::vector<double> x, y;
    std::vector<double> xNot;
    double lowest = 1e9;
    for (const ModelObservation &o : observations) {
        // The same clamped log distance as in law(), so that the fitted offset and slope can be
        // used there unchanged.
        const double xi = std::log10(std::max(QLineF(reader.position, o.pos).length(), d0) / d0);
        if (o.heard()) {
            x.push_back(xi);
            y.push_back(o.value);
            lowest = std::min(lowest, o.value);
        } else {
            xNot.push_back(xi);
        }
    }
    fit.heardCount = int(x.size());
    fit.notHeardCount = int(xNot.size());
    // The counts are set before this return, so an invalid fit still tells how often the reader
    // was heard. Past this point lowest holds a real value.
    if (fit.heardCount < kMinHeardPoints) {
        fit.m_error = QCoreApplication::translate("korvi::ReaderModel", "heard at %1 points, at least %2 needed").arg(fit.heardCount).arg(kMinHeardPoints);
        return fit;
    }
    // The reader's floor: just below the lowest value it reported.
    fit.floor = lowest - 0.5;

    const Eigen::Index nh = Eigen::Index(x.size()), nn = Eigen::Index(xNot.size());
    const double priorSlope = prior ? prior->slope : 0;
    // Without a prior, a tiny pull towards zero slope still keeps the system solvable when all
    // points lie at the same distance, where offset and slope could not be told apart.
    const double priorWeight = prior ? PriorWeight : 1e-6;
    // Least squares of [offset, slope] on heard values and the censored points' expected values,
    // with the prior slope as one more weighted row.
    const auto solve = [&](const Eigen::VectorXd &target, const Eigen::VectorXd &xs) {
        Eigen::MatrixXd a(xs.size() + 1, 2);
        Eigen::VectorXd b(xs.size() + 1);
        a.topLeftCorner(xs.size(), 1).setOnes();
        a.topRightCorner(xs.size(), 1) = -xs;
        b.head(xs.size()) = target;
        // Rows are squared in the least squares, so the root of the weight goes in. The extra row
        // then adds priorWeight * (slope - priorSlope)^2 to the sum.
        const double w = std::sqrt(priorWeight);
        a(xs.size(), 0) = 0;
        a(xs.size(), 1) = -w;
        b(xs.size()) = -w * priorSlope;
        const Eigen::Vector2d p = a.colPivHouseholderQr().solve(b);
        // A negative slope would mean a signal that grows with distance, so it is cut to zero.
        return std::pair{p[0], std::max(0.0, p[1])};
    };

    // Heard points fill the first nh entries and silent ones the rest. The heard targets stay
    // fixed, and only the tail is rewritten in each iteration.
    Eigen::VectorXd xs(nh + nn), target(nh + nn);
    for (Eigen::Index i = 0; i < nh; ++i) {
        xs[i] = x[size_t(i)];
        target[i] = y[size_t(i)];
    }
    for (Eigen::Index i = 0; i < nn; ++i)
        xs[nh + i] = xNot[size_t(i)];
    // The start uses heard points alone, because the silent ones have no target until there is a
    // law to derive it from.
    auto [offset, slope] = solve(target.head(nh), xs.head(nh));
    double sigma = 1;
    for (int iteration = 0; iteration < 10; ++iteration) {
        double ss = 0;
        for (Eigen::Index i = 0; i < nh; ++i)
            ss += std::pow(target[i] - (offset - slope * xs[i]), 2);
        // Two degrees of freedom go to offset and slope. The lower limit of 1 keeps sigma usable
        // as a divisor below and the residual variance above zero even when the points lie exactly
        // on the law.
        sigma = std::max(1.0, std::sqrt(ss / double(std::max<Eigen::Index>(1, nh - 2))));
        if (nn == 0)
            break;
        for (Eigen::Index i = 0; i < nn; ++i) {
            const double mu = offset - slope * xs[nh + i];
            // A silent point gets the mean of the normal cut off at the floor. If the law predicts
            // exactly the floor and sigma is 4, the target is floor - 3.2, which pulls the law
            // down; if it already predicts far below the floor, the target is nearly mu and hardly
            // pulls at all.
            target[nh + i] = mu - sigma * millsRatio((fit.floor - mu) / sigma);
        }
        std::tie(offset, slope) = solve(target, xs);
    }
    fit.offset = offset;
    fit.slope = slope;
    fit.lawDeviation = sigma;
    fit.m_valid = true;
    if (!options.residualField)
        return fit;

    // The residuals of the heard points, averaged in cells of half a metre (coarser when there
    // are more cells than the field can hold).
    std::vector<QPointF> at;
    std::vector<double> residual;
    for (const ModelObservation &o : observations) {
        if (o.heard()) {
            at.push_back(o.pos);
            // lawAt() reads offset and slope from fit, so they must be stored before this loop.
            residual.push_back(o.value - fit.lawAt(o.pos));
        }
    }
    struct Cell
    {
        double x = 0, y = 0, r = 0;
        int count = 0;
    };
    std::vector<Cell> cells;
    // Cells grow from d0 / 2 by 1.4 each round (15, 21, 29.4 pixels for d0 = 30) and are refilled
    // from the points. The loop ends because large enough cells leave only the few around the
    // origin.
    for (double cell = d0 / 2;; cell *= 1.4) {
        QHash<qint64, int> index;
        cells.clear();
        for (size_t i = 0; i < at.size(); ++i) {
            // Column in the upper half, row in the lower. The shift of the row keeps small
            // negative rows from spreading their sign bits over the column.
            const qint64 key = (qint64(std::floor(at[i].x() / cell)) << 32) ^ qint64(std::floor(at[i].y() / cell) + 0x7fffffff);
            auto it = index.find(key);
            if (it == index.end())
                it = index.insert(key, int(cells.size())), cells.push_back({});
            Cell &c = cells[size_t(*it)];
            c.x += at[i].x();
            c.y += at[i].y();
            c.r += residual[i];
            ++c.count;
        }
        if (cells.size() <= size_t(MaxSupport))
            break;
    }
    const Eigen::Index m = Eigen::Index(cells.size());
    Eigen::VectorXd r(m), count(m);
    std::vector<QPointF> support(cells.size());
    for (Eigen::Index i = 0; i < m; ++i) {
        const Cell &c = cells[size_t(i)];
        support[size_t(i)] = QPointF(c.x / c.count, c.y / c.count);
        r[i] = c.r / c.count;
        count[i] = c.count;
    }
    const double variance = sigma * sigma;
    Eigen::MatrixXd d2(m, m);
    for (Eigen::Index i = 0; i < m; ++i)
        for (Eigen::Index j = 0; j < m; ++j) {
            const double dx = support[size_t(i)].x() - support[size_t(j)].x();
            const double dy = support[size_t(i)].y() - support[size_t(j)].y();
            d2(i, j) = dx * dx + dy * dy;
        }

    // Length and noise share by leave-one-out over the cells, against no field at all (all of the
    // residual is noise): a field is kept only where it predicts left-out cells better.
    double bestScore = 0;
    // The score to beat: predicting zero residual everywhere, with each cell weighted by its
    // number of points.
    for (Eigen::Index i = 0; i < m; ++i)
        bestScore += count[i] * r[i] * r[i];
    fit.noiseShare = 1;
    std::shared_ptr<ReaderFit::Field> best;
    Eigen::MatrixXd bestLowerInverse;
    std::vector<std::pair<double, double>> grid; // (length in pixels, noise share)
    if (options.fixedLength > 0) {
        grid.push_back({options.fixedLength, options.fixedNoiseShare});
    } else {
        // Nine candidates. On a plan without a scale d0 is 30 pixels, so the lengths are 45, 90
        // and 180 pixels.
        for (const double lengthMetres : {1.5, 3.0, 6.0})
            for (const double share : {0.15, 0.4, 0.7})
                grid.push_back({lengthMetres * d0, share});
    }
    for (const auto &[length, share] : grid) {
        {
            const double signal = (1 - share) * variance, noise = share * variance;
            Eigen::MatrixXd k = (signal * (-d2.array() / (2 * length * length)).exp()).matrix();
            // The mean of count reports carries only 1 / count of the noise of one, so
            // well-sampled cells are followed more closely.
            for (Eigen::Index i = 0; i < m; ++i)
                k(i, i) += noise / count[i];
            const Eigen::LLT<Eigen::MatrixXd> llt(k);
            if (llt.info() != Eigen::Success)
                continue;
            // Leave-one-out residuals alpha_i / (K^-1)_ii; the diagonal from L^-1 alone.
            const Eigen::VectorXd alpha = llt.solve(r);
            const Eigen::MatrixXd lowerInverse =
                llt.matrixL().solve(Eigen::MatrixXd::Identity(m, m));
            // Since K^-1 = L^-T L^-1, its diagonal entry i is the squared length of column i of
            // L^-1. Dividing alpha by it gives the error at a cell predicted from the others,
            // without a refit per cell.
            const Eigen::VectorXd inverseDiagonal = lowerInverse.colwise().squaredNorm().transpose();
            double score = 0;
            for (Eigen::Index i = 0; i < m; ++i)
                score += count[i] * std::pow(alpha[i] / inverseDiagonal[i], 2);
            // The comparison is strict, so a tie keeps the simpler choice. If nothing wins, length
            // stays 0 and noiseShare 1, and heldOutPairs() reads that zero length as "no field".
            if (score < bestScore) {
                bestScore = score;
                auto field = std::make_shared<ReaderFit::Field>();
                field->at = support;
                field->alpha = alpha;
                bestLowerInverse = lowerInverse;
                field->signalVariance = signal;
                field->noiseVariance = noise;
                field->length = length;
                best = field;
                fit.length = length;
                fit.noiseShare = share;
            }
        }
    }
    // K^-1 = L^-T L^-1, kept for the variance of predictions.
    if (best)
        best->inverse = bestLowerInverse.transpose() * bestLowerInverse;
    fit.m_field = best;
    return fit;
}

ReaderModel ReaderModel::fit(const QList<ModelReader> &readers, const QList<SurveyPoint> &points,
                             const ModelOptions &options, SurveyMeasure measure)
{
    ReaderModel model;
    model.m_options = options;
    for (const ModelReader &r : readers)
        model.m_observations.push_back(modelObservations(points, r.slot, measure));
    // First each reader alone, then again with the median slope of all as a weak prior.
    std::vector<double> slopes;
    ModelOptions lawOnly = options; // the first pass needs only the slopes
    lawOnly.residualField = false;
    for (qsizetype i = 0; i < readers.size(); ++i) {
        const ReaderFit alone = fitReader(readers[i], model.m_observations[size_t(i)], lawOnly);
        if (alone.valid())
            slopes.push_back(alone.slope);
    }
    ReaderFit prior;
    prior.slope = median(slopes);
    for (qsizetype i = 0; i < readers.size(); ++i)
        model.m_readers.push_back(
            fitReader(readers[i], model.m_observations[size_t(i)], options, slopes.empty() ? nullptr : &prior));
    return model;
}

const ReaderFit *ReaderModel::reader(int slot) const
{
    // Invalid fits are returned too, so callers must check valid(). The pointer refers into this
    // model and ends with it.
    for (const ReaderFit &f : m_readers) {
        if (f.reader.slot == slot)
            return &f;
    }
    return nullptr;
}

ReaderFit ReaderModel::medianReader(QPointF at) const
{
    std::vector<double> offsets, slopes, floors, deviations;
    for (const ReaderFit &f : m_readers) {
        if (!f.valid())
            continue;
        offsets.push_back(f.offset);
        slopes.push_back(f.slope);
        floors.push_back(f.floor);
        deviations.push_back(f.lawDeviation);
    }
    ReaderFit fit;
    fit.reader.position = at;
    fit.m_d0 = m_options.pixelsPerMetre > 0 ? m_options.pixelsPerMetre : 30;
    fit.m_valid = !offsets.empty();
    // Each parameter takes its own median, so the result need not match any single reader. It has
    // no field and is invalid when no reader was fitted.
    fit.offset = median(offsets);
    fit.slope = median(slopes);
    fit.floor = median(floors);
    fit.lawDeviation = median(deviations);
    return fit;
}

std::vector<std::pair<double, double>> ReaderModel::heldOutPairs(int slot, const std::atomic<bool> *cancel) const
{
    std::vector<std::pair<double, double>> pairs;
    size_t index = 0;
    while (index < m_readers.size() && m_readers[index].reader.slot != slot)
        ++index;
    if (index == m_readers.size() || !m_readers[index].valid())
        return pairs;
    // The median slope the reader was fitted with stays its prior.
    std::vector<double> slopes;
    for (const ReaderFit &f : m_readers) {
        if (f.valid())
            slopes.push_back(f.slope);
    }
    ReaderFit prior;
    prior.slope = median(slopes);

    const ReaderFit &full = m_readers[index];
    const std::vector<ModelObservation> &all = m_observations[index];
    ModelOptions options = m_options;
    int stride = 1;
    if (full.heardCount > kReselectHeldOut) {
        // A reader heard at many points reuses the length and noise share of its full fit, or the
        // law alone, instead of searching the grid for each held-out point.
        if (full.length > 0) {
            options.fixedLength = full.length;
            options.fixedNoiseShare = full.noiseShare;
        } else {
            options.residualField = false;
        }
        // Rounded up, so at most kReselectHeldOut points are refitted: one heard point over the
        // limit already gives a stride of 2.
        stride = (full.heardCount + kReselectHeldOut - 1) / kReselectHeldOut;
    }
    int heardIndex = 0;
    const double radius = m_options.pixelsPerMetre > 0 ? m_options.holdOutMetres * m_options.pixelsPerMetre
                                                       : m_options.holdOutPixels;
    std::vector<ModelObservation> kept;
    for (const ModelObservation &out : all) {
        if (!out.heard())
            continue;
        // Checked once per point, so a cancelled run still finishes the refit in progress. Relaxed
        // order is enough because the flag passes no other data.
        if (cancel && cancel->load(std::memory_order_relaxed))
            break;
        if (heardIndex++ % stride != 0) {
            pairs.push_back({out.value, NAN}); // not held out: kept in order, counted nowhere
            continue;
        }
        kept.clear();
        for (const ModelObservation &o : all) {
            // Silent points close by are dropped as well, and the point itself goes at distance 0.
            // Near neighbours would otherwise give its value away through the field.
            if (QLineF(o.pos, out.pos).length() >= radius)
                kept.push_back(o);
        }
        const ReaderFit without = fitReader(full.reader, kept, options, &prior);
        pairs.push_back({out.value, without.valid() ? without.predict(out.pos).value : NAN});
    }
    return pairs;
}

HonestyFigures honestyOf(const std::vector<std::pair<double, double>> &pairs, int thresholdValue)
{
    HonestyFigures h;
    double ss = 0, sum = 0;
    int same = 0, right = 0;
    for (const auto &[measured, predicted] : pairs) {
        // NaN marks points that were skipped or could not be refitted. They count in no figure,
        // including the number held out.
        if (std::isnan(predicted))
            continue;
        ++h.heldOut;
        // Errors of +3 and -3 give an rms of 3 but a bias of 0, so the two together separate
        // scatter from a steady offset.
        ss += (predicted - measured) * (predicted - measured);
        sum += predicted - measured;
        const int m = int(std::lround(std::clamp(measured, 0.0, 255.0)));
        // Predictions are unbounded, so they are clamped and rounded before the band lookup. At a
        // threshold of 60, a prediction of 59.6 rounds to 60 and counts as covered.
        const int p = int(std::lround(std::clamp(predicted, 0.0, 255.0)));
        same += signalBandIndex(m) == signalBandIndex(p);
        right += (m >= thresholdValue) == (p >= thresholdValue);
    }
    if (h.heldOut == 0)
        return h;
    const double n = double(h.heldOut);
    h.rms = std::sqrt(ss / n);
    h.bias = sum / n;
    h.bandRight = same / n;
    h.thresholdRight = right / n;
    return h;
}

HonestyFigures ReaderModel::honesty(int slot, int thresholdValue) const
{
    // Refits on each call. To try several thresholds, keep the pairs and pass them to honestyOf(),
    // since the threshold does not affect them.
    return honestyOf(heldOutPairs(slot), thresholdValue);
}

} // namespace korvi
