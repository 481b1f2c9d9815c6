#pragma once

#include "survey/zones.h"

class QPainter;

namespace korvi {

// Outlines of the zones with their names, in floor-plan pixels; `scale` is how many device
// pixels a plan pixel is painted at (so lines and names keep their size at any zoom). Every map
// view and picture draws zones through this, so they look the same everywhere. Needs Qt Gui.
void paintZoneOutlines(QPainter &painter, const QList<Zone> &zones, double scale = 1);

} // namespace korvi
