#pragma once

#include "core/devicerecord.h"
#include "layout/codepage.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>

namespace korvi {

// The layout as code beside the main window sees it: a plain value, copied out of the window
// when a layout is loaded or saved, when a new one is begun and when a run starts. The window
// alone owns the device table; this is a picture of it that cannot change under the reader's feet.
// An unattended run builds the same value from the file (readLayoutSnapshot).
struct LayoutSnapshot
{
    // The layout file (full path); empty for a layout never saved.
    QString file;
    // The text encoding the file is read and written in.
    CodePage codePage = CodePage::utf8();
    // File name of the floor plan on show, empty for none or the built-in plan; and the size the
    // map shows it at (positions of devices are in its pixels).
    QString pictureName;
    QSize pictureSize;
    // Scale of the floor plan: picture pixels per metre, 0 when the layout has none. Kept in the
    // layout file as "PixelsPerMetre" of section "KORVI" (a key other tools ignore).
    double pixelsPerMetre = 0;
    bool hasPlanScale() const { return pixelsPerMetre > 0; }
    // The devices of slots 1..100 in slot order, each with UnitNo = its slot.
    QList<DeviceRecord> devices;
    // The two tag ID lists in list order, and the tag texts chosen in the run controls.
    QStringList tags1;
    QStringList tags2;
    QString tag1;
    QString tag2;

    // The device of `slot`, nullptr when the slot holds none.
    const DeviceRecord *device(int slot) const;
    // Its name, empty when the slot holds no device.
    QString deviceName(int slot) const;
    // File name of the layout without folder; empty for a layout never saved.
    QString fileName() const;
};

// Reads a layout file as the window loads it: devices into slots 1, 2, ... in section order, the
// picture name and the tag lists; tag1 and tag2 are the last entry of each list, trimmed as Start
// trims them. Nothing (and *error set) when the file cannot be read.
std::optional<LayoutSnapshot> readLayoutSnapshot(const QString &path, const CodePage &codePage,
                                                 QString *error = nullptr);

} // namespace korvi
