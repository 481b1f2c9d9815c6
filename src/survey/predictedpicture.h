#pragma once

// Drawing the predicted coverage with the measured map's legend, bands and hatched holes, shaded
// where the model is unsure, with proposed readers as hollow markers.

#include "survey/coveragepicture.h"
#include "survey/predictedmap.h"

#include <QImage>

class QPainter;

namespace korvi {

// A layer of the map (0: the best reader) as a coverage grid.
CoverageGrid predictedGrid(const PredictedMap &map, int slot);
// One pixel per cell: a grey veil where the prediction is less sure than kUnsureDeviation.
QImage unsureOverlay(const PredictedMap &map, int slot);

struct PredictedScene
{
    CoverageScene coverage; // the grid of the predicted layer, points, readers where they stand now
    QImage unsure;
    QList<QPointF> proposed; // proposed readers, plan pixels
    QList<QPointF> moved;    // where moved readers were measured (drawn as faint markers)
};

PredictedScene makePredictedScene(const PredictedMap &map, int slot, const QList<SurveyPoint> &points,
                                  const QList<CoverageReaderMark> &readers, int thresholdBand);
void paintPredicted(QPainter &painter, const PredictedScene &scene);
// The exported picture: the map and the coverage picture's panel; "predicted" in its caption.
QImage renderPredictedPicture(const PredictedScene &scene, const CoverageCaption &caption);
bool exportPredictedPicture(const QString &path, const PredictedScene &scene, const CoverageCaption &caption,
                            QString *error);

} // namespace korvi
