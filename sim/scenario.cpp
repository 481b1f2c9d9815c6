/*
 * Turns a JSON scenario, or the text of --reader and --faults options, into checked settings for
 * readers, tags, faults and the walker. JSON enters through parseScenario and is handed down to
 * one helper per object; each --reader text goes through parseReaderOption. Both leave rules that
 * depend on the reader's model or on the other readers to finishReaders, which has to run last,
 * once the caller has filled in the addresses. Errors travel up as a message and an empty string
 * means success; after an error the output may be partly filled, so the caller must drop it.
 */
#include "scenario.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringList>

#include <cmath>

namespace korvi::sim {

namespace {

constexpr double MaxRate = 2000;
// One day. Bounds drop intervals, walker pauses and sequence steps alike.
constexpr double MaxSeconds = 24 * 3600;

// Refuses a misspelt key with a list of the known ones; passed over in silence, it would leave a
// default in force without anyone noticing.
QString checkKeys(const QJsonObject &obj, const QStringList &allowed, const QString &where)
{
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        if (!allowed.contains(it.key()))
            return QStringLiteral("%1: unknown key \"%2\" (known: %3)")
                .arg(where, it.key(), allowed.join(", "));
    }
    return {};
}

// A missing key arrives here as an undefined value and fails isDouble(), so calling this without a
// contains() test makes the key required. *out is written on success only.
QString readInt(const QJsonValue &v, int min, int max, const QString &what, int *out)
{
    const double d = v.toDouble(NAN);
    // The range is tested on the double, before the cast, since converting an out-of-range double
    // to int is undefined. 5.0 passes as 5; 5.5 fails because floor gives 5.
    if (!v.isDouble() || d != std::floor(d) || d < min || d > max)
        return QStringLiteral("%1 must be a whole number from %2 to %3").arg(what).arg(min).arg(max);
    *out = int(d);
    return {};
}

// minExclusive makes the lower bound itself invalid, for rates, speeds, distances and durations
// that must not be zero. A missing key fails as in readInt.
QString readDouble(const QJsonValue &v, double min, double max, bool minExclusive, const QString &what,
                   double *out)
{
    const double d = v.toDouble(NAN);
    // The comparisons are negated so that NaN fails them: a plain d > max would be false for NaN
    // and let it through.
    if (!v.isDouble() || !(minExclusive ? d > min : d >= min) || !(d <= max))
        return QStringLiteral("%1 must be a number %2 %3 and at most %4")
            .arg(what, minExclusive ? "above" : "from")
            .arg(min)
            .arg(max);
    *out = d;
    return {};
}

QString readBool(const QJsonValue &v, const QString &what, bool *out)
{
    if (!v.isBool())
        return QStringLiteral("%1 must be true or false").arg(what);
    *out = v.toBool();
    return {};
}

// Accepts 2048, "2048", "0x0800".
bool parseWord(const QString &text, quint16 *out)
{
    bool ok = false;
    // Base 0 lets the prefix decide: "0x0800" gives 2048, and a leading 0 means octal, so "0100"
    // gives 64.
    const uint v = text.trimmed().toUInt(&ok, 0);
    if (!ok || v > 0xFFFF)
        return false;
    *out = quint16(v);
    return true;
}

// Accepts ASCII 0x20 to 0x7E. Empty text passes, so a caller that needs a fixed length has to
// check that as well.
bool isPrintable(QByteArrayView text)
{
    for (char c : text) {
        if (quint8(c) < 0x20 || quint8(c) > 0x7E)
            return false;
    }
    return true;
}

// A key left out keeps the value *out already has. Each step runs only while err is empty, so the
// first problem found is the one reported.
QString parseFaultsObject(const QJsonValue &value, const QString &where, FaultConfig *out)
{
    if (!value.isObject())
        return QStringLiteral("%1: \"faults\" must be an object").arg(where);
    const QJsonObject obj = value.toObject();
    QString err = checkKeys(obj, {"junk", "split", "drop_every"}, where + " faults");
    if (err.isEmpty() && obj.contains("junk"))
        err = readDouble(obj["junk"], 0, 1, false, where + " faults: \"junk\"", &out->junk);
    if (err.isEmpty() && obj.contains("split"))
        err = readDouble(obj["split"], 0, 1, false, where + " faults: \"split\"", &out->split);
    if (err.isEmpty() && obj.contains("drop_every"))
        err = readDouble(obj["drop_every"], 0, MaxSeconds, false, where + " faults: \"drop_every\"",
                         &out->dropEvery);
    return err;
}

// Bounds coordinates, and also the path loss and shadowing distances and the walker's speed.
constexpr double MaxCoordinate = 100000;

// [x, y] in floor-plan pixels.
QString readPoint(const QJsonValue &v, const QString &what, QPointF *out)
{
    // toArray() gives an empty array for any other type, and the size is tested before the
    // elements are looked at.
    const QJsonArray a = v.toArray();
    if (!v.isArray() || a.size() != 2 || !a[0].isDouble() || !a[1].isDouble() ||
        std::abs(a[0].toDouble()) > MaxCoordinate || std::abs(a[1].toDouble()) > MaxCoordinate)
        return QStringLiteral("%1 must be [x, y] in floor-plan pixels").arg(what);
    *out = QPointF(a[0].toDouble(), a[1].toDouble());
    return {};
}

// Each key is optional and overwrites just its own default in PathLoss, so an object with "slope"
// alone changes nothing but the slope.
QString parsePathLoss(const QJsonValue &value, const QString &where, PathLoss *out)
{
    const QString w = where + " pathloss";
    if (!value.isObject())
        return QStringLiteral("%1 must be an object").arg(w);
    const QJsonObject obj = value.toObject();
    QString err = checkKeys(obj, {"value0", "offset", "distance0", "slope", "noise", "cutoff"}, w);
    if (err.isEmpty() && obj.contains("value0"))
        err = readDouble(obj["value0"], 0, 255, false, w + ": \"value0\"", &out->value0);
    if (err.isEmpty() && obj.contains("offset"))
        err = readDouble(obj["offset"], -255, 255, false, w + ": \"offset\"", &out->offset);
    if (err.isEmpty() && obj.contains("distance0"))
        err = readDouble(obj["distance0"], 0, MaxCoordinate, true, w + ": \"distance0\"", &out->distance0);
    if (err.isEmpty() && obj.contains("slope"))
        err = readDouble(obj["slope"], 0, 1000, false, w + ": \"slope\"", &out->slope);
    if (err.isEmpty() && obj.contains("noise"))
        err = readDouble(obj["noise"], 0, 100, false, w + ": \"noise\"", &out->noise);
    if (err.isEmpty() && obj.contains("cutoff"))
        err = readInt(obj["cutoff"], 0, 256, w + ": \"cutoff\"", &out->cutoff);
    return err;
}

// [[x1, y1, x2, y2, loss], ...] in floor-plan pixels and signal units.
QString parseWalls(const QJsonValue &value, QList<Wall> *out)
{
    if (!value.isArray())
        return QStringLiteral("\"walls\" must be a list of [x1, y1, x2, y2, loss]");
    const QJsonArray walls = value.toArray();
    for (qsizetype i = 0; i < walls.size(); ++i) {
        const QJsonArray w = walls[i].toArray();
        // Shape and number types come first, the loss range after them. A wall with four numbers
        // fails on its size, and the message gives its place in the list counted from 1.
        bool ok = walls[i].isArray() && w.size() == 5;
        for (qsizetype k = 0; ok && k < 5; ++k)
            ok = w[k].isDouble() && std::abs(w[k].toDouble()) <= MaxCoordinate;
        if (!ok || w[4].toDouble() < 0 || w[4].toDouble() > 255)
            return QStringLiteral("wall %1 must be [x1, y1, x2, y2, loss] in floor-plan pixels, with a loss "
                                  "from 0 to 255")
                .arg(i + 1);
        out->append({QLineF(w[0].toDouble(), w[1].toDouble(), w[2].toDouble(), w[3].toDouble()),
                     w[4].toDouble()});
    }
    return {};
}

// Both keys are required: they are read with no contains() test, so an absent one is refused as
// not being a number.
QString parseShadowing(const QJsonValue &value, ShadowingConfig *out)
{
    if (!value.isObject())
        return QStringLiteral("\"shadowing\" must be an object with \"distance\" and \"deviation\"");
    const QJsonObject obj = value.toObject();
    QString err = checkKeys(obj, {"distance", "deviation"}, "shadowing");
    if (err.isEmpty())
        err = readDouble(obj["distance"], 0, MaxCoordinate, true,
                         "shadowing: \"distance\" (floor-plan pixels)", &out->distance);
    if (err.isEmpty())
        err = readDouble(obj["deviation"], 0, 100, false, "shadowing: \"deviation\"", &out->deviation);
    return err;
}

// The path is required but may be a single point; speed, pause and repeat keep WalkerConfig's
// defaults when absent. Points are appended as they are read, so out->path should start empty.
QString parseWalker(const QJsonValue &value, WalkerConfig *out)
{
    if (!value.isObject())
        return QStringLiteral("\"walker\" must be an object with a \"path\"");
    const QJsonObject obj = value.toObject();
    QString err = checkKeys(obj, {"path", "speed", "pause", "repeat"}, "walker");
    if (!err.isEmpty())
        return err;
    const QJsonArray path = obj["path"].toArray();
    if (!obj["path"].isArray() || path.isEmpty())
        return QStringLiteral("walker: \"path\" must be a non-empty list of [x, y] points");
    for (qsizetype i = 0; i < path.size(); ++i) {
        QPointF p;
        if (!(err = readPoint(path[i], QStringLiteral("walker path point %1").arg(i + 1), &p)).isEmpty())
            return err;
        out->path.append(p);
    }
    if (obj.contains("speed") &&
        !(err = readDouble(obj["speed"], 0, MaxCoordinate, true, "walker: \"speed\"", &out->speed)).isEmpty())
        return err;
    if (obj.contains("pause") &&
        !(err = readDouble(obj["pause"], 0, MaxSeconds, false, "walker: \"pause\"", &out->pause)).isEmpty())
        return err;
    if (obj.contains("repeat") &&
        !(err = readBool(obj["repeat"], "walker: \"repeat\"", &out->repeat)).isEmpty())
        return err;
    return {};
}

// Checks what can be judged from the tag alone. Which IDs are valid depends on the reader's model,
// so their length and characters are left to finishReaders.
QString parseTag(const QJsonValue &value, const QString &where, TagConfig *tag)
{
    if (!value.isObject())
        return QStringLiteral("%1 must be an object").arg(where);
    const QJsonObject obj = value.toObject();
    QString err = checkKeys(obj, {"id", "rate", "fixed", "walk", "sequence", "repeat", "walker"}, where);
    if (!err.isEmpty())
        return err;
    if (!obj["id"].isString())
        return QStringLiteral("%1: \"id\" (the 16-character tag ID) is missing").arg(where);
    tag->id = obj["id"].toString().toLatin1();
    if (obj.contains("rate") &&
        !(err = readDouble(obj["rate"], 0, MaxRate, true, where + ": \"rate\"", &tag->rate)).isEmpty())
        return err;

    // Counts how many of the four signal sources are given: two would be ambiguous, and none would
    // leave the tag without a signal.
    const int kinds = int(obj.contains("fixed")) + int(obj.contains("walk")) + int(obj.contains("sequence")) +
                      int(obj.contains("walker"));
    if (kinds != 1)
        return QStringLiteral("%1: give exactly one of \"fixed\", \"walk\", \"sequence\" or \"walker\"")
            .arg(where);

    if (obj.contains("walker")) {
        // False is refused, since naming the key has already made this the tag's one signal
        // source.
        if (obj["walker"] != QJsonValue(true))
            return QStringLiteral("%1: \"walker\" must be true").arg(where);
        tag->kind = TagConfig::Kind::Walker;
        return {};
    }

    if (obj.contains("fixed")) {
        tag->kind = TagConfig::Kind::Fixed;
        return readInt(obj["fixed"], 0, 255, where + ": \"fixed\"", &tag->fixed);
    }

    if (obj.contains("walk")) {
        tag->kind = TagConfig::Kind::Walk;
        const QString w = where + " walk";
        if (!obj["walk"].isObject())
            return QStringLiteral("%1 must be an object with min, max, step").arg(w);
        const QJsonObject walk = obj["walk"].toObject();
        if (!(err = checkKeys(walk, {"min", "max", "step", "start"}, w)).isEmpty())
            return err;
        if (!(err = readInt(walk["min"], 0, 255, w + ": \"min\"", &tag->walkMin)).isEmpty() ||
            !(err = readInt(walk["max"], 0, 255, w + ": \"max\"", &tag->walkMax)).isEmpty())
            return err;
        // Has to come before "start" is read, because readInt takes min and max as the bounds for
        // it.
        if (tag->walkMin > tag->walkMax)
            return QStringLiteral("%1: \"min\" is above \"max\"").arg(w);
        tag->walkStep = 5;
        if (walk.contains("step") &&
            !(err = readInt(walk["step"], 0, 255, w + ": \"step\"", &tag->walkStep)).isEmpty())
            return err;
        // Whole-number midpoint, rounded down: 80 and 240 give 160, 0 and 255 give 127. A given
        // "start" replaces it.
        tag->walkStart = (tag->walkMin + tag->walkMax) / 2;
        if (walk.contains("start") &&
            !(err = readInt(walk["start"], tag->walkMin, tag->walkMax, w + ": \"start\"", &tag->walkStart))
                 .isEmpty())
            return err;
        return {};
    }

    // Reached for "sequence" alone, as exactly one source was given and the other three have
    // returned by now.
    tag->kind = TagConfig::Kind::Sequence;
    if (obj.contains("repeat") &&
        !(err = readBool(obj["repeat"], where + ": \"repeat\"", &tag->repeat)).isEmpty())
        return err;
    const QJsonArray steps = obj["sequence"].toArray();
    if (!obj["sequence"].isArray() || steps.isEmpty())
        return QStringLiteral("%1: \"sequence\" must be a non-empty list of steps").arg(where);
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const QString s = QStringLiteral("%1 sequence step %2").arg(where).arg(i + 1);
        if (!steps[i].isObject())
            return QStringLiteral("%1 must be an object").arg(s);
        const QJsonObject step = steps[i].toObject();
        if (!(err = checkKeys(step, {"value", "silent", "seconds"}, s)).isEmpty())
            return err;
        SequenceStep out;
        bool silent = false;
        if (step.contains("silent") &&
            !(err = readBool(step["silent"], s + ": \"silent\"", &silent)).isEmpty())
            return err;
        // Refuses both and neither. A value alone compares false with true and passes; neither
        // compares false with false, and both compare true with true. A value beside "silent":
        // false is accepted.
        if (silent == step.contains("value"))
            return QStringLiteral("%1: give either \"value\" or \"silent\": true").arg(s);
        if (!silent && !(err = readInt(step["value"], 0, 255, s + ": \"value\"", &out.value)).isEmpty())
            return err;
        // Required for silent steps too, and above 0, so that no step takes zero time.
        if (!(err = readDouble(step["seconds"], 0, MaxSeconds, true, s + ": \"seconds\"", &out.seconds))
                 .isEmpty())
            return err;
        tag->sequence.append(out);
    }
    return {};
}

