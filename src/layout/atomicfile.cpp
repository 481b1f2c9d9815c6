#include "layout/atomicfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace korvi {

QString atomicSaveTempName(const QString &fileName)
{
    return u'.' + fileName + QStringLiteral(".saving");
}

QString readOnlyReason(const QString &fileName)
{
    return QStringLiteral("cannot write %1: read-only").arg(fileName);
}

#ifdef Q_OS_UNIX

namespace {

bool failWith(QString *reason, int error)
{
    if (reason)
        *reason = QString::fromLocal8Bit(std::strerror(error));
    return false;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

// Whether this process may write the file, by its own permission bits (and the user's rights).
bool mayWrite(const QByteArray &name)
{
    return ::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) == 0;
}

// Overwrites an existing file where it stands, for a folder that takes no new file. Not atomic:
// the space is reserved first, so a full disk fails before a byte of the old content is lost.
bool writeInPlace(const QByteArray &name, const QByteArray &bytes, QString *reason)
{
    const int fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return failWith(reason, errno);
    const int reserved = bytes.isEmpty() ? 0 : ::posix_fallocate(fd, 0, off_t(bytes.size()));
    // File systems without preallocation still get the write; any other error stops here.
    if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL) {
        ::close(fd);
        return failWith(reason, reserved);
    }
    if (!writeAll(fd, bytes) || ::ftruncate(fd, off_t(bytes.size())) != 0 || ::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        return failWith(reason, error);
    }
    if (::close(fd) != 0)
        return failWith(reason, errno);
    return true;
}

} // namespace

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *reason)
{
    // A link is followed: the file it names is replaced and the link stays.
    QFileInfo target(path);
    if (target.isSymLink() && target.exists())
        target = QFileInfo(target.canonicalFilePath());
    const QByteArray dir = QFile::encodeName(target.absolutePath());
    const QByteArray finalName = QFile::encodeName(target.absoluteFilePath());
    const QByteArray tempName =
        QFile::encodeName(target.absolutePath() + u'/' + atomicSaveTempName(target.fileName()));

    struct stat old
    {
    };
    const bool replacing = ::stat(finalName.constData(), &old) == 0;
    // The rename would replace a file whatever its own mode says: a file the user may not
    // write is refused here, as any editor refuses it.
    if (replacing && !mayWrite(finalName)) {
        if (reason)
            *reason = readOnlyReason(target.fileName());
        return false;
    }
    // A folder that takes no new file (no write permission for the user) cannot hold the
    // temporary file; the file itself, when writable, is then written in place.
    auto folderRefused = [&](int error) {
        return replacing && S_ISREG(old.st_mode) && (error == EACCES || error == EPERM);
    };

    // Unnamed first: a kill while writing then leaves nothing at all behind.
    bool named = false;
    int fd = -1;
#ifdef O_TMPFILE
    fd = ::open(dir.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
#endif
    if (fd < 0) {
        named = true;
        fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) {
            const int error = errno;
            return folderRefused(error) ? writeInPlace(finalName, bytes, reason) : failWith(reason, error);
        }
    }
    auto abandon = [&](int error) {
        ::close(fd);
        if (named)
            ::unlink(tempName.constData());
        return failWith(reason, error);
    };
    if (replacing)
        ::fchmod(fd, old.st_mode & 07777);
    if (!writeAll(fd, bytes) || ::fsync(fd) != 0)
        return abandon(errno);
    if (!named) {
        // A name only for the moment of the rename. A leftover of a save cut short goes first.
        ::unlink(tempName.constData());
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
        if (::linkat(AT_FDCWD, self, AT_FDCWD, tempName.constData(), AT_SYMLINK_FOLLOW) != 0)
            return abandon(errno);
        named = true;
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(tempName.constData());
        return failWith(reason, error);
    }
    if (::rename(tempName.constData(), finalName.constData()) != 0) {
        const int error = errno;
        ::unlink(tempName.constData());
        // A sticky folder lets only the owner replace a file that others may still write.
        return folderRefused(error) ? writeInPlace(finalName, bytes, reason) : failWith(reason, error);
    }
    // Make the rename itself durable.
    const int dirFd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

#else

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *reason)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (reason)
            *reason = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

#endif

} // namespace korvi
