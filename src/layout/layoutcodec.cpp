/*
 * Translates between the key and value text of a layout document and the program's device records,
 * tag lists and picture name. Reading packs the complete device sections into consecutive slots,
 * while writing puts each device in the section of its table slot, so gaps present when saving
 * close up at the next load. Link values go through encodeLink and decodeLink, which carry only
 * the fields of the link kind in use. The plan scale is read here but not written.
 */
#include "layout/layoutcodec.h"

#include "survey/planscale.h"

#include <optional>

namespace korvi {

namespace {

// A whole decimal number as the link fields take it: blanks around, an optional sign, digits.
std::optional<qint32> parseWholeNumber(QStringView text)
{
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // Only ASCII digits pass, with a sign allowed at index 0, so "12a" and "1 2" are refused
    // before any conversion.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool sign = i == 0 && (c == u'-' || c == u'+');
        if (!sign && (c < u'0' || c > u'9'))
            return std::nullopt;
    }
    bool ok = false;
    // The conversion still has cases to refuse: a lone "-" passes the loop but has no digits, and
    // 3000000000 does not fit in 32 bits.
    const qint32 value = text.toInt(&ok, 10);
    return ok ? std::optional<qint32>(value) : std::nullopt;
}

} // namespace

QString deviceSectionName(int number)
{
    return QStringLiteral("KORVI%1").arg(number, 3, 10, QLatin1Char('0'));
}

QString tagKeyName(int entry)
{
    return QStringLiteral("%1").arg(entry, 2, 10, QLatin1Char('0'));
}

QString tagSectionName(int listNumber)
{
    return QStringLiteral("TAG%1").arg(listNumber, 2, 10, QLatin1Char('0'));
}

QString encodeLink(const DeviceRecord &device)
{
    // A COM link saves its port number alone, so the address and TCP port the record also holds
    // are replaced by defaults on the next load. Any other Manner is written in the TCP form.
    if (device.Manner == kMannerCom)
        return QString::number(device.ComPortNo);
    return device.IPAddress + u':' + QString::number(device.PortNo);
}

void decodeLink(QStringView value, DeviceRecord &device)
{
    const qsizetype colon = value.indexOf(u':');
    if (colon >= 0) {
        device.Manner = kMannerTcp;
        device.IPAddress = value.first(colon).toString();
        device.PortNo = parseWholeNumber(value.sliced(colon + 1)).value_or(kDefaultPort);
        // The field of the unused link kind is set as well, so nothing from the record's earlier
        // content survives.
        device.ComPortNo = kDefaultComPort;
    } else {
        device.Manner = kMannerCom;
        device.ComPortNo = parseWholeNumber(value).value_or(kDefaultComPort);
        device.IPAddress = kDefaultComIpAddress.toString();
        device.PortNo = kDefaultPort;
    }
}

LayoutContent readLayout(const IniDocument &document)
{
    LayoutContent content;
    content.picture = document.readString(kLayoutSection, kPictureKey);
    content.pixelsPerMetre =
        parsePixelsPerMetre(document.readString(kLayoutSection, kPixelsPerMetreKey)).value_or(0);
    for (int number = 1; number <= kMaxSlot; ++number) {
        const QString section = deviceSectionName(number);
        const QString name = document.readString(section, kNameKey);
        const QString link = document.readString(section, kCommunicationKey);
        // Both values are needed for a device. Slots that writeLayout cleared lack both and are
        // passed over here.
        if (name.isEmpty() || link.isEmpty())
            continue;
        // The slot comes from the devices found so far, not from the section number. With only
        // KORVI001 and KORVI004 filled, the second device gets slot 2 and a default Left of 40. It
        // must be computed before the append below.
        const qint32 slot = qint32(content.devices.size()) + 1;
        DeviceRecord device;
        device.UnitNo = slot;
        device.DeviceName = name;
        device.DeviceType = document.readInteger(section, kTypeKey, kTypeQL);
        decodeLink(link, device);
        device.SavedTop = document.readInteger(section, kTopKey, kDefaultTop);
        device.SavedLeft = document.readInteger(section, kLeftKey, kDefaultLeftStep * slot);
        content.devices.append(device);
    }
    content.tags1 = readTagList(document, 1);
    content.tags2 = readTagList(document, 2);
    return content;
}

QStringList readTagList(const IniDocument &document, int listNumber)
{
    QStringList tags;
    if (listNumber != 1 && listNumber != 2)
        return tags;
    const QString section = tagSectionName(listNumber);
    for (int entry = 1; entry <= kMaxTagEntries; ++entry) {
        // The key number is not kept, so values under "01" and "03" alone become list entries 0
        // and 1.
        const QString tag = document.readString(section, tagKeyName(entry));
        if (!tag.isEmpty())
            tags.append(tag);
    }
    return tags;
}

void writeLayout(IniDocument &document, const QString &pictureName,
                 const std::array<const DeviceRecord *, kSlotTableSize> &table)
{
    if (pictureName.isEmpty())
        document.deleteKey(kLayoutSection, kPictureKey);
    else
        document.writeString(kLayoutSection, kPictureKey, pictureName);

    for (int slot = 1; slot <= kMaxSlot; ++slot) {
        const QString section = deviceSectionName(slot);
        // A null pointer marks an empty slot. The records are only borrowed and must outlive the
        // call.
        const DeviceRecord *device = table[size_t(slot)];
        if (device) {
            document.writeString(section, kNameKey, device->DeviceName);
            document.writeString(section, kCommunicationKey, encodeLink(*device));
            document.writeInteger(section, kTopKey, device->SavedTop);
            document.writeInteger(section, kLeftKey, device->SavedLeft);
            document.writeInteger(section, kTypeKey, device->DeviceType);
        } else {
            // Name and Communication have to go, or a removed device would come back at the next
            // load.
            for (QStringView key : {kNameKey, kCommunicationKey, kTopKey, kLeftKey, kTypeKey})
                document.deleteKey(section, key);
        }
    }
}

bool writeTagList(IniDocument &document, int listNumber, const QStringList &entries)
{
    if (listNumber != 1 && listNumber != 2)
        return false;
    const QString section = tagSectionName(listNumber);
    // The old keys go first because a shorter list would otherwise keep its old tail: with five
    // entries replaced by three, "04" and "05" would still be read back.
    for (int entry = 1; entry <= kMaxTagEntries; ++entry)
        document.deleteKey(section, tagKeyName(entry));
    for (qsizetype i = 0; i < entries.size(); ++i)
        document.writeString(section, tagKeyName(int(i) + 1), entries[i]);
    return true;
}

QList<UnholdableName> unholdableDeviceNames(const CodePage &codePage,
                                            const std::array<const DeviceRecord *, kSlotTableSize> &table)
{
    QList<UnholdableName> found;
    for (int slot = 1; slot <= kMaxSlot; ++slot) {
        // Slots are visited in ascending order, so the result is in slot order, and an empty
        // result means the code page can hold every device name.
        if (const DeviceRecord *d = table[size_t(slot)]) {
            const QString characters = codePage.unholdableCharacters(d->DeviceName);
            if (!characters.isEmpty())
                found.append({slot, d->DeviceName, characters});
        }
    }
    return found;
}

} // namespace korvi
