#pragma once

#include <QString>

namespace korvi {

// Removes every character with a code from 0 to 32 at both ends of a text.
QString trimControls(const QString &text);

// The path Save writes to for a name typed in the save dialog: trimmed, and with ".ini"
// appended unless its last three characters are "ini" in any letter case.
QString layoutSavePath(const QString &typed);

// The file a layout's "Picture" value names: relative values are taken relative to the
// program folder, absolute ones as they are.
QString resolvePicturePath(const QString &appDir, const QString &picture);

} // namespace korvi
