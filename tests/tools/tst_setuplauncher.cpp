// The setup buttons of the main window with real tools in a temporary program folder.
#include "app/frmmain.h"
#include "support/userinput.h"
#include "tools/toolfixture.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace toolfixture;

namespace {

// Number of copies of the script at `path` that run (the shell has it as an argument). A copy's
// shell forks for each `sleep`, and until that child has exec'd it shows the same command line:
// a process whose parent runs the script too is that fork, not another copy.
int scriptProcesses(const QString &path)
{
    const QByteArray target = path.toLocal8Bit();
    QHash<QString, QString> parentOf; // pid -> parent pid, of the processes that run the script
    const QStringList pids = QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        QFile f("/proc/" + pid + "/cmdline");
        if (!f.open(QIODevice::ReadOnly) || !f.readAll().split('\0').contains(target))
            continue;
        QFile stat("/proc/" + pid + "/stat");
        // "pid (comm) state ppid ...": the command may hold spaces, so read after its ')'.
        const QByteArray line = stat.open(QIODevice::ReadOnly) ? stat.readAll() : QByteArray();
        const QList<QByteArray> after = line.mid(line.lastIndexOf(')') + 2).split(' ');
        parentOf.insert(pid, QString::fromLatin1(after.value(1)));
    }
    int count = 0;
    for (auto it = parentOf.cbegin(); it != parentOf.cend(); ++it) {
        if (!parentOf.contains(it.value()))
            ++count;
    }
    return count;
}

} // namespace

class TstSetupLauncher : public QObject
{
    Q_OBJECT
    QTemporaryDir m_bin;
    QTemporaryDir m_marks;
    QByteArray m_oldPath;
    int m_markCount = 0;

    // Tools started from now on leave their marks in a new file, whose path is returned.
    QString newMarkFile()
    {
        const QString path = m_marks.filePath(QString::number(++m_markCount));
        qputenv(kMarkVariable, path.toLocal8Bit());
        return path;
    }

