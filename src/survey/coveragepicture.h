#pragma once

#include "survey/coverage.h"
#include "survey/zones.h"

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>

class QPainter;
class QPainterPath;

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
    QList<Zone> zones; // the layout's zones, outlined with their names
    double pixelsPerMetre = 0; // the plan's scale; 0 for none (no scale bar)
    // A map of the change between two surveys: `grid` holds after minus before in signal units,
    // `points` are those of the later survey.
    bool difference = false;
    ChangeSummary change;
};

// Computes the grid and the holes for `slot` (0: best of all readers) over `area`.
CoverageScene makeCoverageScene(const QList<SurveyPoint> &points, int slot, QSize area,
                                const CoverageOptions &options = {});
// The change from `before` to `after` for `slot`: the difference grid and its summary.
CoverageScene makeDifferenceScene(const QList<SurveyPoint> &after, const QList<SurveyPoint> &before, int slot,
                                  QSize area, const CoverageOptions &options = {});

// The bands as a picture with one pixel per cell of the grid: each cell in its band's colour at
// half opacity, nothing where there is no evidence. Drawn stretched over the plan.
QImage coverageOverlay(const CoverageGrid &grid);
// The cells below the threshold band, the holes that the map hatches.
QPainterPath coverageHoles(const CoverageGrid &grid, int thresholdBand);
// A difference grid as a picture with one pixel per cell in the diverging scale of
// differenceColour().
QImage differenceOverlay(const CoverageGrid &difference);

// The diverging scale of a difference map: white for no change, deeper green the more the value
// rose, deeper blue the more it fell, full colour at kDifferenceSpan signal units.
inline constexpr double kDifferenceSpan = 120;
QColor differenceColour(double delta);
// The scale as a strip of labelled boxes from "worse" over 0 to "better", for beside a view.
QImage differenceLegend();

// Paints the plan, the overlay, the readers, the numbered points, the walked routes and (on a
// scaled plan) the scale bar, in floor-plan pixels. Everything a coverage view shows comes from
// here, so a view that zooms or scrolls only sets up the painter.
void paintCoverage(QPainter &painter, const CoverageScene &scene);

// Text of the threshold as offered to the user: "at least 141".
QString thresholdText(int thresholdBand);

// What the exported picture says beside the map.
struct CoverageCaption
{
    QString layoutName;
    QString readerText; // "all readers (best)" or the reader's name
    QDateTime date;
    // On a difference map: which surveys were compared, e.g. "after: a.csv, before: b.csv".
    QString compareText;
};

// The whole picture for export: the map with a panel holding the legend, the threshold, the
// share below it, the reader or "best", the point count, the date and the layout name.
QImage renderCoveragePicture(const CoverageScene &scene, const CoverageCaption &caption);
// Writes `image` to `path` as PNG, or by the suffix as an A4 PDF titled `pdfTitle`, through a
// save file (nothing is replaced on failure). False with a reason on failure, also for a null
// image (a plan too large to draw).
bool savePictureFile(const QString &path, const QImage &image, const QString &pdfTitle, QString *error);
// Writes the picture as PNG (by the file's suffix) or PDF. False with a reason on failure.
bool exportCoveragePicture(const QString &path, const CoverageScene &scene, const CoverageCaption &caption,
                           QString *error);

} // namespace korvi
