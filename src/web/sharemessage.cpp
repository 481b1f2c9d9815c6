/*
 * Parses one JSON message from a page into a ShareMessage. The checks run from the outside in,
 * length, JSON, type, then the members of that type, and the first that fails decides the refusal.
 * A failure returns a fresh message from invalid(), so no half-read values get out.
 */
#include "web/sharemessage.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <cmath>

namespace korvi {

namespace {

ShareMessage invalid(ShareRefusal why)
{
    ShareMessage m;
    m.refusal = why;
    m.error = shareRefusalText(why);
    return m;
}

bool coordinate(const QJsonValue &value, int *out)
{
    if (!value.isDouble())
        return false;
    const double d = value.toDouble();
    // 120.0 passes as 120, 1.5 does not equal its floor and fails. The range test also keeps the
    // cast to int within int's range.
    if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > kMaxSharePosition)
        return false;
    *out = int(d);
    return true;
}

} // namespace

ShareMessage parseShareMessage(QByteArrayView text)
{
    if (text.size() > kMaxShareMessage)
        return invalid(ShareRefusal::MessageTooLong);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return invalid(ShareRefusal::NotJsonObject);
    const QJsonObject object = doc.object();
    const QJsonValue type = object.value(QLatin1String("type"));
    if (!type.isString())
        return invalid(ShareRefusal::NoType);
    const QString kind = type.toString();
    ShareMessage m;
    if (kind == QLatin1String("take")) {
        // Three members that include x and y, beside the type found above, leave no room for an
        // extra one.
        if (object.size() != 3 || !coordinate(object.value(QLatin1String("x")), &m.pos.rx()) ||
            !coordinate(object.value(QLatin1String("y")), &m.pos.ry()))
            return invalid(ShareRefusal::PointNeedsWholeNumbers);
        m.kind = ShareMessage::Kind::Take;
    } else if (kind == QLatin1String("undo") || kind == QLatin1String("ping")) {
        if (object.size() != 1)
            return invalid(ShareRefusal::UnexpectedMembers);
        m.kind = kind == QLatin1String("undo") ? ShareMessage::Kind::Undo : ShareMessage::Kind::Ping;
    } else {
        return invalid(ShareRefusal::UnknownType);
    }
    return m;
}

} // namespace korvi
