#include "layout/layoutcommands.h"

#include <QDir>
#include <QFileInfo>

namespace korvi {

QString trimControls(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

QString layoutSavePath(const QString &typed)
{
    QString path = trimControls(typed);
    if (path.right(3).toUpper() != u"INI")
        path += QStringLiteral(".ini");
    return path;
}

QString resolvePicturePath(const QString &pictureFolder, const QString &layoutPath, const QString &picture)
{
    if (QDir::isAbsolutePath(picture))
        return picture;
    const QString inPictureFolder = pictureFolder + picture;
    if (QFileInfo(inPictureFolder).isFile())
        return inPictureFolder;
    const QString besideLayout = QFileInfo(layoutPath).absoluteDir().filePath(picture);
    if (!layoutPath.isEmpty() && QFileInfo(besideLayout).isFile())
        return besideLayout;
    return inPictureFolder;
}

} // namespace korvi
