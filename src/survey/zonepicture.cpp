/*
 * Draws each zone in plan coordinates as an outline, then a light plate, then the name, so the
 * name stays readable over the map. The painter's state is restored afterwards.
 */
#include "survey/zonepicture.h"

#include "survey/reportfont.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace korvi {

void paintZoneOutlines(QPainter &p, const QList<Zone> &zones, double scale)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    // One device pixel in plan pixels. At scale 0.25 it is 4, so the 2.5 pen becomes 10 plan
    // pixels and is seen as 2.5. The lower limit prevents a division by zero.
    const double unit = 1 / std::max(0.01, scale);
    QFont font = reportFont(10, true);
    font.setPixelSize(std::max(1, int(std::lround(12 * unit))));
    p.setFont(font);
    for (const Zone &z : zones) {
        QPolygonF polygon;
        for (const QPoint &c : z.corners)
            polygon << QPointF(c);
        p.setPen(QPen(QColor(20, 20, 160), 2.5 * unit));
        p.setBrush(Qt::NoBrush);
        p.drawPolygon(polygon);
        // The name at the top left corner of the zone's box, on a light plate.
        const QRect box = polygonBounds(z.corners);
        const QRectF text = QFontMetricsF(font).boundingRect(z.name).adjusted(-3 * unit, -1 * unit, 3 * unit, 1 * unit);
        const QRectF plate(QPointF(box.left() + 4 * unit, box.top() + 4 * unit), text.size());
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 210));
        p.drawRect(plate);
        p.setPen(QColor(20, 20, 160));
        p.drawText(plate, Qt::AlignCenter, z.name);
    }
    p.restore();
}

} // namespace korvi
