#pragma once

// The predicted coverage over the whole plan, cell by cell: each reader's predicted value (not
// heard: NaN) with its uncertainty, and the best of all. Readers can be moved and proposed
// readers added for "what if": only the changed reader's cells are worked out again, so the map
// follows a drag. No widgets.

#include "survey/readermodel.h"

#include <QPointF>
#include <QSize>

#include <vector>

namespace korvi {

// A prediction less sure than this (standard deviation in signal units, a third of a band
// either way) is shaded as unsure.
inline constexpr double kUnsureDeviation = 7;

class PredictedMap
{
public:
    PredictedMap() = default;
    // `cellPixels` 0: half a metre on a scaled plan, 15 pixels without a scale.
    PredictedMap(const ReaderModel &model, QSize plan, double cellPixels = 0);

    QSize plan() const { return m_plan; }
    double cell() const { return m_cell; }
    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    QPointF cellCentre(int column, int row) const { return {(column + 0.5) * m_cell, (row + 0.5) * m_cell}; }

    // Layers: the model's valid readers by slot, and proposed readers (slots from kProposedSlot).
    static constexpr int kProposedSlot = 1000;
    QList<int> readerSlots() const;
    QPointF positionOf(int slot) const;
    bool isProposed(int slot) const { return slot >= kProposedSlot; }
    bool isMoved(int slot) const;

    // A measured reader at another place: its law moves, its residual field stays behind.
    void moveReader(int slot, QPointF at);
    // Back where it was measured, with its residual field.
    void resetReader(int slot);
    // A proposed reader: the law of `like` (a reader's slot) or of the median fitted reader.
    int addProposed(QPointF at, int like = 0);
    void removeProposed(int slot);

    // Value and deviation of a layer (slot 0: the best reader) at a cell; NaN where not heard.
    float value(int slot, int column, int row) const;
    float deviation(int slot, int column, int row) const;
    // The reader that gives the best value at a cell; 0 where none hears.
    int bestSlot(int column, int row) const;

    // Share of the cells of `mask` (all cells when empty) at or above `threshold` on the best map.
    double coveredShare(int threshold, const std::vector<char> &mask = {}) const;

private:
    struct Layer
    {
        int slot = 0;
        ReaderFit fit;
        QPointF at;        // where it stands now
        bool moved = false; // a measured reader away from where it was measured
        std::vector<float> value, deviation;
    };
    void compute(Layer &layer);
    void computeBest();
    const Layer *layer(int slot) const;
    Layer *layer(int slot);

    QSize m_plan;
    double m_cell = 1;
    int m_columns = 0, m_rows = 0;
    ReaderFit m_median;
    std::vector<Layer> m_layers;
    std::vector<float> m_best, m_bestDeviation;
    std::vector<int> m_bestSlot;
    int m_nextProposed = kProposedSlot;
};

} // namespace korvi
