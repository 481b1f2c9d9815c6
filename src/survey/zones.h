#pragma once

// Zones of a site: polygons on the floor plan, each with the coverage it must have at hand-over.
// Kept in the layout file in a section of its own, which other tools ignore:
//
//   [ZONES]
//   Band=4            the default requirement, for zones that set none of their own
//   Share=95
//   Readers=1
//   P90=
//   Zone1=Room 101    a zone: its name,
//   Zone1.Corners=40,40 240,40 240,200 40,200    its corners in floor-plan pixels,
//   Zone1.Band=5      and its own requirement (any key it leaves out is the default's)
//
// `Band` is the number 1..8 of the legend's band (1: "<=100" up to 8: ">220") that the best
// reader must reach or pass; `Share` the percentage of the zone's area that must; `Readers` how
// many readers must each reach that band at every such point (redundancy); `P90`, when set, the
// 90th percentile of the tag positioning error in metres that the site must keep to.
// No widgets.

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace korvi {

class CodePage;
class IniDocument;

inline constexpr QStringView kZonesSection = u"ZONES";
// Zone keys Zone1 .. Zone<kMaxZones> are read.
inline constexpr int kMaxZones = 200;

struct ZoneRequirement
{
    int band = 4;        // 1..8, the legend's band the best reader must reach
    double share = 95;   // percent of the zone's area
    int readers = 1;     // readers at that band at every such point, 1..100
    std::optional<double> positioningP90; // metres

    // The lowest value that counts: the lower bound of `band` ("at least 141" for band 4).
    int threshold() const;
    // "band 4 (141~160) or better, 95 % of the area, 2 readers, positioning p90 ≤ 1.5 m".
    QString describe() const;
    bool operator==(const ZoneRequirement &) const = default;
};

struct Zone
{
    QString name;
    QList<QPoint> corners;                        // floor-plan pixels, at least three
    std::optional<ZoneRequirement> requirement; // none: the default requirement
    int key = 0; // its number in the file (Zone<key>); 0 for a zone not written yet

    bool operator==(const Zone &) const = default;
};

struct ZoneSet
{
    ZoneRequirement defaults;
    QList<Zone> zones;
    // Zone entries of the file that could not be read ("Zone3: fewer than three corners"); their
    // keys are left as they are by writeZones().
    QStringList problems;
    QList<int> damagedKeys;
    // The default requirement's keys could not be read: writeZones() leaves them as they are
    // until the defaults are set anew (clear this then).
    bool defaultsUnreadable = false;

    const ZoneRequirement &requirementOf(const Zone &zone) const
    {
        return zone.requirement ? *zone.requirement : defaults;
    }
};

// Reads section ZONES; a layout without it has no zones and the default requirement.
ZoneSet readZones(const IniDocument &document);
// The zones of a layout file; none for a file that cannot be read (the reason in *error).
ZoneSet loadZones(const QString &layoutPath, const CodePage &codePage, QString *error = nullptr);

// Writes `zones` into section ZONES: zones keep their key, new ones (key 0) get the first free
// one, keys of zones no longer in the set are deleted, keys of damaged entries stay. A value that
// already reads as what is written keeps its line byte for byte; nothing outside the section
// changes. Returns false (writing nothing) for a name the file's code page cannot hold or a zone
// with fewer than three corners, with the reason in *error.
bool writeZones(IniDocument &document, ZoneSet &zones, QString *error = nullptr);

// The lines of the first section ZONES of a file's bytes as they stand (header, keys, comments,
// line breaks), up to the next section; empty when there is none. A layout saved under another
// name takes them along byte for byte.
QByteArray zonesSectionBytes(const QByteArray &file);
// `file` with `section` (from zonesSectionBytes()) added at its end, a line break between.
QByteArray withZonesSection(const QByteArray &file, const QByteArray &section);

// The text of a requirement's keys, as written.
QString formatZoneNumber(double value);
QString formatCorners(const QList<QPoint> &corners);
std::optional<QList<QPoint>> parseCorners(QStringView text);

// The area of a polygon in square plan pixels (the even-odd rule's area for a simple polygon).
double polygonArea(const QList<QPoint> &corners);
// Whether `p` lies inside the polygon (even-odd rule), and the smallest rectangle holding it.
bool polygonContains(const QList<QPoint> &corners, QPointF p);
QRect polygonBounds(const QList<QPoint> &corners);

} // namespace korvi
