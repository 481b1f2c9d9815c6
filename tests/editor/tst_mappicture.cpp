// The floor plan picture: LOAD MAP, its copy into the program folder, and Clear PIC.
#include "editorharness.h"

#include "app/picturebox.h"

#include <QDir>
#include <QImageReader>
#include <QPushButton>
#include <QToolButton>

namespace {

// Drives the main window through its buttons and checks the picture shown, the picture name it
// keeps and the files on disk. Each test builds its own EditorFixture, whose folder acts as the
// program folder and whose dialogs return prepared answers, so an answer must be set before the
// click that asks for it. Listings sorted by name, taken before and after a click, show whether it
// wrote a file. The tests also pin down when a picture is used in place and when it is copied, and
// that a failed or cancelled load changes nothing.
QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files, QDir::Name);
}

// The format a file really holds, judged by its content.
QByteArray contentFormat(const QString &path)
{
    QImageReader r(path);
    // Without this the reader goes by the file extension first, and a copy written in the wrong
    // format could go unnoticed.
    r.setDecideFormatFromContent(true);
    // A file that cannot be read gives an empty name, which equals none of the formats in the
    // tables.
    return r.canRead() ? r.format() : QByteArray();
}

} // namespace

class TstMapPicture : public QObject
{
    Q_OBJECT
private slots:
    void fromProgramFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("jpg") << "plan.jpg" << QByteArray("jpeg");
        QTest::newRow("jpeg") << "Plan B.jpeg" << QByteArray("jpeg");
        QTest::newRow("bmp") << "plan.bmp" << QByteArray("bmp");
    }
    // A picture that already lies in the program folder is used where it is: its name stays
    // without a stamp and no copy is made.
    void fromProgramFolder()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, format);
        EditorFixture f;
        TfrmMain &w = *f.w;
        QVERIFY(writePicture(f.tempDir.filePath(name), QSize(320, 240), format));
        // Taken after the picture is written, so that file is in both listings and only a file
        // made by the load would differ.
        const QStringList before = filesIn(f.tempDir.path());
        click(w.btn_New);
        // The folder text is taken from appDir() itself, which ends in a slash, because the window
        // compares folders by their spelling.
        f.dialogs->pictureAnswer = w.appDir() + name;
        click(w.btn_LOADPIC);

        QCOMPARE(f.dialogs->lastFolder, w.appDir());
        QCOMPARE(f.dialogs->lastFilter, QString::fromLatin1(korvi::kPictureFilter));
        QCOMPARE(w.imgMap->picture().size(), QSize(320, 240));
        QCOMPARE(w.imgMap->size(), QSize(320, 240));
        QCOMPARE(w.MapPictureName(), name);
        QCOMPARE(filesIn(f.tempDir.path()), before); // nothing written
        QVERIFY(w.pnl01->isEnabled() && w.pnl02->isEnabled());
    }

    // The expected names can be written out in full because the stamp is fixed and does not come
    // from the clock.
    void fromAnotherFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QString>("copy");
        QTest::newRow("blank in name") << "Plan A.jpg" << QByteArray("jpeg") << "Plan A_05140309042.jpg";
        QTest::newRow("two dots") << "plan.old.bmp" << QByteArray("bmp") << "plan.old_05140309042.bmp";
        QTest::newRow("jpeg") << "floor.jpeg" << QByteArray("jpeg") << "floor_05140309042.jpeg";
    }
    void fromAnotherFolder()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, format);
        QFETCH(QString, copy);
        QTemporaryDir elsewhere;
        EditorFixture f;
        TfrmMain &w = *f.w;
        const QString source = elsewhere.filePath(name);
        QVERIFY(writePicture(source, QSize(200, 150), format));
        // Data after the picture's end is no part of the picture: the copy is re-encoded.
        QFile s(source);
        // Append mode keeps the picture's bytes and adds the marker text behind them, so the file
        // still decodes. A byte-for-byte copy would carry the marker along.
        QVERIFY(s.open(QIODevice::Append));
        s.write("TRAILER");
        // Closing flushes the marker to disk before the file is read back through another handle.
        s.close();
        // Read after the marker is added, so the later comparison is with the file exactly as the
        // window found it.
        const QByteArray sourceBytes = readBytes(source);
        // A file already at the copy's name is replaced.
        QVERIFY(writeText(f.tempDir.filePath(copy), "stale"));

        click(w.btn_New);
        f.dialogs->pictureAnswer = source;
        click(w.btn_LOADPIC);

        QCOMPARE(w.MapPictureName(), copy);
        QCOMPARE(w.imgMap->picture().size(), QSize(200, 150));
        const QString written = f.tempDir.filePath(copy);
        // The extension proves nothing about the bytes, so the format is read from the content.
        QCOMPARE(contentFormat(written), format);
        QCOMPARE(QImage(written).size(), QSize(200, 150));
        QVERIFY(!readBytes(written).contains("TRAILER"));
        QCOMPARE(readBytes(source), sourceBytes); // the source is never changed
        QCOMPARE(filesIn(elsewhere.path()), QStringList{name});
        QVERIFY(w.pnl01->isEnabled() && w.pnl02->isEnabled());
    }

    // Folders are compared as text, with case, so Prog and prog are two folders and the picture is
    // copied from one to the other.
    void folderSpelledInOtherCaseIsAnotherFolder()
    {
        // Declared before the fixture, so it is destroyed after it and the folder outlives the
        // window that works in it.
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkdir(QStringLiteral("Prog")));
        // On a file system that ignores case this folder already exists, mkdir returns false and
        // the test stops here.
        QVERIFY(QDir(root.path()).mkdir(QStringLiteral("prog")));
        EditorFixture f(root.filePath(QStringLiteral("Prog")));
        TfrmMain &w = *f.w;
        QVERIFY(writePicture(root.filePath(QStringLiteral("prog/plan.jpg")), QSize(100, 80), "jpeg"));
        click(w.btn_New);
        f.dialogs->pictureAnswer = root.filePath(QStringLiteral("prog/plan.jpg"));
        click(w.btn_LOADPIC);
        const QString copy = QStringLiteral("plan_%1.jpg").arg(kFixedStamp);
        QCOMPARE(w.MapPictureName(), copy);
        QVERIFY(QFile::exists(root.filePath(QStringLiteral("Prog/")) + copy));

        // The program folder itself, reached through "./", is also another spelling.
        f.dialogs->pictureAnswer = w.appDir() + QStringLiteral("./") + copy;
        // The path leads to the same directory, but its text differs from appDir(), so the picture
        // is copied once more.
        click(w.btn_LOADPIC);
        // The first copy already has the stamp in its name and the second adds another. One arg()
        // call fills both %1 places.
        QCOMPARE(w.MapPictureName(), QStringLiteral("plan_%1_%1.jpg").arg(kFixedStamp));
    }

    void unreadablePictureKeepsPlan_data()
    {
        QTest::addColumn<bool>("inProgramFolder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("realJpeg");
        QTest::addColumn<QByteArray>("content"); // of a file that is no real JPEG
        QTest::newRow("text as jpg, program folder")
            << true << "broken.jpg" << false << QByteArray("not a picture");
        QTest::newRow("text as jpg, elsewhere")
            << false << "broken.jpg" << false << QByteArray("not a picture");
        QTest::newRow("empty bmp, elsewhere") << false << "empty.bmp" << false << QByteArray();
        // The decoder is chosen by the extension alone.
        QTest::newRow("JPEG without extension") << false << "plan" << true << QByteArray();
        QTest::newRow("JPEG named .png") << false << "plan.png" << true << QByteArray();
    }
    // A plan is loaded first, so that a failed load has something to lose: its picture, its name
    // and the enabled panels are all checked afterwards.
    void unreadablePictureKeepsPlan()
    {
        QFETCH(bool, inProgramFolder);
        QFETCH(QString, name);
        QFETCH(bool, realJpeg);
        QFETCH(QByteArray, content);
        QTemporaryDir elsewhere;
        EditorFixture f;
        TfrmMain &w = *f.w;
        const QString source = (inProgramFolder ? f.tempDir.path() : elsewhere.path()) + u'/' + name;
        if (realJpeg)
            QVERIFY(writePicture(source, QSize(50, 50), "jpeg"));
        else
            QVERIFY(writeText(source, content));
        QVERIFY(!f.newLayoutWithPlan(QStringLiteral("old.bmp"), QSize(120, 90), "bmp").isEmpty());
        QCOMPARE(w.MapPictureName(), QStringLiteral("old.bmp"));
        // Both the old plan and, in some rows, the broken source are already in the folder, so a
        // difference later can only come from the failed load.
        const QStringList before = filesIn(f.tempDir.path());

        // Set only now because newLayoutWithPlan() goes through the same picture dialog.
        f.dialogs->pictureAnswer = source;
        click(w.btn_LOADPIC);
        // One message naming the file; the plan on show stays.
        QCOMPARE(f.dialogs->errors.size(), 1);
        // The size check above returns from the test when it fails, so there is a first message to
        // read here.
        QVERIFY2(f.dialogs->errors.constFirst().contains(source), qPrintable(f.dialogs->errors.constFirst()));
        QCOMPARE(w.imgMap->picture().size(), QSize(120, 90));
        QCOMPARE(w.MapPictureName(), QStringLiteral("old.bmp"));
        QCOMPARE(filesIn(f.tempDir.path()), before); // no copy is left behind
        QVERIFY(w.pnl01->isEnabled() && w.pnl02->isEnabled());
    }

    void cancelledDialogKeepsPicture()
    {
        EditorFixture f;
        TfrmMain &w = *f.w;
        const QString plan = f.newLayoutWithPlan(QStringLiteral("plan.bmp"), QSize(120, 90), "bmp");
        QVERIFY(!plan.isEmpty());
        // An empty answer stands for a dialog closed without a choice.
        f.dialogs->pictureAnswer.reset();
        click(w.btn_LOADPIC);
        // One request came from newLayoutWithPlan() and one from this click. The count shows that
        // the dialog did open, and that the picture did not stay merely because the button was
        // dead.
        QCOMPARE(f.dialogs->pictureAsked, 2);
        QCOMPARE(w.MapPictureName(), QStringLiteral("plan.bmp"));
        QCOMPARE(w.imgMap->picture().size(), QSize(120, 90));

        EditorFixture fresh;
        fresh.w->btn_LOADPICClick(); // LOAD MAP is on the edit face, which NEW would clear
        QCOMPARE(fresh.w->imgMap->picture().size(), QSize(788, 572)); // the built-in plan
        // The built-in plan has no file name, so an empty name does not by itself mean that no
        // picture is shown.
        QVERIFY(fresh.w->MapPictureName().isEmpty());
    }

    void clearPicture()
    {
        EditorFixture f;
        TfrmMain &w = *f.w;
        const QString plan = f.newLayoutWithPlan(QStringLiteral("plan.jpg"), QSize(500, 400), "jpeg");
        QVERIFY(!plan.isEmpty());
        // Clearing drops the picture but must not resize or move the map, so its 500 x 400 area
        // stays.
        const QRect geometry = w.imgMap->geometry();
        click(w.btnClear);
        QVERIFY(!w.imgMap->hasPicture());
        QVERIFY(w.MapPictureName().isEmpty());
        QCOMPARE(w.imgMap->geometry(), geometry);
        QVERIFY(QFile::exists(plan));
    }

    // Saves the same file twice, with the picture and then without it, so the second save has an
    // old entry to remove.
    void clearPictureThenSaveStoresNoPicture()
    {
        EditorFixture f;
        TfrmMain &w = *f.w;
        const QString ini = f.tempDir.filePath(QStringLiteral("site.ini"));
        f.dialogs->saveAnswer = ini;

        const QString plan = f.newLayoutWithPlan(QStringLiteral("plan.jpg"), QSize(500, 400), "jpeg");
        QVERIFY(!plan.isEmpty());
        click(w.btn_ADD);
        click(w.btn_Save);
        QVERIFY(readBytes(ini).contains("Picture=plan.jpg"));
        QCOMPARE(w.MapPictureName(), QStringLiteral("plan.jpg"));

        click(w.btn_Edit);
        click(w.btnClear);
        click(w.btn_Save);
        // The entry must be gone altogether, not stored with an empty value.
        QVERIFY(!readBytes(ini).contains("Picture"));
        // An empty file would also pass the check above; the device's name shows that the rest of
        // the layout was written.
        QVERIFY(readBytes(ini).contains("Korvi #01"));
        QVERIFY(!w.imgMap->hasPicture());
        QVERIFY(w.MapPictureName().isEmpty());
    }
};

// Widgets need a QApplication, which this macro creates before the tests run.
QTEST_MAIN(TstMapPicture)
#include "tst_mappicture.moc"
