#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace korvi {

// What a file held when this program last read or wrote it: its path, size, modification time
// and a hash of its bytes. Before a save replaces the file, comparing with the file as it is now
// tells whether someone else (another window, another program, a person with an editor) has
// changed it in the meantime, whose changes the save would silently undo.
class FileFingerprint
{
public:
    // No file: matches nothing.
    FileFingerprint() = default;
    // The file at `path` holding `bytes` (the bytes just read from it or written to it); its
    // size and time are taken from the file as it is now.
    static FileFingerprint of(const QString &path, const QByteArray &bytes);

    bool isKnown() const { return !m_path.isEmpty(); }
    // True when `path` names the file this fingerprint was taken of, however it is spelled.
    bool isOf(const QString &path) const;
    // True when the file still holds the bytes it held: the same size and content. A file
    // that was only touched (new time, same bytes) has lost nothing and still matches; a file
    // that is gone or cannot be read does not.
    bool matchesDisk() const;
    // The file's modification time now, invalid when it is gone.
    QDateTime modifiedOnDisk() const;
    const QDateTime &modified() const { return m_modified; }

private:
    QString m_path; // canonical
    qint64 m_size = -1;
    QDateTime m_modified;
    QByteArray m_hash;
};

} // namespace korvi
