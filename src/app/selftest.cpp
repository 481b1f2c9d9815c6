/*
 * Drives the real main window through its own buttons and reports whether each step had the
 * expected result. Canned dialog answers are handed to the window before the first click, so the
 * load handlers run straight through without a user. The steps build on each other: the layout
 * must load before editing can start, and the picture is loaded while editing. Results are counted
 * as they are printed, and the count decides the exit code.
 */
#include "app/selftest.h"

#include "app/appfolders.h"
#include "app/frmmain.h"
#include "app/picturebox.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <cstdio>

namespace korvi {

namespace {

// Answers the window's file dialogs with fixed paths.
class FixedDialogs : public FileDialogs
{
public:
    QString layout;
    QString picture;
    QStringList errors;

    std::optional<QString> openFile(QWidget *, const QString &, const QString &, const QString &) override
    {
        return layout;
    }
    std::optional<QString> saveFile(QWidget *, const QString &, const QString &, const QString &) override
    {
        // No path, as if the user had cancelled.
        return std::nullopt;
    }
    std::optional<QString> openPicture(QWidget *, const QString &, const QString &) override
    {
        return picture;
    }
    // Errors are collected instead of shown, so no message box holds up the run; the test looks at
    // the list after both loads.
    void showError(QWidget *, const QString &text) override { errors.append(text); }
};

class Report
{
public:
    void check(bool ok, const QString &what)
    {
        std::printf("%s %s\n", ok ? "ok    " : "FAILED", qPrintable(what));
        ok ? ++m_passed : ++m_failed;
    }
    int finish() const
    {
        std::printf("self-test: %d passed, %d failed\n", m_passed, m_failed);
        std::fflush(stdout);
        // Process exit code: a single failed check is enough for 1.
        return m_failed == 0 ? 0 : 1;
    }

private:
    int m_passed = 0;
    int m_failed = 0;
};

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

int runSelfTest()
{
    Report report;
    TfrmMain w;
    const AppFolders &folders = w.folders();
    std::printf("program folder: %s (%s)\n", qPrintable(native(folders.programFolder())),
                folders.isInstalled() ? "installed: user files go to the data folder"
                                      : "keeps the user's files");
    std::printf("data folder:    %s\n", qPrintable(native(folders.dataFolder())));
    std::printf("map folder:     %s\n", qPrintable(native(folders.pictureFolder())));
    std::printf("tool folders:   %s\n", qPrintable(native(folders.toolFolders().join(QStringLiteral(", ")))));
    std::printf("share folder:   %s\n", qPrintable(native(folders.shareFolder())));

    const QString demo = folders.shareFolder() + QStringLiteral("demo/");
    auto owned = std::make_unique<FixedDialogs>();
    // The window takes over the dialogs, so this plain pointer is kept for filling in messages and
    // reading the errors afterwards.
    FixedDialogs *dialogs = owned.get();
    dialogs->layout = demo + QStringLiteral("demo-layout.ini");
    dialogs->picture = demo + QStringLiteral("floorplan.jpg");
    w.setFileDialogs(std::move(owned));
    w.show();

    // LOAD INI FILE with the demo layout: its readers, its floor plan found beside it.
    w.btn_Load->click();
    report.check(w.unitCount() > 0, QObject::tr("demo layout opened: %1 readers from %2")
                                      .arg(w.unitCount())
                                      .arg(native(dialogs->layout)));
    report.check(!w.imgMap->picture().isNull() && w.MapPictureName() == QLatin1String("floorplan.jpg"),
                 QObject::tr("demo floor plan shown"));

    // EDIT, then LOAD MAP with the demo's floor plan: a copy in the map folder.
    w.btn_Edit->click();
    // EDIT does nothing when the window has no readers, so a layout that failed to load fails here
    // too.
    report.check(w.editMode(), QObject::tr("edit mode"));
    w.btn_LOADPIC->click();
    const QString name = w.MapPictureName();
    const QString copy = folders.pictureFolder() + name;
    // The demo folder is not the map folder, so the copy gets a time stamp: floorplan.jpg becomes
    // floorplan_ plus 11 digits and .jpg. A name still equal to floorplan.jpg means that no copy
    // was taken over.
    const bool copied = !name.isEmpty() && name != QLatin1String("floorplan.jpg") && QFileInfo(copy).isFile();
    report.check(copied && !w.imgMap->picture().isNull(),
                 QObject::tr("LOAD MAP copy: %1").arg(native(copied ? copy : QObject::tr("none"))));
    // Checked only when installed, since otherwise the program folder is where the copy belongs.
    if (folders.isInstalled())
        report.check(copied && copy.startsWith(folders.dataFolder()) &&
                         !QFileInfo::exists(folders.programFolder() + name),
                     QObject::tr("LOAD MAP copy is in the data folder, not the program folder"));
    report.check(dialogs->errors.isEmpty(), QObject::tr("no error shown"));

    // Leave nothing behind: the copy goes, the edit is thrown away.
    if (copied)
        QFile::remove(copy);
    // CANCEL leaves edit mode and loads the layout file again, which drops the changed picture
    // name.
    w.btn_Cancel->click();
    report.check(!w.editMode(), QObject::tr("edit cancelled"));
    w.close();
    return report.finish();
}

} // namespace korvi