    // Presses a shown button as the user does. A hidden one cannot be pressed; its handler is
    // called directly to check that it starts nothing either.
    static void press(TfrmMain &w, QPushButton *button, void (TfrmMain::*handler)())
    {
        if (button->isVisible())
            userinput::click(button);
        else
            (w.*handler)();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_bin.isValid() && m_marks.isValid());
        QVERIFY(writeFile(m_bin.filePath("xdg-open"), kOpenerScript, true));
        m_oldPath = qgetenv("PATH");
        qputenv("PATH", m_bin.path().toLocal8Bit() + ':' + m_oldPath);
    }
    void cleanupTestCase() { qputenv("PATH", m_oldPath); }

    void buttons_data()
    {
        QTest::addColumn<QStringList>("executables");
        QTest::addColumn<QStringList>("plainFiles");
        QTest::addColumn<bool>("korviButtons");
        QTest::addColumn<bool>("rm800Buttons");
        QTest::addColumn<QStringList>("korviStarts");
        QTest::addColumn<QStringList>("rm800Starts");
        QTest::newRow("no tool") << QStringList{"helper", "korvi-signal-test"}
                                 << QStringList{"korvi.txt", "readme"} << false << false << QStringList{}
                                 << QStringList{};
        QTest::newRow("RM800 and KORVI in one name")
            << QStringList{"KorviRM800.exe"} << QStringList{} << false << true << QStringList{}
            << QStringList{"KorviRM800.exe"};
        QTest::newRow("SIGNAL") << QStringList{"korvisignal", "RM800-Signal.exe"} << QStringList{} << false
                                << false << QStringList{} << QStringList{};
        QTest::newRow("lower-case korvisetup") << QStringList{"korvisetup"} << QStringList{} << true << false
                                               << QStringList{"korvisetup"} << QStringList{};
        QTest::newRow("two KORVI tools, list order")
            << QStringList{"korvi_b", "Korvi_A"} << QStringList{} << true << false
            << QStringList{"Korvi_A", "korvi_b"} << QStringList{};
        QTest::newRow("both families") << QStringList{"korvisetup", "rm800tool.exe"} << QStringList{} << true
                                       << true << QStringList{"korvisetup"} << QStringList{"rm800tool.exe"};
        // The tool itself and the reader simulator beside it, however they are spelt.
        QTest::newRow("the project's own programs")
            << QStringList{"korvi-reader-sim", "korvi-signal-test", "KORVI-READER-SIM.exe"} << QStringList{}
            << false << false << QStringList{} << QStringList{};
        QTest::newRow("Windows tool through the opener")
            << QStringList{} << QStringList{"RM800Tool.exe"} << false << true << QStringList{}
            << QStringList{"open:RM800Tool.exe"};
    }
    void buttons()
    {
        QFETCH(QStringList, executables);
        QFETCH(QStringList, plainFiles);
        QFETCH(bool, korviButtons);
        QFETCH(bool, rm800Buttons);
        QFETCH(QStringList, korviStarts);
        QFETCH(QStringList, rm800Starts);
        QTemporaryDir app;
        QVERIFY(app.isValid());
        for (const QString &name : executables)
            QVERIFY(writeFile(app.filePath(name), kMarkScript, true));
        for (const QString &name : plainFiles)
            QVERIFY(writeFile(app.filePath(name), kMarkScript, false));

        TfrmMain w(nullptr, app.path());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.btn_SetupQL->isVisible(), korviButtons);
        QCOMPARE(w.btn_SetupT5->isVisible(), korviButtons);
        QCOMPARE(w.btn_SetupRM800->isVisible(), rm800Buttons);
        QCOMPARE(w.btn_SetupT7->isVisible(), rm800Buttons);

        const struct
        {
            QPushButton *button;
            void (TfrmMain::*handler)();
            QStringList starts;
        } clicks[] = {{w.btn_SetupQL, &TfrmMain::btn_SetupQLClick, korviStarts},
                      {w.btn_SetupT5, &TfrmMain::btn_SetupT5Click, korviStarts},
                      {w.btn_SetupRM800, &TfrmMain::btn_SetupRM800Click, rm800Starts},
                      {w.btn_SetupT7, &TfrmMain::btn_SetupT7Click, rm800Starts}};
        for (const auto &c : clicks) {
            const QString marks = newMarkFile();
            press(w, c.button, c.handler);
            QTRY_COMPARE(startedInOrder(readMarks(marks)), c.starts);
            for (const Mark &m : readMarks(marks))
                QCOMPARE(m.folder, QDir::current().canonicalPath()); // this program's current folder
        }
    }

    // The demo's window: the tool in the build folder, the reader simulator beside it.
    void buildFolderOffersNoSetupTool()
    {
        QVERIFY(QFileInfo::exists(QStringLiteral(KORVI_BUILD_DIR "/korvi-reader-sim")));
        TfrmMain w(nullptr, QStringLiteral(KORVI_BUILD_DIR));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        for (QPushButton *b : {w.btn_SetupQL, w.btn_SetupRM800, w.btn_SetupT5, w.btn_SetupT7})
            QVERIFY2(!b->isVisible(), qPrintable(b->objectName()));
    }

    // The list is read once: a tool removed later does nothing, one added later is not offered.
    void listReadOnce()
    {
        QTemporaryDir app;
        QVERIFY(app.isValid());
        QVERIFY(writeFile(app.filePath("korvi_a"), kMarkScript, true));
        QVERIFY(writeFile(app.filePath("korvi_b"), kMarkScript, true));
        TfrmMain w(nullptr, app.path());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(QFile::remove(app.filePath("korvi_a")));
        QVERIFY(writeFile(app.filePath("korvi_c"), kMarkScript, true));

        const QString marks = newMarkFile();
        userinput::click(w.btn_SetupQL);
        QTRY_COMPARE(startedInOrder(readMarks(marks)), QStringList{"korvi_b"});
        QCOMPARE(w.FileListBox1->count(), 2);
        QVERIFY(w.btn_SetupQL->isVisible());
    }

    void noSecondStartWhileRunning()
    {
        QTemporaryDir app;
        QVERIFY(app.isValid());
        const QString keep = app.filePath("keep"); // the tool runs while this exists
        QVERIFY(writeFile(keep, "", false));
        const QString tool = app.filePath("korvisetup");
        QVERIFY(writeFile(tool, lingeringScript(keep), true));
        QVERIFY(writeFile(app.filePath("rm800tool.exe"), kMarkScript, true));
        TfrmMain w(nullptr, app.path());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.btn_SetupQL->isVisible() && w.btn_SetupRM800->isVisible());

        QString marks = newMarkFile();
        userinput::click(w.btn_SetupQL);
        QTRY_COMPARE(startedInOrder(readMarks(marks)), QStringList{"korvisetup"});
        QCOMPARE(scriptProcesses(tool), 1);

        // Both buttons of the family find it running; a copy started now would already be running.
        userinput::click(w.btn_SetupQL);
        userinput::click(w.btn_SetupT5);
        QCOMPARE(scriptProcesses(tool), 1);
        QCOMPARE(readMarks(marks).size(), 1);
        // The other family is not held back by it.
        userinput::click(w.btn_SetupRM800);
        QTRY_COMPARE(startedInOrder(readMarks(marks)), QStringList({"korvisetup", "rm800tool.exe"}));

        // Once it has ended, a click starts it again.
        QVERIFY(QFile::remove(keep));
        QTRY_COMPARE(scriptProcesses(tool), 0);
        QVERIFY(writeFile(keep, "", false));
        marks = newMarkFile();
        userinput::click(w.btn_SetupQL);
        QTRY_COMPARE(startedInOrder(readMarks(marks)), QStringList{"korvisetup"});
        QVERIFY(QFile::remove(keep));
        QTRY_COMPARE(scriptProcesses(tool), 0);
    }
};

QTEST_MAIN(TstSetupLauncher)
#include "tst_setuplauncher.moc"
