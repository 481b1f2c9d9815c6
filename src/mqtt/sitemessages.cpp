/*
 * Builds and reads the topics and JSON messages by which a site is published and watched: layout,
 * run, reader state, readings and status. The encoders write compact JSON; the parsers check size
 * and syntax first, then the fields through a FieldReader, and return nothing with a reason in
 * *error at the first fault. Reader states, the frequent message, go first to a streaming reader
 * that either yields the state or declines; a declined payload is read again by the Qt path, which
 * decides and words the fault. Further functions convert a layout to and from the program's device
 * records.
 */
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
#include <cstring>
#include <rapidjson/reader.h>
#include <rapidjson/stream.h>

namespace korvi {

namespace {

constexpr int kMaxTextLength = 256;     // names, links, tags, file names
constexpr int kMaxPlanSide = 1 << 16;   // pixels
constexpr qint64 kMaxPosition = 1 << 20; // a position far off any plan is a fault

// Reads a JSON object field by field; the first fault is kept and every later read fails too.
class FieldReader
{
public:
    // `where` names the nested object in a fault, as in "device 3: ...". The object is held by
    // value, so a temporary such as devices[i].toObject() may be passed.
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

    // A missing key gives an undefined value and fails like a wrong type; 3.0 passes, 3.5 does
    // not. On a fault the result is `lo`, so it is still in range if the caller uses it before
    // looking at ok().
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
        // Put as the negation of "in range" so that a NaN, for which both comparisons are false,
        // would be refused as well.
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
        // The length counts UTF-16 units. A missing key is a fault even where an empty text is
        // allowed.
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
        // A missing key counts as null here, so a sender may leave the field out.
        if (mayBeNull && (v.isNull() || v.isUndefined()))
            return 0;
        const QString s = v.toString();
        const QDateTime t = QDateTime::fromString(s, Qt::ISODateWithMs);
        // The Z is asked for separately because Qt also takes a text without a zone, and would
        // read it as local time.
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

// The common start of the JSON parsers other than the status one. The size is compared before
// parsing, so an oversized payload costs no parse. `error` must point to a string, as these faults
// are written to it without a check.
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
    // A message of another format number is refused whole; keys that no reader asks for pass
    // unnoticed.
    fields.integer("format", kMessageFormat, kMessageFormat);
    if (!fields.ok())
        return std::nullopt;
    return object;
}

// 0 stands for "no time" and is written as null, which FieldReader::time() turns back into 0 where
// null is allowed.
QJsonValue timeValue(qint64 wallMs)
{
    return wallMs == 0 ? QJsonValue() : QJsonValue(isoUtc(wallMs));
}

// An empty prefix gives the bare leaf: "/status" would be a different topic, with an empty first
// level.
QString prefixed(const QString &prefix, QStringView rest)
{
    return prefix.isEmpty() ? rest.toString() : prefix + u'/' + rest.toString();
}

} // namespace

// Writes the 24-character form with milliseconds and Z, the one form quickUtcMs() takes.
QString isoUtc(qint64 wallMs)
{
    return QDateTime::fromMSecsSinceEpoch(wallMs, Qt::UTC).toString(Qt::ISODateWithMs);
}

// These words are part of the message format: both state readers compare against the same three
// literals, so a change here needs the same change there.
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

// Compares with linkStateName(), so the words have one source. A new LinkState has to join this
// list and the one in QuickStateReader::String(), otherwise its name is refused as no link state.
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

// Sorts a topic by what follows the prefix; one that fits nothing returns the default SiteTopic.
// With prefix "a/b", "a/b/readers/12/state" leaves "readers/12/state", then "12/state", and gives
// ReaderState with slot 12.
SiteTopic classifyTopic(const QString &prefix, const QString &topic)
{
    SiteTopic result;
    QStringView rest(topic);
    if (!prefix.isEmpty()) {
        // Starting with the prefix is not enough: "site10/run" starts with "site1". The next
        // character must be the slash, and the size test keeps at() inside the text.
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
        // readers/N/LEAF, read in place: every message of a watch comes by here.
        const QStringView levels = rest.mid(8);
        const qsizetype slash = levels.indexOf(u'/');
        // Exactly two levels must follow "readers/": "readers/3" and "readers/3/state/x" are both
        // turned away.
        if (slash < 0 || levels.indexOf(u'/', slash + 1) >= 0)
            return result;
        const QStringView leaf = levels.mid(slash + 1);
        // Digits only: "+3", " 3" or "03" name no slot.
        const QStringView number = levels.left(slash);
        if (number.isEmpty() || number.size() > 3 || number.startsWith(u'0'))
            return result;
        for (QChar c : number) {
            // isDigit() also accepts digits of other scripts, which lie above '9'.
            if (!c.isDigit() || c.unicode() > '9')
                return result;
        }
        const int slot = number.toInt();
        if (!isValidSlot(slot))
            return result;
        if (leaf == u"state")
            result.kind = SiteTopic::Kind::ReaderState;
        else if (leaf == u"readings")
            result.kind = SiteTopic::Kind::ReaderReadings;
        else
            return result;
        // Set only once the leaf is known, so a slot is not reported with a topic that was turned
        // away.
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
    // A default QSize is -1 by -1, which parseLayout() would refuse, so a missing plan is written
    // as 0 by 0.
    layout.planSize = planSize.isValid() ? planSize : QSize(0, 0);
    for (const DeviceRecord &d : devices) {
        SiteDevice device;
        device.slot = d.UnitNo;
        device.name = d.DeviceName;
        device.model = modelName(d.DeviceType);
        // A serial link is written as "COM" and its port number. That prefix is what
        // deviceRecordsOf() tells the two kinds of link apart by, so the two functions must change
        // together.
        device.link = d.Manner == kMannerCom ? QStringLiteral("COM%1").arg(d.ComPortNo) : encodeLink(d);
        device.x = d.SavedLeft;
        device.y = d.SavedTop;
        layout.devices.append(device);
    }
    return layout;
}

// The way back from siteLayoutOf(), for a watcher that has only the message. The records keep the
// order of layout.devices, which parseLayout() leaves sorted by slot.
QList<DeviceRecord> deviceRecordsOf(const SiteLayout &layout)
{
    QList<DeviceRecord> devices;
    for (const SiteDevice &d : layout.devices) {
        DeviceRecord record;
        record.UnitNo = d.slot;
        record.DeviceName = d.name;
        // Whatever is not "QL" becomes an RM800; after parseLayout() that can only be "RM800"
        // itself.
        record.DeviceType = d.model == u"QL" ? kTypeQL : kTypeRM800;
        record.SavedLeft = d.x;
        record.SavedTop = d.y;
        // "COM7" hands "7" to decodeLink(); another link is handed over whole.
        if (d.link.startsWith(QStringLiteral("COM")))
            decodeLink(QStringView(d.link).mid(3), record);
        else
            decodeLink(d.link, record);
        devices.append(record);
    }
    return devices;
}

// Each tag list gets just the layout's chosen tag, as the message carries no other choices. An
// empty tag adds no entry, rather than an empty one.
LayoutSnapshot layoutSnapshotOf(const SiteLayout &layout)
{
    LayoutSnapshot snapshot;
    snapshot.devices = deviceRecordsOf(layout);
    if (!layout.tag1.isEmpty())
        snapshot.tags1 = {layout.tag1};
    if (!layout.tag2.isEmpty())
        snapshot.tags2 = {layout.tag2};
    snapshot.tag1 = layout.tag1;
    snapshot.tag2 = layout.tag2;
    return snapshot;
}

// The keys are those parseLayout() asks for. The plan goes as name and size only; its picture is
// not part of this message.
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
    // One check covers the reads above, because after a first fault they return defaults and leave
    // *error alone.
    if (!fields.ok())
        return std::nullopt;
    FieldReader planFields(plan, error, QStringLiteral("plan"));
    layout.planName = planFields.text("name");
    layout.planSize = QSize(int(planFields.integer("width", 0, kMaxPlanSide)),
                            int(planFields.integer("height", 0, kMaxPlanSide)));
    if (!planFields.ok())
        return std::nullopt;
    // Indexed by slot number to find duplicates. Slots start at 1, so element 0 is not used.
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
    // Devices may arrive in any order; once sorted, entry i must hold slot i + 1. Slots 3 and 1
    // sort to 1 and 3, and the second entry fails with "slot 2 is missing; slots run 1..2 without
    // gaps".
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
    // The dropped count goes as a double, exact for whole numbers up to 2^53 and so for the whole
    // range parseRun() accepts. A start of 0 goes as null.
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
    // With a limit of 2^50 the comparison and the conversion from double are both exact.
    run.droppedReadings = fields.integer("dropped", 0, qint64(1) << 50);
    if (!fields.ok())
        return std::nullopt;
    return run;
}

// Writes the form the quick reader is made for. What is written here should stay within what
// QuickStateReader::result() accepts, or each message is parsed twice, the second time by the
// slower Qt path.
QByteArray encodeReaderState(const ReaderState &state)
{
    QJsonArray boxes;
    for (int b = 0; b < 2; ++b) {
        const BoxReport &box = state.boxes[size_t(b)];
        QJsonObject o{{QStringLiteral("box"), b + 1},
                      {QStringLiteral("tag"), box.tag},
                      {QStringLiteral("state"), QLatin1String(boxStateName(box.state))}};
        // Only a band box has a value, band and time. Both readers look at these three keys in
        // that state alone, so leaving them out for white and grey is no fault.
        if (box.state == BoxState::Band) {
            o.insert(QStringLiteral("value"), box.value);
            o.insert(QStringLiteral("band"), box.band);
            o.insert(QStringLiteral("time"), isoUtc(box.timeMs));
        }
        boxes.append(o);
    }
    // An unknown link is null, not a missing key: both readers take null for "not known" but
    // refuse a missing "link". The rate is rounded to one decimal, so 12.34 goes out as 12.3.
    const QJsonObject object{
        {QStringLiteral("format"), kMessageFormat},
        {QStringLiteral("slot"), state.slot},
        {QStringLiteral("link"), state.linkKnown ? QJsonValue(QLatin1String(linkStateName(state.link))) : QJsonValue()},
        {QStringLiteral("since"), state.linkKnown ? timeValue(state.linkSinceMs) : QJsonValue()},
        {QStringLiteral("rate"), std::round(state.reportsPerSecond * 10.0) / 10.0},
        {QStringLiteral("boxes"), boxes}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

namespace {

// A reader state read with RapidJSON's SAX reader straight into its values: a watch takes
// thousands a second, and Qt's JSON document with QDateTime's parsing cost several times the
// rest of the watch. It reads only what the publisher writes (ASCII, no key twice, times as
// "2026-01-31T12:00:00.000Z") and gives up on anything else, which the Qt reader then reads with
// its words for the fault; what it takes, it reads as that reader would.

// "YYYY-MM-DDTHH:MM:SS.mmmZ" only; anything else (other forms Qt takes too) gives up.
bool quickUtcMs(const char *s, size_t length, qint64 *ms)
{
    // The length is compared first, so the fixed positions after it are read only when they exist.
    if (length != 24 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':' || s[19] != '.' ||
        s[23] != 'Z')
        return false;
    const auto number = [s](int at, int digits, int *out) {
        int n = 0;
        for (int i = at; i < at + digits; ++i) {
            if (s[i] < '0' || s[i] > '9')
                return false;
            n = n * 10 + (s[i] - '0');
        }
        *out = n;
        return true;
    };
    int year, month, day, hour, minute, second, milli;
    if (!number(0, 4, &year) || !number(5, 2, &month) || !number(8, 2, &day) || !number(11, 2, &hour) ||
        !number(14, 2, &minute) || !number(17, 2, &second) || !number(20, 3, &milli))
        return false;
    // QDate knows month lengths and leap years, so 30 February gives up here. So do hour 24 and
    // second 60, leaving Qt to judge them.
    const QDate date(year, month, day);
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return false;
    // Days since 1970 times 86400000, plus the time of day. 1970-01-02T00:00:01.500Z is Julian day
    // 2440589, hence 1 day, 86400000 + 1000 + 500 = 86401500. The time of day stays below 86400000
    // and fits an int; the days are multiplied as qint64.
    constexpr qint64 kEpochJulianDay = 2440588; // 1970-01-01
    *ms = (date.toJulianDay() - kEpochJulianDay) * 86400000 + ((hour * 60 + minute) * 60 + second) * 1000 + milli;
    return true;
}

constexpr int kMaxQuickBrackets = 32;

// The length is compared first, so memcmp() stays inside `s`, which need not end in a NUL.
bool quickWord(const char *s, size_t length, const char *word)
{
    return length == std::strlen(word) && std::memcmp(s, word, length) == 0;
}

// RapidJSON calls one method per token, in document order; returning false stops the parse, which
// makes the payload go to the Qt reader. Key() notes the field, the value methods store into the
// Scalar that slot() finds for it, and result() judges the whole at the end. In {"boxes":[{"box":1
// the depth goes 1, 2, 3 and the 1 lands in m_boxes[0][0]. An object serves one message, since
// nothing resets its counters.
class QuickStateReader : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, QuickStateReader>
{
public:
    // The fields read; a field's value is kept as read, and judged at the end.
    enum Field { Format, Slot, Link, Since, Rate, Boxes, BoxNumber, Tag, State, Value, Band, Time, Other };
    // Missing also means "not seen yet", which is how a repeated key is noticed. Other marks a
    // value that is there but of a type no field wants: a bool, a list or an object. The remaining
    // members count only together with the kind they belong to.
    struct Scalar
    {
        enum class Kind { Missing, Null, Number, Text, Other } kind = Kind::Missing;
        double number = 0;
        qint64 ms = 0;       // a time field's text in the quick form
        bool quickTime = false;
        int word = -1;       // the link state's or box state's index among its words
        QString text;        // the tag
    };

    bool StartObject()
    {
        // Inside a value being read past, only the nesting is counted, so that end() can tell
        // where the value closes.
        if (m_skip > 0)
            return ++m_skip, true;
        if (m_depth == 0)
            return ++m_depth, true;
        if (m_depth == 2 && m_inBoxes) {
            // A third box stops the parse, which also keeps m_boxCount - 1 within m_boxes. Fewer
            // than two is noticed in result().
            if (++m_boxCount > 2)
                return false;
            m_field = Other;
            return ++m_depth, true;
        }
        return startOther();
    }
    bool StartArray()
    {
        if (m_skip > 0)
            return ++m_skip, true;
        if (m_depth == 1 && m_field == Boxes) {
            // Marks the list as seen, so a second "boxes" key is refused instead of adding its
            // boxes to the first list's.
            if (!take(Boxes, Scalar::Kind::Other))
                return false;
            m_inBoxes = true;
            return ++m_depth, true;
        }
        // Neither a list as the whole document nor a list standing where a box should be is a
        // state.
        if (m_depth == 0 || (m_depth == 2 && m_inBoxes))
            return false;
        return startOther();
    }
    bool EndObject(rapidjson::SizeType) { return end(); }
    bool EndArray(rapidjson::SizeType)
    {
        // Must come before end(), which lowers the depth: at this point 2 still means the boxes
        // list itself.
        if (m_skip == 0 && m_depth == 2)
            m_inBoxes = false;
        return end();
    }
    bool Key(const char *s, rapidjson::SizeType length, bool)
    {
        if (m_skip > 0)
            return true;
        static constexpr std::pair<const char *, Field> kTop[] = {
            {"format", Format}, {"slot", Slot}, {"link", Link}, {"since", Since}, {"rate", Rate}, {"boxes", Boxes}};
        static constexpr std::pair<const char *, Field> kBox[] = {
            {"box", BoxNumber}, {"tag", Tag}, {"state", State}, {"value", Value}, {"band", Band}, {"time", Time}};
        // An unknown key stays Other; slot() then finds no place for its value and the value is
        // ignored, as the Qt reader ignores it.
        m_field = Other;
        // Outside a skipped value a key occurs only at depth 1, in the state, or at depth 3, in a
        // box. "tag" at the top is therefore an unknown key, not a box's tag.
        if (m_depth == 1) {
            for (const auto &[name, field] : kTop)
                m_field = quickWord(s, length, name) ? field : m_field;
        } else {
            for (const auto &[name, field] : kBox)
                m_field = quickWord(s, length, name) ? field : m_field;
        }
        return true;
    }
    bool Null() { return scalar(Scalar::Kind::Null); }
    bool Bool(bool) { return scalar(Scalar::Kind::Other); }
    // The number callbacks all go through double. The ranges checked later end at 1e6 or below, so
    // a number too large to be exact is refused anyway.
    bool Int(int n) { return number(n); }
    bool Uint(unsigned n) { return number(n); }
    bool Int64(int64_t n) { return number(double(n)); }
    bool Uint64(uint64_t n) { return number(double(n)); }
    bool Double(double n) { return number(n); }
    // Turns the text into a time, a word index or a tag while it is at hand, so result() needs no
    // pointer into the parse buffer.
    bool String(const char *s, rapidjson::SizeType length, bool)
    {
        if (m_skip > 0)
            return true;
        if (m_depth == 2)
            return false; // a box that is not an object
        Scalar *field = slot();
        if (!field)
            return true;
        if (field->kind != Scalar::Kind::Missing)
            return false; // a key twice
        field->kind = Scalar::Kind::Text;
        // Tried on each text kept, whichever its field. A failure only leaves quickTime false, and
        // that is looked at for "since" and a box's "time" alone.
        field->quickTime = quickUtcMs(s, length, &field->ms);
        if (m_field == Link) {
            for (LinkState state : {LinkState::Connecting, LinkState::Connected, LinkState::Refused, LinkState::Closed,
                                    LinkState::PortMissing, LinkState::PortBusy, LinkState::PortError}) {
                if (quickWord(s, length, linkStateName(state)))
                    field->word = int(state);
            }
        } else if (m_field == State) {
            field->word = quickWord(s, length, "white") ? int(BoxState::White)
                          : quickWord(s, length, "grey") ? int(BoxState::Grey)
                          : quickWord(s, length, "band") ? int(BoxState::Band)
                                                         : -1;
        } else if (m_field == Tag) {
            field->text = QString::fromUtf8(s, qsizetype(length));
        }
        return true;
    }

    // The state read, or nothing when the Qt reader is to judge.
    std::optional<ReaderState> result(int topicSlot) const
    {
        // The same test as FieldReader::integer(): 8 and 8.0 pass, 8.5 and a missing field do not.
        const auto whole = [](const Scalar &f, double lo, double hi) {
            return f.kind == Scalar::Kind::Number && f.number == std::floor(f.number) && f.number >= lo && f.number <= hi;
        };
        const Scalar &link = m_top[Link];
        const Scalar &since = m_top[Since];
        const Scalar &rate = m_top[Rate];
        // The slot must be the topic's own, as in the Qt reader. Returning nothing is no verdict
        // on the message; it only passes it on.
        if (!whole(m_top[Format], kMessageFormat, kMessageFormat) || !isValidSlot(topicSlot) ||
            !whole(m_top[Slot], topicSlot, topicSlot) || m_boxCount != 2 || !(rate.kind == Scalar::Kind::Number) ||
            !(rate.number >= 0 && rate.number <= 1e6))
            return std::nullopt;
        ReaderState state;
        state.slot = topicSlot;
        state.reportsPerSecond = rate.number;
        if (link.kind == Scalar::Kind::Text && link.word >= 0) {
            state.linkKnown = true;
            state.link = LinkState(link.word);
            // A missing or null "since" is allowed and leaves linkSinceMs as ReaderState starts
            // it. A time in another form is passed on, since Qt may still be able to read it.
            if (since.kind == Scalar::Kind::Text && since.quickTime)
                state.linkSinceMs = since.ms;
            else if (since.kind != Scalar::Kind::Missing && since.kind != Scalar::Kind::Null)
                return std::nullopt;
        } else if (link.kind != Scalar::Kind::Null) {
            return std::nullopt;
        }
        for (int b = 0; b < 2; ++b) {
            const Scalar *f = m_boxes[b];
            BoxReport &box = state.boxes[size_t(b)];
            // Boxes must come in order, box 1 and then box 2, because their place in the list
            // decides where they are stored. The word is -1 when the state is none of the three.
            if (!whole(f[BoxNumber - BoxNumber], b + 1, b + 1) || f[Tag - BoxNumber].kind != Scalar::Kind::Text ||
                f[Tag - BoxNumber].text.size() > kMaxTextLength || f[State - BoxNumber].kind != Scalar::Kind::Text ||
                f[State - BoxNumber].word < 0)
                return std::nullopt;
            box.tag = f[Tag - BoxNumber].text;
            box.state = BoxState(f[State - BoxNumber].word);
            if (box.state != BoxState::Band)
                continue;
            const Scalar &value = f[Value - BoxNumber];
            const Scalar &band = f[Band - BoxNumber];
            const Scalar &time = f[Time - BoxNumber];
            // The value's range is checked before signalBandIndex() is asked. Its index counts
            // from 0 and the message's band from 1, so index 2 has to come with band 3.
            if (!whole(value, 0, 255) || !whole(band, 1, 8) || time.kind != Scalar::Kind::Text || !time.quickTime ||
                int(band.number) != signalBandIndex(int(value.number)) + 1)
                return std::nullopt;
            box.value = int(value.number);
            box.band = int(band.number);
            box.timeMs = time.ms;
        }
        return state;
    }

private:
    // The field the value now read belongs to; nullptr for one not looked at.
    Scalar *slot()
    {
        if (m_field == Other)
            return nullptr;
        // A field has a place only at its own level, which also keeps the index inside m_top or
        // m_boxes.
        if (m_depth == 1)
            return m_field < BoxNumber ? &m_top[m_field] : nullptr;
        // The count was raised when the box opened, so the first box is index 0.
        if (m_depth == 3 && m_boxCount >= 1)
            return m_field >= BoxNumber ? &m_boxes[m_boxCount - 1][m_field - BoxNumber] : nullptr;
        return nullptr;
    }
    // Notes that a field is there and of what kind. A field seen before gives false and so ends
    // the quick reading; an ignored one gives true and stores nothing.
    bool take(Field field, Scalar::Kind kind)
    {
        m_field = field;
        Scalar *f = slot();
        if (!f)
            return true;
        if (f->kind != Scalar::Kind::Missing)
            return false;
        f->kind = kind;
        return true;
    }
    bool scalar(Scalar::Kind kind)
    {
        if (m_skip > 0)
            return true;
        if (m_depth == 2)
            return false;
        return take(m_field, kind);
    }
    bool number(double n)
    {
        // scalar() comes first, so a repeated key is refused before the earlier number could be
        // overwritten.
        if (!scalar(Scalar::Kind::Number))
            return false;
        // Inside a value read past, this can reach the field holding that value. Its kind stays
        // Other, and result() uses a number only with kind Number.
        if (Scalar *f = slot())
            f->number = n;
        return true;
    }
    // A list or object where no field of the state has one: read past (it counts as there).
    bool startOther()
    {
        if (m_depth == 2)
            return false;
        if (!take(m_field, Scalar::Kind::Other))
            return false;
        // Counts the list or object just opened; m_depth stands still until its end brings this
        // back to 0. For {"a":[1]} as a field's value it goes 1, 2, 1, 0.
        m_skip = 1;
        return true;
    }
    bool end()
    {
        if (m_skip > 0)
            return --m_skip, true;
        --m_depth;
        return true;
    }

    // 0 outside the document, 1 in the state object, 2 in the boxes list, 3 in a box. Values read
    // past are not counted.
    int m_depth = 0;
    int m_skip = 0; // depth inside a value read past
    bool m_inBoxes = false;
    int m_boxCount = 0;
    Field m_field = Other;
    // Indexed by Field directly, and m_boxes by Field less BoxNumber. This rests on the order of
    // the enum: top-level fields before BoxNumber, box fields from there up to Other, which must
    // stay last.
    Scalar m_top[BoxNumber];
    Scalar m_boxes[2][Other - BoxNumber];
};

std::optional<ReaderState> quickReaderState(const QByteArray &payload, int topicSlot)
{
    // The size limit also guards the fixed buffer copied into below. Leading blanks are legal JSON
    // but are left to the Qt reader.
    if (payload.size() > kMaxStatePayload || !payload.startsWith('{'))
        return std::nullopt;
    // ASCII (the Qt reader checks UTF-8), no NUL (the copy below ends there), and few brackets: the
    // reader recurses into each, and a state has four.
    unsigned char any = 0;
    int brackets = 0;
    for (const char c : payload) {
        any |= static_cast<unsigned char>(c);
        // Brackets inside texts count too, so the sum is at least the real nesting depth. A tag
        // full of them merely takes the slower path.
        brackets += c == '[' || c == '{';
        if (c == '\0')
            return std::nullopt;
    }
    if ((any & 0x80) || brackets > kMaxQuickBrackets)
        return std::nullopt;
    // Read in place in a copy: the reader then needs no memory of its own.
    char text[kMaxStatePayload + 1];
    // The copy is needed because in-place parsing writes decoded texts and terminators over its
    // input, and the payload is const.
    std::memcpy(text, payload.constData(), size_t(payload.size()));
    text[payload.size()] = '\0';
    rapidjson::InsituStringStream stream(text);
    rapidjson::Reader reader;
    QuickStateReader handler;
    // Malformed JSON and a refusal by the handler both end here, and both leave the judgement to
    // the Qt reader.
    if (reader.Parse<rapidjson::kParseInsituFlag>(stream, handler).IsError())
        return std::nullopt;
    return handler.result(topicSlot);
}

} // namespace

// *error is written only on the second path, so a state taken by the quick reader leaves it
// untouched.
std::optional<ReaderState> parseReaderState(const QByteArray &payload, int topicSlot, QString *error)
{
    if (std::optional<ReaderState> state = quickReaderState(payload, topicSlot))
        return state;
    return parseReaderStateWithQtJson(payload, topicSlot, error);
}

// The deciding reader, and the one that words the faults. A rule tightened here has to be
// tightened in QuickStateReader::result() too, since a payload accepted there does not get this
// far.
std::optional<ReaderState> parseReaderStateWithQtJson(const QByteArray &payload, int topicSlot, QString *error)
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
    // null means the link is not known, and "since" is then not looked at. A missing key is
    // undefined rather than null, so it goes on to the fault below.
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
    // Must precede the loop: only now is it certain that boxes[0] and boxes[1] exist.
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
        // Read only for its check: the number must match the box's place in the list.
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

// Keeps the order of `readings`; an empty list still gives a valid message with an empty array.
// The tag's bytes are taken as Latin-1, so each byte becomes one character.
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

// Four 32-bit words from the system's random source, 16 bytes, give 32 lowercase hex digits,
// exactly the form parseSiteStatus() demands. Byte order does not matter for random words.
QString newPublisherId()
{
    std::array<quint32, 4> words;
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words.data()), sizeof words).toHex());
}

