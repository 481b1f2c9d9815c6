#include "survey/locator.h"

#include <QCoreApplication>
#include <QLineF>

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvi {

namespace {

// The reasons for no position, marked for the translation that tagPositionReasonText() gives.
const char *const kNotHeard = QT_TRANSLATE_NOOP("korvi::Locator", "not heard by any reader");
const char *const kOutsidePlan = QT_TRANSLATE_NOOP("korvi::Locator", "the readers that hear it are outside the plan");

// Cells of the search grid: half a metre (15 pixels without a scale).
constexpr double CellMetres = 0.5;
// Around the strongest reader only this far is searched: farther, it would not hear the tag
// well enough to be the strongest.
constexpr double SearchMetres = 15;
// Readers that hear nothing count only this far beyond the search.
constexpr double SilentReachMetres = 10;
// At most this many of the strongest readers heard go into one estimate: the weak ones say
// little more and cost the most.
constexpr int MaxHeard = 8;
// A value off its prediction by more than this many deviations counts linearly (Huber), so one
// reader behind an unmapped wall does not drag the estimate away.
constexpr double HuberK = 2;
// Without a survey: the deviation of a heard value about the default law and of the law's
// offset about its default.
constexpr double DefaultDeviation = 10;
constexpr double DefaultOffsetDeviation = 25;
// The pull towards the previous estimate: the tag may have walked this fast since.
constexpr double WalkMetresPerSecond = 2;
constexpr double StandMetres = 1;

double logNormalCdf(double z)
{
    if (z < -30)
        return -0.5 * z * z - std::log(-z) - 0.5 * std::log(2 * M_PI);
    return std::log(std::max(1e-300, 0.5 * std::erfc(-z / std::sqrt(2.0))));
}

double huber(double z)
{
    const double a = std::abs(z);
    return a <= HuberK ? 0.5 * z * z : HuberK * a - 0.5 * HuberK * HuberK;
}

// Between the nearest ranks, as spreadsheets do (the median of 0 and 1 is 0.5).
double percentile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const double at = q * double(v.size() - 1);
    const size_t below = size_t(std::floor(at));
    const size_t above = std::min(below + 1, v.size() - 1);
    return v[below] + (at - double(below)) * (v[above] - v[below]);
}

// The part of the plan searched: the readers and the survey's points with 3 m around them,
// within the picture when its size is known.
QRectF searchArea(const QList<ModelReader> &readers, const QList<SurveyPoint> &points, double metre, QSize picture)
{
    double left = std::numeric_limits<double>::max(), top = left, right = -left, bottom = -left;
    const auto add = [&](QPointF p) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    };
    for (const ModelReader &r : readers)
        add(r.position);
    for (const SurveyPoint &p : points)
        add(QPointF(p.pos));
    if (left > right)
        return {};
    QRectF area(QPointF(left - 3 * metre, top - 3 * metre), QPointF(right + 3 * metre, bottom + 3 * metre));
    if (picture.isValid() && !picture.isEmpty())
        area = area.intersected(QRectF(QPointF(0, 0), QSizeF(picture)));
    return area;
}

// Searched around the readers that hear the tag best: their centre, each weighed by how close
// its value is to the strongest (ties weigh alike, so no reader is preferred by its slot).
// `heard`: (place, value) of the readers that hear it.
QPointF searchCentre(std::vector<std::pair<QPointF, double>> heard)
{
    std::sort(heard.begin(), heard.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    if (heard.size() > size_t(MaxHeard))
        heard.resize(size_t(MaxHeard));
    QPointF centre;
    double weight = 0;
    for (const auto &[at, value] : heard) {
        const double w = std::pow(10.0, (value - heard.front().second) / 40);
        centre += w * at;
        weight += w;
    }
    return weight > 0 ? centre / weight : centre;
}

} // namespace

QList<ModelReader> locatorReaders(const LayoutSnapshot &layout)
{
    QList<ModelReader> readers;
    for (const DeviceRecord &d : layout.devices)
        readers.append({d.UnitNo, d.DeviceName, QPointF(d.SavedLeft + kMarkerSize / 2.0, d.SavedTop + kMarkerSize / 2.0)});
    return readers;
}

