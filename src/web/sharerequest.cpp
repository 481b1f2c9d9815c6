/*
 * Judges the bytes of an HTTP request received so far: complete, refused with a status, or still
 * incomplete, which is what a default-made ShareRequestCheck stands for. checkShareRequest() goes
 * through the request line, the headers and then the body, by Content-Length or with walkChunks().
 * It keeps no state and starts from the first byte each time, so it can be called again whenever
 * the buffer has grown.
 */
#include "web/sharerequest.h"

#include <optional>

namespace korvi {

namespace {

using Verdict = ShareRequestCheck::Verdict;

ShareRequestCheck refused(int status, const char *reason)
{
    ShareRequestCheck c;
    c.verdict = Verdict::Refused;
    c.status = status;
    c.reason = QString::fromLatin1(reason);
    return c;
}

bool isTokenChar(char c)
{
    // RFC 9110 §5.6.2
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool isToken(QByteArrayView s)
{
    if (s.isEmpty())
        return false;
    for (char c : s)
        if (!isTokenChar(c))
            return false;
    return true;
}

// Only `s` is folded, so `lower` must already be in lower case. 32 is the distance from an ASCII
// capital to its small letter.
bool equalsLower(QByteArrayView s, QByteArrayView lower)
{
    if (s.size() != lower.size())
        return false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char c = s[i] >= 'A' && s[i] <= 'Z' ? char(s[i] + 32) : s[i];
        if (c != lower[i])
            return false;
    }
    return true;
}

// Digits only, no sign, no list ("5, 5"), small enough to add to a position.
std::optional<qint64> parseLength(QByteArrayView s)
{
    // Fifteen digits stay below 10^15, so neither the sum here nor adding the body's start can
    // overflow a qint64.
    if (s.isEmpty() || s.size() > 15)
        return std::nullopt;
    qint64 n = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

// The -1 for any other character is what ends the run of size digits in walkChunks().
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The chunked body from `at`: its end, or a verdict (incomplete, 400, 413).
ShareRequestCheck walkChunks(QByteArrayView bytes, qsizetype at, qsizetype limit)
{
    // At the top of each round `at` stands on a chunk's size line. With "5\r\nhello\r\n0\r\n\r\n"
    // from 0 it moves to 3 after the size line and to 10 after the data; the zero chunk puts it at
    // 13, where the empty line ends the body at 15.
    for (;;) {
        const qsizetype lineEnd = bytes.indexOf("\r\n", at);
        if (lineEnd < 0) {
            // The caller has cut `bytes` to `limit`, so a full buffer without a line end can never
            // become complete.
            if (bytes.size() >= limit)
                return refused(413, "request too large");
            // A size line has at most 8 digits and a short extension.
            if (bytes.size() - at > 256)
                return refused(400, "malformed chunk size");
            return {};
        }
        const QByteArrayView line = bytes.sliced(at, lineEnd - at);
        qsizetype digits = 0;
        qint64 size = 0;
        while (digits < line.size() && hexDigit(line[digits]) >= 0) {
            // Eight hex digits give at most 4294967295, so the sums with `at` below cannot
            // overflow. "1a" gives 1 * 16 + 10 = 26.
            if (digits == 8)
                return refused(400, "malformed chunk size");
            size = size * 16 + hexDigit(line[digits]);
            ++digits;
        }
        // A semicolon starts a chunk extension, which is passed over.
        if (digits == 0 || (digits < line.size() && line[digits] != ';'))
            return refused(400, "malformed chunk size");
        at = lineEnd + 2;
        // The last chunk has no data and no CRLF of its own, so the loop ends before those are
        // looked for.
        if (size == 0)
            break;
        // Tested before the completeness below, so a chunk that cannot fit is refused at once and
        // not waited for.
        if (at + size + 2 > limit)
            return refused(413, "request too large");
        if (bytes.size() < at + size + 2)
            return {};
        if (bytes.sliced(at + size, 2) != "\r\n")
            return refused(400, "malformed chunk");
        at += size + 2;
    }
    // Trailer lines up to an empty one.
    for (;;) {
        const qsizetype lineEnd = bytes.indexOf("\r\n", at);
        if (lineEnd < 0)
            return bytes.size() >= limit ? refused(413, "request too large") : ShareRequestCheck{};
        // A line end right at `at` is the empty line that closes the body; without trailers it
        // comes first.
        if (lineEnd == at) {
            ShareRequestCheck c;
            c.verdict = Verdict::Complete;
            c.length = at + 2;
            return c;
        }
        at = lineEnd + 2;
    }
}

} // namespace

QByteArrayView trimmedHeaderValue(QByteArrayView s)
{
    // Narrows the view without copying, so the result is only valid as long as the bytes behind
    // `s`. A value of nothing but blanks becomes empty.
    while (!s.isEmpty() && (s.front() == ' ' || s.front() == '\t'))
        s = s.sliced(1);
    while (!s.isEmpty() && (s.back() == ' ' || s.back() == '\t'))
        s.chop(1);
    return s;
}

ShareRequestCheck checkShareRequest(QByteArrayView bytes, qsizetype limit)
{
    // From here on a size equal to `limit` means the buffer is full, so each place that would ask
    // for more bytes answers 413 instead.
    if (bytes.size() > limit)
        bytes = bytes.first(limit);
    // The request line is judged as soon as it is whole, so garbage is refused at once.
    const qsizetype firstEnd = bytes.indexOf('\n');
    if (firstEnd < 0)
        return bytes.size() >= limit ? refused(413, "request too large") : ShareRequestCheck{};
    // The test for 0 comes first, as there is no byte before the line feed to look at then.
    if (firstEnd == 0 || bytes[firstEnd - 1] != '\r')
        return refused(400, "malformed request line");
    QByteArrayView requestTarget;
    {
        const QByteArrayView line = bytes.first(firstEnd - 1);
        const qsizetype sp1 = line.indexOf(' ');
        const qsizetype sp2 = sp1 < 0 ? -1 : line.indexOf(' ', sp1 + 1);
        // Exactly two spaces: in "GET / HTTP/1.1" they are at 3 and 5, and the target is the "/"
        // between them.
        if (sp1 < 0 || sp2 < 0 || line.indexOf(' ', sp2 + 1) >= 0)
            return refused(400, "malformed request line");
        const QByteArrayView target = line.sliced(sp1 + 1, sp2 - sp1 - 1);
        const QByteArrayView version = line.sliced(sp2 + 1);
        // The target must start with a slash, so "*" and absolute URLs are refused.
        if (!isToken(line.first(sp1)) || target.isEmpty() || target.front() != '/' ||
            (version != "HTTP/1.1" && version != "HTTP/1.0"))
            return refused(400, "malformed request line");
        for (char c : target)
            if (uchar(c) <= 0x20 || uchar(c) >= 0x7f)
                return refused(400, "malformed request line");
        requestTarget = target;
    }

    const qsizetype headEnd = bytes.indexOf("\r\n\r\n");
    // Every line ends in CRLF: a bare LF is a line end to some readers and not to others.
    const qsizetype scanEnd = headEnd < 0 ? bytes.size() : headEnd + 4;
    // Runs on an unfinished head too, so a bare LF is refused before the rest arrives. A finished
    // head ends the scan, as a body may hold any bytes.
    for (qsizetype i = firstEnd + 1; i < scanEnd; ++i)
        if (bytes[i] == '\n' && bytes[i - 1] != '\r')
            return refused(400, "malformed header");
    if (headEnd < 0)
        return bytes.size() >= limit ? refused(413, "request too large") : ShareRequestCheck{};

    std::optional<qint64> contentLength;
    bool chunked = false;
    bool transferEncoding = false;
    bool upgrade = false;
    QByteArrayView host, origin;
    int hosts = 0;
    // `headEnd + 2` lies just past the last header's CRLF. Without headers `headEnd` is `firstEnd
    // - 1`, and the loop does not run.
    for (qsizetype at = firstEnd + 1; at < headEnd + 2;) {
        const qsizetype end = bytes.indexOf("\r\n", at);
        const QByteArrayView line = bytes.sliced(at, end - at);
        at = end + 2;
        const qsizetype colon = line.indexOf(':');
        // No space before the colon, no folded continuation line (RFC 9112 §5.1, §5.2).
        if (colon <= 0 || !isToken(line.first(colon)))
            return refused(400, "malformed header");
        const QByteArrayView name = line.first(colon);
        const QByteArrayView value = trimmedHeaderValue(line.sliced(colon + 1));
        for (char c : value)
            if ((uchar(c) < 0x20 && c != '\t') || c == 0x7f)
                return refused(400, "malformed header");
        if (equalsLower(name, "content-length")) {
            const std::optional<qint64> n = parseLength(value);
            if (!n)
                return refused(400, "malformed Content-Length");
            // The same length given twice passes; two different ones would put the end of the body
            // in two places.
            if (contentLength && *contentLength != *n)
                return refused(400, "conflicting Content-Length headers");
            contentLength = n;
        } else if (equalsLower(name, "transfer-encoding")) {
            if (transferEncoding)
                return refused(400, "more than one Transfer-Encoding header");
            transferEncoding = true;
            // The whole value is compared, so a list such as "gzip, chunked" gets 501 as well.
            if (!equalsLower(value, "chunked"))
                return refused(501, "only the chunked transfer coding is understood");
            chunked = true;
        } else if (equalsLower(name, "upgrade")) {
            upgrade = equalsLower(value, "websocket");
        } else if (equalsLower(name, "host")) {
            host = value;
            // Counted, not compared, so two equal Host headers are refused too. None at all passes
            // and leaves `host` empty.
            ++hosts;
        } else if (equalsLower(name, "origin")) {
            origin = value;
        }
    }
    if (hosts > 1)
        return refused(400, "more than one Host header");
    // Each of the two would set the end of the body in its own way, so the pair is refused
    // whatever the values.
    if (contentLength && transferEncoding)
        return refused(400, "Content-Length beside Transfer-Encoding");

    const qsizetype bodyStart = headEnd + 4;
    ShareRequestCheck c;
    if (chunked) {
        c = walkChunks(bytes, bodyStart, limit);
        // An incomplete or refused body goes back as it is, without the fields from the head.
        if (c.verdict != Verdict::Complete)
            return c;
    } else {
        // Without a Content-Length there is no body and the request ends with its head.
        const qint64 length = contentLength.value_or(0);
        if (bodyStart + length > limit)
            return refused(413, "request too large");
        if (bytes.size() < bodyStart + length)
            return {};
        c.verdict = Verdict::Complete;
        // Counts from the first byte of the request line, so bytes after it belong to whatever
        // follows this request.
        c.length = bodyStart + length;
    }
    c.upgrade = upgrade;
    // Copied, since the views point into the caller's buffer and the result may outlive it.
    c.target = requestTarget.toByteArray();
    c.host = host.toByteArray();
    c.origin = origin.toByteArray();
    return c;
}

} // namespace korvi
