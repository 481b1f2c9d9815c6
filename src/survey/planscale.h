#pragma once

#include <QPointF>
#include <QRect>
#include <QString>
#include <QStringView>

#include <optional>

class QPainter;

namespace korvi {

// The scale of a floor plan: how many picture pixels make one metre. A layout keeps it as the
// key "PixelsPerMetre" of its section "KORVI" (a key other tools ignore); a layout without the
// key, or with a value that is no usable scale, has none (0).
inline constexpr QStringView kPixelsPerMetreKey = u"PixelsPerMetre";

// Scales outside this range are taken for typing errors: a plan of 10,000 pixels would span
// 1,000 km at the lowest and 1 cm at the highest.
inline constexpr double kMinPixelsPerMetre = 0.01;
inline constexpr double kMaxPixelsPerMetre = 1000000;

// The key's value: a decimal number with '.' (blanks around ignored) within the range above.
// Nothing for anything else (a comma, a unit, "nan", a negative number).
std::optional<double> parsePixelsPerMetre(QStringView text);
// The value written for `pixelsPerMetre`: a plain decimal with '.', no exponent, at most six
// digits after the point and no trailing zeros ("12.5", "40").
QString formatPixelsPerMetre(double pixelsPerMetre);

// The scale from two points clicked on the plan `metres` apart; nothing when the points are
// the same or the result falls outside the range.
std::optional<double> pixelsPerMetreBetween(QPointF a, QPointF b, double metres);

// A round length for a scale bar (1, 2 or 5 times a power of ten metres) that is at most
// `maxPixels` long at `pixelsPerMetre`, and as long as such a length can be; 0 when even the
// shortest (1 mm) does not fit.
double scaleBarMetres(double pixelsPerMetre, double maxPixels);
// "5 m", "0.5 m", "20 cm", "2 km": the bar's caption.
QString scaleBarCaption(double metres);

// Draws a scale bar into the lower left corner of `area`, the floor plan as it is painted:
// a round length of at most a quarter of the area's width, with its caption, on a light box
// that keeps it readable on any plan. `pixelsPerMetre` is in the painter's units (the plan's
// scale times the zoom it is painted at). Draws nothing without a scale or when the area is
// too small for a bar. Needs Qt Gui (library korvi_pictures).
void drawScaleBar(QPainter &painter, QRect area, double pixelsPerMetre);

} // namespace korvi
