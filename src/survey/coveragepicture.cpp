/*
 * Turns survey readings into a drawn coverage or difference map and writes the result as PNG or
 * PDF. makeCoverageScene() and makeDifferenceScene() fill a scene with the grid, the points and
 * the slot; plan, readers, zones, scale and threshold keep their defaults until the caller sets
 * them. paintCoverage() draws such a scene in floor-plan pixels, for a view and for the export
 * alike. For the export, renderCoveragePicture() sets the painted map beside a caption panel on
 * one image, and savePictureFile() writes that image through a save file that takes the target's
 * place at commit.
 */
#include "survey/coveragepicture.h"
#include "survey/zonepicture.h"

#include "monitor/colourscale.h"
#include "survey/planscale.h"

#include <QFileInfo>
#include <QFont>
#include <QMap>
#include <QPolygonF>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <cmath>

namespace korvi {

namespace {

// drawPanel() leaves 10 pixels free on either side, so a line of text has 230 pixels and is cut
// off beyond them.
constexpr int kPanelWidth = 250;
constexpr int kPointRadius = 8;
constexpr double kSampleRadius = 3;

// Needs an index inside kSignalBands and a colour text that parseColourRef() accepts, as the
// parsed value is used without a check.
QColor bandColour(int index)
{
    return QColor::fromRgb(
        colourRefToRgb(*parseColourRef(QString::fromLatin1(kSignalBands[size_t(index)].colourText))));
}

// Draws from top to bottom with y as the running position: 20 pixels for a line of text or a
// legend box. A coverage panel has 8 lines, a gap of 10 and 8 boxes, ending at 10 + 160 + 10 + 160
// = 340. A difference panel with its compare line ends at 10 + 180 + 10 + 20 + 140 = 360, exactly
// the least height renderCoveragePicture() gives. Another line here needs a larger minimum there.
void drawPanel(QPainter &p, const CoverageScene &scene, const CoverageCaption &caption, const QRect &panel)
{
    p.fillRect(panel, Qt::white);
    QFont font = p.font();
    font.setPixelSize(13);
    p.setFont(font);
    p.setPen(Qt::black);
    const HoleSummary holes = summariseHoles(scene.grid, scene.thresholdBand);
    int y = panel.top() + 10;
    const int x = panel.left() + 10;
    // Each call starts from the plain font, so bold does not carry over to the next line. The font
    // stays set on the painter afterwards, which is why the legend loops set theirs again.
    auto line = [&](const QString &text, bool bold = false) {
        QFont f = font;
        f.setBold(bold);
        p.setFont(f);
        p.drawText(QRect(x, y, panel.width() - 20, 18), Qt::AlignLeft | Qt::AlignVCenter, text);
        y += 20;
    };
    // A difference grid holds signed changes, so the threshold, the share of holes and the band
    // legend do not apply; this branch draws its own figures and scale and returns.
    if (scene.difference) {
        line(QObject::tr("Difference map"), true);
        line(caption.layoutName);
        line(QObject::tr("Reader: %1").arg(caption.readerText));
        if (!caption.compareText.isEmpty())
            line(caption.compareText);
        line(QObject::tr("Of the area surveyed in both,"));
        line(QObject::tr("by more than one band:"));
        line(QObject::tr("  better: %1 %").arg(QString::number(100 * scene.change.betterShare(), 'f', 1)));
        line(QObject::tr("  worse: %1 %").arg(QString::number(100 * scene.change.worseShare(), 'f', 1)));
        line(caption.date.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
        y += 10;
        line(QObject::tr("After minus before (signal units)"));
        for (int step = 3; step >= -3; --step) {
            // Steps 3 down to -3 give 120, 80, 40, 0, -40, -80 and -120 signal units, the same
            // seven values that differenceLegend() shows from left to right.
            const double delta = kDifferenceSpan * step / 3;
            const QRect box(x, y, 60, 20);
            p.fillRect(box, differenceColour(delta));
            // The two end boxes carry the full, dark colour, on which black figures would be hard
            // to read.
            p.setPen(std::abs(step) == 3 ? Qt::white : Qt::black);
            p.setFont(font);
            p.drawText(box, Qt::AlignCenter,
                       step > 0 ? QStringLiteral("+%1").arg(delta) : QString::number(delta));
            p.setPen(Qt::black);
            p.drawText(QRect(x + 68, y, 120, 20), Qt::AlignLeft | Qt::AlignVCenter,
                       step == 3 ? QObject::tr("better") : step == -3 ? QObject::tr("worse") : QString());
            y += 20;
        }
        return;
    }
    line(QObject::tr("Coverage map"), true);
    line(caption.layoutName);
    line(QObject::tr("Reader: %1").arg(caption.readerText));
    line(QObject::tr("Points: %1").arg(scene.points.size()));
    line(QObject::tr("Threshold: %1").arg(thresholdText(scene.thresholdBand)));
    line(QObject::tr("Below threshold: %1 %").arg(QString::number(100 * holes.holeShare(), 'f', 1)));
    line(QObject::tr("  of the surveyed area"));
    line(caption.date.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    y += 10;
    // The legend, highest band on top, as on the main window.
    for (int i = int(kSignalBands.size()) - 1; i >= 0; --i) {
        const QRect box(x, y, 60, 20);
        p.fillRect(box, bandColour(i));
        p.setPen(kSignalBands[size_t(i)].whiteCaption ? Qt::white : Qt::black);
        p.setFont(font);
        p.drawText(box, Qt::AlignCenter, QString::fromLatin1(kSignalBands[size_t(i)].caption));
        p.setPen(Qt::black);
        // The same comparison as in coverageHoles(): with threshold band 3, the boxes of bands 0,
        // 1 and 2 are marked.
        if (i < scene.thresholdBand)
            p.drawText(QRect(x + 68, y, 120, 20), Qt::AlignLeft | Qt::AlignVCenter, QObject::tr("hole"));
        y += 20;
    }
}

} // namespace

CoverageScene makeCoverageScene(const QList<SurveyPoint> &points, int slot, QSize area,
                                const CoverageOptions &options)
{
    CoverageScene scene;
    scene.area = area;
    scene.points = points;
    scene.highlightSlot = slot;
    scene.grid = computeCoverage(coverageSamples(points, slot, options.measure), area, options);
    return scene;
}

// Both grids are computed with the same area and options, which coverageDifference() requires;
// with different cells it would give an empty grid. The scene shows the later survey's points, so
// a place measured only in the earlier one has no dot.
CoverageScene makeDifferenceScene(const QList<SurveyPoint> &after, const QList<SurveyPoint> &before, int slot,
                                  QSize area, const CoverageOptions &options)
{
    CoverageScene scene;
    scene.area = area;
    scene.points = after;
    scene.highlightSlot = slot;
    scene.difference = true;
    const CoverageGrid afterGrid = computeCoverage(coverageSamples(after, slot, options.measure), area, options);
    const CoverageGrid beforeGrid =
        computeCoverage(coverageSamples(before, slot, options.measure), area, options);
    scene.grid = coverageDifference(afterGrid, beforeGrid);
    scene.change = summariseChange(afterGrid, beforeGrid);
    return scene;
}

// Each colour channel moves from 255 towards the end colour in proportion to the change. A delta
// of 40 is a third of the span and gives (170, 217, 187); -120 and everything below it give the
// full (20, 60, 200).
QColor differenceColour(double delta)
{
    const double t = std::clamp(delta / kDifferenceSpan, -1.0, 1.0);
    // White to a deep green (better) or a deep blue (worse).
    const QColor far = t >= 0 ? QColor(0, 140, 50) : QColor(20, 60, 200);
    const double a = std::abs(t);
    return QColor(int(std::lround(255 + (far.red() - 255) * a)), int(std::lround(255 + (far.green() - 255) * a)),
                  int(std::lround(255 + (far.blue() - 255) * a)));
}

QImage differenceLegend()
{
    constexpr int kBox = 44, kHeight = 20, kSteps = 7, kWords = 50;
    // Seven boxes of 44 pixels between two word fields of 50 make the strip 408 pixels wide.
    QImage image(kSteps * kBox + 2 * kWords, kHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    QFont font = p.font();
    font.setPixelSize(11);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 0, kWords - 4, kHeight), Qt::AlignRight | Qt::AlignVCenter, QObject::tr("worse"));
    for (int i = 0; i < kSteps; ++i) {
        const double delta = kDifferenceSpan * (i - 3) / 3;
        const QRect box(kWords + i * kBox, 0, kBox, kHeight);
        p.fillRect(box, differenceColour(delta));
        p.setPen(std::abs(i - 3) == 3 ? Qt::white : Qt::black);
        p.drawText(box, Qt::AlignCenter, delta > 0 ? QStringLiteral("+%1").arg(delta) : QString::number(delta));
        p.setPen(Qt::black);
    }
    p.drawText(QRect(kWords + kSteps * kBox + 4, 0, kWords - 4, kHeight), Qt::AlignLeft | Qt::AlignVCenter,
               QObject::tr("better"));
    return image;
}

QImage differenceOverlay(const CoverageGrid &difference)
{
    QImage image(difference.columns(), difference.rows(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // The image is null for a grid without cells or when its memory cannot be had; there are no
    // scan lines to write to then.
    if (image.isNull())
        return image;
    for (int r = 0; r < difference.rows(); ++r) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(r));
        for (int c = 0; c < difference.columns(); ++c) {
            if (!difference.hasValue(c, r))
                continue;
            const QColor colour = differenceColour(difference.value(c, r));
            // The image format stores premultiplied colours, so the channels must be multiplied by
            // the alpha before they are written directly. Cells skipped above stay fully
            // transparent and let the plan show through.
            line[c] = qPremultiply(qRgba(colour.red(), colour.green(), colour.blue(), 200));
        }
    }
    return image;
}

QImage coverageOverlay(const CoverageGrid &grid)
{
    QImage image(grid.columns(), grid.rows(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (image.isNull())
        return image;
    // The eight band colours are worked out once, as parsing a colour text for each cell would be
    // wasted work on a large grid.
    std::array<QRgb, 8> fill{};
    for (int i = 0; i < 8; ++i) {
        const QColor c = bandColour(i);
        fill[size_t(i)] = qPremultiply(qRgba(c.red(), c.green(), c.blue(), 128));
    }
    for (int r = 0; r < grid.rows(); ++r) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(r));
        for (int c = 0; c < grid.columns(); ++c) {
            if (grid.hasValue(c, r))
                line[c] = fill[size_t(coverageBandIndex(grid.value(c, r)))];
        }
    }
    return image;
}

QPainterPath coverageHoles(const CoverageGrid &grid, int thresholdBand)
{
    QPainterPath holes;
    // A rectangle per run of hole cells in a row.
    for (int r = 0; r < grid.rows(); ++r) {
        int runStart = -1;
        for (int c = 0; c <= grid.columns(); ++c) {
            // The loop runs one column past the end, where this is false, so a run that reaches
            // the right edge is closed as well. The column test must come first, because it keeps
            // hasValue() and value() inside the grid.
            const bool hole = c < grid.columns() && grid.hasValue(c, r) &&
                              coverageBandIndex(grid.value(c, r)) < thresholdBand;
            if (hole && runStart < 0)
                runStart = c;
            if (!hole && runStart >= 0) {
                // The run covers the cells from runStart to c - 1. Holes in columns 2 to 4 are
                // closed at c = 5 as one rectangle from cell 2 to cell 4, with no seams between
                // them.
                holes.addRect(grid.cellRect(runStart, r).united(grid.cellRect(c - 1, r)));
                runStart = -1;
            }
        }
    }
    return holes;
}

// Later layers cover earlier ones: plan, overlay, hole stripes, readers, routes, points, scale
// bar, zones. The painter comes back with its font, pen, brush and antialiasing changed, so a
// caller that draws on must set its own.
void paintCoverage(QPainter &p, const CoverageScene &scene)
{
    const QRect area(QPoint(0, 0), scene.area);
    if (scene.plan.isNull())
        p.fillRect(area, QColor(240, 240, 240));
    else
        p.drawImage(QPoint(0, 0), scene.plan);
    // The overlay holds a pixel per cell, stretched over the cells without smoothing: sharp cells
    // at any zoom, and little to draw or to keep in a PDF however large the plan.
    const int cell = scene.grid.cellSize();
    const QRectF cells(0, 0, scene.grid.columns() * cell, scene.grid.rows() * cell);
    p.save();
    // The last column and row of cells may reach past the plan. Cells spanning 12 pixels over a
    // plan 10 wide would paint 2 pixels outside it. Intersecting keeps a clip the caller has
    // already set.
    p.setClipRect(area, Qt::IntersectClip);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(cells, scene.difference ? differenceOverlay(scene.grid) : coverageOverlay(scene.grid));
    p.restore();
    if (!scene.difference) {
        // Holes carry dark diagonal stripes over their colour; as a pattern, which a PDF keeps
        // small and sharp.
        p.fillPath(coverageHoles(scene.grid, scene.thresholdBand), QBrush(QColor(0, 0, 0, 150), Qt::BDiagPattern));
    }

    p.setRenderHint(QPainter::Antialiasing, true);
    QFont font = p.font();
    font.setPixelSize(11);
    p.setFont(font);
    for (const CoverageReaderMark &r : scene.readers) {
        const bool chosen = r.slot == scene.highlightSlot;
        const QRect mark(r.centre - QPoint(7, 7), QSize(14, 14));
        p.setPen(QPen(Qt::black, chosen ? 3 : 1.5));
        p.setBrush(chosen ? QColor(255, 215, 0) : Qt::white);
        p.drawRect(mark);
        // The name under its mark, moved inward where it would run over the plan's edge (a map
        // of the report is cut at the plan's edge); above the mark at the plan's foot.
        const int width = p.fontMetrics().horizontalAdvance(r.name) + 2;
        // On a plan 800 wide, a name 60 wide at centre 790 would start at 760 and is moved to 740.
        // A name wider than the plan starts at 0, so its beginning stays readable.
        const int x = std::max(0, std::min(r.centre.x() - width / 2, scene.area.width() - width));
        // On a plan 600 high, a reader at 580 would have its name end at 602, so the name goes to
        // 558, just above the mark.
        const int y = r.centre.y() + 8 + 14 > scene.area.height() ? r.centre.y() - 8 - 14 : r.centre.y() + 8;
        p.setPen(Qt::black);
        p.drawText(QRect(x, y, width, 14), Qt::AlignHCenter | Qt::AlignTop, r.name);
    }
    // Walked routes: a line through each route's samples in order, so a long walk does not bury
    // the plan under numbered circles.
    QMap<int, QPolygonF> routes;
    for (const SurveyPoint &pt : scene.points) {
        // Samples are joined in the order of the point list, so that list must keep the order of
        // the walk. Points with a route of 0 or less get a numbered dot below instead.
        if (pt.route > 0)
            routes[pt.route].append(QPointF(pt.pos));
    }
    p.setBrush(Qt::NoBrush);
    for (const QPolygonF &route : std::as_const(routes)) {
        // A wide, light line under the narrow dark one keeps the route visible on dark and light
        // ground.
        p.setPen(QPen(QColor(255, 255, 255, 200), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(route);
        p.setPen(QPen(QColor(30, 30, 30), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(route);
    }
    for (const SurveyPoint &pt : scene.points) {
        if (pt.route > 0) {
            // The line shows where the walk went; a sample only stands out where no reader
            // heard the tag.
            if (pt.heardCount() == 0) {
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(200, 0, 0));
                p.drawEllipse(QPointF(pt.pos), kSampleRadius, kSampleRadius);
            }
            continue;
        }
        const QRect dot(pt.pos - QPoint(kPointRadius, kPointRadius),
                        QSize(2 * kPointRadius, 2 * kPointRadius));
        p.setPen(QPen(Qt::black, 1));
        // Red marks a point where no reader heard the tag.
        p.setBrush(pt.heardCount() > 0 ? QColor(30, 30, 30) : QColor(200, 0, 0));
        p.drawEllipse(dot);
        p.setPen(Qt::white);
        p.drawText(dot, Qt::AlignCenter, QString::number(pt.number));
    }
    drawScaleBar(p, area, scene.pixelsPerMetre);
    // The zones over everything but the scale bar's corner.
    paintZoneOutlines(p, scene.zones);
}

QString thresholdText(int thresholdBand)
{
    return QObject::tr("at least %1").arg(bandLowerBound(thresholdBand));
}

QImage renderCoveragePicture(const CoverageScene &scene, const CoverageCaption &caption)
{
    // The panel needs 360 pixels; beside a lower plan the rest of the map's side stays white.
    const int height = std::max(scene.area.height(), 360);
    QImage image(scene.area.width() + kPanelWidth, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    paintCoverage(p, scene);
    drawPanel(p, scene, caption, QRect(scene.area.width(), 0, kPanelWidth, height));
    p.end();
    return image;
}

// The error pointer must be valid, as each failure writes its reason through it.
bool savePictureFile(const QString &path, const QImage &image, const QString &pdfTitle, QString *error)
{
    if (image.isNull()) {
        *error = QObject::tr("the floor plan is too large for a picture");
        return false;
    }
    // The data goes to a temporary file until commit(), so a failure on the way leaves an existing
    // file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QObject::tr("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    if (QFileInfo(path).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0) {
        QPdfWriter pdf(&file);
        pdf.setTitle(pdfTitle);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageOrientation(image.width() > image.height() ? QPageLayout::Landscape
                                                              : QPageLayout::Portrait);
        pdf.setResolution(150);
        QPainter p(&pdf);
        const QRect page = p.viewport();
        // The largest size of the same proportions that fits the page: an image of 1600 by 800 on
        // a page of 1200 by 800 becomes 1200 by 600, placed at the top left.
        const QSize fitted = image.size().scaled(page.size(), Qt::KeepAspectRatio);
        p.drawImage(QRect(page.topLeft(), fitted), image);
        p.end();
    } else if (!image.save(&file, "PNG")) {
        *error = QObject::tr("cannot write %1 as PNG").arg(path);
        file.cancelWriting();
        return false;
    }
    // The PDF writer has gone out of scope by now, so its output is complete before the file is
    // put in place.
    if (!file.commit()) {
        *error = QObject::tr("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool exportCoveragePicture(const QString &path, const CoverageScene &scene, const CoverageCaption &caption,
                           QString *error)
{
    return savePictureFile(path, renderCoveragePicture(scene, caption),
                           QObject::tr("Coverage map %1").arg(caption.layoutName), error);
}

} // namespace korvi
