#include "web/sharelayoutfile.h"

#include "layout/codepage.h"
#include "layout/inidocument.h"
#include "layout/layoutcodec.h"
#include "layout/layoutcommands.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace korvi {

ShareLayout shareLayoutFromFile(const QString &layoutPath, const QString &pictureFolder)
{
    ShareLayout share;
    share.name = QFileInfo(layoutPath).fileName();
    IniDocument document(CodePage::fromEnvironment(nullptr));
    if (!document.load(layoutPath))
        return share;
    const LayoutContent layout = readLayout(document);
    for (const DeviceRecord &d : layout.devices)
        share.readers.append({d.UnitNo, d.DeviceName, QPoint(placeablePosition(d.SavedLeft, 40),
                                                             placeablePosition(d.SavedTop, 40))});
    const QString picture = layout.picture.isEmpty() ? QString()
                                                     : findLayoutPicture(layout.picture, pictureFolder, layoutPath);
    if (picture.isEmpty())
        return share;
    QImageReader reader(picture);
    const QByteArray format = reader.format();
    const QSize size = reader.size();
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
