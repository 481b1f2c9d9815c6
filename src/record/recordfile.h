#pragma once

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace korvi {

// A recording's file, written by a thread of its own so that a slow or failing disk never holds
// up the run. Chunks handed in must be whole rows: after a failed or short write the file is cut
// back to the end of the last whole chunk, so it never holds a half row followed by more data.
//
// Writing into a file whose folder was deleted or moved succeeds, but nobody will ever find
// those rows. So before every chunk (and once more before closing) the writer checks that the
// path still leads to the file it writes, and fails when it does not.
class RecordFile
{
public:
    // Creates `path` for writing; never replaces an existing file. Nothing with *error set when
    // it cannot be created.
    static std::unique_ptr<RecordFile> create(const QString &path, QString *error);
    // Writes to an already open descriptor (taken over; closed at the end). `path` only names it
    // in messages: it is not checked.
    static std::unique_ptr<RecordFile> adopt(int fd, const QString &path);

    ~RecordFile(); // finish(), then closes

    RecordFile(const RecordFile &) = delete;
    RecordFile &operator=(const RecordFile &) = delete;

    const QString &path() const { return m_path; }

    // Queues whole rows for writing. Never waits for the disk. Ignored after a failure.
    void append(QByteArray rows);
    // Writes everything queued and closes the file; waits for the disk.
    void finish();
    // True once everything queued before the last append() has reached the file, or failed.
    bool idle() const;

    bool failed() const;
    QString error() const; // why writing stopped; empty while all is well

    // More than this waiting for the disk means it does not keep up: the recording stops rather
    // than grow without bound.
    static constexpr qsizetype kMaxQueued = 32 * 1024 * 1024;

private:
    RecordFile(int fd, const QString &path, bool checkPath);
    void run();
    void fail(const QString &why);
    // True while the path leads to the open file (the same device and inode).
    bool stillAtPath() const;

    const int m_fd;
    const QString m_path;
    const bool m_checkPath;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<QByteArray> m_queue;
    qsizetype m_queued = 0;
    bool m_writing = false;
    bool m_stop = false;
    bool m_failed = false;
    QString m_error;
    std::thread m_thread;
};

} // namespace korvi
