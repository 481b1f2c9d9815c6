// Any bytes as a page's WebSocket message, as a request target, as the first bytes of a
// connection and as a browser's Accept-Language: the parser either refuses with a reason or gives
// a known action with coordinates in range; a target names a resource only with one of the tokens
// exactly as its first segment; the share's front finds a whole request only within the limit,
// and the same one with more after it; any header picks one of the page's languages.
#include "web/sharelanguage.h"
#include "web/sharemessage.h"
#include "web/sharerequest.h"
#include "web/shareroute.h"

#include <QByteArray>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

const korvi::ShareTokens kTokens{"0123456789abcdef0123456789abcdef", "fedcba9876543210fedcba9876543210"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const korvi::ShareMessage m = korvi::parseShareMessage(bytes);
    check((m.kind == korvi::ShareMessage::Kind::Invalid) == !m.error.isEmpty());
    check(m.error == korvi::shareRefusalText(m.refusal));
    check(m.kind == korvi::ShareMessage::Kind::Invalid || bytes.size() <= korvi::kMaxShareMessage);
    if (m.kind == korvi::ShareMessage::Kind::Take)
        check(qAbs(m.pos.x()) <= korvi::kMaxSharePosition && qAbs(m.pos.y()) <= korvi::kMaxSharePosition);

    const korvi::ShareRoute route = korvi::routeShareRequest(bytes, kTokens);
    if (route.access != korvi::ShareAccess::None) {
        const QByteArrayView token = route.access == korvi::ShareAccess::View ? kTokens.view : kTokens.survey;
        check(bytes.size() > token.size() && bytes[0] == '/' && bytes.sliced(1, token.size()) == token);
    }
    if (route.resource != korvi::ShareResource::NotFound) {
        const qsizetype query = bytes.indexOf('?');
        const QByteArrayView path = query < 0 ? bytes : bytes.first(query);
        check(route.access != korvi::ShareAccess::None && !path.contains("..") && !path.contains('%') &&
              !path.sliced(1).contains("//"));
    }

    const korvi::ShareRequestCheck request = korvi::checkShareRequest(bytes);
    using Verdict = korvi::ShareRequestCheck::Verdict;
    check((request.verdict == Verdict::Refused) == (request.status != 0));
    check(request.verdict != Verdict::Refused || !request.reason.isEmpty());
    if (request.verdict == Verdict::Complete) {
        check(request.length > 0 && request.length <= bytes.size() && request.length <= korvi::kMaxShareRequest);
        const korvi::ShareRequestCheck prefix = korvi::checkShareRequest(bytes.first(request.length));
        check(prefix.verdict == Verdict::Complete && prefix.length == request.length);
    }

    const korvi::ShareLanguage language = korvi::pickShareLanguage(bytes);
    check(language == korvi::ShareLanguage::English || language == korvi::ShareLanguage::TraditionalChinese);
    return 0;
}
