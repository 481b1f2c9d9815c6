#include "web/shareroute.h"

namespace korvi {

ShareRoute routeShareRequest(QByteArrayView target, const ShareTokens &tokens)
{
    ShareRoute route;
    if (target.size() > kMaxRequestTarget || !target.startsWith('/'))
        return route;
    const qsizetype query = target.indexOf('?');
    const QByteArrayView path = query < 0 ? target : target.first(query);
    const QByteArrayView rest = path.sliced(1);
    const qsizetype slash = rest.indexOf('/');
    const QByteArrayView token = slash < 0 ? rest : rest.first(slash);
    // Both are compared, so the time taken does not tell which link a guess came near.
    const bool survey = tokenEquals(token, tokens.survey);
    const bool view = tokenEquals(token, tokens.view);
    if (survey)
        route.access = ShareAccess::Survey;
    else if (view)
        route.access = ShareAccess::View;
    else
        return route;
    if (slash < 0)
        return route; // "/TOKEN" without the slash: the page's relative links would miss it
    const QByteArrayView name = rest.sliced(slash + 1);
    if (name.isEmpty() || name == "index.html")
        route.resource = ShareResource::Page;
    else if (name == "app.js")
        route.resource = ShareResource::Script;
    else if (name == "app.css")
        route.resource = ShareResource::Style;
    else if (name == "words.js")
        route.resource = ShareResource::Words;
    else if (name == "plan")
        route.resource = ShareResource::Plan;
    else if (name == "ws")
        route.resource = ShareResource::Socket;
    return route;
}

} // namespace korvi
