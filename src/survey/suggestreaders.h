#pragma once

// Where to add readers: the fewest positions (or a given number) for proposed readers that bring
// the predicted covered share of an area to a requirement. A proposed reader has the median
// fitted reader's distance law; the readers there are predicted by their fitted models.

#include "survey/readermodel.h"

#include <QList>
#include <QPointF>
#include <QSize>
#include <QString>

#include <vector>

namespace korvi {

struct SuggestOptions
{
    int threshold = 141;        // lowest value counted as covered
    bool wholePlan = false;     // else the surveyed area: cells within `reach` of a survey point
    double reach = 120;         // plan pixels
    QSize plan;                 // the floor plan, pixels
    int count = 0;              // 0: the fewest that reach `requiredShare`
    double requiredShare = 0.95;
    int maxReaders = 50;
    double cellPixels = 0;      // 0: half a metre, 15 px without a scale
};

// The predicted best value over a grid of cells (the model's readers, plus proposals).
struct PredictedArea
{
    double cell = 1;
    int columns = 0, rows = 0;
    std::vector<QPointF> centres; // of the target cells
    std::vector<float> best;      // best predicted value of the target cells (-1: no reader hears)
};

struct Suggestion
{
    QList<QPointF> positions; // plan pixels, in the order chosen
    QList<double> shareAfterEach; // the covered share after each proposal
    double shareBefore = 0;
    double shareAfter = 0;
    int targetCells = 0;
    double reachOfProposal = 0; // plan pixels at which a proposed reader falls to the threshold
    QString error;
};

// The target cells of `options` with the best predicted value of the model's readers.
PredictedArea predictArea(const ReaderModel &model, const QList<SurveyPoint> &points, const SuggestOptions &options);
// Share of the target cells at or above the threshold, with `extra` readers added.
double coveredShare(const PredictedArea &area, int threshold, const QList<ReaderFit> &extra = {});

Suggestion suggestReaders(const ReaderModel &model, const QList<SurveyPoint> &points, const SuggestOptions &options);

} // namespace korvi
