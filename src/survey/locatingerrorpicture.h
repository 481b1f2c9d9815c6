#pragma once

// Where locating a tag on this site goes wrong: the survey's held-out points on the plan, each
// coloured by how far from where it was taken it was located (leave-one-out), for the coverage
// window and the survey report. No widgets.

#include "survey/locator.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>

#include <vector>

namespace korvi {

// The colour of a located point's error: below 1 m green, 1 to 2 m yellow, 2 to 3 m orange, 3 m
// and more red (30, 60, 90 pixels without a plan scale); grey for a point none of its readers
// heard (NaN).
QColor locatingErrorColour(double error);
// What the colours mean, in one line.
QString locatingErrorLegend(bool metres);
// "positioning on this site: median 0.3 m, p90 0.7 m, from 94 points".
QString locatingAccuracyText(const LocatingAccuracy &accuracy);

// The plan (or a plain background of `area`), a line from where each point was taken to where it
// was located, and a dot at where it was taken in its error's colour.
void paintLocatingErrors(QPainter &painter, const QImage &plan, QSize area, const std::vector<LocatedPoint> &located,
                         double pixelsPerMetre);
QImage locatingErrorImage(const QImage &plan, QSize area, const std::vector<LocatedPoint> &located,
                          double pixelsPerMetre);

} // namespace korvi