// Given to a reader that names no tags, from JSON or from an option. The same figures stand in
// main.cpp's help text; 160 is the midpoint that a walk from 80 to 240 would get anyway.
QList<TagConfig> defaultTags()
{
    TagConfig one;
    one.id = "2010072910309001";
    one.rate = 2;
    one.fixed = 180;
    TagConfig two;
    two.id = "2010072910309002";
    two.rate = 2;
    two.kind = TagConfig::Kind::Walk;
    two.walkMin = 80;
    two.walkMax = 240;
    two.walkStep = 6;
    two.walkStart = 160;
    return {one, two};
}

// Ignores case and surrounding spaces. The message does not say which reader is meant, since the
// callers put that in front of it.
QString parseModel(const QString &text, ReaderModel *out)
{
    const QString t = text.trimmed().toUpper();
    if (t == "QL")
        *out = ReaderModel::QL;
    else if (t == "RM800")
        *out = ReaderModel::RM800;
    else
        return QStringLiteral("model must be \"QL\" or \"RM800\", not \"%1\"").arg(text);
    return {};
}

QString parseLayout(const QString &text, bool *layoutB)
{
    const QString t = text.trimmed().toUpper();
    if (t != "A" && t != "B")
        return QStringLiteral("layout must be \"A\" or \"B\", not \"%1\"").arg(text);
    *layoutB = t == "B";
    return {};
}

