#pragma once

#include "core/devicerecord.h"

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <optional>

namespace korvi {

// Defaults of a device created by ADD in `slot`: "Korvi #01" ... "Korvi #100", QL, a TCP link
// to 192.168.1.(100 + slot) port 5001, COM1, at 20,20. UnitNo is the slot.
inline constexpr qint32 kNewDeviceLeft = 20;
inline constexpr qint32 kNewDeviceTop = 20;
QString newDeviceName(int slot);
QString newDeviceAddress(int slot);
DeviceRecord newDeviceRecord(int slot);

// The address and port the parameter dialog shows for a device that has no TCP link.
inline constexpr QStringView kDialogDefaultAddress = u"192.168.1.101";

// Reads a typed whole number: leading blanks skipped, an optional sign, then decimal digits or
// hexadecimal digits after "$", "x" or "0x" (either letter case). Nothing may follow the digits.
// The signed value must fit in 32 bits. Empty when the text is not such a number.
std::optional<qint32> parseInteger(QStringView text);
// The port of the parameter dialog's PORT field: the number typed, or 5001.
qint32 parsePortText(QStringView text);

// "ddhhnnsszzz": day of month, hour (00..23), minutes, seconds, milliseconds; 11 digits.
QString pictureTimeStamp(const QDateTime &time);
// Name of the copy of a floor plan brought into the program folder: the file name without its
// extension, "_", the time stamp, then the extension with its dot ("plan.old.bmp" gives
// "plan.old_<stamp>.bmp"; a name without extension just ends with the stamp).
QString pictureCopyName(const QString &fileName, const QString &stamp);
// The folder part of a path, with its trailing '/' ("" when the path has no folder). The path
// is taken with '/' separators.
QString folderOfPath(const QString &path);
// The file name part of a path: everything after the last '/'.
QString fileNameOfPath(const QString &path);

} // namespace korvi
