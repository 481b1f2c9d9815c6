#pragma once

// Figures of the test process itself, for the checks that repeated runs or views leave nothing
// behind.

#include <QByteArray>
#include <QDir>
#include <QFile>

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
