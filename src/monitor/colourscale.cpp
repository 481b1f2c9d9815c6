/*
 * Finds the band of a signal value and turns colour texts into numbers.
 */
#include "monitor/colourscale.h"

namespace korvi {

int signalBandIndex(int value)
{
    // This relies on ascending bounds: 150 exceeds 100, 120 and 140 and stops at 160, giving index
    // 3.
    for (int i = 0; i < int(kSignalBands.size()); ++i) {
        if (value <= kSignalBands[i].upperBound)
            return i;
    }
    return int(kSignalBands.size()) - 1;
}

std::optional<quint32> parseColourRef(QStringView text)
{
    bool ok = false;
    const QStringView t = text.trimmed();
    quint32 value = 0;
    if (t.startsWith(u"0x", Qt::CaseInsensitive))
        value = t.mid(2).toUInt(&ok, 16);
    else
        value = t.toUInt(&ok, 10);
    if (!ok || value > 0xffffffu)
        return std::nullopt;
    return value;
}

} // namespace korvi
