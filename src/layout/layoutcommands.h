#pragma once

#include <QString>

namespace korvi {

// Removes every character with a code from 0 to 32 at both ends of a text.
QString trimControls(const QString &text);

// The path Save writes to for a name typed in the save dialog: trimmed, and with ".ini"
// appended unless its last three characters are "ini" in any letter case.
QString layoutSavePath(const QString &typed);

// The file a layout's "Picture" value names. An absolute value is used as it is. A relative one
// is looked up in the picture folder (where LOAD MAP keeps its copies: the program folder, or the
// user's maps folder when installed), then beside the layout file `layoutPath`; when neither has
// it, the picture folder's path is returned (and found missing by the caller).
QString resolvePicturePath(const QString &pictureFolder, const QString &layoutPath, const QString &picture);

} // namespace korvi