// Reads one entry of "readers". Rules that depend on the model, on the entry's place in the list
// or on other readers wait for finishReaders, so a prefix of any length passes here.
QString parseReader(const QJsonValue &value, const QString &where, ReaderConfig *r)
{
    if (!value.isObject())
        return QStringLiteral("%1 must be an object").arg(where);
    const QJsonObject obj = value.toObject();
    QString err =
        checkKeys(obj,
                  {"name", "model", "tcp", "com", "address", "layout", "prefix", "separator", "suffix",
                   "flags", "trailer", "offline", "mute", "faults", "tags", "position", "pathloss"},
                  where);
    if (!err.isEmpty())
        return err;

    if (obj.contains("name"))
        r->name = obj["name"].toString();
    if (!obj["model"].isString())
        return QStringLiteral("%1: \"model\" (\"QL\" or \"RM800\") is missing").arg(where);
    if (!(err = parseModel(obj["model"].toString(), &r->model)).isEmpty())
        return where + ": " + err;

    // Equal when both are given and also when neither is, so one test covers the two mistakes.
    if (obj.contains("tcp") == obj.contains("com"))
        return QStringLiteral("%1: give either \"tcp\" (a port) or \"com\" (a COM number)").arg(where);
    if (obj.contains("tcp")) {
        r->link = ReaderConfig::Link::Tcp;
        // Port 0 is allowed and asks for a free port when the link opens, whereas COM numbers
        // start at 1.
        if (!(err = readInt(obj["tcp"], 0, 65535, where + ": \"tcp\"", &r->port)).isEmpty())
            return err;
    } else {
        r->link = ReaderConfig::Link::Com;
        if (!(err = readInt(obj["com"], 1, 9999, where + ": \"com\"", &r->com)).isEmpty())
            return err;
    }
    if (obj.contains("address"))
        r->address = obj["address"].toString();
    if (obj.contains("layout") && !(err = parseLayout(obj["layout"].toString(), &r->layoutB)).isEmpty())
        return where + ": " + err;
    if (obj.contains("prefix"))
        r->prefix = obj["prefix"].toString().toLatin1();
    if (obj.contains("separator")) {
        const QByteArray sep = obj["separator"].toString().toLatin1();
        if (sep.size() != 1)
            return QStringLiteral("%1: \"separator\" must be one character").arg(where);
        r->separator = sep[0];
    }
    if (obj.contains("suffix"))
        r->suffix = obj["suffix"].toString().toLatin1();
    if (obj.contains("flags")) {
        const QJsonValue f = obj["flags"];
        // JSON has no hex numbers, so hex comes as a string. A plain number is turned into text
        // for the same parser: 2048 becomes "2048" and passes, 2.5 stays "2.5" and fails. Any
        // other type gives empty text, which fails too.
        const QString text = f.isString()   ? f.toString()
                             : f.isDouble() ? QString::number(f.toDouble())
                                            : QString();
        if (!parseWord(text, &r->flags))
            return QStringLiteral("%1: \"flags\" must be a 16-bit number, such as \"0x0800\"").arg(where);
    }
    if (obj.contains("trailer")) {
        const QByteArray hex = obj["trailer"].toString().toLatin1();
        // fromHex skips characters that are not hex digits, so converting back and comparing finds
        // them: "0A 0B" comes back as "0A0B" and is refused. The bytes share the field of "suffix"
        // and win when both are given.
        r->suffix = QByteArray::fromHex(hex);
        if (r->suffix.toHex().toUpper() != hex.toUpper())
            return QStringLiteral("%1: \"trailer\" must be hex digit pairs, such as \"0A0B\"").arg(where);
    }
    if (obj.contains("offline") &&
        !(err = readBool(obj["offline"], where + ": \"offline\"", &r->offline)).isEmpty())
        return err;
    if (obj.contains("mute") && !(err = readBool(obj["mute"], where + ": \"mute\"", &r->mute)).isEmpty())
        return err;
    if (obj.contains("faults")) {
        // Tells main not to put the scenario's faults over these. The two sets are not merged: a
        // key left out here has FaultConfig's default, not the scenario's value.
        r->ownFaults = true;
        if (!(err = parseFaultsObject(obj["faults"], where, &r->faults)).isEmpty())
            return err;
    }

    if (obj.contains("position") &&
        !(err = readPoint(obj["position"], where + ": \"position\"", &r->position)).isEmpty())
        return err;
    // Kept as a separate flag because [0, 0] is a valid position and cannot stand for "none";
    // parseScenario asks for it when a tag follows the walker.
    r->hasPosition = obj.contains("position");
    if (obj.contains("pathloss") && !(err = parsePathLoss(obj["pathloss"], where, &r->pathLoss)).isEmpty())
        return err;

    // No "tags" key gives the default tags, while an empty list is taken at its word and gives a
    // reader without tags.
    if (!obj.contains("tags")) {
        r->tags = defaultTags();
        return {};
    }
    if (!obj["tags"].isArray())
        return QStringLiteral("%1: \"tags\" must be a list").arg(where);
    const QJsonArray tags = obj["tags"].toArray();
    for (qsizetype i = 0; i < tags.size(); ++i) {
        TagConfig tag;
        if (!(err = parseTag(tags[i], QStringLiteral("%1 tag %2").arg(where).arg(i + 1), &tag)).isEmpty())
            return err;
        r->tags.append(tag);
    }
    return {};
}

