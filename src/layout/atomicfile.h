#pragma once

#include <QByteArray>
#include <QString>

namespace korvi {

// Replaces the file at `path` with `bytes` in one step: readers, and a crash or a pulled stick at
// any moment, see either the old content or the new, never a mix. The bytes are written to a
// file without a name (or, where the file system cannot do that, to ".<name>.saving" beside the
// target), flushed to the disk, and renamed over the target. A save cut short leaves at most
// that one hidden file, which the next save replaces. An existing file keeps its permissions; a
// symbolic link keeps pointing at the file it names, which is the one replaced. On failure the
// target is unchanged and *reason says why.
//
// An existing file the user may not write (mode 444) is not replaced: the call fails with
// readOnlyReason(). When the folder takes no new file but the existing file is writable, the
// file is overwritten in place instead (space reserved, written, cut to length, flushed), as
// editors do there; that one path is not atomic.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *reason = nullptr);

// The reason given for a file that may not be written: "cannot write <fileName>: read-only".
QString readOnlyReason(const QString &fileName);

// The hidden name a save of `fileName` writes under when the file system needs a name.
QString atomicSaveTempName(const QString &fileName);

} // namespace korvi
