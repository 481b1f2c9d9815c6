/*
 * Keeps a layout's zones, polygons with an optional coverage requirement, as keys of one INI
 * section, and does the polygon arithmetic for them. Reading reports an entry it cannot use and
 * remembers its number; writing then leaves that number alone, so the text in the file survives. A
 * set should therefore be read from the document, changed and handed back to writeZones, which
 * numbers new zones and removes entries the set no longer has. Two further functions work on raw
 * file bytes, to lift the section out of one file and append it to another without interpreting
 * its values.
 */
#include "survey/zones.h"

#include "layout/inidocument.h"
#include "monitor/colourscale.h"
#include "survey/coverage.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace korvi {

namespace {

// Key 3 gives "Zone3", which holds the name, and with a field "Zone3.Corners".
QString zoneKey(int key, QStringView field = {})
{
    return field.isEmpty() ? QStringLiteral("Zone%1").arg(key) : QStringLiteral("Zone%1.%2").arg(key).arg(field);
}

// Used for deleting a zone's requirement, so it must name the same fields that readRequirement
// reads and writeRequirement writes. writeZones also picks the entries one by one by index, so a
// new field has to be added there too.
constexpr QStringView kFields[] = {u"Band", u"Share", u"Readers", u"P90"};

std::optional<double> parseNumber(QStringView text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// The requirement keys with prefix `prefix` ("" for the defaults, "Zone3." for a zone) over
// `base`; false with the reason when a value is unusable. *any tells whether a key was there.
bool readRequirement(const IniDocument &d, const QString &prefix, ZoneRequirement &r, bool *any, QString *problem)
{
    *any = false;
    // Absent and blank values both come back empty and leave the field as the caller set it. On a
    // bad value the fields before it may already be changed, so r is to be used only when the
    // result is true.
    const auto text = [&](QStringView field) { return d.readString(kZonesSection, prefix + field.toString()).trimmed(); };
    const auto bad = [&](QStringView field, const QString &value) {
        *problem = QStringLiteral("%1%2=%3 is no usable value").arg(prefix, field.toString(), value);
        return false;
    };
    if (const QString v = text(u"Band"); !v.isEmpty()) {
        *any = true;
        const auto n = parseNumber(v);
        // Compared as a double before the cast, so "3.0" is taken as 3 while "3.5" and "9" are
        // refused.
        if (!n || *n != std::floor(*n) || *n < 1 || *n > 8)
            return bad(u"Band", v);
        r.band = int(*n);
    }
    if (const QString v = text(u"Share"); !v.isEmpty()) {
        *any = true;
        const auto n = parseNumber(v);
        if (!n || *n <= 0 || *n > 100)
            return bad(u"Share", v);
        r.share = *n;
    }
    if (const QString v = text(u"Readers"); !v.isEmpty()) {
        *any = true;
        const auto n = parseNumber(v);
        if (!n || *n != std::floor(*n) || *n < 1 || *n > 100)
            return bad(u"Readers", v);
        r.readers = int(*n);
    }
    if (const QString v = text(u"P90"); !v.isEmpty()) {
        *any = true;
        const auto n = parseNumber(v);
        if (!n || *n <= 0)
            return bad(u"P90", v);
        r.positioningP90 = *n;
    }
    return true;
}

void writeRequirement(IniDocument &d, const QString &prefix, const ZoneRequirement &r, const ZoneRequirement *omitEqual)
{
    // A value that is not to be written has its key deleted, so an older value does not linger in
    // the file.
    const auto put = [&](QStringView field, const QString &value, bool same) {
        const QString key = prefix + field.toString();
        if (same || value.isEmpty())
            d.deleteKey(kZonesSection, key);
        else
            d.writeString(kZonesSection, key, value);
    };
    // A zone writes only what differs from the default; the defaults are written whole.
    put(u"Band", QString::number(r.band), omitEqual && omitEqual->band == r.band);
    put(u"Share", formatZoneNumber(r.share), omitEqual && omitEqual->share == r.share);
    put(u"Readers", QString::number(r.readers), omitEqual && omitEqual->readers == r.readers);
    put(u"P90", r.positioningP90 ? formatZoneNumber(*r.positioningP90) : QString(),
        omitEqual && omitEqual->positioningP90 == r.positioningP90);
}

} // namespace

int ZoneRequirement::threshold() const
{
    // Bands count from 1 and the table from 0, so band 3 asks for entry 2. The clamp keeps a band
    // set in code within the eight entries.
    return bandLowerBound(std::clamp(band, 1, 8) - 1);
}

QString ZoneRequirement::describe() const
{
    // The clamp only protects the caption lookup; the number shown is the band as stored.
    QString text = QCoreApplication::translate("korvi::Zones", "band %1 (%2) or better, %3 % of the area")
                       .arg(band)
                       .arg(QLatin1String(kSignalBands[size_t(std::clamp(band, 1, 8) - 1)].caption))
                       .arg(formatZoneNumber(share));
    if (readers > 1)
        text += QCoreApplication::translate("korvi::Zones", ", %1 readers").arg(readers);
    if (positioningP90)
        text += QCoreApplication::translate("korvi::Zones", ", positioning p90 ≤ %1 m").arg(formatZoneNumber(*positioningP90));
    return text;
}

QString formatZoneNumber(double value)
{
    // Two decimals, then trailing zeros and a bare point are dropped: 90 goes from "90.00" to
    // "90", and 2.5 from "2.50" to "2.5". The test for a point keeps the zero of "90" itself.
    QString s = QString::number(value, 'f', 2);
    while (s.contains('.') && (s.endsWith('0') || s.endsWith('.')))
        s.chop(1);
    return s;
}

QString formatCorners(const QList<QPoint> &corners)
{
    // Writes the form parseCorners reads, such as "0,0 100,0 100,50".
    QStringList parts;
    for (const QPoint &p : corners)
        parts << QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
    return parts.join(u' ');
}

std::optional<QList<QPoint>> parseCorners(QStringView text)
{
    // Seven digits at most keep toInt within range. No blank is allowed inside a pair, because
    // blanks separate the pairs.
    static const QRegularExpression pair(QStringLiteral("^(-?\\d{1,7}),(-?\\d{1,7})$"));
    QList<QPoint> out;
    for (const QStringView part : text.split(u' ', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = pair.match(part);
        if (!m.hasMatch())
            return std::nullopt;
        out << QPoint(m.captured(1).toInt(), m.captured(2).toInt());
    }
    // Fewer than three corners enclose no area, so the list is refused just like one with a
    // malformed pair.
    if (out.size() < 3)
        return std::nullopt;
    return out;
}

double polygonArea(const QList<QPoint> &corners)
{
    // Shoelace formula: the cross products of neighbouring corners add up to twice the area, with
    // a sign that depends on the direction of travel. A square of side 10 gives 200, so 100. Going
    // over to double before multiplying avoids int overflow.
    double twice = 0;
    for (qsizetype i = 0; i < corners.size(); ++i) {
        const QPoint a = corners[i], b = corners[(i + 1) % corners.size()];
        twice += double(a.x()) * b.y() - double(b.x()) * a.y();
    }
    return std::abs(twice) / 2;
}

bool polygonContains(const QList<QPoint> &corners, QPointF p)
{
    // Counts the edges crossed by a ray from p towards larger x; an odd count means inside. Each
    // edge includes just one of its end heights, so a corner shared by two edges is not counted
    // twice by mistake, and horizontal edges are skipped, which rules out a division by zero.
    // Starting j at the last corner closes the polygon.
    bool inside = false;
    for (qsizetype i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
        const QPointF a = corners[i], b = corners[j];
        if ((a.y() > p.y()) != (b.y() > p.y()) && p.x() < (b.x() - a.x()) * (p.y() - a.y()) / (b.y() - a.y()) + a.x())
            inside = !inside;
    }
    return inside;
}

QRect polygonBounds(const QList<QPoint> &corners)
{
    if (corners.isEmpty())
        return {};
    int l = corners[0].x(), r = l, t = corners[0].y(), b = t;
    for (const QPoint &p : corners) {
        l = std::min(l, p.x());
        r = std::max(r, p.x());
        t = std::min(t, p.y());
        b = std::max(b, p.y());
    }
    // Built from two corner points, so both extremes belong to the rectangle: x from 0 to 10 gives
    // a width of 11.
    return QRect(QPoint(l, t), QPoint(r, b));
}

ZoneSet readZones(const IniDocument &document)
{
    ZoneSet set;
    if (!document.hasSection(kZonesSection))
        return set;
    bool any = false;
    QString problem;
    ZoneRequirement defaults;
    if (readRequirement(document, QString(), defaults, &any, &problem))
        set.defaults = defaults;
    else {
        // The half-read defaults are dropped as a whole. The flag makes writeZones leave the
        // unreadable keys in place.
        set.problems << problem + QStringLiteral(" (the built-in default requirement is used)");
        set.defaultsUnreadable = true;
    }
    for (int key = 1; key <= kMaxZones; ++key) {
        const QString name = document.readString(kZonesSection, zoneKey(key)).trimmed();
        const bool hasCorners = document.hasKey(kZonesSection, zoneKey(key, u"Corners"));
        // Numbers may have gaps, so the search goes on. A corners key without a name still counts
        // as an entry and gets its key, such as "Zone3", as its name.
        if (name.isEmpty() && !hasCorners)
            continue;
        Zone zone;
        zone.key = key;
        zone.name = name.isEmpty() ? zoneKey(key) : name;
        const auto corners = parseCorners(document.readString(kZonesSection, zoneKey(key, u"Corners")));
        if (!corners) {
            set.problems << QStringLiteral("%1 (\"%2\"): its corners are no list of three or more \"x,y\"")
                                .arg(zoneKey(key), zone.name);
            // Remembering the number stops writeZones from deleting this entry or giving its
            // number to a new zone.
            set.damagedKeys << key;
            continue;
        }
        zone.corners = *corners;
        // Starts from the defaults, so a zone that sets only its band takes the other fields from
        // them.
        ZoneRequirement own = set.defaults;
        if (!readRequirement(document, zoneKey(key) + u'.', own, &any, &problem)) {
            set.problems << problem;
            set.damagedKeys << key;
            continue;
        }
        // Without a key of its own the zone keeps no requirement, which sets it apart from one
        // that has its own.
        if (any)
            zone.requirement = own;
        set.zones << zone;
    }
    return set;
}

namespace {

// The section name of a header line ("[ZONES]", blanks allowed), else nothing.
std::optional<QByteArray> headerName(QByteArrayView line)
{
    const QByteArrayView content = line.trimmed();
    if (!content.startsWith('['))
        return std::nullopt;
    const qsizetype close = content.lastIndexOf(']');
    if (close < 0)
        return std::nullopt;
    // "[ zones ]" gives "ZONES": inner blanks are trimmed and upper case makes the comparison
    // ignore case.
    return content.sliced(1, close - 1).trimmed().toByteArray().toUpper();
}

} // namespace

QByteArray zonesSectionBytes(const QByteArray &file)
{
    QByteArray out;
    bool inside = false;
    bool done = false;
    qsizetype start = 0;
    // A UTF-8 byte order mark is no part of the first line.
    if (file.startsWith("\xEF\xBB\xBF"))
        start = 3;
    while (start < file.size() && !done) {
        qsizetype end = start;
        while (end < file.size() && file[end] != '\n' && file[end] != '\r')
            ++end;
        // Steps over one line end, be it "\r\n", "\n" or a lone "\r", so that next is the start of
        // the following line.
        qsizetype next = end;
        if (next < file.size() && file[next] == '\r')
            ++next;
        if (next < file.size() && file[next] == '\n' && (next == end || file[end] == '\r'))
            ++next;
        const QByteArrayView line(file.constData() + start, end - start);
        // The first ZONES header starts the copy and the next header of any name ends it.
        if (const auto name = headerName(line)) {
            if (inside)
                done = true;
            else
                inside = *name == QByteArrayLiteral("ZONES");
        }
        // The line is copied with its own line end, so the section comes out byte for byte.
        if (inside && !done)
            out += QByteArrayView(file.constData() + start, next - start);
        start = next;
    }
    return out;
}

QByteArray withZonesSection(const QByteArray &file, const QByteArray &section)
{
    // The section is appended at the end; the file is not searched for one it already has. An
    // empty section leaves the file unchanged.
    if (section.isEmpty())
        return file;
    QByteArray out = file;
    // A last line left open is closed first, or the header would be glued to it. The line end
    // follows the file: "\r\n" if it has one or has no "\n" at all, else "\n".
    if (!out.isEmpty() && !out.endsWith('\n') && !out.endsWith('\r'))
        out += out.contains("\r\n") || !out.contains('\n') ? "\r\n" : "\n";
    out += section;
    if (!out.endsWith('\n') && !out.endsWith('\r'))
        out += section.contains("\r\n") || !section.contains('\n') ? "\r\n" : "\n";
    return out;
}

ZoneSet loadZones(const QString &layoutPath, const CodePage &codePage, QString *error)
{
    IniDocument document(codePage);
    // An empty path gives an empty set and leaves error alone; a failed load gives the same set,
    // with error passed on to load.
    if (layoutPath.isEmpty() || !document.load(layoutPath, error))
        return {};
    return readZones(document);
}

bool writeZones(IniDocument &document, ZoneSet &set, QString *error)
{
    // All checks and the numbering come before the first write, so a false result leaves the
    // document unchanged.
    for (const Zone &zone : set.zones) {
        if (zone.corners.size() < 3) {
            if (error)
                *error = QStringLiteral("The zone \"%1\" needs at least three corners.").arg(zone.name);
            return false;
        }
        // readZones trims names, so outer blanks would be lost, and a line break would split the
        // entry in the file.
        if (zone.name.trimmed().isEmpty() || zone.name.trimmed() != zone.name ||
            zone.name.contains(u'\n') || zone.name.contains(u'\r') ||
            !document.codePage().unholdableCharacters(zone.name).isEmpty()) {
            if (error)
                *error = QStringLiteral("The zone name \"%1\" cannot be kept in the layout file (empty, blanks at "
                                        "its ends, or characters its code page %2 cannot hold).")
                             .arg(zone.name, document.codePage().name());
            return false;
        }
    }
    // Keys in use: the set's own and the damaged entries'.
    QList<int> used = set.damagedKeys;
    for (const Zone &zone : set.zones)
        if (zone.key > 0)
            used << zone.key;
    int next = 1;
    for (Zone &zone : set.zones) {
        if (zone.key > 0)
            continue;
        // Takes the lowest free number: with 1 and 3 in use and 2 damaged, a new zone gets 4.
        while (used.contains(next))
            ++next;
        if (next > kMaxZones) {
            if (error)
                *error = QCoreApplication::translate("korvi::Zones", "A layout holds at most %1 zones.").arg(kMaxZones);
            return false;
        }
        zone.key = next;
        used << next;
    }
    if (!set.defaultsUnreadable)
        writeRequirement(document, QString(), set.defaults, nullptr);
    for (int key = 1; key <= kMaxZones; ++key) {
        if (set.damagedKeys.contains(key))
            continue;
        const auto it = std::find_if(set.zones.cbegin(), set.zones.cend(), [key](const Zone &z) { return z.key == key; });
        if (it == set.zones.cend()) {
            // Looks for the two keys by which readZones recognises an entry. A zone taken out of
            // the set loses its name, corners and requirement together.
            if (document.hasKey(kZonesSection, zoneKey(key)) || document.hasKey(kZonesSection, zoneKey(key, u"Corners"))) {
                document.deleteKey(kZonesSection, zoneKey(key));
                for (QStringView field : {QStringView(u"Corners"), kFields[0], kFields[1], kFields[2], kFields[3]})
                    document.deleteKey(kZonesSection, zoneKey(key, field));
            }
            continue;
        }
        document.writeString(kZonesSection, zoneKey(key), it->name);
        document.writeString(kZonesSection, zoneKey(key, u"Corners"), formatCorners(it->corners));
        if (it->requirement) {
            writeRequirement(document, zoneKey(key) + u'.', *it->requirement, &set.defaults);
        } else {
            // Keys left from an earlier requirement are removed, or the zone would be read back
            // with one of its own.
            for (QStringView field : kFields)
                document.deleteKey(kZonesSection, zoneKey(key, field));
        }
    }
    return true;
}

} // namespace korvi
