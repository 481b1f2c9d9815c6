#pragma once

// A person carrying a tag through the site: a path over the floor plan walked at a steady
// speed, and how strongly a reader at a known position hears the tag at a given distance.

#include <QList>
#include <QPointF>
#include <QRandomGenerator>

namespace korvi::sim {

struct WalkerConfig
{
    QList<QPointF> path; // floor-plan pixels; the walker starts at the first point
    double speed = 50;   // pixels per second
    double pause = 0;    // seconds standing still at each point of the path
    bool repeat = true;  // after the last point walk back to the first and go round again
};

// Where the walker is `seconds` after setting off.
QPointF walkerPosition(const WalkerConfig &walker, double seconds);
// Seconds one round of the path takes (to the last point, or back to the first with repeat).
double walkerRoundSeconds(const WalkerConfig &walker);

// Signal value over distance: `value0` at `distance0` pixels or closer, falling by `slope` for
// every tenfold distance beyond, moved by the reader's own `offset` (two readers of one model
// differ), plus normal noise of deviation `noise`. Below `cutoff` the reader does not hear the
// tag at all.
struct PathLoss
{
    double value0 = 235;
    double offset = 0;
    double distance0 = 30;
    double slope = 80;
    double noise = 3;
    int cutoff = 40;
};

// The mean value at `distance`, without noise and cutoff (may be below 0).
double pathLossMean(const PathLoss &model, double distance);
// A value 0..255 heard at `distance`, or -1 when the reader does not hear the tag.
int pathLossValue(const PathLoss &model, double distance, QRandomGenerator &rng);
// A value 0..255 heard where the noise-free value is `mean` (the path loss with whatever the site
// adds), or -1 when the reader does not hear the tag.
int heardValue(const PathLoss &model, double mean, QRandomGenerator &rng);

} // namespace korvi::sim
