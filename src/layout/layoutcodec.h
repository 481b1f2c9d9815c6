#pragma once

#include "core/devicerecord.h"
#include "layout/inidocument.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>

namespace korvi {

// Sections and keys of a layout file.
inline constexpr QStringView kLayoutSection = u"KORVI";
inline constexpr QStringView kPictureKey = u"Picture";
inline constexpr QStringView kNameKey = u"Name";
inline constexpr QStringView kCommunicationKey = u"Communication";
inline constexpr QStringView kTopKey = u"Top";
inline constexpr QStringView kLeftKey = u"Left";
inline constexpr QStringView kTypeKey = u"Type";
// Tag entries beyond this number may be written, but are never read back.
inline constexpr int kMaxTagEntries = 100;

// Link defaults of a value that does not say better.
inline constexpr qint32 kDefaultComPort = 1;
inline constexpr QStringView kDefaultComIpAddress = u"192.168.1.1";
// Position defaults of a device section: Top 20, Left 20 times the slot the device receives.
inline constexpr qint32 kDefaultTop = 20;
inline constexpr qint32 kDefaultLeftStep = 20;

// "KORVI001" ... "KORVI100".
QString deviceSectionName(int number);
// "01" ... "99", "100", "101", ...: at least two digits.
QString tagKeyName(int entry);
// "TAG01" for list 1, "TAG02" for list 2.
QString tagSectionName(int listNumber);

// The "Communication" value: "7" for COM7, "192.168.1.101:5001" for a TCP server.
QString encodeLink(const DeviceRecord &device);
// Sets Manner, IPAddress, PortNo and ComPortNo from a "Communication" value. With a ':' it is a
// TCP link to the text before the first ':' and the port after it (5001 when that is not a
// whole number), ComPortNo 1; otherwise a COM link on the port the value gives (1 when it is not
// a whole number), address 192.168.1.1, port 5001. "Whole number": decimal digits with an
// optional sign, blanks around ignored, within 32 bits; no hexadecimal.
void decodeLink(QStringView value, DeviceRecord &device);

struct LayoutContent
{
    QString picture;             // the "Picture" value as read; empty for none
    QList<DeviceRecord> devices; // devices[i] belongs in slot i + 1
    QStringList tags1;           // non-empty "TAG01" values of keys "01".."100", in key order
    QStringList tags2;
    double pixelsPerMetre = 0; // the plan scale; 0 for none or a value that is no scale
};

// Reads device sections KORVI001..KORVI100 in order. A section with a non-empty Name and a
// non-empty Communication gives the next device; the n-th device found gets slot n (UnitNo)
// and the defaults Top 20, Left 20 * n and Type 1. Sections without a device use no slot.
LayoutContent readLayout(const IniDocument &document);

// Writes "Picture" (deleted when pictureName is empty) and, for each slot i of 1..100, the
// keys Name, Communication, Top (SavedTop), Left (SavedLeft) and Type of section i in this
// order, or deletes those five keys when the slot is empty. table[0] is ignored. Nothing else
// in the document changes: tag sections, other keys and sections stay as they are.
void writeLayout(IniDocument &document, const QString &pictureName,
                 const std::array<const DeviceRecord *, kSlotTableSize> &table);

// A device whose name the layout's code page cannot hold: writing it would put '?' in their place.
struct UnholdableName
{
    int slot = 0;
    QString name;
    QString characters; // each character that cannot be held, once
};
QList<UnholdableName> unholdableDeviceNames(const CodePage &codePage,
                                            const std::array<const DeviceRecord *, kSlotTableSize> &table);

// Tag list 1 or 2 as a load reads it: the non-empty values of keys "01".."100", in key order.
QStringList readTagList(const IniDocument &document, int listNumber);

// Rewrites tag list 1 or 2: deletes keys "01".."100" of its section, then writes the entries
// as "01", "02", ... in list order (all of them, even beyond 100). Returns false, changing
// nothing, for another list number.
bool writeTagList(IniDocument &document, int listNumber, const QStringList &entries);

} // namespace korvi
