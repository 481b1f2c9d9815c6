#pragma once

// Small setup tools for the tests: shell scripts that leave a mark when they run.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace toolfixture {

// Environment variable naming the file the tools append their mark to.
inline constexpr char kMarkVariable[] = "KORVI_TEST_MARK";

// One line per start: the tool's own file name, its process id, its working folder and the
// number of arguments it got.
inline const QByteArray kMarkScript = "#!/bin/sh\n"
                                      "echo \"$(basename \"$0\")|$$|$(pwd)|$#\" >> \"$KORVI_TEST_MARK\"\n";

// Leaves its mark, then runs as long as `keepFile` exists (removing its folder ends it too).
inline QByteArray lingeringScript(const QString &keepFile)
{
    return kMarkScript + "while [ -e '" + keepFile.toLocal8Bit() + "' ]; do sleep 0.05; done\n";
}

// A stand-in for the desktop's opener: leaves a mark naming the file it was asked to open.
inline const QByteArray kOpenerScript =
    "#!/bin/sh\n"
    "echo \"open:$(basename \"$1\")|$$|$(pwd)|$#\" >> \"$KORVI_TEST_MARK\"\n";

inline bool writeFile(const QString &path, const QByteArray &content, bool executable)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
        return false;
    f.close();
    QFile::Permissions p = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    if (executable)
        p |= QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    return f.setPermissions(p);
}

struct Mark
{
    QString name;
    qint64 pid = 0;
    QString folder;
    int argc = -1;
};

inline QList<Mark> readMarks(const QString &path)
{
    QList<Mark> marks;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return marks;
    const QStringList lines = QString::fromLocal8Bit(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QStringList p = line.split(u'|');
        if (p.size() == 4)
            marks.append({p[0], p[1].toLongLong(), p[2], p[3].toInt()});
    }
    return marks;
}

// Names of the marks in the order the tools were started. Process ids rise with each start
// but wrap at the kernel's pid_max (32768 on many machines, reached in a busy test run), so
// ids of one short test that lie more than half the range apart are read as wrapped.
inline QStringList startedInOrder(QList<Mark> marks)
{
    qint64 pidMax = 32768;
    QFile f("/proc/sys/kernel/pid_max");
    if (f.open(QIODevice::ReadOnly))
        pidMax = qMax<qint64>(2, f.readAll().trimmed().toLongLong());
    const auto [lo, hi] = std::minmax_element(marks.begin(), marks.end(),
                                              [](const Mark &a, const Mark &b) { return a.pid < b.pid; });
    const bool wrapped = !marks.isEmpty() && hi->pid - lo->pid > pidMax / 2;
    const auto order = [&](const Mark &m) { return wrapped && m.pid < pidMax / 2 ? m.pid + pidMax : m.pid; };
    std::sort(marks.begin(), marks.end(), [&](const Mark &a, const Mark &b) { return order(a) < order(b); });
    QStringList names;
    for (const Mark &m : marks)
        names.append(m.name);
    return names;
}

} // namespace toolfixture
