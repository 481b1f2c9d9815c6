/*
 * Turns elapsed time into a walker's position, and distance into the signal value a reader hears.
 * Position and round time are computed from the same list of legs, so they agree on where a round
 * ends. The signal side takes a noise-free mean, then adds noise and applies the cutoff.
 */
#include "walker.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

namespace korvi::sim {

namespace {

// The legs walked in one round: each from one point to the next, closing the loop with repeat.
QList<QLineF> legs(const WalkerConfig &walker)
{
    QList<QLineF> out;
    const qsizetype n = walker.path.size();
    for (qsizetype i = 0; i + 1 < n; ++i)
        out.append(QLineF(walker.path[i], walker.path[i + 1]));
    if (walker.repeat && n > 1)
        out.append(QLineF(walker.path[n - 1], walker.path[0]));
    return out;
}

} // namespace

double walkerRoundSeconds(const WalkerConfig &walker)
{
    double total = 0;
    for (const QLineF &leg : legs(walker))
        total += walker.pause + leg.length() / walker.speed;
    return total;
}

QPointF walkerPosition(const WalkerConfig &walker, double seconds)
{
    if (walker.path.isEmpty())
        return {};
    const QList<QLineF> route = legs(walker);
    const double round = walkerRoundSeconds(walker);
    // Written as a negation so that NaN, from 0 / 0 with coincident points and zero speed, also
    // stops here.
    if (route.isEmpty() || !(round > 0))
        return walker.path[0];
    double t = std::max(0.0, seconds);
    if (walker.repeat)
        t = std::fmod(t, round);
    for (const QLineF &leg : route) {
        // Stand at the leg's start, then walk it.
        if (t < walker.pause)
            return leg.p1();
        t -= walker.pause;
        const double walk = leg.length() / walker.speed;
        // Strictly less, so a leg of zero length is skipped without dividing by zero.
        if (t < walk)
            return leg.pointAt(t / walk);
        t -= walk;
    }
    return route.last().p2();
}

double pathLossMean(const PathLoss &model, double distance)
{
    // Closer than distance0 the logarithm would turn negative and raise the value above value0.
    const double d = std::max(distance, model.distance0);
    return model.value0 + model.offset - model.slope * std::log10(d / model.distance0);
}

int pathLossValue(const PathLoss &model, double distance, QRandomGenerator &rng)
{
    return heardValue(model, pathLossMean(model, distance), rng);
}

int heardValue(const PathLoss &model, double mean, QRandomGenerator &rng)
{
    double value = mean;
    // Without noise the generator is not advanced. The floor on u1 keeps log away from 0.
    if (model.noise > 0) {
        // Box-Muller: one normal deviate from two uniform ones.
        const double u1 = std::max(rng.generateDouble(), 1e-12);
        const double u2 = rng.generateDouble();
        value += model.noise * std::sqrt(-2 * std::log(u1)) * std::cos(2 * M_PI * u2);
    }
    // Clamping first keeps -1 free to mean not heard.
    const int rounded = int(std::lround(std::clamp(value, 0.0, 255.0)));
    return rounded < model.cutoff ? -1 : rounded;
}

} // namespace korvi::sim
