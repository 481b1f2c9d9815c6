/*
 * Predicts for each cell of a floor plan what every validly fitted or proposed reader would hear,
 * and keeps the strongest value with its deviation and slot. Each reader has a layer filled by
 * compute(), and computeBest() merges the layers. The queries only read these stored grids, so any
 * change to the layers must end with computeBest(). All grids are row by row and equally large,
 * with NaN for a cell where nothing is heard.
 */
#include "survey/predictedmap.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

namespace korvi {

PredictedMap::PredictedMap(const ReaderModel &model, QSize plan, double cellPixels) : m_plan(plan)
{
    // Without a cell size from the caller a cell is half a metre, or 15 pixels without a scale: 25
    // pixels per metre give 12.5, rounded to 13.
    const double ppm = model.options().pixelsPerMetre;
    // Whole pixels, so the map is a coverage grid of its own.
    m_cell = std::max(1.0, std::round(cellPixels > 0 ? cellPixels : ppm > 0 ? ppm / 2 : 15));
    // Rounded up so the last cells reach the edge: 100 pixels in cells of 15 make 7 columns.
    m_columns = std::max(1, int(std::ceil(plan.width() / m_cell)));
    m_rows = std::max(1, int(std::ceil(plan.height() / m_cell)));
    m_median = model.medianReader({});
    for (const ReaderFit &fit : model.readers()) {
        if (!fit.valid())
            continue;
        Layer l;
        l.slot = fit.reader.slot;
        l.fit = fit;
        l.at = fit.reader.position;
        compute(l);
        m_layers.push_back(std::move(l));
    }
    computeBest();
}

void PredictedMap::compute(Layer &l)
{
    const size_t n = size_t(m_columns) * size_t(m_rows);
    // Clearing first removes what the reader heard from its previous place.
    l.value.assign(n, NAN);
    l.deviation.assign(n, NAN);
    const ReaderFit &f = l.fit;
    if (!f.valid() || f.slope <= 0)
        return;
    // Beyond the distance where the law falls 40 below the floor nothing is heard, whatever the
    // residuals add: only the cells inside that square are worked out.
    double reach = 1;
    // Probes along one axis in steps of a quarter, so the reach is slightly too long rather than
    // too short: a limit at 100 pixels gives about 108. The cap of 1e7 ends the search if the law
    // never falls that low.
    while (reach < 1e7 && (l.moved || isProposed(l.slot) ? f.predictMoved(l.at, l.at + QPointF(reach, 0)).value
                                                         : f.lawAt(l.at + QPointF(reach, 0))) >= f.floor - 40)
        reach *= 1.25;
    // Clamped to the grid; for a reader far outside the plan the range is empty and the layer
    // stays NaN.
    const int c0 = std::max(0, int((l.at.x() - reach) / m_cell)), c1 = std::min(m_columns - 1, int((l.at.x() + reach) / m_cell));
    const int r0 = std::max(0, int((l.at.y() - reach) / m_cell)), r1 = std::min(m_rows - 1, int((l.at.y() + reach) / m_cell));
    const bool lawOnly = l.moved || isProposed(l.slot);
    for (int row = r0; row <= r1; ++row)
        for (int col = c0; col <= c1; ++col) {
            const QPointF c = cellCentre(col, row);
            const ModelPrediction p = lawOnly ? f.predictMoved(l.at, c) : f.predict(c);
            if (!p.heard)
                continue;
            const size_t i = size_t(row) * size_t(m_columns) + size_t(col);
            l.value[i] = float(p.value);
            l.deviation[i] = float(p.deviation);
        }
}

void PredictedMap::computeBest()
{
    // Rebuilt from all layers, because a maximum cannot be lowered in place when its reader moves
    // away or is removed. On equal values the earlier layer wins, and slot 0 marks a cell without
    // a reader.
    const size_t n = size_t(m_columns) * size_t(m_rows);
    m_best.assign(n, NAN);
    m_bestDeviation.assign(n, NAN);
    m_bestSlot.assign(n, 0);
    for (const Layer &l : m_layers) {
        const float *v = l.value.data();
        for (size_t i = 0; i < n; ++i) {
            // NaN compares false: a cell no reader hears stays NaN.
            if (v[i] > m_best[i] || (std::isnan(m_best[i]) && !std::isnan(v[i]))) {
                m_best[i] = v[i];
                m_bestDeviation[i] = l.deviation[i];
                m_bestSlot[i] = l.slot;
            }
        }
    }
}

// The pointer holds only until a layer is added or removed.
const PredictedMap::Layer *PredictedMap::layer(int slot) const
{
    for (const Layer &l : m_layers) {
        if (l.slot == slot)
            return &l;
    }
    return nullptr;
}

PredictedMap::Layer *PredictedMap::layer(int slot)
{
    // as_const selects the const overload; without it this would call itself. Casting const away
    // is allowed since the object here is not const.
    return const_cast<Layer *>(std::as_const(*this).layer(slot));
}

QList<int> PredictedMap::readerSlots() const
{
    QList<int> out;
    for (const Layer &l : m_layers)
        out.append(l.slot);
    return out;
}

QPointF PredictedMap::positionOf(int slot) const
{
    const Layer *l = layer(slot);
    // An unknown slot gives (0,0), which is also a real place on the plan.
    return l ? l->at : QPointF();
}

bool PredictedMap::isMoved(int slot) const
{
    const Layer *l = layer(slot);
    return l && l->moved;
}

void PredictedMap::moveReader(int slot, QPointF at)
{
    Layer *l = layer(slot);
    if (!l)
        return;
    l->at = at;
    // Putting a fitted reader back on its exact position clears the mark, and compute() uses its
    // full prediction again.
    l->moved = !isProposed(slot) && at != l->fit.reader.position;
    compute(*l);
    computeBest();
}

void PredictedMap::resetReader(int slot)
{
    if (Layer *l = layer(slot); l && !isProposed(slot))
        moveReader(slot, l->fit.reader.position);
}

int PredictedMap::addProposed(QPointF at, int like)
{
    Layer l;
    l.slot = m_nextProposed++;
    // An unknown slot, or one not above 0, falls back to the median reader. The pointer is used up
    // before push_back(), which may move the layers.
    const Layer *model = like > 0 ? layer(like) : nullptr;
    l.fit = model ? model->fit : m_median;
    l.fit.reader.slot = l.slot;
    l.fit.reader.position = at;
    l.at = at;
    compute(l);
    m_layers.push_back(std::move(l));
    computeBest();
    return m_layers.back().slot;
}

void PredictedMap::removeProposed(int slot)
{
    const auto it = std::find_if(m_layers.begin(), m_layers.end(), [slot](const Layer &l) { return l.slot == slot; });
    // Fitted readers stay, whatever slot is passed.
    if (it == m_layers.end() || !isProposed(slot))
        return;
    m_layers.erase(it);
    computeBest();
}

float PredictedMap::value(int slot, int column, int row) const
{
    if (column < 0 || row < 0 || column >= m_columns || row >= m_rows)
        return NAN;
    const size_t i = size_t(row) * size_t(m_columns) + size_t(column);
    // Slot 0 asks for the strongest reader. NaN can mean outside the grid, an unknown slot or
    // nothing heard.
    if (slot == 0)
        return m_best[i];
    const Layer *l = layer(slot);
    return l ? l->value[i] : NAN;
}

float PredictedMap::deviation(int slot, int column, int row) const
{
    if (column < 0 || row < 0 || column >= m_columns || row >= m_rows)
        return NAN;
    const size_t i = size_t(row) * size_t(m_columns) + size_t(column);
    if (slot == 0)
        return m_bestDeviation[i];
    const Layer *l = layer(slot);
    return l ? l->deviation[i] : NAN;
}

int PredictedMap::bestSlot(int column, int row) const
{
    if (column < 0 || row < 0 || column >= m_columns || row >= m_rows)
        return 0;
    return m_bestSlot[size_t(row) * size_t(m_columns) + size_t(column)];
}

double PredictedMap::coveredShare(int threshold, const std::vector<char> &mask) const
{
    // The mask has one entry per cell in grid order; an empty one counts every cell. Unheard cells
    // count in the total but compare false: 50, 40, NaN and 30 at threshold 40 give 2 / 4 = 0.5.
    size_t total = 0, covered = 0;
    for (size_t i = 0; i < m_best.size(); ++i) {
        if (!mask.empty() && !mask[i])
            continue;
        ++total;
        covered += m_best[i] >= float(threshold);
    }
    return total ? double(covered) / double(total) : 0;
}

} // namespace korvi
