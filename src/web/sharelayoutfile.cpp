/*
 * Turns a LayoutSnapshot into the plain ShareLayout value: name and readers first, then, in the
 * second function, the bytes, type and size of the picture file. The second builds on the first,
 * so the readers are returned even when the picture fails.
 */
#include "web/sharelayoutfile.h"

#include "layout/layoutcommands.h"
#include "layout/layoutsnapshot.h"

#include <QFile>
#include <QImageReader>

namespace korvi {

ShareLayout shareLayoutOf(const LayoutSnapshot &layout)
{
    ShareLayout share;
    share.name = layout.fileName();
    for (const DeviceRecord &d : layout.devices)
        share.readers.append({d.UnitNo, d.DeviceName, QPoint(placeablePosition(d.SavedLeft, 40),
                                                             placeablePosition(d.SavedTop, 40))});
    return share;
}

ShareLayout shareLayoutWithPlanFile(const LayoutSnapshot &layout, const QString &pictureFolder)
{
    ShareLayout share = shareLayoutOf(layout);
    const QString picture = layout.pictureName.isEmpty()
                                ? QString()
                                : findLayoutPicture(layout.pictureName, pictureFolder, layout.file);
    if (picture.isEmpty())
        return share;
    QImageReader reader(picture);
    const QByteArray format = reader.format();
    const QSize size = reader.size();
    // The three plan fields are set together or not at all: another format, an unknown size or a
    // file that will not open leaves the plan empty.
    QFile file(picture);
    // Pictures the window reads: JPEG and BMP, which every browser shows as they are.
    if ((format == "jpeg" || format == "bmp") && size.isValid() && file.open(QIODevice::ReadOnly)) {
        share.plan = file.readAll();
        share.planType = format == "jpeg" ? "image/jpeg" : "image/bmp";
        share.planSize = size;
    }
    return share;
}

} // namespace korvi
