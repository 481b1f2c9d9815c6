#pragma once

#include "survey/coverage.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>

class QPainter;

namespace korvi {

// A reader drawn on the coverage map: its slot, name and the centre of its marker.
struct CoverageReaderMark
{
    int slot = 0;
    QString name;
    QPoint centre;
};

// Everything a coverage map shows, in floor-plan pixels.
struct CoverageScene
{
    QImage plan; // the floor plan; null: a plain background of `area`
    QSize area;
    CoverageGrid grid;
    int thresholdBand = 3; // index of the lowest band counted as covered (3: "at least 141")
    QList<SurveyPoint> points;
    QList<CoverageReaderMark> readers;
    int highlightSlot = 0; // the reader whose map this is (0: the best of all)
};

// Computes the grid and the holes for `slot` (0: best of all readers) over `area`.
CoverageScene makeCoverageScene(const QList<SurveyPoint> &points, int slot, QSize area,
                                const CoverageOptions &options = {});

// The bands as a picture of the floor plan's size: each cell in its band's colour at half
// opacity, cells below the threshold hatched, nothing where there is no evidence.
QImage coverageOverlay(const CoverageGrid &grid, int thresholdBand);

// Paints the plan, the overlay, the readers and the numbered points, in floor-plan pixels.
void paintCoverage(QPainter &painter, const CoverageScene &scene);

// Text of the threshold as offered to the user: "at least 141".
QString thresholdText(int thresholdBand);

// What the exported picture says beside the map.
struct CoverageCaption
{
    QString layoutName;
    QString readerText; // "all readers (best)" or the reader's name
    QDateTime date;
};

// The whole picture for export: the map with a panel holding the legend, the threshold, the
// share below it, the reader or "best", the point count, the date and the layout name.
QImage renderCoveragePicture(const CoverageScene &scene, const CoverageCaption &caption);
// Writes the picture as PNG (by the file's suffix) or PDF. False with a reason on failure.
bool exportCoveragePicture(const QString &path, const CoverageScene &scene, const CoverageCaption &caption,
                           QString *error);

} // namespace korvi
