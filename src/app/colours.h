#pragma once

#include <QColor>
#include <QString>

namespace korvi {

// A colour text of the program (Windows colour reference 0x00BBGGRR) as a QColor.
// Texts that do not parse give black.
QColor colourFromText(const QString &text);
QColor colourFromText(const char *text);

} // namespace korvi
