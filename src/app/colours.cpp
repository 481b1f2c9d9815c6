/*
 * Parses a colour text into an opaque QColor, with 0 standing in when the parse yields nothing.
 */
#include "app/colours.h"

#include "monitor/colourscale.h"

namespace korvi {

QColor colourFromText(const QString &text)
{
    const auto ref = parseColourRef(text);
    return QColor::fromRgb(ref ? colourRefToRgb(*ref) : 0u);
}

QColor colourFromText(const char *text)
{
    return colourFromText(QString::fromLatin1(text));
}

} // namespace korvi
