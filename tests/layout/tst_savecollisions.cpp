// Save where another writer or an odd name could lose a layout: two windows on one file, a save
// under a new name, names with double quotes typed into the save and open dialogs. Everything
// is driven as a user drives it: clicks and keys to the top-level windows.
#include "support/scripteddialogs.h"
#include "support/userinput.h"

#include "app/frmmain.h"
#include "app/korviunit.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace ui = userinput;

namespace {

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QStringList items(const QComboBox *c)
{
    QStringList l;
    for (int i = 0; i < c->count(); ++i)
        l << c->itemText(i);
    return l;
}

const QByteArray kSite = "; site plan\r\n[KORVI001]\r\nName=Door\r\nCommunication=3\r\nTop=60\r\nLeft=60\r\n"
                         "[TAG01]\r\n01=A1\r\n02=A2\r\n[TAG02]\r\n01=B1\r\n";

// A main window on a program folder of its own; `dialogs` answers its file dialogs unless the
// real ones are asked for.
struct Window
{
    std::unique_ptr<TfrmMain> w;
    ScriptedDialogs *dialogs = nullptr;

    Window(const QString &appDir, bool realDialogs = false)
    {
        w = std::make_unique<TfrmMain>(nullptr, appDir);
        if (!realDialogs) {
            dialogs = new ScriptedDialogs;
            w->setFileDialogs(std::unique_ptr<korvi::FileDialogs>(dialogs));
        }
        w->placeOnScreen(QRect(0, 0, 1920, 1040), QRect(0, 0, 1920, 1080));
    }
    void open(const QString &file)
    {
        QVERIFY(ui::activate(w.get()));
        dialogs->answers.append(file);
        ui::click(w->btn_Load);
    }
    void save(const QString &file, QList<bool> replies = {})
    {
        QVERIFY(ui::activate(w.get()));
        dialogs->answers.append(file);
        dialogs->replies = replies;
        dialogs->questions.clear();
        ui::click(w->btn_Save);
    }
    // EDIT, then the selected device (the first after a load) is moved to `left` by the X field.
    void editAndMove(int left)
    {
        QVERIFY(ui::activate(w.get()));
        ui::click(w->btn_Edit);
        QVERIFY(w->editMode());
        ui::replaceText(w->edtX, QString::number(left));
        ui::key(w->edtX, Qt::Key_Return);
    }
};

// Runs `user` on the first file dialog that opens while `command` is clicked, as a user would
// answer it; a dialog left open is rejected so that a failed step cannot hang the test.
bool answerFileDialog(QPushButton *command, const std::function<void(QFileDialog *)> &user)
{
    bool seen = false;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || seen)
            return;
        seen = true;
        (void)QTest::qWaitForWindowActive(dialog);
        user(dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    timer.start();
    ui::click(command);
    timer.stop();
    return seen;
}

// Types `name` over the proposed name of a file dialog and presses Enter.
void typeFileName(QFileDialog *dialog, const QString &name)
{
    auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit);
    ui::replaceText(edit, name);
    QCOMPARE(edit->text(), name);
    ui::key(edit, Qt::Key_Return);
}

} // namespace

