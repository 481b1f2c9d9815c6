#include "tools/x11activation.h"

#if KORVI_HAVE_XCB

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace korvi {

namespace {

struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};
template <class T> using XcbReply = std::unique_ptr<T, FreeDeleter>;

struct ConnectionCloser
{
    void operator()(xcb_connection_t *c) const { xcb_disconnect(c); }
};

// The atom of `name`, or XCB_ATOM_NONE when the server does not know it (then nothing uses it).
xcb_atom_t existingAtom(xcb_connection_t *c, const char *name)
{
    const XcbReply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(std::strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

struct Property
{
    xcb_atom_t type = XCB_ATOM_NONE;
    QByteArray bytes;
};

Property readProperty(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property)
{
    Property p;
    if (property == XCB_ATOM_NONE)
        return p;
    // 64 Ki units of 32 bits: far more than any title or window list holds.
    const XcbReply<xcb_get_property_reply_t> r(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1u << 16), nullptr));
    if (!r || r->type == XCB_ATOM_NONE)
        return p;
    p.type = r->type;
    const int length = xcb_get_property_value_length(r.get());
    p.bytes = QByteArray(static_cast<const char *>(xcb_get_property_value(r.get())), length);
    return p;
}

struct Atoms
{
    xcb_atom_t clientList;
    xcb_atom_t activeWindow;
    xcb_atom_t netWmName;
    xcb_atom_t utf8String;
};

QString windowTitle(xcb_connection_t *c, xcb_window_t w, const Atoms &atoms)
{
    const Property net = readProperty(c, w, atoms.netWmName);
    if (net.type != XCB_ATOM_NONE)
        return QString::fromUtf8(net.bytes);
    const Property old = readProperty(c, w, XCB_ATOM_WM_NAME);
    if (old.type == XCB_ATOM_NONE)
        return QString();
    // WM_NAME is Latin-1 (type STRING); some programs store UTF-8 there and say so.
    return old.type == atoms.utf8String ? QString::fromUtf8(old.bytes) : QString::fromLatin1(old.bytes);
}

} // namespace

bool x11ActivationAvailable()
{
    return true;
}

bool activateX11Window(const QString &title, const QByteArray &display)
{
    if (display.isEmpty() && qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    int screenNumber = 0;
    const std::unique_ptr<xcb_connection_t, ConnectionCloser> conn(
        xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screenNumber));
    xcb_connection_t *c = conn.get();
    if (!c || xcb_connection_has_error(c))
        return false;

    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem)
        return false;
    const xcb_window_t root = it.data->root;

    const Atoms atoms{existingAtom(c, "_NET_CLIENT_LIST"), existingAtom(c, "_NET_ACTIVE_WINDOW"),
                      existingAtom(c, "_NET_WM_NAME"), existingAtom(c, "UTF8_STRING")};
    if (atoms.clientList == XCB_ATOM_NONE || atoms.activeWindow == XCB_ATOM_NONE)
        return false; // no window manager that lists and activates windows

    const Property list = readProperty(c, root, atoms.clientList);
    if (list.type != XCB_ATOM_WINDOW)
        return false;
    std::vector<xcb_window_t> windows(size_t(list.bytes.size()) / sizeof(xcb_window_t));
    std::memcpy(windows.data(), list.bytes.constData(), windows.size() * sizeof(xcb_window_t));

    for (const xcb_window_t w : windows) {
        if (windowTitle(c, w, atoms).compare(title, Qt::CaseInsensitive) != 0)
            continue;
        xcb_client_message_event_t ev;
        std::memset(&ev, 0, sizeof ev);
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = w;
        ev.type = atoms.activeWindow;
        ev.data.data32[0] = 2; // on the user's behalf, as a task bar does: not refused as focus stealing
        ev.data.data32[1] = XCB_CURRENT_TIME;
        ev.data.data32[2] = XCB_WINDOW_NONE;
        const xcb_void_cookie_t sent = xcb_send_event_checked(
            c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
            reinterpret_cast<const char *>(&ev));
        // Waiting for the reply also makes sure the request went out before the connection closes.
        const XcbReply<xcb_generic_error_t> error(xcb_request_check(c, sent));
        return !error;
    }
    return false;
}

} // namespace korvi

#else // built without the X11 client library: there is nothing to activate

namespace korvi {

bool x11ActivationAvailable()
{
    return false;
}

bool activateX11Window(const QString &, const QByteArray &)
{
    return false;
}

} // namespace korvi

#endif
