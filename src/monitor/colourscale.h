#pragma once

#include <QString>
#include <QtGlobal>
#include <array>
#include <optional>

namespace korvi {

// One band of the signal colour scale. Colours are kept as the program's colour texts:
// Windows colour references 0x00BBGGRR, red in the low byte.
struct SignalBand
{
    int upperBound;         // a value belongs to the first band whose bound it does not exceed
    const char *caption;    // legend caption
    const char *colourText; // box and legend colour
    bool whiteCaption;      // caption colour: white, else black
};

inline constexpr std::array<SignalBand, 8> kSignalBands{{
    {100, "<=100", "0x0000ff", false},
    {120, "101~120", "0x00a5ff", false},
    {140, "121~140", "0x00ffff", false},
    {160, "141~160", "0x90ee90", false},
    {180, "161~180", "0x006400", true},
    {200, "181~200", "0xe6d8ad", true},
    {220, "201~220", "0x800000", true},
    {255, ">220", "0x800080", true},
}};

inline constexpr const char *kGreyText = "0x808080";  // seen, but no reading of this tag (or stale)
inline constexpr const char *kWhiteText = "0xffffff"; // nothing heard from the device yet

// Index 0..7 into kSignalBands for a signal value; values above 220 fall into the last band.
int signalBandIndex(int value);

// Parses a colour text ("0x00BBGGRR", decimal also accepted) into the colour reference.
std::optional<quint32> parseColourRef(QStringView text);

// A colour reference 0x00BBGGRR as 0xRRGGBB.
inline constexpr quint32 colourRefToRgb(quint32 ref)
{
    return ((ref & 0xffu) << 16) | (ref & 0xff00u) | ((ref >> 16) & 0xffu);
}

} // namespace korvi