// ID[:VALUE|MIN-MAX[/STEP]][:RATE]
QString parseTagOption(const QString &option, TagConfig *tag)
{
    const QStringList parts = option.split(':');
    if (parts.size() > 3 || parts[0].isEmpty())
        return QStringLiteral("tag \"%1\": use ID[:VALUE or MIN-MAX[/STEP]][:RATE]").arg(option);
    tag->id = parts[0].toLatin1();
    // Stays in force when the signal is left empty: "ID::5" splits into three parts, keeps 180 and
    // gets a rate of 5.
    tag->fixed = 180;
    if (parts.size() >= 2 && !parts[1].isEmpty()) {
        const QString v = parts[1];
        bool ok = true;
        // A minus sign marks a range, so "-5" lands here too. It splits into an empty text and
        // "5", and the empty one fails to convert.
        if (v.contains('-')) {
            tag->kind = TagConfig::Kind::Walk;
            const QStringList stepParts = v.split('/');
            const QStringList range = stepParts[0].split('-');
            bool ok1 = false, ok2 = false, ok3 = true;
            tag->walkMin = range.value(0).toInt(&ok1);
            tag->walkMax = range.value(1).toInt(&ok2);
            if (stepParts.size() == 2)
                tag->walkStep = stepParts[1].toInt(&ok3);
            // The size tests catch surplus pieces: "80-240-9" converts its first two numbers but
            // has three range parts. A missing step is fine, as ok3 starts out true.
            ok = range.size() == 2 && stepParts.size() <= 2 && ok1 && ok2 && ok3 && tag->walkMin >= 0 &&
                 tag->walkMax <= 255 && tag->walkMin <= tag->walkMax && tag->walkStep >= 0 &&
                 tag->walkStep <= 255;
            tag->walkStart = (tag->walkMin + tag->walkMax) / 2;
        } else {
            tag->fixed = v.toInt(&ok);
            ok = ok && tag->fixed >= 0 && tag->fixed <= 255;
        }
        if (!ok)
            return QStringLiteral("tag \"%1\": the signal must be a value 0..255 or a range MIN-MAX[/STEP]")
                .arg(option);
    }
    if (parts.size() == 3) {
        bool ok = false;
        tag->rate = parts[2].toDouble(&ok);
        if (!ok || !(tag->rate > 0) || tag->rate > MaxRate)
            return QStringLiteral("tag \"%1\": the rate must be above 0 and at most %2 reports per second")
                .arg(option)
                .arg(MaxRate);
    }
    return {};
}

} // namespace

