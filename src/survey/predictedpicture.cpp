/*
 * Turns one layer of the prediction into something a painter can draw. makePredictedScene samples
 * the map into a coverage grid and a veil image, and sorts the readers into standing, moved and
 * proposed. paintPredicted draws that scene in plan pixels, and the picture functions put it into
 * an image beside the measured map's panel. A scene is a snapshot, so a later change to the map
 * shows only once a new scene is made.
 */
#include "survey/predictedpicture.h"

#include "core/devicerecord.h"

#include <QPainter>

#include <cmath>

namespace korvi {

CoverageGrid predictedGrid(const PredictedMap &map, int slot)
{
    CoverageGrid grid(map.plan(), int(map.cell()));
    for (int row = 0; row < std::min(grid.rows(), map.rows()); ++row)
        for (int col = 0; col < std::min(grid.columns(), map.columns()); ++col) {
            const float v = map.value(slot, col, row);
            // Cells without a value stay unset in the grid, so a spot where the reader is not
            // heard is not mistaken for a value of 0.
            if (!std::isnan(v))
                grid.setValue(col, row, std::clamp(v, 0.f, 255.f));
        }
    return grid;
}

QImage unsureOverlay(const PredictedMap &map, int slot)
{
    QImage image(map.columns(), map.rows(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // The pixels are written raw into a premultiplied image, so the colour must be premultiplied
    // too: 110 at alpha 120 is stored as 52.
    const QRgb veil = qPremultiply(qRgba(110, 110, 110, 120));
    for (int row = 0; row < map.rows(); ++row) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(row));
        for (int col = 0; col < map.columns(); ++col) {
            const float d = map.deviation(slot, col, row);
            if (!std::isnan(d) && d > kUnsureDeviation)
                line[col] = veil;
        }
    }
    return image;
}

PredictedScene makePredictedScene(const PredictedMap &map, int slot, const QList<SurveyPoint> &points,
                                  const QList<CoverageReaderMark> &readers, int thresholdBand)
{
    PredictedScene s;
    s.coverage.area = map.plan();
    s.coverage.grid = predictedGrid(map, slot);
    s.coverage.thresholdBand = thresholdBand;
    s.coverage.points = points;
    s.coverage.highlightSlot = map.isProposed(slot) ? 0 : slot;
    for (CoverageReaderMark mark : readers) {
        if (map.isMoved(mark.slot)) {
            // The measured place must be kept before the next line overwrites it in this copy of
            // the mark.
            s.moved.append(QPointF(mark.centre));
            mark.centre = map.positionOf(mark.slot).toPoint();
        }
        s.coverage.readers.append(mark);
    }
    for (int proposed : map.readerSlots()) {
        if (map.isProposed(proposed))
            s.proposed.append(map.positionOf(proposed));
    }
    s.unsure = unsureOverlay(map, slot);
    return s;
}

void paintPredicted(QPainter &p, const PredictedScene &scene)
{
    paintCoverage(p, scene.coverage);
    // The veil is stretched over the plan like the bands, cell for cell.
    p.save();
    // Without smoothing each veil pixel becomes a sharp square of one grid cell instead of
    // blurring into its neighbours.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const double cell = scene.coverage.grid.cellSize();
    p.drawImage(QRectF(0, 0, scene.unsure.width() * cell, scene.unsure.height() * cell), scene.unsure);
    p.restore();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double half = kMarkerSize / 2.0;
    // Where moved readers were measured: a dashed outline.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(60, 60, 60), 1.5, Qt::DashLine));
    for (const QPointF &at : scene.moved)
        p.drawRect(QRectF(at - QPointF(half, half), QSizeF(kMarkerSize, kMarkerSize)));
    // Proposed readers: hollow markers, so they are never taken for readers of the layout.
    for (const QPointF &at : scene.proposed) {
        // A white stroke of 5 under a coloured one of 3 leaves a white rim of 1 on either side,
        // which keeps the marker visible on any band.
        p.setPen(QPen(Qt::white, 5));
        p.drawRect(QRectF(at - QPointF(half, half), QSizeF(kMarkerSize, kMarkerSize)));
        p.setPen(QPen(QColor(200, 0, 120), 3));
        p.drawRect(QRectF(at - QPointF(half, half), QSizeF(kMarkerSize, kMarkerSize)));
    }
    p.restore();
}

QImage renderPredictedPicture(const PredictedScene &scene, const CoverageCaption &caption)
{
    QImage image = renderCoveragePicture(scene.coverage, caption);
    if (image.isNull())
        return image;
    // The panel stays; the map part is painted again with the veil and the proposals.
    QPainter p(&image);
    p.setClipRect(QRect(QPoint(0, 0), scene.coverage.area));
    // The image already holds the plain map; clearing it keeps the second pass from mixing with
    // the first.
    p.fillRect(QRect(QPoint(0, 0), scene.coverage.area), Qt::white);
    paintPredicted(p, scene);
    return image;
}

bool exportPredictedPicture(const QString &path, const PredictedScene &scene, const CoverageCaption &caption,
                            QString *error)
{
    return savePictureFile(path, renderPredictedPicture(scene, caption),
                           QObject::tr("Predicted coverage %1").arg(caption.layoutName), error);
}

} // namespace korvi
