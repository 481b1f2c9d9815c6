#include "mqtt/sitemessages.h"

#include "monitor/colourscale.h"
#include "layout/layoutcodec.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace korvi {

namespace {

constexpr int kMaxTextLength = 256;     // names, links, tags, file names
constexpr int kMaxPlanSide = 1 << 16;   // pixels
constexpr qint64 kMaxPosition = 1 << 20; // a position far off any plan is a fault

// Reads a JSON object field by field; the first fault is kept and every later read fails too.
class FieldReader
{
public:
    FieldReader(const QJsonObject &object, QString *error, const QString &where = QString())
        : m_object(object), m_error(error), m_where(where)
    {
    }
    bool ok() const { return m_ok; }
    bool fail(const QString &why)
    {
        if (m_ok && m_error)
            *m_error = m_where.isEmpty() ? why : m_where + QStringLiteral(": ") + why;
        m_ok = false;
        return false;
    }
    bool has(const char *key) const { return m_object.contains(QLatin1String(key)); }

    qint64 integer(const char *key, qint64 lo, qint64 hi)
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (!m_ok)
            return lo;
        if (!v.isDouble() || v.toDouble() != std::floor(v.toDouble()) || v.toDouble() < double(lo) ||
            v.toDouble() > double(hi)) {
            fail(QStringLiteral("\"%1\" is not a whole number in %2..%3").arg(QLatin1String(key)).arg(lo).arg(hi));
            return lo;
        }
        return qint64(v.toDouble());
    }
    double number(const char *key, double lo, double hi)
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (!m_ok)
            return lo;
        if (!v.isDouble() || !(v.toDouble() >= lo && v.toDouble() <= hi)) {
            fail(QStringLiteral("\"%1\" is not a number in %2..%3").arg(QLatin1String(key)).arg(lo).arg(hi));
            return lo;
        }
        return v.toDouble();
    }
    QString text(const char *key, bool mayBeEmpty = true)
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (!m_ok)
            return QString();
        if (!v.isString() || v.toString().size() > kMaxTextLength || (!mayBeEmpty && v.toString().isEmpty())) {
            fail(QStringLiteral("\"%1\" is not a text of up to %2 characters").arg(QLatin1String(key)).arg(kMaxTextLength));
            return QString();
        }
        return v.toString();
    }
    bool boolean(const char *key)
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (!m_ok)
            return false;
        if (!v.isBool()) {
            fail(QStringLiteral("\"%1\" is not true or false").arg(QLatin1String(key)));
            return false;
        }
        return v.toBool();
    }
    // An ISO 8601 UTC time, or null for none (when allowed): 0.
    qint64 time(const char *key, bool mayBeNull)
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (!m_ok)
            return 0;
        if (mayBeNull && (v.isNull() || v.isUndefined()))
            return 0;
        const QString s = v.toString();
        const QDateTime t = QDateTime::fromString(s, Qt::ISODateWithMs);
        if (!v.isString() || !s.endsWith(u'Z') || !t.isValid()) {
            fail(QStringLiteral("\"%1\" is not a UTC time such as 2026-01-31T12:00:00.000Z").arg(QLatin1String(key)));
            return 0;
        }
        return t.toMSecsSinceEpoch();
    }
    QJsonArray array(const char *key, int maxSize)
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (!m_ok)
            return {};
        if (!v.isArray() || v.toArray().size() > maxSize) {
            fail(QStringLiteral("\"%1\" is not a list of up to %2 entries").arg(QLatin1String(key)).arg(maxSize));
            return {};
        }
        return v.toArray();
    }
    QJsonObject object(const char *key)
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (!m_ok)
            return {};
        if (!v.isObject()) {
            fail(QStringLiteral("\"%1\" is not an object").arg(QLatin1String(key)));
            return {};
        }
        return v.toObject();
    }

private:
    QJsonObject m_object;
    QString *m_error;
    QString m_where;
    bool m_ok = true;
};

