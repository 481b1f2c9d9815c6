#pragma once

#include <QString>

namespace korvi {

// Removes every character with a code from 0 to 32 at both ends of a text.
QString trimControls(const QString &text);

// The path Save writes to for a name typed in the save dialog: trimmed, and with ".ini"
// appended unless its last three characters are "ini" in any letter case.
QString layoutSavePath(const QString &typed);

// Where the picture a layout names is found: an absolute name as it is; a relative one in the
// picture folder `pictureFolder` (where LOAD MAP keeps its copies: the program folder, or the
// user's maps folder when installed; ends with '/'), else beside the layout file at
// `layoutPath` (a layout moved to another machine or folder with its plan). Only a regular file
// counts. Empty when none has it.
QString findLayoutPicture(const QString &picture, const QString &pictureFolder, const QString &layoutPath);

} // namespace korvi
