#pragma once

#include "web/sharetoken.h"

#include <QByteArrayView>

namespace korvi {

// What a shared link may do.
enum class ShareAccess {
    None,   // no valid token: 403, nothing served
    View,   // the map and the reader table
    Survey, // as View, and taking and undoing survey points
};

// The things a page may ask for, below /TOKEN/.
enum class ShareResource {
    NotFound, // any other path, also one that only decodes to a known one
    Page,     // "/TOKEN/" (and "/TOKEN/index.html")
    Script,   // "/TOKEN/app.js"
    Style,    // "/TOKEN/app.css"
    Words,    // "/TOKEN/words.js": the page's words in every language it speaks
    Plan,     // "/TOKEN/plan": the floor plan picture
    Socket,   // "/TOKEN/ws": the page's WebSocket
};

struct ShareRoute
{
    ShareAccess access = ShareAccess::None;
    ShareResource resource = ShareResource::NotFound;
};

// Longest request target taken at all; longer ones are refused before they are looked at.
inline constexpr qsizetype kMaxRequestTarget = 512;

// Routes a request target as it came on the wire ("/TOKEN/app.js?x"), before any decoding: the
// first segment must be one of the tokens exactly, the rest one of the fixed names exactly. No
// percent-decoding, no dot segments, no second slash: "/TOKEN/%2e%2e/x", "/TOKEN//ws" or
// "/TOKEN/a/../ws" name nothing. A query is ignored; a fragment never reaches a server.
ShareRoute routeShareRequest(QByteArrayView target, const ShareTokens &tokens);

} // namespace korvi
