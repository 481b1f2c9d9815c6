/*
 * Ties a file's canonical path to the size and SHA-256 of bytes the caller holds, and later
 * rereads that path to compare. The modification time is recorded but plays no part in the match.
 */
#include "layout/filefingerprint.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace korvi {

namespace {

QByteArray hashOf(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

} // namespace

FileFingerprint FileFingerprint::of(const QString &path, const QByteArray &bytes)
{
    const QFileInfo info(path);
    FileFingerprint f;
    if (!info.isFile())
        return f;
    f.m_path = info.canonicalFilePath();
    // Counted from the caller's bytes, not the disk, so size and hash describe the same content.
    f.m_size = bytes.size();
    f.m_modified = info.lastModified().toUTC();
    f.m_hash = hashOf(bytes);
    return f;
}

bool FileFingerprint::isOf(const QString &path) const
{
    // A missing file's canonical path is empty, as is an unknown fingerprint's; isKnown() keeps
    // those two from matching.
    return isKnown() && QFileInfo(path).canonicalFilePath() == m_path;
}

bool FileFingerprint::matchesDisk() const
{
    if (!isKnown())
        return false;
    QFile file(m_path);
    // The size settles most changes without reading the file.
    if (!QFileInfo(m_path).isFile() || file.size() != m_size || !file.open(QIODevice::ReadOnly))
        return false;
    // Asking for one byte extra exposes growth since the size check: with 10 recorded, an 11th
    // byte fails the comparison.
    const QByteArray bytes = file.read(m_size + 1);
    return file.error() == QFileDevice::NoError && bytes.size() == m_size && hashOf(bytes) == m_hash;
}

QDateTime FileFingerprint::modifiedOnDisk() const
{
    const QFileInfo info(m_path);
    return info.exists() ? info.lastModified().toUTC() : QDateTime();
}

} // namespace korvi