Locator::Locator(const QList<ModelReader> &readers, double pixelsPerMetre, const ReaderModel *model, QRectF area)
    : m_ppm(pixelsPerMetre)
{
    if (readers.isEmpty())
        return;
    m_metre = pixelsPerMetre > 0 ? pixelsPerMetre : 30;
    m_cell = CellMetres * m_metre;
    if (area.isEmpty())
        area = searchArea(readers, {}, m_metre, QSize());
    m_area = area;
    m_columns = std::max(1, int(std::ceil(area.width() / m_cell)));
    m_rows = std::max(1, int(std::ceil(area.height() / m_cell)));
    // Whole cells centred on the area, so a site that is symmetric gives symmetric estimates.
    m_area.translate(-(m_columns * m_cell - area.width()) / 2, -(m_rows * m_cell - area.height()) / 2);
    bool anyFit = false;
    if (model) {
        for (const ReaderFit &f : model->readers())
            anyFit = anyFit || f.valid();
    }
    m_surveyed = anyFit;
    for (const ModelReader &mr : readers) {
        Reader r;
        r.slot = mr.slot;
        r.position = mr.position;
        const ReaderFit *fit = nullptr;
        ReaderFit median;
        if (anyFit) {
            fit = model->reader(mr.slot);
            if (!fit || !fit->valid()) {
                // Too few points for its own fit: the median reader's law where it stands.
                median = model->medianReader(mr.position);
                fit = &median;
            }
        }
        prepare(r, fit);
        m_readers.push_back(std::move(r));
    }
}

void Locator::prepare(Reader &r, const ReaderFit *fit) const
{
    const size_t cells = size_t(m_columns) * size_t(m_rows);
    r.value.resize(cells);
    if (fit) {
        r.inverseDeviation.resize(cells);
        r.logDeviation.resize(cells);
        r.logSilent.resize(cells);
    }
    for (int row = 0; row < m_rows; ++row) {
        for (int column = 0; column < m_columns; ++column) {
            const size_t i = size_t(row) * size_t(m_columns) + size_t(column);
            const QPointF at = m_area.topLeft() + QPointF((column + 0.5) * m_cell, (row + 0.5) * m_cell);
            if (!fit) {
                r.value[i] = float(std::log10(std::max(QLineF(r.position, at).length(), m_metre) / m_metre));
                continue;
            }
            const ModelPrediction p = fit->predict(at);
            const double deviation = std::max(p.deviation, 1.0);
            r.value[i] = float(p.value);
            r.inverseDeviation[i] = float(1 / deviation);
            r.logDeviation[i] = float(std::log(deviation));
            // Nothing heard: the value there was below the reader's floor.
            r.logSilent[i] = float(logNormalCdf((fit->floor - p.value) / deviation));
        }
    }
}

Locator Locator::forSite(const LayoutSnapshot &layout, const QList<SurveyPoint> &points)
{
    const QList<ModelReader> readers = locatorReaders(layout);
    // Within the floor plan when there is one; without, the map's size says nothing of the site.
    const QRectF area = searchArea(readers, points, layout.pixelsPerMetre > 0 ? layout.pixelsPerMetre : 30,
                                   layout.pictureName.isEmpty() ? QSize() : layout.pictureSize);
    if (points.isEmpty())
        return Locator(readers, layout.pixelsPerMetre, nullptr, area);
    ModelOptions options;
    options.pixelsPerMetre = layout.pixelsPerMetre;
    const ReaderModel model = ReaderModel::fit(readers, points, options);
    return Locator(readers, layout.pixelsPerMetre, &model, area);
}

QList<int> Locator::readerSlots() const
{
    QList<int> s;
    for (const Reader &r : m_readers)
        s.append(r.slot);
    return s;
}

const Locator::Reader *Locator::reader(int slot) const
{
    for (const Reader &r : m_readers) {
        if (r.slot == slot)
            return &r;
    }
    return nullptr;
}