namespace {

// An unset variable or one that is no whole number gives the fallback. So does one outside 100 ms
// to one hour, as it is not clamped: "50" for the heartbeat gives 10000, not 100.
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

// The default is three default heartbeats. The two are set separately, so raising the heartbeat
// does not raise this one.
qint64 siteSilenceMs()
{
    return intervalFromEnvironment("KORVI_MQTT_SILENCE_MS", 30000);
}

// An unknown publisher or time is left out rather than written as null, because parseSiteStatus()
// refuses a null in either field.
QByteArray encodeStatus(const SiteStatus &status)
{
    QJsonObject object{{QStringLiteral("state"), status.online ? QStringLiteral("online") : QStringLiteral("offline")}};
    if (!status.publisher.isEmpty())
        object.insert(QStringLiteral("publisher"), status.publisher);
    if (status.timeMs != 0) {
        // The site's own local time and offset: the desk sees both the instant and the site's zone.
        const int offset = QDateTime::fromMSecsSinceEpoch(status.timeMs).offsetFromUtc();
        // The offset is the one in force at the stamped instant, not now, so a change to or from
        // summer time comes out right. 12:00 UTC at a site eight hours ahead is written as
        // 20:00:00.000+08:00.
        object.insert(QStringLiteral("time"), QDateTime::fromMSecsSinceEpoch(status.timeMs, Qt::OffsetFromUTC, offset)
                                                  .toString(Qt::ISODateWithMs));
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<SiteStatus> parseSiteStatus(const QByteArray &payload, QString *error)
{
    // The bare words are a complete status too, with neither publisher nor time.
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
    // Optional here, unlike in the messages that go through parseObject(); encodeStatus() writes
    // none. If given, it must still match.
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
        // The pattern is compiled once, at the first status with a time. It is needed beside
        // isValid(), since Qt also finds a time without a zone valid and takes it as local.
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

// For callers that need only online or offline. The whole status is still checked, so a bad
// publisher or time gives nothing here as well.
std::optional<bool> parseStatus(const QByteArray &payload, QString *error)
{
    if (const std::optional<SiteStatus> status = parseSiteStatus(payload, error))
        return status->online;
    return std::nullopt;
}

} // namespace korvi