QString modelName(ReaderModel model)
{
    return model == ReaderModel::QL ? QStringLiteral("QL") : QStringLiteral("RM800");
}

// Clears *out first, so faults that are not named go back to their defaults. The interval may be
// written drop or drop_every; the JSON form knows just drop_every.
QString parseFaultOption(const QString &option, FaultConfig *out)
{
    *out = FaultConfig();
    for (const QString &item : option.split(',', Qt::SkipEmptyParts)) {
        const QString key = item.section('=', 0, 0).trimmed();
        bool ok = false;
        // An item without "=" gives empty text here, which does not convert, so it ends in the
        // error message below.
        const double v = item.section('=', 1).toDouble(&ok);
        if (key == "junk" && ok && v >= 0 && v <= 1)
            out->junk = v;
        else if (key == "split" && ok && v >= 0 && v <= 1)
            out->split = v;
        else if ((key == "drop" || key == "drop_every") && ok && v >= 0 && v <= MaxSeconds)
            out->dropEvery = v;
        else
            return QStringLiteral("faults: \"%1\" is not junk=CHANCE, split=CHANCE or drop=SECONDS")
                .arg(item);
    }
    return {};
}

// An empty "readers" list passes, since main may still add readers from its options and tests for
// an empty list afterwards.
QString parseScenario(const QByteArray &json, Scenario *out)
{
    QJsonParseError perr;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &perr);
    if (perr.error != QJsonParseError::NoError) {
        // Report a line number: engineers edit these files by hand.
        const int line = int(json.left(perr.offset).count('\n')) + 1;
        return QStringLiteral("line %1: %2").arg(line).arg(perr.errorString());
    }
    if (!doc.isObject())
        return QStringLiteral("the scenario must be a JSON object with a \"readers\" list");
    const QJsonObject obj = doc.object();
    QString err =
        checkKeys(obj, {"seed", "address", "faults", "readers", "walker", "walls", "shadowing"}, "scenario");
    if (!err.isEmpty())
        return err;
    if (obj.contains("seed")) {
        const double d = obj["seed"].toDouble(NAN);
        // The upper limit is 2 to the power 53. Above it a double cannot hold every whole number,
        // so a larger seed could change while being read.
        if (!obj["seed"].isDouble() || d != std::floor(d) || d < 0 || d > 9007199254740992.0)
            return QStringLiteral("\"seed\" must be a whole number from 0");
        out->seed = quint64(d);
        out->hasSeed = true;
    }
    if (obj.contains("address"))
        out->address = obj["address"].toString();
    if (obj.contains("faults")) {
        out->hasFaults = true;
        if (!(err = parseFaultsObject(obj["faults"], "scenario", &out->faults)).isEmpty())
            return err;
    }
    if (!obj["readers"].isArray())
        return QStringLiteral("the scenario has no \"readers\" list");
    const QJsonArray readers = obj["readers"].toArray();
    for (qsizetype i = 0; i < readers.size(); ++i) {
        ReaderConfig r;
        if (!(err = parseReader(readers[i], QStringLiteral("reader %1").arg(i + 1), &r)).isEmpty())
            return err;
        out->readers.append(r);
    }
    if (obj.contains("walker")) {
        out->hasWalker = true;
        if (!(err = parseWalker(obj["walker"], &out->walker)).isEmpty())
            return err;
    }
    if (obj.contains("walls") && !(err = parseWalls(obj["walls"], &out->effects.walls)).isEmpty())
        return err;
    if (obj.contains("shadowing") &&
        !(err = parseShadowing(obj["shadowing"], &out->effects.shadowing)).isEmpty())
        return err;
    // A tag that follows the walker needs the walker and the reader's position.
    for (qsizetype i = 0; i < out->readers.size(); ++i) {
        // This cannot be done in parseReader, because the walker is read after the readers.
        // Readers from options need no such check, as parseTagOption has no way to ask for the
        // walker.
        for (const TagConfig &tag : out->readers[i].tags) {
            if (tag.kind != TagConfig::Kind::Walker)
                continue;
            if (!out->hasWalker)
                return QStringLiteral("reader %1: a \"walker\" tag needs the scenario's \"walker\"")
                    .arg(i + 1);
            if (!out->readers[i].hasPosition)
                return QStringLiteral("reader %1: a \"walker\" tag needs the reader's \"position\"")
                    .arg(i + 1);
        }
    }
    return {};
}

