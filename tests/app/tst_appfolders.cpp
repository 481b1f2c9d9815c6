// Where the program keeps its files: the program folder when it is a folder of its own, the
// user's data folder when the program is installed. Checked on the folder rules and through the
// window (LOAD MAP, the layout dialogs, picture lookup, the setup tool list) in an installed tree.
#include "app/appfolders.h"
#include "editor/editorharness.h"
#include "layout/layoutcommands.h"
#include "tools/toolfixture.h"

#include "app/picturebox.h"

#include <QDir>
#include <QListWidget>

namespace {

QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

// An installed tree in a temporary folder: bin/ (the program folder), share/korvi-signal-test/,
// lib/korvi-signal-test/tools/, and the user's data home beside them.
struct InstalledTree
{
    QTemporaryDir dir;
    QString bin, packageTools, dataHome, data;

    InstalledTree()
    {
        bin = dir.filePath("usr/bin/");
        packageTools = dir.filePath("usr/lib/korvi-signal-test/tools/");
        dataHome = dir.filePath("home/.local/share");
        data = dataHome + "/korvi-signal-test/";
        QDir().mkpath(bin);
        QDir().mkpath(packageTools);
        QDir().mkpath(dir.filePath("usr/share/korvi-signal-test/demo"));
        qputenv("XDG_DATA_HOME", dataHome.toLocal8Bit());
    }
    ~InstalledTree() { qunsetenv("XDG_DATA_HOME"); }
};

} // namespace

class TstAppFolders : public QObject
{
    Q_OBJECT
private slots:
    void programFolderOfItsOwn()
    {
        QTemporaryDir dir;
        const korvi::AppFolders f = korvi::AppFolders::forProgram(dir.path());
        const QString own = dir.path() + '/';
        QVERIFY(!f.isInstalled());
        QCOMPARE(f.programFolder(), own);
        QCOMPARE(f.dataFolder(), own);
        QCOMPARE(f.pictureFolder(), own);
        QCOMPARE(f.toolFolders(), QStringList{own});
        QCOMPARE(f.shareFolder(), own + "share/korvi-signal-test/");
    }

    void installedTree()
    {
        InstalledTree t;
        const korvi::AppFolders f = korvi::AppFolders::forProgram(t.bin);
        // Writable here (and for root anywhere), yet installed: share/ beside bin/ says so.
        QVERIFY(f.isInstalled());
        QCOMPARE(f.dataFolder(), t.data);
        QCOMPARE(f.pictureFolder(), t.data + "maps/");
        QCOMPARE(f.toolFolders(), (QStringList{t.data + "tools/", t.packageTools}));
        QCOMPARE(f.shareFolder(), t.dir.filePath("usr/share/korvi-signal-test/"));
        QVERIFY(!QFileInfo::exists(t.data)); // created on first use only
    }

    void dataFolderUnderHome()
    {
        QTemporaryDir home;
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", home.path().toLocal8Bit());
        qunsetenv("XDG_DATA_HOME");
        const QString data = korvi::AppFolders::userDataFolder();
        qputenv("HOME", oldHome);
        QCOMPARE(data, home.path() + "/.local/share/korvi-signal-test/");
    }

    void folderThatCannotBeCreated()
    {
        QTemporaryDir dir;
        QVERIFY(writeText(dir.filePath("file"), "x"));
        QString error;
        QVERIFY(!korvi::AppFolders::ensureFolder(dir.filePath("file/maps/"), &error));
        QVERIFY(error.contains("file/maps"));
        QVERIFY(korvi::AppFolders::ensureFolder(dir.filePath("a/b/"), &error));
        QVERIFY(QFileInfo(dir.filePath("a/b")).isDir());
    }

