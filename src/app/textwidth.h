#pragma once

#include <QStringView>

namespace korvi {

// Width of a text in character cells: an East Asian wide or full-width character counts 2,
// any other character 1. Caption labels are sized by it (10 pixels per cell), which matches
// the byte count of a double-byte code page for Chinese and for ASCII names.
int displayCells(QStringView text);

} // namespace korvi
