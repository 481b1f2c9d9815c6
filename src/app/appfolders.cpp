#include "app/appfolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace korvi {

namespace {

const char kPackageName[] = "korvi-signal-test";

QString withSlash(QString folder)
{
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

// `relative` below `folder`, without "..", with one trailing '/'.
QString below(const QString &folder, const QString &relative)
{
    return withSlash(QDir::cleanPath(withSlash(folder) + relative));
}

// share/korvi-signal-test/ of the tree whose bin/ is `programFolder`, when it exists.
QString installedShareFolder(const QString &programFolder)
{
    const QString share =
        below(programFolder, QStringLiteral("../share/%1").arg(QLatin1String(kPackageName)));
    return QFileInfo(share).isDir() ? share : QString();
}

} // namespace

QString AppFolders::userDataFolder()
{
    // GenericDataLocation follows XDG_DATA_HOME and falls back to ~/.local/share.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return below(base, QLatin1String(kPackageName));
}

bool AppFolders::isPrivateFolder(const QString &programFolder)
{
    // An installed tree counts as shared even for a user who can write there (root), so maps and
    // layouts never land among the system's programs.
    if (!installedShareFolder(programFolder).isEmpty())
        return false;
    const QFileInfo info(programFolder);
    return info.isDir() && info.isWritable();
}

AppFolders AppFolders::forProgram(const QString &programFolder)
{
    AppFolders f;
    f.m_program = withSlash(programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder);
    f.m_installed = !isPrivateFolder(f.m_program);
    if (f.m_installed) {
        f.m_data = userDataFolder();
        f.m_pictures = f.m_data + QStringLiteral("maps/");
        f.m_tools = {f.m_data + QStringLiteral("tools/"),
                     below(f.m_program, QStringLiteral("../lib/%1/tools").arg(QLatin1String(kPackageName)))};
    } else {
        f.m_data = f.m_program;
        f.m_pictures = f.m_program;
        f.m_tools = {f.m_program};
    }
    f.m_share = installedShareFolder(f.m_program);
    if (f.m_share.isEmpty())
        f.m_share = f.m_program + QStringLiteral("share/%1/").arg(QLatin1String(kPackageName));
    return f;
}

bool AppFolders::ensureFolder(const QString &folder, QString *error)
{
    if (QFileInfo(folder).isDir())
        return true;
    if (QDir().mkpath(folder))
        return true;
    if (error)
        *error = QStringLiteral("cannot create the folder %1").arg(QDir::toNativeSeparators(folder));
    return false;
}

} // namespace korvi
