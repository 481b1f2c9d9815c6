#pragma once

#include <QRect>
#include <QSize>

namespace korvi {

// The window is laid out for this client area.
inline constexpr QSize kMainClientSize{1192, 566};
// Outer size of the window on the system the layout was drawn on; a work area not larger
// than this in either direction gets a full-screen window instead.
inline constexpr QSize kMainOuterSize{1200, 600};

struct WindowPlacement
{
    bool fullScreen = false;
    QRect geometry; // client-area geometry in screen coordinates
};

// Where the main window goes on a screen with the given work area (screen less task bars).
WindowPlacement placeMainWindow(const QRect &workArea, const QRect &screen);

} // namespace korvi
