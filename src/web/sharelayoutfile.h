#pragma once

#include "web/sharelayout.h"

namespace korvi {

// The layout as the shared page needs it, read from a layout file as an unattended run reads it:
// the readers in the slots the window would give them and the floor plan picture it names, looked
// for as the window looks for it (in `pictureFolder`, else beside the layout), served as the file
// is. No plan when the layout names none or it cannot be read.
ShareLayout shareLayoutFromFile(const QString &layoutPath, const QString &pictureFolder);

} // namespace korvi