// Commas separate the pairs, so a value cannot contain one. Repeated tags add up and a second link
// is refused; for the other keys the last one given counts.
QString parseReaderOption(const QString &option, ReaderConfig *r)
{
    bool hasModel = false, hasLink = false;
    QList<TagConfig> tags;
    QString err;
    for (const QString &item : option.split(',', Qt::SkipEmptyParts)) {
        const QString key = item.section('=', 0, 0).trimmed();
        // Takes all that follows the first "=", so a value may contain "=" itself. A bare key such
        // as offline gives an empty value, which counts as on.
        const QString value = item.section('=', 1);
        bool ok = true;
        if (key == "model") {
            hasModel = true;
            err = parseModel(value, &r->model);
        } else if (key == "tcp" || key == "com") {
            if (hasLink)
                return QStringLiteral("reader \"%1\": give one link, tcp=PORT or com=N").arg(option);
            hasLink = true;
            const int n = value.toInt(&ok);
            r->link = key == "tcp" ? ReaderConfig::Link::Tcp : ReaderConfig::Link::Com;
            (key == "tcp" ? r->port : r->com) = n;
            // ok is needed besides the range: "tcp=abc" converts to 0, which by itself is a valid
            // port setting.
            ok = ok && (key == "tcp" ? n >= 0 && n <= 65535 : n >= 1 && n <= 9999);
        } else if (key == "address") {
            r->address = value;
        } else if (key == "name") {
            r->name = value;
        } else if (key == "layout") {
            err = parseLayout(value, &r->layoutB);
        } else if (key == "prefix") {
            r->prefix = value.toLatin1();
        } else if (key == "flags") {
            ok = parseWord(value, &r->flags);
        } else if (key == "offline" || key == "mute") {
            (key == "offline" ? r->offline : r->mute) = value.isEmpty() || value == "1" || value == "true";
        } else if (key == "tag") {
            TagConfig tag;
            err = parseTagOption(value, &tag);
            tags.append(tag);
        } else {
            return QStringLiteral("reader \"%1\": unknown key \"%2\"").arg(option, key);
        }
        if (!ok)
            return QStringLiteral("reader \"%1\": bad value in \"%2\"").arg(option, item);
        if (!err.isEmpty())
            return QStringLiteral("reader \"%1\": %2").arg(option, err);
    }
    if (!hasModel || !hasLink)
        return QStringLiteral("reader \"%1\": needs model=QL|RM800 and tcp=PORT or com=N").arg(option);
    r->tags = tags.isEmpty() ? defaultTags() : tags;
    return {};
}

