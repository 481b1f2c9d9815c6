/*
 * Supplies the editor's rules as stateless functions: defaults for a new device, parsing of typed
 * numbers, and the splitting and time-stamped naming of picture paths. The two path helpers cut at
 * the same slash, so folder plus file name gives back the path.
 */
#include "editor/editorrules.h"

namespace korvi {

QString newDeviceName(int slot)
{
    return QStringLiteral("Korvi #%1").arg(slot, 2, 10, QLatin1Char('0'));
}

QString newDeviceAddress(int slot)
{
    // Slots 1..100 give 101..200, which keeps the last part within an address byte.
    return QStringLiteral("192.168.1.%1").arg(slot + 100);
}

DeviceRecord newDeviceRecord(int slot)
{
    DeviceRecord d;
    d.DeviceName = newDeviceName(slot);
    d.DeviceType = kTypeQL;
    d.UnitNo = slot;
    d.SavedLeft = kNewDeviceLeft;
    d.SavedTop = kNewDeviceTop;
    d.Manner = kMannerTcp;
    d.IPAddress = newDeviceAddress(slot);
    d.PortNo = kDefaultPort;
    d.ComPortNo = 1;
    return d;
}

std::optional<qint32> parseInteger(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < n && text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    } else if (i < n && (text[i] == u'x' || text[i] == u'X')) {
        base = 16;
        ++i;
    }
    // A blank text, a bare sign or a prefix without digits, such as "0x", ends here.
    if (i == n)
        return std::nullopt;
    // The magnitude may reach 2^31 for a negative number.
    const qint64 limit = negative ? qint64(1) << 31 : (qint64(1) << 31) - 1;
    qint64 value = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return std::nullopt;
        // The limit is checked after each digit, so value is at most 2^31 before the next
        // multiplication and 64 bits suffice however long the text is.
        value = value * base + digit;
        if (value > limit)
            return std::nullopt;
    }
    // Negating in 64 bits lets -2147483648 through, whose magnitude does not fit in 32 signed
    // bits.
    return static_cast<qint32>(negative ? -value : value);
}

qint32 parsePortText(QStringView text)
{
    return parseInteger(text).value_or(kDefaultPort);
}

QString pictureTimeStamp(const QDateTime &time)
{
    return time.toString(QStringLiteral("ddHHmmsszzz"));
}

QString pictureCopyName(const QString &fileName, const QString &stamp)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString base = dot < 0 ? fileName : fileName.left(dot);
    const QString ext = dot < 0 ? QString() : fileName.mid(dot);
    return base + u'_' + stamp + ext;
}

QString folderOfPath(const QString &path)
{
    // Without a slash lastIndexOf gives -1, so the count is 0 and the folder is empty;
    // fileNameOfPath then starts at 0 and returns the whole text.
    return path.left(path.lastIndexOf(u'/') + 1);
}

QString fileNameOfPath(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

} // namespace korvi