    void picturePath_data()
    {
        QTest::addColumn<QStringList>("files"); // under the temporary folder
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("expected"); // under the temporary folder; empty = not found
        QTest::newRow("in picture folder") << QStringList{"maps/p.jpg", "site/p.jpg"} << "p.jpg"
                                           << "maps/p.jpg";
        QTest::newRow("beside layout") << QStringList{"site/p.jpg"} << "p.jpg"
                                       << "site/p.jpg";
        QTest::newRow("missing") << QStringList{} << "p.jpg"
                                 << "";
        QTest::newRow("subfolder beside layout") << QStringList{"site/plans/p.jpg"} << "plans/p.jpg"
                                                 << "site/plans/p.jpg";
        QTest::newRow("absolute, missing") << QStringList{"site/p.jpg"} << "/elsewhere/p.jpg"
                                           << "";
    }
    void picturePath()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, picture);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath("maps"));
        QDir().mkpath(dir.filePath("site/plans"));
        for (const QString &f : files)
            QVERIFY(writeText(dir.filePath(f), "x"));
        const QString got =
            korvi::findLayoutPicture(picture, dir.filePath("maps/"), dir.filePath("site/layout.ini"));
        QCOMPARE(got, expected.isEmpty() ? QString() : dir.filePath(expected));
    }

    // LOAD MAP, the layout dialogs and the reload of a saved layout in an installed tree: the
    // user's files go to the data folder, nothing into the program folder.
    void windowInstalled()
    {
        InstalledTree t;
        EditorFixture f(t.bin);
        TfrmMain &w = *f.w;
        QVERIFY(w.folders().isInstalled());

        const QString plan = f.newLayoutWithPlan("plan.jpg", QSize(320, 240), "jpeg");
        QVERIFY(!plan.isEmpty());
        QCOMPARE(f.dialogs->lastFolder, t.data + "maps/");
        const QString copyName = "plan_" + kFixedStamp + ".jpg";
        QCOMPARE(w.MapPictureName(), copyName);
        QCOMPARE(filesIn(t.data + "maps"), QStringList{copyName});
        QCOMPARE(w.imgMap->picture().size(), QSize(320, 240));

        // A picture already in the maps folder is taken as it is.
        f.dialogs->pictureAnswer = t.data + "maps/" + copyName;
        click(w.btn_LOADPIC);
        QCOMPARE(w.MapPictureName(), copyName);
        QCOMPARE(filesIn(t.data + "maps").size(), 1);

        click(w.btn_ADD);
        QCOMPARE(w.unitCount(), 1);
        f.dialogs->saveAnswer = t.data + "site.ini";
        click(w.btn_Save);
        QCOMPARE(f.dialogs->lastFolder, t.data);
        QCOMPARE(w.currentFile(), t.data + "site.ini");
        // The reload found the picture by its bare name in the maps folder.
        QCOMPARE(w.MapPictureName(), copyName);
        QCOMPARE(w.imgMap->picture().size(), QSize(320, 240));

        f.dialogs->openAnswer = t.data + "site.ini";
        click(w.btn_Load);
        QCOMPARE(f.dialogs->lastFolder, t.data);
        QCOMPARE(w.unitCount(), 1);
        QVERIFY(filesIn(t.bin).isEmpty());
    }

    // Setup tools of an installed program: the user's and the package's tools folders, never the
    // program folder, which is shared with every other program. A name in both is started from
    // the user's folder.
    void toolsInstalled()
    {
        using toolfixture::kMarkScript;
        using toolfixture::writeFile;
        InstalledTree t;
        QTemporaryDir marks;
        const QString mark = marks.filePath("mark");
        qputenv(toolfixture::kMarkVariable, mark.toLocal8Bit());
        const auto says = [](const char *who) {
            return QByteArray("#!/bin/sh\necho ") + who + " >> \"$KORVI_TEST_MARK\"\n";
        };
        QDir().mkpath(t.data + "tools");
        QVERIFY(writeFile(t.bin + "korvi-other-program", kMarkScript, true));
        QVERIFY(writeFile(t.bin + "rm800setup", kMarkScript, true));
        QVERIFY(writeFile(t.data + "tools/korvi-both", says("user"), true));
        QVERIFY(writeFile(t.packageTools + "korvi-both", says("package"), true));
        QVERIFY(writeFile(t.packageTools + "RM800Tool", kMarkScript, true));
        QVERIFY(writeFile(t.packageTools + "readme.txt", "x", false));

        EditorFixture f(t.bin);
        TfrmMain &w = *f.w;
        QStringList listed;
        for (int i = 0; i < w.FileListBox1->count(); ++i)
            listed << w.FileListBox1->item(i)->text();
        QCOMPARE(listed, (QStringList{"korvi-both", "RM800Tool"}));

        QVERIFY(w.btn_SetupQL->isVisible());
        click(w.btn_SetupQL);
        QTRY_COMPARE(readBytes(mark), QByteArray("user\n"));
        qunsetenv(toolfixture::kMarkVariable);
    }
};

QTEST_MAIN(TstAppFolders)
#include "tst_appfolders.moc"
