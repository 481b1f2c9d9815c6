/*
 * Writes byte chunks to a file descriptor from a thread that each object starts in its
 * constructor. append() puts chunks in a queue under the mutex, and run() takes them off one at a
 * time, writing with the mutex released so that callers are not held up by the disk. The first
 * failure, on either side, sets the failed flag and empties the queue, and run() then leaves its
 * loop and closes the descriptor. finish() lets the queue drain and joins the thread.
 */
#include "record/recordfile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvi {

std::unique_ptr<RecordFile> RecordFile::create(const QString &path, QString *error)
{
    const QByteArray native = QFile::encodeName(path);
    // O_EXCL makes the existence check and the creation one step, so a file that appears in
    // between is not overwritten.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = errno == EEXIST ? QStringLiteral("the file already exists")
                                 : QString::fromLocal8Bit(std::strerror(errno));
        return nullptr;
    }
    return std::unique_ptr<RecordFile>(new RecordFile(fd, path, true));
}

std::unique_ptr<RecordFile> RecordFile::adopt(int fd, const QString &path)
{
    return std::unique_ptr<RecordFile>(new RecordFile(fd, path, false));
}

RecordFile::RecordFile(int fd, const QString &path, bool checkPath)
    : m_fd(fd), m_path(path), m_checkPath(checkPath)
{
    m_thread = std::thread(&RecordFile::run, this);
}

RecordFile::~RecordFile()
{
    finish();
}

void RecordFile::append(QByteArray rows)
{
    if (rows.isEmpty())
        return;
    std::lock_guard lock(m_mutex);
    if (m_failed || m_stop)
        return;
    // The limit counts waiting chunks only, since run() subtracts a chunk when it takes it. Going
    // over it also drops what was waiting.
    if (m_queued + rows.size() > kMaxQueued) {
        m_failed = true;
        m_error = QStringLiteral("the disk does not keep up with the run");
        m_queue.clear();
        m_queued = 0;
        m_wake.notify_one();
        return;
    }
    m_queued += rows.size();
    m_queue.push_back(std::move(rows));
    m_wake.notify_one();
}

void RecordFile::finish()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_wake.notify_one();
    }
    // The destructor calls finish() again after an explicit call; by then the thread is joined and
    // this is skipped.
    if (m_thread.joinable())
        m_thread.join();
}

bool RecordFile::idle() const
{
    std::lock_guard lock(m_mutex);
    // A chunk being written has left the queue already, so an empty queue alone does not mean the
    // data is written.
    return m_queue.empty() && !m_writing;
}

bool RecordFile::failed() const
{
    std::lock_guard lock(m_mutex);
    return m_failed;
}

QString RecordFile::error() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

bool RecordFile::stillAtPath() const
{
    if (!m_checkPath)
        return true;
    struct stat opened
    {
    };
    struct stat named
    {
    };
    if (::fstat(m_fd, &opened) != 0)
        return true; // nothing to compare with; the writes themselves will tell
    const QByteArray native = QFile::encodeName(m_path);
    return ::stat(native.constData(), &named) == 0 && named.st_dev == opened.st_dev &&
           named.st_ino == opened.st_ino;
}

void RecordFile::run()
{
    const QString gone = QStringLiteral("it is no longer there: the file or its folder was deleted or moved");
    off_t whole = 0; // the file's length up to the end of the last chunk written whole
    for (;;) {
        QByteArray chunk;
        {
            std::unique_lock lock(m_mutex);
            // A stop does not end the loop while chunks are waiting: they are taken first, and the
            // empty queue ends it.
            m_wake.wait(lock, [this] { return !m_queue.empty() || m_stop || m_failed; });
            if (m_failed)
                break;
            if (m_queue.empty()) {
                // Stopping with nothing left: a file that is gone by now is told all the same.
                lock.unlock();
                if (!stillAtPath())
                    fail(gone);
                break;
            }
            chunk = std::move(m_queue.front());
            m_queue.pop_front();
            m_queued -= chunk.size();
            m_writing = true;
        }
        if (!stillAtPath()) {
            fail(gone);
            break;
        }
        qsizetype done = 0;
        QString why;
        while (done < chunk.size()) {
            const ssize_t n = ::write(m_fd, chunk.constData() + done, size_t(chunk.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // A write that returns 0 sets no errno, so a full disk is reported for it.
                why = QString::fromLocal8Bit(std::strerror(n < 0 ? errno : ENOSPC));
                break;
            }
            done += n;
        }
        if (!why.isEmpty()) {
            // Take back the part of the chunk that did get written: the file ends in a whole row.
            if (done > 0 && ::ftruncate(m_fd, whole) == 0)
                ::lseek(m_fd, whole, SEEK_SET);
            fail(why);
            break;
        }
        // Moves on only after the full chunk is written, so a later failure cuts back to this
        // point.
        whole += off_t(chunk.size());
        std::lock_guard lock(m_mutex);
        m_writing = false;
    }
    ::close(m_fd);
    std::lock_guard lock(m_mutex);
    m_writing = false;
}

void RecordFile::fail(const QString &why)
{
    std::lock_guard lock(m_mutex);
    m_failed = true;
    m_error = why;
    m_queue.clear();
    m_queued = 0;
}

} // namespace korvi
