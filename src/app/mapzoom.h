#pragma once

#include <algorithm>
#include <array>

namespace korvi {

// The zoom levels a zoom step goes through, as a share of the plan's own pixel size: steps land
// on round figures, and 100 % is always one of them. Below the first level, or above the last,
// steps stop at the bounds the caller gives (the "fit" zoom, 400 %).
inline constexpr std::array<double, 14> kZoomLevels{0.05, 0.1,  0.15, 0.25, 1.0 / 3, 0.5, 2.0 / 3,
                                                   0.75, 1.0, 1.25, 1.5,  2.0,     3.0, 4.0};
inline constexpr double kMaxZoom = 4.0;

// The zoom `steps` levels above (positive) or below (negative) `zoom`, kept in minimum..kMaxZoom.
inline double zoomStep(double zoom, int steps, double minimum)
{
    constexpr double slack = 1e-6; // a zoom a hair beside a level counts as on it
    for (; steps > 0; --steps) {
        const auto next = std::find_if(kZoomLevels.begin(), kZoomLevels.end(),
                                       [zoom](double level) { return level > zoom * (1 + slack); });
        zoom = next == kZoomLevels.end() ? kMaxZoom : *next;
    }
    for (; steps < 0; ++steps) {
        double lower = minimum;
        for (double level : kZoomLevels) {
            if (level < zoom * (1 - slack))
                lower = std::max(lower, level);
        }
        zoom = lower;
    }
    return std::clamp(zoom, std::min(minimum, kMaxZoom), kMaxZoom);
}

} // namespace korvi
