#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace korvi {

// Longest request (line, headers and any body) the share reads; a longer one gets 413.
inline constexpr qsizetype kMaxShareRequest = 8192;

// What the bytes a connection has sent so far make: not yet a whole request, one whole request
// that the HTTP server may have, or one to refuse with a status and close. Strict where HTTP
// lets two readers of the same bytes disagree (RFC 9112 §6.3, §11.2): one framing of the body
// only, bare LF and folded headers refused, so the request this check passes is the request the
// HTTP server behind it sees.
struct ShareRequestCheck
{
    enum class Verdict {
        Incomplete, // wait for more bytes
        Complete,   // `length` bytes make one request
        Refused,    // answer `status` with `reason` and close, reading no more
    };
    Verdict verdict = Verdict::Incomplete;
    int status = 0;
    QString reason;
    qsizetype length = 0;
    // Of a whole request: whether it asks for a WebSocket, its target as sent, and its Host and
    // Origin headers (empty when absent).
    bool upgrade = false;
    QByteArray target;
    QByteArray host;
    QByteArray origin;
};

// Looks at the first bytes of a connection (at most `limit` of them matter). Refuses with 413
// once the head, the declared length or the chunks received pass `limit`; with 400 a malformed
// request line, header or length, conflicting Content-Length headers and a Content-Length
// beside Transfer-Encoding; with 501 a transfer coding other than chunked.
ShareRequestCheck checkShareRequest(QByteArrayView bytes, qsizetype limit = kMaxShareRequest);

// `s` without the spaces and tabs HTTP allows around a field's value and its parts (OWS).
QByteArrayView trimmedHeaderValue(QByteArrayView s);

} // namespace korvi
