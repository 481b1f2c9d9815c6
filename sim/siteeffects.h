#pragma once

// What a real site adds to the path loss of a reader, so that a model fitted from a survey has
// more to learn than one formula: walls that each take a loss where the line from the reader to
// the tag crosses them, and a smooth random field per reader (shadowing by furniture, people,
// the building itself) that is seeded and correlated over a distance. A reader's own offset and
// slope are in its PathLoss.

#include <QLineF>
#include <QList>
#include <QPointF>

#include <vector>

namespace korvi::sim {

struct Wall
{
    QLineF line; // floor-plan pixels
    double loss = 0;
};

struct ShadowingConfig
{
    double distance = 0;  // correlation distance in floor-plan pixels
    double deviation = 0; // standard deviation of the field, in signal units

    bool any() const { return distance > 0 && deviation > 0; }
};

struct SiteEffects
{
    QList<Wall> walls;
    ShadowingConfig shadowing;
};

// The summed loss of every wall the straight line from `a` to `b` crosses.
double wallLoss(const QList<Wall> &walls, QPointF a, QPointF b);

// A stationary Gaussian random field of mean 0, deviation `deviation` and a Gaussian
// correlation exp(-r² / 2 distance²), drawn as a sum of cosines with random wave vectors
// (random Fourier features): smooth, cheap to evaluate anywhere, and the same for the same seed.
class ShadowField
{
public:
    ShadowField() = default;
    ShadowField(const ShadowingConfig &config, quint64 seed, int reader);
    double at(QPointF p) const;

private:
    struct Wave
    {
        double kx, ky, phase;
    };
    std::vector<Wave> m_waves;
    double m_amplitude = 0;
};

} // namespace korvi::sim