std::optional<QJsonObject> parseObject(const QByteArray &payload, qsizetype limit, QString *error)
{
    if (payload.size() > limit) {
        *error = QStringLiteral("%1 bytes, more than the %2 allowed").arg(payload.size()).arg(limit);
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(payload, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = QStringLiteral("not JSON: %1 at byte %2").arg(parseError.errorString()).arg(parseError.offset);
        return std::nullopt;
    }
    if (!document.isObject()) {
        *error = QStringLiteral("not a JSON object");
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    FieldReader fields(object, error);
    fields.integer("format", kMessageFormat, kMessageFormat);
    if (!fields.ok())
        return std::nullopt;
    return object;
}

QJsonValue timeValue(qint64 wallMs)
{
    return wallMs == 0 ? QJsonValue() : QJsonValue(isoUtc(wallMs));
}

QString prefixed(const QString &prefix, QStringView rest)
{
    return prefix.isEmpty() ? rest.toString() : prefix + u'/' + rest.toString();
}

} // namespace

QString isoUtc(qint64 wallMs)
{
    return QDateTime::fromMSecsSinceEpoch(wallMs, Qt::UTC).toString(Qt::ISODateWithMs);
}

const char *boxStateName(BoxState state)
{
    switch (state) {
    case BoxState::White:
        return "white";
    case BoxState::Grey:
        return "grey";
    case BoxState::Band:
        return "band";
    }
    return "white";
}

std::optional<LinkState> linkStateFromName(QStringView name)
{
    for (LinkState s : {LinkState::Connecting, LinkState::Connected, LinkState::Refused, LinkState::Closed,
                        LinkState::PortMissing, LinkState::PortBusy, LinkState::PortError}) {
        if (name == QLatin1String(linkStateName(s)))
            return s;
    }
    return std::nullopt;
}

QString statusTopic(const QString &prefix) { return prefixed(prefix, u"status"); }
QString layoutTopic(const QString &prefix) { return prefixed(prefix, u"layout"); }
QString planTopic(const QString &prefix) { return prefixed(prefix, u"plan"); }
QString runTopic(const QString &prefix) { return prefixed(prefix, u"run"); }
QString readerStateTopic(const QString &prefix, int slot)
{
    return prefixed(prefix, QStringLiteral("readers/%1/state").arg(slot));
}
QString readerReadingsTopic(const QString &prefix, int slot)
{
    return prefixed(prefix, QStringLiteral("readers/%1/readings").arg(slot));
}

SiteTopic classifyTopic(const QString &prefix, const QString &topic)
{
    SiteTopic result;
    QStringView rest(topic);
    if (!prefix.isEmpty()) {
        if (!topic.startsWith(prefix) || topic.size() <= prefix.size() || topic.at(prefix.size()) != u'/')
            return result;
        rest = rest.mid(prefix.size() + 1);
    }
    if (rest == u"status")
        result.kind = SiteTopic::Kind::Status;
    else if (rest == u"layout")
        result.kind = SiteTopic::Kind::Layout;
    else if (rest == u"plan")
        result.kind = SiteTopic::Kind::Plan;
    else if (rest == u"run")
        result.kind = SiteTopic::Kind::Run;
    else if (rest.startsWith(u"readers/")) {
        const QList<QStringView> levels = rest.split(u'/');
        if (levels.size() != 3)
            return result;
        // Digits only: "+3", " 3" or "03" name no slot.
        const QStringView number = levels[1];
        if (number.isEmpty() || number.size() > 3 || number.startsWith(u'0'))
            return result;
        for (QChar c : number) {
            if (!c.isDigit() || c.unicode() > '9')
                return result;
        }
        const int slot = number.toInt();
        if (!isValidSlot(slot))
            return result;
        if (levels[2] == u"state")
            result.kind = SiteTopic::Kind::ReaderState;
        else if (levels[2] == u"readings")
            result.kind = SiteTopic::Kind::ReaderReadings;
        else
            return result;
        result.slot = slot;
    }
    return result;
}

SiteLayout siteLayoutOf(const QString &site, const QString &layoutFile, const QString &tag1, const QString &tag2,
                        const QString &planName, const QSize &planSize, const QList<DeviceRecord> &devices)
{
    SiteLayout layout;
    layout.site = site;
    layout.file = layoutFile;
    layout.tag1 = tag1;
    layout.tag2 = tag2;
    layout.planName = planName;
    layout.planSize = planSize.isValid() ? planSize : QSize(0, 0);
    for (const DeviceRecord &d : devices) {
        SiteDevice device;
        device.slot = d.UnitNo;
        device.name = d.DeviceName;
        device.model = modelName(d.DeviceType);
        device.link = d.Manner == kMannerCom ? QStringLiteral("COM%1").arg(d.ComPortNo) : encodeLink(d);
        device.x = d.SavedLeft;
        device.y = d.SavedTop;
        layout.devices.append(device);
    }
    return layout;
}

QList<DeviceRecord> deviceRecordsOf(const SiteLayout &layout)
{
    QList<DeviceRecord> devices;
    for (const SiteDevice &d : layout.devices) {
        DeviceRecord record;
        record.UnitNo = d.slot;
        record.DeviceName = d.name;
        record.DeviceType = d.model == u"QL" ? kTypeQL : kTypeRM800;
        record.SavedLeft = d.x;
        record.SavedTop = d.y;
        if (d.link.startsWith(QStringLiteral("COM")))
            decodeLink(QStringView(d.link).mid(3), record);
        else
            decodeLink(d.link, record);
        devices.append(record);
    }
    return devices;
}

QByteArray encodeLayout(const SiteLayout &layout)
{
    QJsonArray devices;
    for (const SiteDevice &d : layout.devices) {
        devices.append(QJsonObject{{QStringLiteral("slot"), d.slot},
                                   {QStringLiteral("name"), d.name},
                                   {QStringLiteral("model"), d.model},
                                   {QStringLiteral("link"), d.link},
                                   {QStringLiteral("x"), d.x},
                                   {QStringLiteral("y"), d.y}});
    }
    const QJsonObject plan{{QStringLiteral("name"), layout.planName},
                           {QStringLiteral("width"), layout.planSize.width()},
                           {QStringLiteral("height"), layout.planSize.height()}};
    const QJsonObject object{{QStringLiteral("format"), kMessageFormat},
                             {QStringLiteral("site"), layout.site},
                             {QStringLiteral("file"), layout.file},
                             {QStringLiteral("tag1"), layout.tag1},
                             {QStringLiteral("tag2"), layout.tag2},
                             {QStringLiteral("plan"), plan},
                             {QStringLiteral("devices"), devices}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<SiteLayout> parseLayout(const QByteArray &payload, QString *error)
{
    const std::optional<QJsonObject> object = parseObject(payload, kMaxLayoutPayload, error);
    if (!object)
        return std::nullopt;
    FieldReader fields(*object, error);
    SiteLayout layout;
    layout.site = fields.text("site");
    layout.file = fields.text("file");
    layout.tag1 = fields.text("tag1");
    layout.tag2 = fields.text("tag2");
    const QJsonObject plan = fields.object("plan");
    const QJsonArray devices = fields.array("devices", kMaxSlot);
    if (!fields.ok())
        return std::nullopt;
    FieldReader planFields(plan, error, QStringLiteral("plan"));
    layout.planName = planFields.text("name");
    layout.planSize = QSize(int(planFields.integer("width", 0, kMaxPlanSide)),
                            int(planFields.integer("height", 0, kMaxPlanSide)));
    if (!planFields.ok())
        return std::nullopt;
    std::array<bool, kSlotTableSize> seen{};
    for (qsizetype i = 0; i < devices.size(); ++i) {
        const QString where = QStringLiteral("device %1").arg(i + 1);
        if (!devices[i].isObject()) {
            *error = where + QStringLiteral(": not an object");
            return std::nullopt;
        }
        FieldReader d(devices[i].toObject(), error, where);
        SiteDevice device;
        device.slot = int(d.integer("slot", 1, kMaxSlot));
        device.name = d.text("name", false);
        device.model = d.text("model");
        device.link = d.text("link", false);
        device.x = int(d.integer("x", -kMaxPosition, kMaxPosition));
        device.y = int(d.integer("y", -kMaxPosition, kMaxPosition));
        if (d.ok() && device.model != u"QL" && device.model != u"RM800")
            d.fail(QStringLiteral("\"model\" is neither QL nor RM800"));
        if (d.ok() && seen[device.slot])
            d.fail(QStringLiteral("slot %1 is given twice").arg(device.slot));
        if (!d.ok())
            return std::nullopt;
        seen[device.slot] = true;
        layout.devices.append(device);
    }
    std::sort(layout.devices.begin(), layout.devices.end(),
              [](const SiteDevice &a, const SiteDevice &b) { return a.slot < b.slot; });
    // A layout numbers its devices 1..n; a watcher rebuilds it that way, so a gap would put one
    // reader's states on another.
    for (qsizetype i = 0; i < layout.devices.size(); ++i) {
        if (layout.devices[i].slot != i + 1) {
            *error = QStringLiteral("slot %1 is missing; slots run 1..%2 without gaps").arg(i + 1).arg(layout.devices.size());
            return std::nullopt;
        }
    }
    return layout;
}

QByteArray encodeRun(const SiteRun &run)
{
    const QJsonObject object{{QStringLiteral("format"), kMessageFormat},
                             {QStringLiteral("running"), run.running},
                             {QStringLiteral("tag1"), run.tag1},
                             {QStringLiteral("tag2"), run.tag2},
                             {QStringLiteral("started"), timeValue(run.startMs)},
                             {QStringLiteral("dropped"), double(run.droppedReadings)}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<SiteRun> parseRun(const QByteArray &payload, QString *error)
{
    const std::optional<QJsonObject> object = parseObject(payload, kMaxRunPayload, error);
    if (!object)
        return std::nullopt;
    FieldReader fields(*object, error);
    SiteRun run;
    run.running = fields.boolean("running");
    run.tag1 = fields.text("tag1");
    run.tag2 = fields.text("tag2");
    run.startMs = fields.time("started", true);
    run.droppedReadings = fields.integer("dropped", 0, qint64(1) << 50);
    if (!fields.ok())
        return std::nullopt;
    return run;
}

QByteArray encodeReaderState(const ReaderState &state)
{
    QJsonArray boxes;
    for (int b = 0; b < 2; ++b) {
        const BoxReport &box = state.boxes[size_t(b)];
        QJsonObject o{{QStringLiteral("box"), b + 1},
                      {QStringLiteral("tag"), box.tag},
                      {QStringLiteral("state"), QLatin1String(boxStateName(box.state))}};
        if (box.state == BoxState::Band) {
            o.insert(QStringLiteral("value"), box.value);
            o.insert(QStringLiteral("band"), box.band);
            o.insert(QStringLiteral("time"), isoUtc(box.timeMs));
        }
        boxes.append(o);
    }
    const QJsonObject object{
        {QStringLiteral("format"), kMessageFormat},
        {QStringLiteral("slot"), state.slot},
        {QStringLiteral("link"), state.linkKnown ? QJsonValue(QLatin1String(linkStateName(state.link))) : QJsonValue()},
        {QStringLiteral("since"), state.linkKnown ? timeValue(state.linkSinceMs) : QJsonValue()},
        {QStringLiteral("rate"), std::round(state.reportsPerSecond * 10.0) / 10.0},
        {QStringLiteral("boxes"), boxes}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<ReaderState> parseReaderState(const QByteArray &payload, int topicSlot, QString *error)
{
    const std::optional<QJsonObject> object = parseObject(payload, kMaxStatePayload, error);
    if (!object)
        return std::nullopt;
    FieldReader fields(*object, error);
    ReaderState state;
    state.slot = int(fields.integer("slot", 1, kMaxSlot));
    if (fields.ok() && state.slot != topicSlot)
        fields.fail(QStringLiteral("slot %1 in the topic of reader %2").arg(state.slot).arg(topicSlot));
    const QJsonValue link = object->value(QStringLiteral("link"));
    if (fields.ok() && !link.isNull()) {
        const std::optional<LinkState> linkState = link.isString() ? linkStateFromName(link.toString()) : std::nullopt;
        if (!linkState)
            fields.fail(QStringLiteral("\"link\" is not a link state"));
        else {
            state.linkKnown = true;
            state.link = *linkState;
            state.linkSinceMs = fields.time("since", true);
        }
    }
    state.reportsPerSecond = fields.number("rate", 0, 1e6);
    const QJsonArray boxes = fields.array("boxes", 2);
    if (fields.ok() && boxes.size() != 2)
        fields.fail(QStringLiteral("\"boxes\" does not hold two boxes"));
    if (!fields.ok())
        return std::nullopt;
    for (int b = 0; b < 2; ++b) {
        const QString where = QStringLiteral("box %1").arg(b + 1);
        if (!boxes[b].isObject()) {
            *error = where + QStringLiteral(": not an object");
            return std::nullopt;
        }
        FieldReader f(boxes[b].toObject(), error, where);
        BoxReport &box = state.boxes[size_t(b)];
        f.integer("box", b + 1, b + 1);
        box.tag = f.text("tag");
        const QString word = f.text("state");
        if (word == u"white")
            box.state = BoxState::White;
        else if (word == u"grey")
            box.state = BoxState::Grey;
        else if (word == u"band") {
            box.state = BoxState::Band;
            box.value = int(f.integer("value", 0, 255));
            box.band = int(f.integer("band", 1, 8));
            box.timeMs = f.time("time", false);
            // A band that is not the value's own would paint a wrong colour.
            if (f.ok() && box.band != signalBandIndex(box.value) + 1)
                f.fail(QStringLiteral("band %1 is not the band of value %2").arg(box.band).arg(box.value));
        } else
            f.fail(QStringLiteral("\"state\" is not white, grey or band"));
        if (!f.ok())
            return std::nullopt;
    }
    return state;
}

QByteArray encodeReadings(int slot, const QList<Reading> &readings)
{
    QJsonArray list;
    for (const Reading &r : readings) {
        list.append(QJsonObject{{QStringLiteral("time"), isoUtc(r.time.wallMs)},
                                {QStringLiteral("tag"), QString::fromLatin1(r.tag)},
                                {QStringLiteral("box"), r.box},
                                {QStringLiteral("value"), r.value},
                                {QStringLiteral("band"), r.band}});
    }
    const QJsonObject object{{QStringLiteral("format"), kMessageFormat},
                             {QStringLiteral("slot"), slot},
                             {QStringLiteral("readings"), list}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QString newPublisherId()
{
    std::array<quint32, 4> words;
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words.data()), sizeof words).toHex());
}

namespace {

qint64 intervalFromEnvironment(const char *name, qint64 fallback)
{
    bool ok = false;
    const qint64 ms = qEnvironmentVariable(name).toLongLong(&ok);
    return ok && ms >= 100 && ms <= 3600 * 1000 ? ms : fallback;
}

} // namespace

qint64 heartbeatIntervalMs()
{
    return intervalFromEnvironment("KORVI_MQTT_HEARTBEAT_MS", 10000);
}

qint64 siteSilenceMs()
{
    return intervalFromEnvironment("KORVI_MQTT_SILENCE_MS", 30000);
}

QByteArray encodeStatus(const SiteStatus &status)
{
    QJsonObject object{{QStringLiteral("state"), status.online ? QStringLiteral("online") : QStringLiteral("offline")}};
    if (!status.publisher.isEmpty())
        object.insert(QStringLiteral("publisher"), status.publisher);
    if (status.timeMs != 0) {
        // The site's own local time and offset: the desk sees both the instant and the site's zone.
        const int offset = QDateTime::fromMSecsSinceEpoch(status.timeMs).offsetFromUtc();
        object.insert(QStringLiteral("time"), QDateTime::fromMSecsSinceEpoch(status.timeMs, Qt::OffsetFromUTC, offset)
                                                  .toString(Qt::ISODateWithMs));
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<SiteStatus> parseSiteStatus(const QByteArray &payload, QString *error)
{
    if (payload == "online" || payload == "offline")
        return SiteStatus{payload == "online", QString(), 0};
    if (payload.size() > kMaxStatusPayload) {
        *error = QStringLiteral("status of %1 bytes, more than the %2 allowed").arg(payload.size()).arg(kMaxStatusPayload);
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(payload, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        *error = QStringLiteral("status is neither online, offline nor a JSON object");
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    FieldReader fields(object, error, QStringLiteral("status"));
    SiteStatus status;
    const QString state = fields.text("state");
    if (fields.ok() && state != u"online" && state != u"offline")
        fields.fail(QStringLiteral("\"state\" is neither online nor offline"));
    status.online = state == u"online";
    if (fields.has("format"))
        fields.integer("format", kMessageFormat, kMessageFormat);
    if (fields.has("publisher")) {
        status.publisher = fields.text("publisher");
        const bool hex = status.publisher.size() == 32 &&
                         std::all_of(status.publisher.cbegin(), status.publisher.cend(), [](QChar c) {
                             return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
                         });
        if (fields.ok() && !hex)
            fields.fail(QStringLiteral("\"publisher\" is not 32 lowercase hex digits"));
    }
    if (fields.has("time") && fields.ok()) {
        // ISO 8601 with milliseconds and an offset ("+08:00") or "Z"; a time without either is
        // no instant.
        const QString text = object.value(u"time").toString();
        const QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
        static const QRegularExpression zone(QStringLiteral("(Z|[+-]\\d\\d:?\\d\\d)$"));
        if (!object.value(u"time").isString() || text.size() > 40 || !t.isValid() || !zone.match(text).hasMatch())
            fields.fail(QStringLiteral("\"time\" is not a time with its offset such as 2026-01-31T20:00:00.000+08:00"));
        else
            status.timeMs = t.toMSecsSinceEpoch();
    }
    if (!fields.ok())
        return std::nullopt;
    return status;
}

std::optional<bool> parseStatus(const QByteArray &payload, QString *error)
{
    if (const std::optional<SiteStatus> status = parseSiteStatus(payload, error))
        return status->online;
    return std::nullopt;
}

} // namespace korvi
