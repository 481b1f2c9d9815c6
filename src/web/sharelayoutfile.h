#pragma once

#include "web/sharelayout.h"

namespace korvi {

struct LayoutSnapshot;

// The layout as the shared page needs it, without the floor plan: the readers of `layout` in
// their slots, placed as the map places them, and the layout file's name.
ShareLayout shareLayoutOf(const LayoutSnapshot &layout);

// shareLayoutOf() with the floor plan picture `layout` names, read from its file as a run without
// a window has it: looked for as the window looks for it (in `pictureFolder`, else beside the
// layout) and served as the file is. No plan when the layout names none or it cannot be read.
ShareLayout shareLayoutWithPlanFile(const LayoutSnapshot &layout, const QString &pictureFolder);

} // namespace korvi
