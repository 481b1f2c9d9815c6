// Saving and reopening layouts where work could get lost: files and folders the user may not
// write, another file under the chosen name, names the layout's code page cannot hold, and a
// floor plan that is not in the program folder. Everything is driven through the window as a
// user drives it, with scripted file dialogs and questions.
#include "app/frmmain.h"
#include "app/korviunit.h"
#include "app/picturebox.h"
#include "editor/frmparameter.h"
#include "layout/codepage.h"
#include "support/scripteddialogs.h"
#include "support/sharedfolder.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using sharedfolder::kNobody;
constexpr int kCannotDropExit = 77;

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

ino_t inodeOf(const QString &path)
{
    struct stat s
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &s) == 0 ? s.st_ino : 0;
}

// A click as a user makes it: on the top-level window, at the centre of `target`.
void clickOn(QWidget *target)
{
    QWidget *top = target->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, target->mapTo(top, target->rect().center()));
}

// Types a text into the widget that has the focus, key by key, through the window.
void typeText(QWidget *window, const QString &text)
{
    for (QChar c : text)
        QTest::keyClick(window->windowHandle(), c.toLatin1());
}

// Names a device as a user does: a double-click on its marker opens the parameter dialog, the
// name reaches the selected name field the way an input method commits Chinese text, and OK
// closes the dialog. Returns whether the dialog opened.
bool renameDevice(TfrmMain &w, TKorviUnit *m, const QString &name)
{
    bool opened = false;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<TfrmParameter *>(QApplication::activeModalWidget());
        if (!dialog || opened)
            return;
        opened = true;
        clickOn(dialog->edtName);
        QTest::keyClick(dialog->windowHandle(), Qt::Key_A, Qt::ControlModifier);
        QInputMethodEvent commit;
        commit.setCommitString(name);
        QApplication::sendEvent(QApplication::focusWidget(), &commit);
        clickOn(dialog->btnOK);
        if (dialog->isVisible()) // a failed step must not leave the test waiting on the dialog
            dialog->reject();
    });
    timer.start();
    QTest::mouseDClick(w.windowHandle(), Qt::LeftButton, {}, m->mapTo(&w, QPoint(16, 16)));
    timer.stop();
    return opened;
}

// The main window on a program folder "prog" in a fresh folder, which also holds a folder
// "site" for layouts.
struct Site
{
    QTemporaryDir root;
    std::unique_ptr<TfrmMain> w;
    ScriptedDialogs *dialogs = new ScriptedDialogs;

    explicit Site(const QByteArray &codePage = QByteArray())
    {
        QDir(root.path()).mkdir(QStringLiteral("prog"));
        QDir(root.path()).mkdir(QStringLiteral("site"));
        if (!codePage.isEmpty())
            qputenv("KORVI_CODEPAGE", codePage);
        w = std::make_unique<TfrmMain>(nullptr, root.filePath(QStringLiteral("prog")));
        qunsetenv("KORVI_CODEPAGE");
        w->setFileDialogs(std::unique_ptr<korvi::FileDialogs>(dialogs));
        w->placeOnScreen(QRect(0, 0, 1920, 1040), QRect(0, 0, 1920, 1080));
        w->show();
        (void)QTest::qWaitForWindowExposed(w.get());
    }
    QString path(const QString &name) const { return root.filePath(name); }
    void open(const QString &file)
    {
        dialogs->answers.append(file);
        clickOn(w->btn_Load);
    }
    void save(const QString &file)
    {
        dialogs->answers.append(file);
        clickOn(w->btn_Save);
    }
};

// File modes bind every user but root, and these tests run as root on the build machines. A
// case that needs them runs again, alone, in a child process that has become "nobody" before
// it starts. `failure` is empty when it passed there; `skip` says why it could not run.
struct ChildRun
{
    QString failure;
    QString skip;
};

ChildRun runAsNobody()
{
    // The build folder may be closed to nobody (a clone in a private folder): the child runs
    // from a copy of this program in a folder of its own, and keeps its files in a temporary
    // folder it can enter.
    const sharedfolder::SharedFolder bin;
    const QString program = bin.addProgram(QCoreApplication::applicationFilePath());
    if (program.isEmpty())
        return {QStringLiteral("cannot copy the test program where nobody can run it: ") + bin.whyNot(), {}};
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), sharedfolder::sharedTempFolder());
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setChildProcessModifier([] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(kCannotDropExit);
    });
    const QString testCase =
        QString::fromUtf8(QTest::currentTestFunction()) + u':' + QString::fromUtf8(QTest::currentDataTag());
    child.start(program, {testCase});
    if (!child.waitForStarted())
        return {{}, QStringLiteral("the test program cannot be started as nobody: ") + child.errorString()};
    if (!child.waitForFinished(120000))
        return {QStringLiteral("the run as nobody did not end"), {}};
    const QString output = QString::fromLocal8Bit(child.readAll());
    if (child.exitStatus() == QProcess::NormalExit && child.exitCode() == kCannotDropExit)
        return {{}, QStringLiteral("root privileges cannot be dropped here (no setuid)")};
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return {QStringLiteral("as nobody:\n") + output, {}};
    if (output.contains(QLatin1String("SKIP")))
        return {{}, QStringLiteral("skipped as nobody:\n") + output};
    return {};
}

