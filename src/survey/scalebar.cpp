// The scale bar drawn on pictures of the floor plan (Qt Gui, library korvi_pictures).
#include "survey/planscale.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace korvi {

void drawScaleBar(QPainter &painter, QRect area, double pixelsPerMetre)
{
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // scales.
    if (!(pixelsPerMetre > 0) || area.width() < 40 || area.height() < 30)
        return;
    const double metres = scaleBarMetres(pixelsPerMetre, area.width() / 4.0);
    // An area 800 wide at 50 pixels per metre has room for 200 pixels or 4 m; the round length
    // below that is 2 m, so the bar is 100 pixels long.
    const int length = int(std::lround(metres * pixelsPerMetre));
    if (metres <= 0 || length < 8)
        return;
    painter.save();
    const QFontMetrics fm(painter.font());
    const QString caption = scaleBarCaption(metres);
    constexpr int kPad = 5;
    constexpr int kTick = 6;
    const int boxW = std::max(length, fm.horizontalAdvance(caption)) + 2 * kPad;
    // Three pads: above the caption, between caption and ticks, and below the bar.
    const int boxH = fm.height() + kTick + 3 * kPad;
    // QRect::bottom() is the last row inside, hence the + 1.
    const QRect box(area.left() + kPad, area.bottom() - kPad - boxH + 1, boxW, boxH);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 220));
    painter.drawRect(box);

    const int y = box.bottom() - kPad;
    const int x0 = box.left() + kPad;
    QPen pen(Qt::black);
    pen.setWidth(2);
    // A flat cap ends the line at its end points, so the bar is not drawn longer than its length.
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.drawLine(x0, y, x0 + length, y);
    painter.drawLine(x0, y, x0, y - kTick);
    painter.drawLine(x0 + length, y, x0 + length, y - kTick);
    painter.drawText(QRect(box.left(), box.top() + kPad, boxW, fm.height()), Qt::AlignCenter, caption);
    painter.restore();
}

} // namespace korvi
