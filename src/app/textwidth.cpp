/*
 * Measures text in character cells by walking its UTF-16 units, joining surrogate pairs into code
 * points and looking each one up in a sorted table of wide ranges.
 */
#include "app/textwidth.h"

#include <algorithm>
#include <array>

namespace korvi {
namespace {

struct Range
{
    char32_t first, last;
};

// East Asian Wide (W) and Fullwidth (F) blocks, sorted.
constexpr std::array<Range, 17> kWideRanges{{
    {0x1100, 0x115F},
    {0x2E80, 0x303E},
    {0x3041, 0x33FF},
    {0x3400, 0x4DBF},
    {0x4E00, 0x9FFF},
    {0xA000, 0xA4CF},
    {0xA960, 0xA97F},
    {0xAC00, 0xD7A3},
    {0xF900, 0xFAFF},
    {0xFE10, 0xFE19},
    {0xFE30, 0xFE6F},
    {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6},
    {0x1F300, 0x1F64F},
    {0x1F900, 0x1F9FF},
    {0x20000, 0x2FFFD},
    {0x30000, 0x3FFFD},
}};

bool isWide(char32_t c)
{
    // The search finds the first range starting after c, so only the one before it can hold c;
    // this needs the table sorted. 0x3040 falls after 0x303E and counts as narrow.
    auto it = std::upper_bound(kWideRanges.begin(), kWideRanges.end(), c,
                               [](char32_t v, const Range &r) { return v < r.first; });
    return it != kWideRanges.begin() && c <= std::prev(it)->last;
}

} // namespace

int displayCells(QStringView text)
{
    int cells = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        // An unpaired surrogate stays a single unit, lies in no range and counts 1.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
            ++i;
        }
        cells += isWide(c) ? 2 : 1;
    }
    return cells;
}

} // namespace korvi
