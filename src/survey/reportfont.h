#pragma once

#include <QFont>
#include <QStringList>

namespace korvi {

// The type of the survey report, the certificate and the zone outlines: DejaVu Sans for the Latin
// text, and for the Chinese of names from a CP950 layout (and of a translated report) WenQuanYi
// Zen Hei (fonts-wqy-zenhei, a dependency of the package; a TrueType font, which the PDF embeds
// as a subset with the characters' Unicode, so a search or pdftotext finds the words). Named
// here instead of left to the system's fallback, which depends on the fonts a machine has
// (another CJK font may have other glyph shapes, or outlines a PDF cannot embed) and on the
// platform plugin.
inline QFont reportFont(double points, bool bold)
{
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("WenQuanYi Zen Hei")});
    font.setPointSizeF(points);
    font.setBold(bold);
    // No shaping, so no ligatures: "Office" stays six letters for a search or a copy from the
    // PDF instead of "O" and the glyph "ffi".
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

} // namespace korvi