// Completes the readers in place (names, QL prefixes, upper-case RM800 IDs) and checks what needs
// the model or the whole list. Addresses should be filled in beforehand, since TCP links are
// compared by address and port.
QString finishReaders(QList<ReaderConfig> &readers)
{
    QSet<QString> tcpLinks;
    QSet<int> comLinks;
    for (qsizetype i = 0; i < readers.size(); ++i) {
        ReaderConfig &r = readers[i];
        const QString where = QStringLiteral("reader %1").arg(i + 1);
        if (r.name.isEmpty())
            r.name = where;

        if (r.model == ReaderModel::QL) {
            // Padded to three digits, so reader 12 gets R012. From reader 1000 on, right(4) drops
            // the R and keeps the length at 4.
            if (r.prefix.isEmpty())
                r.prefix = QStringLiteral("R%1").arg(i + 1, 3, 10, QLatin1Char('0')).right(4).toLatin1();
            if (r.prefix.size() != 4 || !isPrintable(r.prefix))
                return QStringLiteral("%1: \"prefix\" must be 4 printable characters").arg(where);
            // In layout B the separator sits right after the prefix, where a digit would make the
            // frame look like layout A.
            if (r.layoutB &&
                (!isPrintable(QByteArrayView(&r.separator, 1)) || (r.separator >= '0' && r.separator <= '9')))
                return QStringLiteral(
                           "%1: the layout B separator must be a printable character other than a digit")
                    .arg(where);
            if (!isPrintable(r.suffix) || r.suffix.size() > 400)
                return QStringLiteral("%1: \"suffix\" must be at most 400 printable characters").arg(where);
        } else if (r.suffix.size() > 400) {
            return QStringLiteral("%1: \"trailer\" is longer than 400 bytes").arg(where);
        }

        // QHostAddress is null for text that is not an IP address, so a host name such as
        // localhost is refused. An empty address passes.
        if (!r.address.isEmpty() && QHostAddress(r.address).isNull())
            return QStringLiteral("%1: \"%2\" is not an IP address").arg(where, r.address);

        for (qsizetype t = 0; t < r.tags.size(); ++t) {
            TagConfig &tag = r.tags[t];
            const QString tw = QStringLiteral("%1 tag %2").arg(where).arg(t + 1);
            // Comes first, as the layout A test below looks at id[0], which needs a non-empty ID.
            if (tag.id.size() != 16)
                return QStringLiteral("%1: the ID \"%2\" must have 16 characters")
                    .arg(tw, QString::fromLatin1(tag.id));
            if (r.model == ReaderModel::RM800) {
                // RM800 carries the ID as 8 bytes and the receiver prints them as upper-case hex.
                tag.id = tag.id.toUpper();
                // Builds a trial frame, so the ID is judged by the rule that real reports follow:
                // anything but 16 hex digits gives an empty frame. Value and flags do not affect
                // that, so zeros will do.
                if (rm800Report(tag.id, 0, 0).isEmpty())
                    return QStringLiteral("%1: an RM800 tag ID must be 16 hex digits, not \"%2\"")
                        .arg(tw, QString::fromLatin1(tag.id));
            } else if (!isPrintable(tag.id)) {
                return QStringLiteral("%1: the ID must be printable characters").arg(tw);
            } else if (!r.layoutB && !(tag.id[0] >= '0' && tag.id[0] <= '9')) {
                // Layout A is recognised by a digit right after the prefix.
                return QStringLiteral(
                           "%1: in QL layout A the ID must start with a digit (\"%2\"); use layout B")
                    .arg(tw, QString::fromLatin1(tag.id));
            }
        }

        // An offline reader opens no link, so it may name a port or COM number that another reader
        // uses. The checks above still apply to it.
        if (r.offline)
            continue;
        if (r.link == ReaderConfig::Link::Com) {
            if (comLinks.contains(r.com))
                return QStringLiteral("%1: COM%2 is used by another reader").arg(where).arg(r.com);
            comLinks.insert(r.com);
        } else if (r.port != 0) {
            // Port 0 does not get here, as each such reader is given a free port of its own. The
            // key joins address and port, so the same port on two addresses is allowed.
            const QString key = QStringLiteral("%1:%2").arg(r.address).arg(r.port);
            if (tcpLinks.contains(key))
                return QStringLiteral("%1: TCP port %2 is used by another reader").arg(where).arg(r.port);
            tcpLinks.insert(key);
        }
    }
    return {};
}

} // namespace korvi::sim
