/*
 * Finds setup programs in a folder, sorts them into families by name, tells from /proc whether one
 * is running, and starts one detached. Both sides of a name test pass through toolNameKey(), so a
 * plain substring search ignores letter case. isToolRunning() takes a list of process ids and asks
 * ProcessMatchesName() about each until one matches. Nothing is remembered between calls, so each
 * answer holds only for the moment it was given.
 */
#include "tools/setuptools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>

namespace korvi {

namespace {

// Last component of a path written with '/' or, as Wine shows Windows paths, with '\'.
QString baseName(const QString &path)
{
    // lastIndexOf() gives -1 for a missing separator, so with neither present the cut is -1 and
    // the whole string comes back.
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(cut + 1);
}

// Programs that run another file named by their first non-option argument.
bool isInterpreter(const QString &program)
{
    // Trailing digits and dots go one by one: "python3.11" ends as "python", "wine64" as "wine".
    // "wine64-preloader" ends in a letter and keeps its digits, hence its own entry in the list.
    QString n = baseName(program);
    // python3.11, perl5.36, wine64: the version does not matter.
    while (!n.isEmpty() && (n.back().isDigit() || n.back() == u'.'))
        n.chop(1);
    static const QStringList known{"sh",
                                   "bash",
                                   "dash",
                                   "zsh",
                                   "ksh",
                                   "mksh",
                                   "python",
                                   "perl",
                                   "ruby",
                                   "wine",
                                   "mono",
                                   "wine-preloader",
                                   "wine64-preloader"};
    return known.contains(n);
}

// The file an interpreter runs: the first argument after its options. An inline program
// ("sh -c ...", "python3 -c ...") runs no file.
QString interpretedFile(const QList<QByteArray> &args)
{
    // Argument 0 is the interpreter itself. For "bash -x tool.sh" the loop skips "-x" and returns
    // "tool.sh".
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QByteArray &a = args.at(i);
        // After "--" the next argument is the file even if it starts with '-'. An empty result
        // matches nothing in containsKey().
        if (a == "-c" || a == "--")
            return a == "--" && i + 1 < args.size() ? QString::fromLocal8Bit(args.at(i + 1)) : QString();
        if (!a.startsWith('-'))
            return QString::fromLocal8Bit(a);
    }
    return QString();
}

// Every program this project builds to run beside the tool. A new one belongs here too.
const QStringList kOwnPrograms{QStringLiteral("korvi-signal-test"), QStringLiteral("korvi-reader-sim"),
                               QStringLiteral("korvi-walk-survey")};

QString withoutExe(const QString &fileName)
{
    return fileName.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive) ? fileName.chopped(4) : fileName;
}

bool containsKey(const QString &path, const QString &key)
{
    // `key` must already have gone through toolNameKey(); only the path's side is converted here.
    return !path.isEmpty() && toolNameKey(baseName(path)).contains(key);
}

} // namespace

QString toolNameKey(const QString &fileName)
{
    return fileName.toUpper();
}

ToolFamily toolFamily(const QString &fileName)
{
    const QString key = toolNameKey(fileName);
    if (key.contains(QLatin1String("SIGNAL")))
        return ToolFamily::None;
    if (key.contains(QLatin1String("RM800")))
        return ToolFamily::Rm800;
    if (key.contains(QLatin1String("KORVI")))
        return ToolFamily::Korvi;
    return ToolFamily::None;
}

bool isOwnProgram(const QString &fileName)
{
    const QString name = withoutExe(fileName);
    if (kOwnPrograms.contains(name, Qt::CaseInsensitive))
        return true;
    // Without an application object there is no path of the running program to compare, so the
    // fixed list alone decides.
    if (!QCoreApplication::instance())
        return false;
    const QString self = withoutExe(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    return !self.isEmpty() && name.compare(self, Qt::CaseInsensitive) == 0;
}

bool hasExecutableBit(const QString &path)
{
    return QFileInfo(path).permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
}

QStringList listToolFiles(const QString &dir)
{
    QStringList names;
    // Files only (symbolic links to files included), hidden ones left out.
    const QFileInfoList entries = QDir(dir).entryInfoList(QDir::Files, QDir::NoSort);
    for (const QFileInfo &fi : entries) {
        const QString name = fi.fileName();
        if (name.startsWith(u'.') || isOwnProgram(name))
            continue;
        // A ".exe" counts even without an executable bit, because startTool() can hand such a file
        // to the desktop.
        if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive) || hasExecutableBit(fi.filePath()))
            names.append(name);
    }
    // The exact comparison settles names that differ only in case: "Tool" comes before "tool",
    // whatever order the unsorted listing had.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

bool ProcessMatchesName(qint64 pid, const QString &name)
{
    const QString key = toolNameKey(name);
    // Every string contains the empty one, so an empty name would match every readable process.
    if (pid <= 0 || key.isEmpty())
        return false;
    const QString dir = QStringLiteral("/proc/%1/").arg(pid);

    // The executable link is readable only for processes this user may inspect.
    const QString exe = QFile::symLinkTarget(dir + QLatin1String("exe"));
    if (exe.isEmpty())
        return false;
    if (containsKey(exe, key))
        return true;

    QFile cmdline(dir + QLatin1String("cmdline"));
    if (!cmdline.open(QIODevice::ReadOnly))
        return false;
    QByteArray raw = cmdline.readAll();
    // The arguments in cmdline each end with a NUL; dropping the last one keeps split() from
    // adding an empty argument.
    if (raw.endsWith('\0'))
        raw.chop(1);
    const QList<QByteArray> args = raw.split('\0');
    const QString first = QString::fromLocal8Bit(args.value(0));
    if (containsKey(first, key))
        return true;
    // A script started through "#!/bin/sh" may show "dash" as executable and "/bin/sh" as first
    // argument; either one leads on to the script's own name.
    if (isInterpreter(exe) || isInterpreter(first))
        return containsKey(interpretedFile(args), key);
    return false;
}

QList<qint64> runningProcessIds()
{
    QList<qint64> pids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &e : entries) {
        bool ok = false;
        // /proc also holds folders such as "sys"; only names that are entirely a number pass.
        const qint64 pid = e.toLongLong(&ok);
        if (ok && pid > 0)
            pids.append(pid);
    }
    std::sort(pids.begin(), pids.end());
    return pids;
}

bool isToolRunning(const QString &name)
{
    const qint64 self = QCoreApplication::applicationPid();
    const QList<qint64> pids = runningProcessIds();
    // A process that ended after the list was taken has no executable link left and simply does
    // not match.
    return std::any_of(pids.cbegin(), pids.cend(),
                       [&](qint64 pid) { return pid != self && ProcessMatchesName(pid, name); });
}

bool startTool(const QString &path)
{
    const QFileInfo fi(path);
    if (!fi.isFile())
        return false;
    const QString file = fi.absoluteFilePath();
    if (hasExecutableBit(file))
        return QProcess::startDetached(file, {}, QDir::currentPath());
    // Here true means only that xdg-open was started, not that the Windows program came up.
    if (fi.fileName().endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        return QProcess::startDetached(QStringLiteral("xdg-open"), {file}, QDir::currentPath());
    return false;
}

} // namespace korvi
