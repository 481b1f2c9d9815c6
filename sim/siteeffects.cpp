#include "siteeffects.h"

#include <QRandomGenerator>

#include <cmath>

namespace korvi::sim {

namespace {

constexpr int Waves = 256;

double normal(QRandomGenerator &rng)
{
    const double u1 = std::max(rng.generateDouble(), 1e-12);
    const double u2 = rng.generateDouble();
    return std::sqrt(-2 * std::log(u1)) * std::cos(2 * M_PI * u2);
}

} // namespace

double wallLoss(const QList<Wall> &walls, QPointF a, QPointF b)
{
    const QLineF path(a, b);
    double loss = 0;
    for (const Wall &wall : walls) {
        QPointF at;
        if (path.intersects(wall.line, &at) == QLineF::BoundedIntersection)
            loss += wall.loss;
    }
    return loss;
}

ShadowField::ShadowField(const ShadowingConfig &config, quint64 seed, int reader)
{
    if (!config.any())
        return;
    // A stream of its own per reader, apart from the report noise and the faults.
    const quint32 words[] = {quint32(seed), quint32(seed >> 32), quint32(reader), 0x5ad0u};
    QRandomGenerator rng(std::begin(words), std::end(words));
    m_amplitude = config.deviation * std::sqrt(2.0 / Waves);
    m_waves.reserve(Waves);
    // The spectrum of a Gaussian correlation of length L is Gaussian with deviation 1 / L.
    for (int i = 0; i < Waves; ++i) {
        const double kx = normal(rng) / config.distance;
        const double ky = normal(rng) / config.distance;
        m_waves.push_back({kx, ky, 2 * M_PI * rng.generateDouble()});
    }
}

double ShadowField::at(QPointF p) const
{
    double sum = 0;
    for (const Wave &w : m_waves)
        sum += std::cos(w.kx * p.x() + w.ky * p.y() + w.phase);
    return m_amplitude * sum;
}

} // namespace korvi::sim
