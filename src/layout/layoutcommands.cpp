/*
 * Works out the path a layout is saved to and the place its picture is found, and supplies the
 * trimming used for typed names and tag texts. Only the picture search looks at the disk.
 */
#include "layout/layoutcommands.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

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

QString findLayoutPicture(const QString &picture, const QString &pictureFolder, const QString &layoutPath)
{
    if (picture.isEmpty())
        return {};
    QStringList candidates;
    if (QDir::isAbsolutePath(picture)) {
        candidates << picture;
    } else {
        // The two parts are joined without a separator, so the folder must bring its own. This
        // candidate comes first and wins over a file of the same name beside the layout.
        candidates << pictureFolder + picture;
        if (!layoutPath.isEmpty())
            candidates << QFileInfo(layoutPath).absoluteDir().filePath(picture);
    }
    for (const QString &candidate : std::as_const(candidates)) {
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return {};
}

} // namespace korvi
