#pragma once

#include <QString>
#include <QtGlobal>

#include <limits>

namespace korvi {

// Number of entries of every per-device table: slots 1..100, entry 0 never holds a device.
inline constexpr int kSlotTableSize = 101;
inline constexpr int kMaxSlot = 100;

inline constexpr bool isValidSlot(int slot)
{
    return slot >= 1 && slot <= kMaxSlot;
}

// Link kinds (`Manner`) and reader models (`DeviceType`) as stored in layouts.
inline constexpr qint32 kMannerCom = 1;
inline constexpr qint32 kMannerTcp = 2;
inline constexpr qint32 kTypeQL = 1;
inline constexpr qint32 kTypeRM800 = 2;

// A marker on the map is this many pixels wide and high; its device's position is its top left.
inline constexpr int kMarkerSize = 32;

// Defaults of a device: a new device gets them, a layout value that does not parse falls back to them.
inline constexpr qint32 kDefaultPort = 5001;

// A position on the map (of a marker, a status panel, the caption label) as a control of
// `extent` pixels along that axis can take it: its far edge must stay within 32 bits. Positions
// come from files and typed fields and may lie anywhere in 32 bits; sums are made in 64 bits
// and brought back here instead of wrapping around.
inline constexpr qint32 placeablePosition(qint64 position, qint32 extent)
{
    const qint64 lowest = std::numeric_limits<qint32>::min();
    const qint64 highest = qint64(std::numeric_limits<qint32>::max()) - qMax(extent, 0);
    return qint32(qBound(lowest, position, highest));
}

// The settings of one reader device. A map marker carries one of these, so layout, editor and
// monitoring code can work on plain data. Field names follow the layout file's vocabulary.
struct DeviceRecord
{
    QString DeviceName;
    qint32 DeviceType = 0; // 1 = QL; any other value is treated as RM800 but kept as stored
    qint32 UnitNo = 0;     // slot 1..100
    qint32 SavedLeft = 0;  // committed position on the map
    qint32 SavedTop = 0;
    bool Selected = false; // armed for dragging
    qint32 Manner = 0;     // 1 = COM port, 2 = TCP server
    QString IPAddress;
    qint32 PortNo = 0;
    qint32 ComPortNo = 0; // 1 = COM1 ... 32 = COM32

    bool operator==(const DeviceRecord &) const = default;
};

} // namespace korvi