class TstSaveCollisions : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The test types into Qt's own dialog, whatever the desktop would offer.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    }

    // Window A and window B have the same layout open. Each save that would undo a change the
    // other wrote asks first; going back to editing writes nothing.
    void twoWindowsOneLayout()
    {
        QTemporaryDir dir;
        const QString site = dir.filePath(QStringLiteral("site.ini"));
        QVERIFY(writeBytes(site, kSite));
        Window a(dir.path());
        Window b(dir.path());
        a.open(site);
        b.open(site);
        QCOMPARE(a.w->unitCount(), 1);
        QCOMPARE(b.w->unitCount(), 1);

        // B moves the door and saves: the file is as B loaded it, nothing to ask.
        b.editAndMove(300);
        b.save(site);
        QVERIFY(b.dialogs->questions.isEmpty());
        QVERIFY(!b.w->editMode());
        const QByteArray byB = readBytes(site);
        QVERIFY(byB.contains("Left=300\r\n"));

        // A adds a tag entry meanwhile: that writes only its list, keeping B's door...
        QVERIFY(ui::activate(a.w.get()));
        ui::replaceText(a.w->cmbTag01, QStringLiteral("A3"));
        ui::click(a.w->btnAddTag01);
        const QByteArray byBWithTag = readBytes(site);
        QVERIFY(byBWithTag.contains("Left=300\r\n"));
        QVERIFY(byBWithTag.contains("03=A3\r\n"));

        // ...and A's save still notices B's change. Back to editing: nothing is written.
        a.editAndMove(100);
        a.save(site, {false});
        QCOMPARE(a.dialogs->questions.size(), 1);
        QVERIFY2(a.dialogs->questions.constFirst().contains(QDir::toNativeSeparators(site)),
                 qPrintable(a.dialogs->questions.constFirst()));
        QCOMPARE(readBytes(site), byBWithTag);
        QVERIFY(a.w->editMode());
        QCOMPARE(a.w->unit(1)->Device.SavedLeft, 100);
        QCOMPARE(a.dialogs->calls.size(), 2); // open, save: the save dialog does not come again

        // Replace anyway: A's layout is written, the file's other content stays.
        a.save(site, {true});
        QCOMPARE(a.dialogs->questions.size(), 1);
        QVERIFY(!a.w->editMode());
        const QByteArray byA = readBytes(site);
        QVERIFY(byA.startsWith(
            "; site plan\r\n[KORVI001]\r\nName=Door\r\nCommunication=3\r\nTop=60\r\nLeft=100\r\n"));
        QVERIFY(byA.contains("03=A3\r\n"));

        // A's own save (and a file only touched since, same bytes) asks nothing the next time.
        QFile touched(site);
        QVERIFY(touched.open(QIODevice::ReadWrite));
        QVERIFY(
            touched.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
        touched.close();
        a.editAndMove(120);
        a.save(site);
        QVERIFY(a.dialogs->questions.isEmpty());
        QVERIFY(readBytes(site).contains("Left=120\r\n"));

        // B's next save would undo A's: B is asked too.
        b.editAndMove(310);
        b.save(site, {false});
        QCOMPARE(b.dialogs->questions.size(), 1);
        QVERIFY(readBytes(site).contains("Left=120\r\n"));
        QVERIFY(b.w->editMode());
    }

    // Both windows change the same tag list: the second is asked before it undoes the first's
    // entry, and keeping the file's list shows it.
    void twoWindowsOneTagList()
    {
        QTemporaryDir dir;
        const QString site = dir.filePath(QStringLiteral("site.ini"));
        QVERIFY(writeBytes(site, kSite));
        Window a(dir.path());
        Window b(dir.path());
        a.open(site);
        b.open(site);
        const auto add = [](Window &t, const QString &tag, QList<bool> replies) {
            QVERIFY(ui::activate(t.w.get()));
            t.dialogs->replies = replies;
            t.dialogs->questions.clear();
            ui::replaceText(t.w->cmbTag01, tag);
            ui::click(t.w->btnAddTag01);
        };

        add(b, QStringLiteral("B3"), {});
        QVERIFY(b.dialogs->questions.isEmpty());
        const QByteArray byB = readBytes(site);
        QVERIFY(byB.contains("[TAG01]\r\n01=A1\r\n02=A2\r\n03=B3\r\n"));

        // Keep the file's list: nothing is written, A shows B's entry and keeps its text.
        add(a, QStringLiteral("A3"), {false});
        QCOMPARE(a.dialogs->questions.size(), 1);
        QCOMPARE(readBytes(site), byB);
        QCOMPARE(items(a.w->cmbTag01), QStringList({"A1", "A2", "B3"}));
        QCOMPARE(a.w->cmbTag01->currentText(), QStringLiteral("A3"));

        // Now in step with the file, A's next "+" adds its entry after B's without a question.
        QVERIFY(ui::activate(a.w.get()));
        ui::click(a.w->btnAddTag01);
        QCOMPARE(a.dialogs->questions.size(), 1);
        QVERIFY(readBytes(site).contains("[TAG01]\r\n01=A1\r\n02=A2\r\n03=B3\r\n04=A3\r\n"));
        // A change of the other list is no question of this one.
        QVERIFY(ui::activate(b.w.get()));
        b.dialogs->questions.clear();
        ui::replaceText(b.w->cmbTag02, QStringLiteral("B9"));
        ui::click(b.w->btnAddTag02);
        QVERIFY(b.dialogs->questions.isEmpty());
        QVERIFY(readBytes(site).contains("04=A3\r\n[TAG02]\r\n01=B1\r\n02=B9\r\n"));
    }

    // Another program replaces the file (a second process, an editor): the same question.
    void anotherProgramWritesTheFile()
    {
        QTemporaryDir dir;
        const QString site = dir.filePath(QStringLiteral("site.ini"));
        QVERIFY(writeBytes(site, kSite));
        Window a(dir.path());
        a.open(site);
        QProcess editor;
        editor.start(QStringLiteral("sh"),
                     {QStringLiteral("-c"), QStringLiteral("sed -i 's/Top=60/Top=61/' \"$0\""), site});
        QVERIFY(editor.waitForFinished(10000));
        QCOMPARE(editor.exitCode(), 0);
        const QByteArray edited = readBytes(site);
        QVERIFY(edited.contains("Top=61"));

        a.editAndMove(90);
        a.save(site, {false});
        QCOMPARE(a.dialogs->questions.size(), 1);
        QCOMPARE(readBytes(site), edited);
        QVERIFY(a.w->editMode());
    }

    // A layout saved under a name that holds no tag lists takes the lists on screen with it,
    // and the window shows them after the reload. A file's own lists are kept.
    void saveUnderANewNameKeepsTheTagLists()
    {
        QTemporaryDir dir;
        const QString site = dir.filePath(QStringLiteral("site.ini"));
        const QString copy = dir.filePath(QStringLiteral("copy.ini"));
        const QString other = dir.filePath(QStringLiteral("other.ini"));
        QVERIFY(writeBytes(site, kSite));
        QVERIFY(writeBytes(other, "[TAG01]\r\n01=OWN\r\n"));
        Window t(dir.path());
        t.open(site);

        t.editAndMove(150);
        t.save(copy);
        QVERIFY(!t.w->editMode());
        QCOMPARE(QFileInfo(t.w->currentFile()).fileName(), QStringLiteral("copy.ini"));
        const QByteArray saved = readBytes(copy);
        QVERIFY2(saved.contains("[TAG01]\r\n01=A1\r\n02=A2\r\n[TAG02]\r\n01=B1\r\n"), saved.constData());
        QCOMPARE(items(t.w->cmbTag01), QStringList({"A1", "A2"}));
        QCOMPARE(items(t.w->cmbTag02), QStringList({"B1"}));
        QCOMPARE(readBytes(site), kSite);

        // Over another layout, replaced: its TAG01 stays, its missing TAG02 comes from the screen.
        t.editAndMove(160);
        t.save(other, {true});
        const QByteArray replaced = readBytes(other);
        QVERIFY2(replaced.startsWith("[TAG01]\r\n01=OWN\r\n"), replaced.constData());
        QVERIFY(replaced.endsWith("[TAG02]\r\n01=B1\r\n"));
        QVERIFY(!replaced.contains("A1"));
        QCOMPARE(items(t.w->cmbTag01), QStringList({"OWN"}));
        QCOMPARE(items(t.w->cmbTag02), QStringList({"B1"}));
    }

    // A name with double quotes is a name like any other: the file gets exactly that name, and
    // no file the user did not name appears. Once through the dialog seam, once typed into the
    // real dialogs of Save and LOAD INI FILE.
    void quotedNames_data()
    {
        QTest::addColumn<bool>("realDialog");
        QTest::addColumn<QString>("typed");   // "%1" stands for the test's folder
        QTest::addColumn<QString>("written"); // under the test's folder

        for (const bool real : {false, true}) {
            const char *how = real ? "typed" : "scripted";
            QTest::addRow("%s: quotes inside the name", how)
                << real << QStringLiteral("工地 \"B\" 2.ini") << QStringLiteral("prog/工地 \"B\" 2.ini");
            QTest::addRow("%s: a folder with quotes", how)
                << real << QStringLiteral("%1/\"site\"/plan") << QStringLiteral("\"site\"/plan.ini");
        }
    }
    void quotedNames()
    {
        QFETCH(bool, realDialog);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("prog")));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("\"site\"")));
        const QString prog = dir.filePath(QStringLiteral("prog"));
        typed.replace(QStringLiteral("%1"), dir.path());
        const QString target = dir.filePath(written);

        Window t(prog, realDialog);
        TfrmMain &w = *t.w;
        QVERIFY(ui::activate(&w));
        ui::click(w.btn_New);
        ui::click(w.btn_ADD);
        QCOMPARE(w.unitCount(), 1);
        if (realDialog) {
            QVERIFY(answerFileDialog(w.btn_Save, [&](QFileDialog *d) { typeFileName(d, typed); }));
        } else {
            // The seam hands over what the dialog returns: a path in the dialog's folder.
            t.dialogs->answers.append(QDir(prog).absoluteFilePath(typed));
            ui::click(w.btn_Save);
            QVERIFY(t.dialogs->errors.isEmpty());
        }
        QVERIFY(!w.editMode());
        QVERIFY2(readBytes(target).contains("[KORVI001]\r\nName=Korvi #01\r\n"), qPrintable(target));
        QCOMPARE(QFileInfo(w.currentFile()).canonicalFilePath(), QFileInfo(target).canonicalFilePath());
        QCOMPARE(QDir(prog).entryList(QDir::Files | QDir::Hidden),
                 written.startsWith(u"prog/") ? QStringList{QFileInfo(target).fileName()} : QStringList{});
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());

        // Opened again by the same name.
        ui::click(w.btn_New);
        ui::click(w.btn_Cancel);
        QCOMPARE(w.unitCount(), 0);
        if (realDialog) {
            const QString name = typed.endsWith(u".ini") ? typed : typed + QStringLiteral(".ini");
            QVERIFY(answerFileDialog(w.btn_Load, [&](QFileDialog *d) { typeFileName(d, name); }));
        } else {
            t.dialogs->answers.append(target);
            ui::click(w.btn_Load);
        }
        QCOMPARE(w.unitCount(), 1);
        QCOMPARE(QFileInfo(w.currentFile()).canonicalFilePath(), QFileInfo(target).canonicalFilePath());
    }
};

QTEST_MAIN(TstSaveCollisions)
#include "tst_savecollisions.moc"
