/*
 * Paints located survey points over the floor plan and words the legend and accuracy line that go
 * with them. locatingErrorImage() prepares an image and leaves the drawing to
 * paintLocatingErrors(), which asks locatingErrorColour() for each dot. The limits 1, 2 and 3
 * stand both in the colour function and in the legend texts, so they must change together.
 */
#include "survey/locatingerrorpicture.h"

#include <QObject>

#include <cmath>

namespace korvi {

// NaN is tested first: every comparison with it is false, so it would fall through to red. A limit
// belongs to the band above it: exactly 1 is yellow, exactly 3 red.
QColor locatingErrorColour(double error)
{
    // The bands count in metres, or in 30 pixels (the locator's metre without a scale); the
    // caller gives the error in the unit its points have.
    if (!std::isfinite(error))
        return QColor(150, 150, 150);
    if (error < 1)
        return QColor(30, 170, 60);
    if (error < 2)
        return QColor(235, 200, 0);
    if (error < 3)
        return QColor(245, 130, 0);
    return QColor(210, 30, 30);
}

QString locatingErrorLegend(bool metres)
{
    return metres ? QObject::tr("located within 1 m: green, 1 to 2 m: yellow, 2 to 3 m: orange, 3 m or more: red; "
                                   "grey: heard by no reader; a line to where it was located")
                  : QObject::tr("located within 30 px: green, 30 to 60 px: yellow, 60 to 90 px: orange, 90 px or "
                                   "more: red; grey: heard by no reader; a line to where it was located");
}

QString locatingAccuracyText(const LocatingAccuracy &a)
{
    if (a.points == 0)
        return QObject::tr("positioning on this site: no survey point was heard by any reader");
    const QString unit = a.metres ? QStringLiteral("m") : QStringLiteral("px");
    const int decimals = a.metres ? 1 : 0;
    return QObject::tr("positioning on this site: median %1 %4, p90 %2 %4, from %3 points")
        .arg(a.median, 0, 'f', decimals)
        .arg(a.p90, 0, 'f', decimals)
        .arg(a.points)
        .arg(unit);
}

void paintLocatingErrors(QPainter &painter, const QImage &plan, QSize area, const std::vector<LocatedPoint> &located,
                         double pixelsPerMetre)
{
    // The painter may be the caller's, so its pen, brush and hints are put back at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (plan.isNull())
        painter.fillRect(QRect(QPoint(0, 0), area), QColor(245, 245, 245));
    else
        painter.drawImage(QRect(QPoint(0, 0), area), plan);
    // The plan paled, so the dots stand out.
    painter.fillRect(QRect(QPoint(0, 0), area), QColor(255, 255, 255, 130));
    const double metre = pixelsPerMetre > 0 ? pixelsPerMetre : 30;
    // A radius of a fifth of a metre, kept between 3 and 8 pixels: 30 pixels per metre gives 6, 50
    // gives 8 instead of 10.
    const double dot = std::clamp(metre * 0.2, 3.0, 8.0);
    // The lines are drawn in a pass of their own, so none crosses over a dot.
    for (const LocatedPoint &p : located) {
        if (p.estimate.valid) {
            painter.setPen(QPen(QColor(60, 60, 60, 160), std::max(1.0, dot / 3)));
            painter.drawLine(p.truth, p.estimate.pos);
        }
    }
    for (const LocatedPoint &p : located) {
        // The error in bands of metres, or of 30 pixels without a scale.
        const double bands = pixelsPerMetre > 0 ? p.error : p.error / 30;
        painter.setPen(QPen(Qt::black, 0.8));
        // Without a scale an error of 45 pixels is 1.5 bands, so yellow. A point without an
        // estimate has no line but still gets its grey dot.
        painter.setBrush(locatingErrorColour(bands));
        painter.drawEllipse(p.truth, dot, dot);
    }
    painter.restore();
}

QImage locatingErrorImage(const QImage &plan, QSize area, const std::vector<LocatedPoint> &located,
                          double pixelsPerMetre)
{
    // At least one pixel each way, since a painter cannot work on a null image.
    QImage image(area.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintLocatingErrors(painter, plan, area, located, pixelsPerMetre);
    return image;
}

} // namespace korvi
