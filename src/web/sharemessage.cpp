/*
 * Checks a page's text in steps, length before JSON and type before members, and returns either a
 * complete message or one of kind Invalid with a reason. The first failed check ends the parsing,
 * so a caller need only look at the kind.
 */
#include "web/sharemessage.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <cmath>

namespace korvi {

namespace {

ShareMessage invalid(const QString &why)
{
    ShareMessage m;
    m.error = why;
    return m;
}

// Writes `out` only when the value passes. The range check comes before the cast, since converting
// a double outside int's range is undefined. So 120 and 120.0 give 120, while 120.5, "120" and
// 1000001 are refused.
bool coordinate(const QJsonValue &value, int *out)
{
    if (!value.isDouble())
        return false;
    const double d = value.toDouble();
    if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > kMaxSharePosition)
        return false;
    *out = int(d);
    return true;
}

} // namespace

ShareMessage parseShareMessage(QByteArrayView text)
{
    if (text.size() > kMaxShareMessage)
        return invalid(QStringLiteral("message too long"));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return invalid(QStringLiteral("not a JSON object"));
    const QJsonObject object = doc.object();
    const QJsonValue type = object.value(QLatin1String("type"));
    if (!type.isString())
        return invalid(QStringLiteral("no type"));
    const QString kind = type.toString();
    ShareMessage m;
    if (kind == QLatin1String("take")) {
        // The count of 3 includes the type itself, so an extra member is refused.
        if (object.size() != 3 || !coordinate(object.value(QLatin1String("x")), &m.pos.rx()) ||
            !coordinate(object.value(QLatin1String("y")), &m.pos.ry()))
            return invalid(QStringLiteral("a point needs whole-number x and y"));
        m.kind = ShareMessage::Kind::Take;
    } else if (kind == QLatin1String("undo") || kind == QLatin1String("ping")) {
        if (object.size() != 1)
            return invalid(QStringLiteral("unexpected members"));
        m.kind = kind == QLatin1String("undo") ? ShareMessage::Kind::Undo : ShareMessage::Kind::Ping;
    } else {
        return invalid(QStringLiteral("unknown type"));
    }
    return m;
}

} // namespace korvi
