#pragma once

// Figures of the test process itself, for the checks that repeated runs or views leave nothing
// behind.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QStringList>
#include <QThreadPool>

#include <unistd.h>

namespace testsupport {

// AddressSanitizer holds freed memory back in its quarantine, so resident memory only tells of
// a leak in a plain build.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderAddressSanitizer = true;
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif

// Open file descriptors of this process (files, sockets, pipes, devices).
inline int openFileDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)
                   .size());
}

// The open file descriptors of this process by what they are: a file's path, or the kind of a
// socket, pipe or anonymous inode ("socket", "pipe", "anon_inode:[eventfd]"), with how many of
// each are open. Two of these tell what a leak is made of.
inline QMap<QString, int> openFileDescriptorKinds()
{
    QMap<QString, int> kinds;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    static const QRegularExpression inode(QStringLiteral("^(socket|pipe):\\[\\d+\\]$"));
    for (const QString &fd : fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
        char target[4096];
        const ssize_t n = ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target);
        if (n <= 0)
            continue; // closed since it was listed (the listing's own descriptor)
        QString kind = QString::fromLocal8Bit(target, n);
        const QRegularExpressionMatch m = inode.match(kind);
        if (m.hasMatch())
            kind = m.captured(1);
        ++kinds[kind];
    }
    return kinds;
}

// Ends the threads of Qt's global thread pool, which draws and scales images with as many threads
// as the machine has cores and the moment's load calls for, each holding a descriptor (its event
// loop's wake-up) until it idles out. False when they do not end within 30 s.
inline bool settleThreadPool()
{
    return QThreadPool::globalInstance()->waitForDone(30000);
}

// What `after` holds more or less than `before`, one "kind: before -> after" per line.
inline QString descriptorChanges(const QMap<QString, int> &before, const QMap<QString, int> &after)
{
    QStringList lines;
    QMap<QString, int> all = before;
    all.insert(after);
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        if (before.value(it.key()) != after.value(it.key()))
            lines << QStringLiteral("%1: %2 -> %3")
                         .arg(it.key())
                         .arg(before.value(it.key()))
                         .arg(after.value(it.key()));
    }
    return lines.join(u'\n');
}

// Resident memory of this process in KiB, -1 when it cannot be read.
inline qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace testsupport
