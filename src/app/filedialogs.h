#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace korvi {

// The file dialogs of the main window. Tests replace this with one that answers without a user.
class FileDialogs
{
public:
    virtual ~FileDialogs() = default;
    // Each returns the path the user confirmed, or nothing when the dialog was cancelled.
    // `folder` is the initial folder, `proposedName` the file name filled in, `filter` a Qt filter list.
    virtual std::optional<QString> openFile(QWidget *parent, const QString &folder,
                                            const QString &proposedName, const QString &filter);
    virtual std::optional<QString> saveFile(QWidget *parent, const QString &folder,
                                            const QString &proposedName, const QString &filter);
    virtual std::optional<QString> openPicture(QWidget *parent, const QString &folder, const QString &filter);
    // A folder to keep files in, starting at `folder`.
    virtual std::optional<QString> chooseFolder(QWidget *parent, const QString &folder);
    // Tells the user that something failed (a modal message box).
    virtual void showError(QWidget *parent, const QString &text);
    // Asks the user to choose between two answers (a modal message box); true for `yesText`.
    // Closing the box without a choice answers `noText`.
    virtual bool askQuestion(QWidget *parent, const QString &text, const QString &yesText,
                             const QString &noText);
    // Asks for a number between `min` and `max` with `decimals` places, `value` filled in;
    // nothing when the user cancelled.
    virtual std::optional<double> askNumber(QWidget *parent, const QString &text, double value, double min,
                                            double max, int decimals);
};

// Filters of the three dialogs, in Qt's notation.
inline const char *const kLayoutFilter = "ini files(*.ini)";
inline const char *const kPictureFilter =
    "All (*.jpg *.jpeg *.bmp);;JPEG Image File (*.jpg);;JPEG Image File (*.jpeg);;Bitmaps (*.bmp)";
inline const char *const kProposedLayoutName = "Korvi.ini";

} // namespace korvi
