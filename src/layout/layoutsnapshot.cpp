/*
 * Builds a self-contained copy of a layout from its file and answers lookups by slot on it.
 * readLayout interprets the loaded document and the result is copied over field by field;
 * pictureSize stays unset because the picture is not opened.
 */
#include "layout/layoutsnapshot.h"

#include "layout/inidocument.h"
#include "layout/layoutcodec.h"
#include "layout/layoutcommands.h"

#include <QFileInfo>

namespace korvi {

const DeviceRecord *LayoutSnapshot::device(int slot) const
{
    for (const DeviceRecord &d : devices) {
        // The match is on UnitNo, as the list index is not the slot. The returned pointer leads
        // into devices and is valid only while that list is unchanged.
        if (d.UnitNo == slot)
            return &d;
    }
    return nullptr;
}

QString LayoutSnapshot::deviceName(int slot) const
{
    const DeviceRecord *d = device(slot);
    return d ? d->DeviceName : QString();
}

QString LayoutSnapshot::fileName() const
{
    return file.isEmpty() ? QString() : QFileInfo(file).fileName();
}

std::optional<LayoutSnapshot> readLayoutSnapshot(const QString &path, const CodePage &codePage, QString *error)
{
    IniDocument document(codePage);
    QString loadError;
    bool existed = true;
    // A load that reports success for a file that did not exist counts as a failure too. The error
    // text may then be empty, hence the fallback below.
    if (!QFileInfo(path).isFile() || !document.load(path, &loadError, &existed) || !existed) {
        if (error)
            *error = loadError.isEmpty() ? QStringLiteral("no such file") : loadError;
        return std::nullopt;
    }
    const LayoutContent content = readLayout(document);
    LayoutSnapshot snapshot;
    snapshot.file = path;
    snapshot.codePage = codePage;
    snapshot.pictureName = content.picture;
    snapshot.pixelsPerMetre = content.pixelsPerMetre;
    snapshot.devices = content.devices;
    snapshot.tags1 = content.tags1;
    snapshot.tags2 = content.tags2;
    // As Start does after loading: the last entry of each list, trimmed.
    snapshot.tag1 = content.tags1.isEmpty() ? QString() : trimControls(content.tags1.constLast());
    snapshot.tag2 = content.tags2.isEmpty() ? QString() : trimControls(content.tags2.constLast());
    return snapshot;
}

} // namespace korvi