TagPosition Locator::locate(const std::vector<LocatorInput> &inputs, const TagPosition *previous, double sinceMs) const
{
    TagPosition out;
    std::vector<std::pair<const Reader *, double>> heard;
    std::vector<const Reader *> silent;
    for (const LocatorInput &in : inputs) {
        const Reader *r = reader(in.slot);
        if (!r)
            continue;
        if (in.heard())
            heard.push_back({r, in.value});
        else
            silent.push_back(r);
    }
    if (heard.empty()) {
        out.reason = QLatin1String(kNotHeard);
        return out;
    }
    std::sort(heard.begin(), heard.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    if (heard.size() > size_t(MaxHeard))
        heard.resize(size_t(MaxHeard));
    std::vector<std::pair<QPointF, double>> places;
    for (const auto &[r, value] : heard)
        places.push_back({r->position, value});
    const QPointF centre = searchCentre(places);
    const double search = SearchMetres * m_metre;
    const double silentReach = search + SilentReachMetres * m_metre;
    if (m_surveyed) {
        silent.erase(std::remove_if(silent.begin(), silent.end(),
                                    [&](const Reader *r) { return QLineF(r->position, centre).length() > silentReach; }),
                     silent.end());
    } else {
        silent.clear(); // without a survey, no reader's floor is known
    }

    const int c0 = std::max(0, int(std::floor((centre.x() - search - m_area.left()) / m_cell)));
    const int c1 = std::min(m_columns - 1, int(std::floor((centre.x() + search - m_area.left()) / m_cell)));
    const int r0 = std::max(0, int(std::floor((centre.y() - search - m_area.top()) / m_cell)));
    const int r1 = std::min(m_rows - 1, int(std::floor((centre.y() + search - m_area.top()) / m_cell)));
    if (c0 > c1 || r0 > r1) {
        out.reason = QLatin1String(kOutsidePlan);
        return out;
    }
    const bool pull = previous && previous->valid && sinceMs >= 0 && sinceMs < 10000;
    const double pullSigma = (StandMetres + WalkMetresPerSecond * sinceMs / 1000) * m_metre;
    const double n = double(heard.size());

    struct Cell
    {
        QPointF at;
        double logLikelihood;
    };
    // One buffer per thread: an estimate is made many times a second.
    thread_local std::vector<Cell> cells;
    cells.clear();
    const double search2 = search * search;
    double best = -std::numeric_limits<double>::infinity();
    for (int row = r0; row <= r1; ++row) {
        const double y = m_area.top() + (row + 0.5) * m_cell;
        for (int column = c0; column <= c1; ++column) {
            const double x = m_area.left() + (column + 0.5) * m_cell;
            const double dx = x - centre.x(), dy = y - centre.y();
            if (dx * dx + dy * dy > search2)
                continue;
            const size_t i = size_t(row) * size_t(m_columns) + size_t(column);
            double ll = 0;
            if (m_surveyed) {
                for (const auto &[r, value] : heard)
                    ll -= huber((value - r->value[i]) * r->inverseDeviation[i]) + r->logDeviation[i];
                for (const Reader *r : silent)
                    ll += r->logSilent[i];
            } else {
                // value_i + slope * log10(d_i) is the law's offset, the same for all readers:
                // their spread about their mean, and the mean about the default offset.
                double sum = 0, sum2 = 0;
                for (const auto &[r, value] : heard) {
                    const double o = value + kDefaultSlope * r->value[i];
                    sum += o;
                    sum2 += o * o;
                }
                const double mean = sum / n;
                const double spread = std::max(0.0, sum2 - n * mean * mean);
                ll = -spread / (2 * DefaultDeviation * DefaultDeviation) -
                     (mean - kDefaultOffset) * (mean - kDefaultOffset) /
                         (2 * (DefaultDeviation * DefaultDeviation / n + DefaultOffsetDeviation * DefaultOffsetDeviation));
            }
            if (pull) {
                const double px = x - previous->pos.x(), py = y - previous->pos.y();
                ll -= (px * px + py * py) / (2 * pullSigma * pullSigma);
            }
            cells.push_back({QPointF(x, y), ll});
            best = std::max(best, ll);
        }
    }
    double weight = 0;
    QPointF mean;
    for (Cell &c : cells) {
        // Cells below e^-30 of the best weigh nothing.
        c.logLikelihood = c.logLikelihood - best < -30 ? 0 : std::exp(c.logLikelihood - best);
        weight += c.logLikelihood;
        mean += c.logLikelihood * c.at;
    }
    mean /= weight;
    double spread = 0;
    for (const Cell &c : cells) {
        const QPointF d = c.at - mean;
        spread += c.logLikelihood * QPointF::dotProduct(d, d);
    }
    out.valid = true;
    out.pos = mean;
    // The root of the mean square distance from the estimate, at least half a cell.
    out.radius = std::max(std::sqrt(spread / weight), m_cell / 2);
    out.readersUsed = int(heard.size()) + int(silent.size());
    return out;
}

TagTracker::TagTracker(std::shared_ptr<const Locator> locator, Options options)
    : m_locator(std::move(locator)), m_options(options)
{
}

void TagTracker::add(const QByteArray &tag, int slot, int value, qint64 wallMs)
{
    auto it = m_tags.find(tag);
    if (it == m_tags.end()) {
        it = m_tags.insert(tag, Tag());
        it->firstMs = wallMs;
    }
    std::deque<std::pair<qint64, int>> &values = it->values[slot];
    values.push_back({wallMs, value});
    while (!values.empty() && values.front().first < wallMs - qint64(m_options.windowMs))
        values.pop_front();
    it->lastHeard[slot] = wallMs;
}

TagPosition TagTracker::update(const QByteArray &tag, qint64 wallMs)
{
    auto it = m_tags.find(tag);
    if (it == m_tags.end()) {
        TagPosition none;
        none.reason = QLatin1String(kNotHeard);
        none.wallMs = wallMs;
        return none;
    }
    Tag &t = *it;
    std::vector<LocatorInput> inputs;
    for (int slot : m_locator->readerSlots()) {
        const auto last = t.lastHeard.constFind(slot);
        std::deque<std::pair<qint64, int>> *values = nullptr;
        if (last != t.lastHeard.cend())
            values = &t.values[slot];
        if (values) {
            while (!values->empty() && values->front().first < wallMs - qint64(m_options.windowMs))
                values->pop_front();
        }
        if (values && !values->empty()) {
            double sum = 0, weights = 0;
            for (const auto &v : *values) {
                const double w = m_options.recentMs > 0 ? std::exp(-double(wallMs - v.first) / m_options.recentMs) : 1;
                sum += w * v.second;
                weights += w;
            }
            inputs.push_back({slot, sum / weights});
        } else if (wallMs - (last != t.lastHeard.cend() ? *last : t.firstMs) >= qint64(m_options.silentMs)) {
            inputs.push_back({slot, -1});
        }
        // Else silent for less than silentMs: not known yet either way.
    }
    const TagPosition previous = t.position;
    TagPosition now = m_locator->locate(inputs, &previous, double(wallMs - previous.wallMs));
    now.wallMs = wallMs;
    t.position = now;
    return now;
}

TagPosition TagTracker::last(const QByteArray &tag) const
{
    const auto it = m_tags.constFind(tag);
    if (it == m_tags.cend()) {
        TagPosition none;
        none.reason = QLatin1String(kNotHeard);
        return none;
    }
    return it->position;
}

std::vector<LocatorInput> inputsOf(const SurveyPoint &point)
{
    std::vector<LocatorInput> inputs;
    for (const SurveyReading &r : point.readings)
        inputs.push_back({r.slot, r.heard() ? r.measured(SurveyMeasure::Mean) : -1.0});
    return inputs;
}

namespace {

LocatedPoint located(const Locator &locator, const SurveyPoint &p, double ppm)
{
    LocatedPoint lp;
    lp.number = p.number;
    lp.truth = QPointF(p.pos);
    lp.estimate = locator.locate(inputsOf(p));
    lp.estimate.wallMs = p.wallMs;
    lp.error = lp.estimate.valid ? QLineF(lp.truth, lp.estimate.pos).length() / (ppm > 0 ? ppm : 1.0)
                                 : std::numeric_limits<double>::quiet_NaN();
    return lp;
}

// A walked route's samples in the order taken, by index into the survey's points: the samples
// of each route whose times go forward by at most WalkGapMs from one to the next. A route whose
// samples carry no times (or the same one) gives none, and its samples are located alone.
constexpr qint64 WalkGapMs = 2000;
// A held-out sample is tracked from this long before it, as the live tracker would have been.
constexpr qint64 TrailMs = 2000;
// The live listener's interval between estimates.
constexpr qint64 EstimateEveryMs = 100;

QHash<int, std::vector<qsizetype>> walkedRoutes(const QList<SurveyPoint> &points)
{
    QHash<int, std::vector<qsizetype>> routes;
    for (qsizetype i = 0; i < points.size(); ++i) {
        if (points[i].route > 0)
            routes[points[i].route].push_back(i);
    }
    for (auto it = routes.begin(); it != routes.end();) {
        std::vector<qsizetype> &samples = it.value();
        std::stable_sort(samples.begin(), samples.end(),
                         [&](qsizetype a, qsizetype b) { return points[a].wallMs < points[b].wallMs; });
        bool timed = samples.size() > 1;
        for (size_t k = 1; k < samples.size() && timed; ++k) {
            const qint64 gap = points[samples[k]].wallMs - points[samples[k - 1]].wallMs;
            timed = gap > 0 && gap <= WalkGapMs;
        }
        it = timed ? std::next(it) : routes.erase(it);
    }
    return routes;
}

// Half the walking time of sample `k` of `route`: half the gap to its neighbours.
qint64 halfPart(const QList<SurveyPoint> &points, const std::vector<qsizetype> &route, size_t k)
{
    if (k + 1 < route.size())
        return (points[route[k + 1]].wallMs - points[route[k]].wallMs) / 2;
    if (k > 0)
        return (points[route[k]].wallMs - points[route[k - 1]].wallMs) / 2;
    return 250;
}

// A held-out sample of a walk located as the live tracker locates a walking tag: the samples of
// its route up to it fed in as the reports came (each sample's reports spread over its stretch
// of the walk, at its mean value), an estimate every tenth of a second, the last one at the
// moment the sample was taken (the middle of its stretch) from the reports that had come by then.
// It is compared with where the sample was taken, so the figure holds the tracker's lag behind a
// walking tag as live positions do.
LocatedPoint trailing(const Locator &locator, const QList<SurveyPoint> &points, const std::vector<qsizetype> &route,
                      size_t k, double ppm)
{
    const SurveyPoint &p = points[route[k]];
    const qint64 endMs = p.wallMs;
    struct Report
    {
        qint64 ms;
        int slot;
        int value;
    };
    std::vector<Report> reports;
    for (size_t j = 0; j <= k; ++j) {
        const SurveyPoint &q = points[route[j]];
        const qint64 half = halfPart(points, route, j);
        if (q.wallMs + half < endMs - TrailMs)
            continue;
        for (const SurveyReading &r : q.readings) {
            if (!r.heard())
                continue;
            const int count = std::max(1, r.reports);
            const int value = int(std::lround(r.measured(SurveyMeasure::Mean)));
            for (int i = 1; i <= count; ++i) {
                const qint64 at = q.wallMs - half + 2 * half * i / count;
                if (at <= endMs)
                    reports.push_back({at, r.slot, value});
            }
        }
    }
    std::stable_sort(reports.begin(), reports.end(), [](const Report &a, const Report &b) { return a.ms < b.ms; });
    TagTracker tracker(std::shared_ptr<const Locator>(&locator, [](const Locator *) {}));
    const QByteArray tag("held out");
    TagPosition estimate;
    estimate.reason = QLatin1String(kNotHeard);
    qint64 next = reports.empty() ? endMs : reports.front().ms + EstimateEveryMs;
    for (const Report &r : reports) {
        for (; next < r.ms && next < endMs; next += EstimateEveryMs)
            estimate = tracker.update(tag, next);
        tracker.add(tag, r.slot, r.value, r.ms);
    }
    if (!reports.empty())
        estimate = tracker.update(tag, endMs);
    LocatedPoint lp;
    lp.number = p.number;
    lp.truth = QPointF(p.pos);
    lp.estimate = estimate;
    lp.estimate.wallMs = endMs;
    lp.error = lp.estimate.valid ? QLineF(lp.truth, lp.estimate.pos).length() / (ppm > 0 ? ppm : 1.0)
                                 : std::numeric_limits<double>::quiet_NaN();
    return lp;
}

} // namespace

std::vector<LocatedPoint> leaveOneOutLocated(const LayoutSnapshot &layout, const QList<SurveyPoint> &points, int maxPoints)
{
    std::vector<LocatedPoint> out;
    const double metre = layout.pixelsPerMetre > 0 ? layout.pixelsPerMetre : 30;
    const double holdOut = metre; // 1 m, or 30 pixels
    const QList<ModelReader> readers = locatorReaders(layout);
    const QRectF site = searchArea(readers, points, metre, layout.pictureName.isEmpty() ? QSize() : layout.pictureSize);
    ModelOptions options;
    options.pixelsPerMetre = layout.pixelsPerMetre;
    const qsizetype n = points.size();
    const qsizetype count = std::min<qsizetype>(n, std::max(1, maxPoints));
    const QHash<int, std::vector<qsizetype>> routes = walkedRoutes(points);
    for (qsizetype k = 0; k < count; ++k) {
        const qsizetype index = count == n ? k : k * n / count;
        const SurveyPoint &p = points[index];
        // Only what the estimate of this point looks at is fitted and laid out: the readers and
        // the cells within reach of the readers that heard it, so a large site costs no more
        // per point than a small one.
        std::vector<std::pair<QPointF, double>> heard;
        for (const SurveyReading &r : p.readings) {
            for (const ModelReader &m : readers) {
                if (m.slot == r.slot && r.heard())
                    heard.push_back({m.position, r.measured(SurveyMeasure::Mean)});
            }
        }
        if (heard.empty()) {
            out.push_back(located(Locator(), p, layout.pixelsPerMetre));
            continue;
        }
        const QPointF centre = searchCentre(heard);
        const double search = SearchMetres * metre;
        QList<ModelReader> near;
        for (const ModelReader &m : readers) {
            if (QLineF(m.position, centre).length() <= search + SilentReachMetres * metre)
                near.append(m);
        }
        const QRectF area = QRectF(centre - QPointF(search, search), centre + QPointF(search, search)).intersected(site);
        QList<SurveyPoint> rest;
        for (const SurveyPoint &q : points) {
            if (QLineF(QPointF(q.pos), QPointF(p.pos)).length() >= holdOut)
                rest.append(q);
        }
        const ReaderModel model = ReaderModel::fit(near, rest, options);
        const Locator locator(near, layout.pixelsPerMetre, rest.isEmpty() ? nullptr : &model, area);
        // A sample of a walk as live positions of a walking tag come; a point taken standing from
        // its own readings, as a standing tag's estimate settles.
        const auto route = routes.constFind(p.route);
        if (route != routes.cend()) {
            const size_t at = size_t(std::find(route->begin(), route->end(), index) - route->begin());
            out.push_back(trailing(locator, points, *route, at, layout.pixelsPerMetre));
        } else {
            out.push_back(located(locator, p, layout.pixelsPerMetre));
        }
    }
    return out;
}

std::vector<LocatedPoint> locateWalk(const LayoutSnapshot &layout, const QList<SurveyPoint> &survey,
                                     const QList<SurveyPoint> &walk)
{
    const Locator locator = Locator::forSite(layout, survey);
    std::vector<LocatedPoint> out;
    for (const SurveyPoint &p : walk)
        out.push_back(located(locator, p, layout.pixelsPerMetre));
    return out;
}

LocatingAccuracy accuracyOf(const std::vector<LocatedPoint> &located, bool metres)
{
    LocatingAccuracy a;
    a.metres = metres;
    std::vector<double> errors;
    for (const LocatedPoint &p : located) {
        if (std::isfinite(p.error))
            errors.push_back(p.error);
    }
    a.points = int(errors.size());
    if (errors.empty())
        return a;
    a.median = percentile(errors, 0.5);
    a.p90 = percentile(errors, 0.9);
    a.worst = *std::max_element(errors.begin(), errors.end());
    return a;
}

LocatingAccuracy siteLocatingAccuracy(const LayoutSnapshot &layout, const QList<SurveyPoint> &points)
{
    return accuracyOf(leaveOneOutLocated(layout, points), layout.pixelsPerMetre > 0);
}

QString tagPositionReasonText(const QString &reason)
{
    return QCoreApplication::translate("korvi::Locator", reason.toUtf8().constData());
}

} // namespace korvi
