#pragma once

#include <QString>
#include <QStringList>

namespace korvi {

// Where the program keeps and looks for its files.
//
// Run from a folder of its own (the build tree, a portable copy) the program keeps everything in
// that folder: floor plan copies, the proposed "Korvi.ini", the setup tools. Installed (its folder
// is not writable for the user, or it lies in an installed tree: bin/ beside
// share/korvi-signal-test/), that folder is shared with every other program, so the user's files
// go to the user's data folder (~/.local/share/korvi-signal-test/) and the setup tools are looked
// for in tools/ there and in the package's own tools folder, never beside the program.
//
// Every folder ends with exactly one '/'. Nothing is created until ensureFolder() is called.
class AppFolders
{
public:
    AppFolders() = default;

    // The folders of a program in `programFolder` (empty: the running program's folder), with the
    // user's data folder taken from the environment (XDG_DATA_HOME, else ~/.local/share).
    static AppFolders forProgram(const QString &programFolder = QString());

    // True when the program should keep its files in `programFolder`: the user can write there
    // and it is not the bin/ folder of an installed tree.
    static bool isPrivateFolder(const QString &programFolder);

    // ~/.local/share/korvi-signal-test/ (or under XDG_DATA_HOME), not created.
    static QString userDataFolder();

    const QString &programFolder() const { return m_program; }
    bool isInstalled() const { return m_installed; }
    // Where the user's layouts are proposed: the program folder, or the user's data folder.
    const QString &dataFolder() const { return m_data; }
    // Where LOAD MAP keeps its picture copies and where layouts' picture names are looked up
    // first: the program folder, or maps/ in the user's data folder.
    const QString &pictureFolder() const { return m_pictures; }
    // Folders searched for setup tools, in order: the program folder; or tools/ in the user's data
    // folder and the package's lib/korvi-signal-test/tools/.
    const QStringList &toolFolders() const { return m_tools; }
    // Read-only files that come with the program (the demo): share/korvi-signal-test/ of the
    // installed tree, else share/korvi-signal-test/ inside the program folder (the build tree).
    const QString &shareFolder() const { return m_share; }

    // Creates `folder` and its parents when missing. False with a reason when it cannot.
    static bool ensureFolder(const QString &folder, QString *error = nullptr);

private:
    QString m_program;
    bool m_installed = false;
    QString m_data;
    QString m_pictures;
    QStringList m_tools;
    QString m_share;
};

} // namespace korvi