enum Permissions { Writable, ReadOnlyFile, ReadOnlyFolder };

} // namespace

class TstLayoutSafety : public QObject
{
    Q_OBJECT
private slots:
    void savePaths_data()
    {
        QTest::addColumn<QString>("target"); // under the root folder
        QTest::addColumn<int>("permissions");
        QTest::addColumn<QList<bool>>("replies");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QString>("error"); // part of the one message shown; empty: none
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("editing"); // still in edit mode afterwards

        QTest::newRow("read-only file") << "site/site.ini" << int(ReadOnlyFile) << QList<bool>() << false
                                        << "cannot write site.ini: read-only" << 0 << true;
        QTest::newRow("read-only folder, writable file")
            << "site/site.ini" << int(ReadOnlyFolder) << QList<bool>() << true << QString() << 0 << false;
        QTest::newRow("folder that does not exist") << "nowhere/site.ini" << int(Writable) << QList<bool>()
                                                    << false << "No such file or directory" << 0 << true;
        // Not replacing brings the save dialog back; here it is then cancelled.
        QTest::newRow("other file, not replaced")
            << "site/other.ini" << int(Writable) << QList<bool>{false} << false << QString() << 1 << false;
        QTest::newRow("other file, replaced")
            << "site/other.ini" << int(Writable) << QList<bool>{true} << true << QString() << 1 << false;
        QTest::newRow("the layout on screen, spelled otherwise")
            << "site/./site.ini" << int(Writable) << QList<bool>() << true << QString() << 0 << false;
    }
    void savePaths()
    {
        QFETCH(QString, target);
        QFETCH(int, permissions);
        QFETCH(QList<bool>, replies);
        QFETCH(bool, written);
        QFETCH(QString, error);
        QFETCH(int, questions);
        QFETCH(bool, editing);
        if (permissions != Writable && ::geteuid() == 0) {
            const ChildRun run = runAsNobody();
            if (!run.skip.isEmpty())
                QSKIP(qPrintable(run.skip));
            QVERIFY2(run.failure.isEmpty(), qPrintable(run.failure));
            return;
        }

        Site s;
        TfrmMain &w = *s.w;
        const QString site = s.path(QStringLiteral("site/site.ini"));
        QVERIFY(writeBytes(site, "[KORVI001]\r\nName=Door\r\nCommunication=3\r\n[TAG01]\r\n01=T1\r\n"));
        QVERIFY(writeBytes(s.path(QStringLiteral("site/other.ini")),
                           "; another site\r\n[KORVI001]\r\nName=Other\r\nCommunication=9\r\n"));
        const QString folder = s.path(QStringLiteral("site"));
        if (permissions == ReadOnlyFile)
            QVERIFY(QFile::setPermissions(site, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        if (permissions == ReadOnlyFolder)
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
        // The folder must be writable again for the clean-up.
        const auto restore = qScopeGuard([&] { ::chmod(QFile::encodeName(folder).constData(), 0755); });

        s.open(site);
        QCOMPARE(w.unitCount(), 1);

        // A tag list change writes into the layout on screen, under the same rules.
        const QByteArray beforeTag = readBytes(site);
        const ino_t inodeBeforeTag = inodeOf(site);
        clickOn(w.cmbTag01);
        QTest::keyClick(w.windowHandle(), Qt::Key_A, Qt::ControlModifier);
        typeText(&w, QStringLiteral("T2"));
        clickOn(w.btnAddTag01);
        if (permissions == ReadOnlyFile) {
            QCOMPARE(s.dialogs->errors.size(), 1);
            QVERIFY2(s.dialogs->errors.constLast().contains(error),
                     qPrintable(s.dialogs->errors.constLast()));
            QCOMPARE(readBytes(site), beforeTag);
            QCOMPARE(inodeOf(site), inodeBeforeTag);
            s.dialogs->errors.clear();
        } else {
            QVERIFY(s.dialogs->errors.isEmpty());
            QVERIFY(readBytes(site).endsWith("[TAG01]\r\n01=T1\r\n02=T2\r\n"));
        }

        clickOn(w.btn_Edit);
        clickOn(w.btn_ADD);
        QCOMPARE(w.unitCount(), 2);
        const QString path = s.path(target);
        const QByteArray before = readBytes(path);
        const ino_t inodeBefore = inodeOf(path);
        s.dialogs->replies = replies;
        s.save(path);

        QCOMPARE(s.dialogs->questions.size(), questions);
        if (error.isEmpty()) {
            QVERIFY2(s.dialogs->errors.isEmpty(), qPrintable(s.dialogs->errors.join(u'\n')));
        } else {
            QCOMPARE(s.dialogs->errors.size(), 1);
            QVERIFY2(s.dialogs->errors.constFirst().contains(error),
                     qPrintable(s.dialogs->errors.constFirst()));
        }
        QCOMPARE(w.editMode(), editing);
        QVERIFY(w.pnl01->isEnabled() && w.pnl02->isEnabled());
        QCOMPARE(w.unitCount(), 2); // the edits are never lost
        if (written) {
            const QByteArray after = readBytes(path);
            QVERIFY2(after.contains("[KORVI002]\r\nName=Korvi #02\r\n"), after.constData());
            QCOMPARE(QFileInfo(w.currentFile()).canonicalFilePath(), QFileInfo(path).canonicalFilePath());
        } else {
            QCOMPARE(readBytes(path), before);
            QCOMPARE(inodeOf(path), inodeBefore);
            QCOMPARE(w.currentFile(), site);
        }
        if (target == u"site/other.ini" && !written) {
            QCOMPARE(s.dialogs->calls.size(), 3); // open, save, then save again
            QCOMPARE(s.dialogs->calls.constLast().kind, QStringLiteral("save"));
        }
        if (permissions == ReadOnlyFile)
            QCOMPARE(QFileInfo(site).permissions() & QFile::WriteOwner, QFile::Permissions());
        // Nothing is left beside the layouts, nor a folder made for a missing one.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList({"other.ini", "site.ini"}));
        QVERIFY(!QFileInfo::exists(s.path(QStringLiteral("nowhere"))));
    }

    void namesOutsideTheCodePage_data()
    {
        QTest::addColumn<bool>("saveAnyway");
        QTest::newRow("save anyway") << true;
        QTest::newRow("back to editing") << false;
    }
    void namesOutsideTheCodePage()
    {
        QFETCH(bool, saveAnyway);
        Site s("CP950");
        TfrmMain &w = *s.w;
        clickOn(w.btn_New);
        const QStringList names{QStringLiteral("Café €"), QStringLiteral("简体读取器😀"),
                                QStringLiteral("讀取器")};
        for (int slot = 1; slot <= 3; ++slot) {
            clickOn(w.btn_ADD);
            QVERIFY(renameDevice(w, w.unit(size_t(slot)), names[slot - 1]));
            QCOMPARE(w.unit(size_t(slot))->Device.DeviceName, names[slot - 1]);
        }
        s.dialogs->replies = {saveAnyway};
        const QString path = s.path(QStringLiteral("site/big5.ini"));
        s.save(path);

        // One question names the two devices and the characters each one loses.
        QCOMPARE(s.dialogs->questions.size(), 1);
        const QString question = s.dialogs->questions.constFirst();
        QVERIFY2(question.contains(QStringLiteral("#1 \"Café €\": é")), qPrintable(question));
        QVERIFY2(question.contains(QStringLiteral("#2 \"简体读取器😀\": 简 读 😀")), qPrintable(question));
        QVERIFY(!question.contains(QStringLiteral("讀取器\"")));
        QVERIFY(question.contains(QStringLiteral("CP950")));

        if (!saveAnyway) {
            QVERIFY(s.dialogs->calls.isEmpty()); // not even the save dialog
            QVERIFY(!QFileInfo::exists(path));
            QVERIFY(w.editMode());
            QVERIFY(w.pnl01->isEnabled() && w.pnl02->isEnabled());
            QCOMPARE(w.unit(2)->Device.DeviceName, names[1]);
            return;
        }
        // Saved anyway: those characters become '?', the others are Big5.
        const korvi::CodePage &cp = w.layoutCodePage();
        const QByteArray file = readBytes(path);
        QVERIFY(file.contains("Name=Caf? " + cp.encode(u"€") + "\r\n"));
        QVERIFY(file.contains("Name=?" + cp.encode(u"体") + '?' + cp.encode(u"取器") + "?\r\n"));
        QVERIFY(file.contains("Name=" + cp.encode(u"讀取器") + "\r\n"));
        QVERIFY(!w.editMode());
        QCOMPARE(w.unitCount(), 3);
        QCOMPARE(w.unit(1)->Device.DeviceName, QStringLiteral("Caf? €"));
        QCOMPARE(w.unit(2)->Device.DeviceName, QStringLiteral("?体?取器?"));
        QCOMPARE(w.unit(3)->Device.DeviceName, names[2]);
    }

    void loadMapNameOutsideTheCodePage_data()
    {
        QTest::addColumn<bool>("inProgramFolder");
        QTest::newRow("from another folder") << false;
        QTest::newRow("from the program folder") << true;
    }
    void loadMapNameOutsideTheCodePage()
    {
        QFETCH(bool, inProgramFolder);
        Site s("CP950");
        TfrmMain &w = *s.w;
        const QString fileName = QStringLiteral("café 简图.jpg");
        const QString source = inProgramFolder ? w.appDir() + fileName : s.path(fileName);
        QImage plan(300, 200, QImage::Format_RGB32);
        plan.fill(Qt::darkGreen);
        QVERIFY(plan.save(source, "JPEG"));

        clickOn(w.btn_New);
        s.dialogs->answers.append(source);
        clickOn(w.btn_LOADPIC);
        clickOn(w.btn_ADD);
        // The copy's name is one the layout can hold: '_' for each character it cannot.
        const QString name = w.MapPictureName();
        QVERIFY2(name.startsWith(QStringLiteral("caf_ ___")) && name.endsWith(QStringLiteral(".jpg")),
                 qPrintable(name));
        QVERIFY(QFileInfo(w.appDir() + name).isFile());
        QVERIFY(QFileInfo(source).isFile());

        const QString path = s.path(QStringLiteral("site/plan.ini"));
        s.save(path);
        QVERIFY(s.dialogs->errors.isEmpty());
        QVERIFY(s.dialogs->questions.isEmpty());
        QVERIFY(readBytes(path).contains("Picture=" + name.toLatin1() + "\r\n"));
        // The reload finds the plan again.
        QCOMPARE(w.MapPictureName(), name);
        QCOMPARE(w.imgMap->picture().size(), QSize(300, 200));
    }

    void planOutsideTheProgramFolder_data()
    {
        QTest::addColumn<bool>("planBeside");
        QTest::newRow("moved with its plan beside it") << true;
        QTest::newRow("plan missing") << false;
    }
    void planOutsideTheProgramFolder()
    {
        QFETCH(bool, planBeside);
        Site s;
        TfrmMain &w = *s.w;
        const QString path = s.path(QStringLiteral("site/moved.ini"));
        const QByteArray header = "[KORVI]\r\nPicture=plan.jpg\r\n";
        QVERIFY(writeBytes(path, header + "[KORVI001]\r\nName=Door\r\nCommunication=3\r\n"));
        if (planBeside) {
            QImage plan(320, 240, QImage::Format_RGB32);
            plan.fill(Qt::darkBlue);
            QVERIFY(plan.save(s.path(QStringLiteral("site/plan.jpg")), "JPEG"));
        }

        s.open(path);
        QCOMPARE(w.unitCount(), 1);
        QCOMPARE(w.MapPictureName(), QStringLiteral("plan.jpg"));
        if (planBeside) {
            QVERIFY(s.dialogs->errors.isEmpty());
            QCOMPARE(w.imgMap->picture().size(), QSize(320, 240));
        } else {
            // One message, naming the file the layout asks for.
            QCOMPARE(s.dialogs->errors.size(), 1);
            QVERIFY2(s.dialogs->errors.constFirst().contains(QStringLiteral("\"plan.jpg\"")),
                     qPrintable(s.dialogs->errors.constFirst()));
            QVERIFY(!w.imgMap->hasPicture());
        }

        // Saved again, the layout still names its plan as it did.
        clickOn(w.btn_Edit);
        clickOn(w.btn_ADD);
        s.save(path);
        QVERIFY(!w.editMode());
        QVERIFY(readBytes(path).startsWith(header));
        QCOMPARE(w.unitCount(), 2);
        QCOMPARE(w.MapPictureName(), QStringLiteral("plan.jpg"));

        // Until the user changes the map: Clear PIC, then Save, removes the name.
        clickOn(w.btn_Edit);
        clickOn(w.btnClear);
        s.save(path);
        QVERIFY(!readBytes(path).contains("Picture="));
    }
};

QTEST_MAIN(TstLayoutSafety)
#include "tst_layoutsafety.moc"
