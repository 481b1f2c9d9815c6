#pragma once

#include <QByteArray>
#include <QString>

namespace korvi {

// Asks the window manager of an X display to activate the top-level window whose title equals
// `title`, letter case ignored. The windows are those the window manager lists
// (_NET_CLIENT_LIST), their titles _NET_WM_NAME or else WM_NAME; the request is a
// _NET_ACTIVE_WINDOW message to the root window. `display` names the X display; empty means the
// one in $DISPLAY. Returns true when a window was found and the request delivered; false when
// there is no X display, no such window, or the program was built without X11 support.
bool activateX11Window(const QString &title, const QByteArray &display = QByteArray());

// Whether this build can talk to an X display.
bool x11ActivationAvailable();

} // namespace korvi
