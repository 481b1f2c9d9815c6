// Setup tools without the window: which files count, the running check against real processes,
// how a tool is started, and window activation on a private X server.
#include "tools/setuptools.h"
#include "tools/toolfixture.h"
#include "tools/x11activation.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <memory>

#if KORVI_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

using namespace toolfixture;

#if KORVI_HAVE_XCB
// A private X server and a client on it that plays the window manager: it publishes the window
// list and receives the activation requests.
class FakeDesktop
{
public:
    // Closes the client connection before ending the server, so the client never sees the server
    // vanish. Both steps are guarded because start() can return early, with no connection or with
    // no server process.
    ~FakeDesktop()
    {
        if (m_c)
            xcb_disconnect(m_c);
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            m_server.waitForFinished();
        }
    }

    // Empty on success, else why the X server is not usable here.
    QString start()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return QStringLiteral("Xvfb is not installed");
        // Xvfb picks a free display and writes its number to standard output.
        m_server.start(xvfb, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "320x240x24"});
        if (!m_server.waitForStarted())
            return QStringLiteral("Xvfb does not start");
        // Xvfb writes the number followed by a newline. Waiting for a whole line keeps a partly
        // written number from being taken for the display; each wait for more output lasts at most
        // 20 seconds.
        while (!m_server.canReadLine()) {
            if (!m_server.waitForReadyRead(20000))
                return QStringLiteral("Xvfb reports no display");
        }
        // Output "99\n" becomes ":99", the form that both xcb_connect and activateX11Window are
        // given.
        display = ':' + m_server.readLine().trimmed();
        m_c = xcb_connect(display.constData(), nullptr);
        // xcb_connect does not return null on failure but a connection in an error state, which
        // still has to be released. m_c therefore stays set and the destructor disconnects it.
        if (xcb_connection_has_error(m_c))
            return QStringLiteral("cannot connect to the X server");
        root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        // Activation requests are client messages sent to the root window, and the server passes
        // them on to clients that selected substructure events there. Without this mask
        // takeActivationRequests() would find nothing.
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_c, root, XCB_CW_EVENT_MASK, &mask);
        clientList = atom("_NET_CLIENT_LIST");
        activeWindow = atom("_NET_ACTIVE_WINDOW");
        netWmName = atom("_NET_WM_NAME");
        utf8String = atom("UTF8_STRING");
        return QString();
    }

    // Asks the server for the number of a named atom and waits for the answer. The 0 means that
    // the atom is created if it does not exist yet; a failed request gives XCB_ATOM_NONE.
    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *r =
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }

    // The window is never mapped, since only its id and its properties matter here. The request
    // may stay in xcb's output buffer until a later sync().
    xcb_window_t createWindow()
    {
        const xcb_window_t w = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, w, root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        return w;
    }

    // Stores the text as 8-bit units, so the length is a byte count. Nothing is flushed here: call
    // setWindowList() afterwards, whose sync() also sends the titles.
    void setText(xcb_window_t w, xcb_atom_t property, xcb_atom_t type, const QByteArray &text)
    {
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, property, type, 8, uint32_t(text.size()),
                            text.constData());
    }

    // Window ids are 32-bit values, so the list's memory is passed as it is and the length counts
    // ids, not bytes. The sync() makes the list visible to other connections before the method
    // returns.
    void setWindowList(const QList<xcb_window_t> &windows)
    {
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, root, clientList, XCB_ATOM_WINDOW, 32,
                            uint32_t(windows.size()), windows.constData());
        sync();
    }

    // Deletes the property itself, which differs from publishing an empty list.
    void removeWindowList()
    {
        xcb_delete_property(m_c, root, clientList);
        sync();
    }

    // Windows named by the activation requests that reached the root window so far.
    QList<xcb_window_t> takeActivationRequests()
    {
        sync(); // every request sent before now has been delivered
        QList<xcb_window_t> windows;
        while (xcb_generic_event_t *e = xcb_poll_for_event(m_c)) {
            // The top bit of the type marks an event that another client sent. A client message
            // has type 33 and arrives as 161 when sent; masking with 0x7f gives 33 again. Other
            // events, such as those for newly created windows, are dropped here.
            if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto *m = reinterpret_cast<xcb_client_message_event_t *>(e);
                if (m->type == activeWindow)
                    windows.append(m->window);
            }
            // xcb hands over ownership of each polled event, so the ones that were filtered out
            // must be freed too.
            std::free(e);
        }
        return windows;
    }

    QByteArray display;
    xcb_window_t root = 0;
    xcb_atom_t clientList = 0, activeWindow = 0, netWmName = 0, utf8String = 0;

private:
    // A round trip: the server handles the requests of one connection in order, so once this reply
    // is here the earlier ones have been processed. The focus itself is of no interest and the
    // reply is freed unread.
    void sync() { std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }

    QProcess m_server;
    xcb_connection_t *m_c = nullptr;
};
#endif

// Tests that share one temporary folder, a changed search path and, where xcb is available, one X
// server. Tests that alter the current folder, the locale or the window list put them back,
// because later tests run in the same process.
class TstSetupTools : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // The shell-script probe loops while this file exists, so it must be created before the script
    // is started.
    QString m_keepFile;
    QByteArray m_oldPath;
    QString m_oldCurrent;
#if KORVI_HAVE_XCB
    // Created by the first activation test that needs it and then kept for the others.
    std::unique_ptr<FakeDesktop> m_desktop;
    // Empty after a successful start; otherwise the reason shown by each test that skips.
    QString m_desktopError;
    // The position in this list is what the "window" column of activation_data() refers to.
    QList<xcb_window_t> m_windows;
#endif

    QString dirPath(const QString &name) const
    {
        return m_dir.filePath(name);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_keepFile = dirPath("keep");
        QVERIFY(writeFile(m_keepFile, "", false));
        // The probe processes: a renamed copy of sleep and a shell-script tool.
        const QString sleep = QStandardPaths::findExecutable("sleep");
        QVERIFY(!sleep.isEmpty());
        QVERIFY(QFile::copy(sleep, dirPath("MyKorviProbeTool")));
        // Readable and executable for the owner is enough to start the copy.
        QVERIFY(QFile::setPermissions(dirPath("MyKorviProbeTool"), QFile::ReadOwner | QFile::ExeOwner));
        QVERIFY(writeFile(dirPath("korviprobe.sh"), lingeringScript(m_keepFile), true));
        qputenv(kMarkVariable, dirPath("marks").toLocal8Bit());
        // A stand-in opener found first on the search path.
        QVERIFY(QDir(m_dir.path()).mkpath("bin"));
        QVERIFY(writeFile(dirPath("bin/xdg-open"), kOpenerScript, true));
        m_oldPath = qgetenv("PATH");
        qputenv("PATH", dirPath("bin").toLocal8Bit() + ':' + m_oldPath);
        m_oldCurrent = QDir::currentPath();
    }

    // Removing the keep file lets a probe script that is still looping come to its end.
    void cleanupTestCase()
    {
        QFile::remove(m_keepFile);
        qputenv("PATH", m_oldPath);
        QDir::setCurrent(m_oldCurrent);
    }

    void listToolFiles()
    {
        QTemporaryDir d;
        QVERIFY(d.isValid());
        const auto file = [&](const QString &name, bool executable) {
            QVERIFY(writeFile(d.filePath(name), "x", executable));
        };
        file("b.exe", false);
        file("A.EXE", false);
        file("tool", true);
        file("korvi.txt", false); // neither ".exe" nor executable
        file("Setup.Exe", true);
        file(".hidden", true);
        file(".korvi.exe", false);
        // Folders are left out, even when their name ends in ".exe" or contains a family name.
        QVERIFY(QDir(d.path()).mkpath("dir.exe"));
        QVERIFY(QDir(d.path()).mkpath("korvidir"));
        // A link to an executable file counts under its own name, while one whose target is
        // missing does not.
        QVERIFY(QFile::link(d.filePath("tool"), d.filePath("linked")));
        QVERIFY(QFile::link(d.filePath("gone"), d.filePath("broken.exe")));

        // The order ignores letter case: by character code "Setup.Exe" would come before "b.exe".
        QCOMPARE(korvi::listToolFiles(d.path()),
                 QStringList({"A.EXE", "b.exe", "linked", "Setup.Exe", "tool"}));
        QVERIFY(korvi::listToolFiles(d.filePath("missing")).isEmpty());
    }

    // The rows fix the precedence: SIGNAL in a name rules out both families, then RM800 wins over
    // KORVI, and letter case plays no part.
    void toolFamily_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<korvi::ToolFamily>("family");
        QTest::newRow("korvi any case") << "korvisetup" << korvi::ToolFamily::Korvi;
        QTest::newRow("korvi inside") << "MyKorviTool.exe" << korvi::ToolFamily::Korvi;
        QTest::newRow("rm800") << "rm800tool.exe" << korvi::ToolFamily::Rm800;
        QTest::newRow("rm800 and korvi") << "KorviRM800.exe" << korvi::ToolFamily::Rm800;
        QTest::newRow("signal wins") << "KorviSignal" << korvi::ToolFamily::None;
        QTest::newRow("this program") << "korvi-signal-test" << korvi::ToolFamily::None;
        QTest::newRow("signal with rm800") << "rm800-signal.exe" << korvi::ToolFamily::None;
        QTest::newRow("unrelated") << "setup.exe" << korvi::ToolFamily::None;
        QTest::newRow("rm80 is not rm800") << "rm80.exe" << korvi::ToolFamily::None;
    }
    void toolFamily()
    {
        QFETCH(QString, name);
        QFETCH(korvi::ToolFamily, family);
        QCOMPARE(korvi::toolFamily(name), family);
    }

    // Upper-casing does not follow the user's locale: Turkish rules would make "korvi" "KORVİ".
    void nameKeyIgnoresLocale()
    {
        const QLocale old;
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        const QString key = korvi::toolNameKey("korvisetup");
        // Restored before the comparison, because a failing QCOMPARE leaves the function at once
        // and the Turkish locale would stay for the tests after it.
        QLocale::setDefault(old);
        QCOMPARE(key, QStringLiteral("KORVISETUP"));
    }

    // "@dir@" stands for the shared temporary folder and is filled in by the test. The 60 is the
    // number of seconds sleep runs, long enough for the checks.
    void processMatchesName_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("matches");
        QTest::newRow("executable name around the name")
            << "@dir@/MyKorviProbeTool" << QStringList{"60"} << "korviprobe" << true;
        // One letter longer than the file name: the searched name has to lie within the
        // executable's name, not the other way round.
        QTest::newRow("executable name without it")
            << "@dir@/MyKorviProbeTool" << QStringList{"60"} << "KORVIPROBETOOLX" << false;
        // Here the running executable is the shell, so the tool can be recognised only by the
        // script among the arguments.
        QTest::newRow("script started directly")
            << "@dir@/korviprobe.sh" << QStringList{} << "KorviProbe.SH" << true;
        QTest::newRow("script given to a shell with options")
            << "sh" << QStringList{"-e", "@dir@/korviprobe.sh"} << "KORVIPROBE.SH" << true;
        // "exec -a" is a bash feature that sets the first argument freely. The process then runs
        // sleep but presents itself as Z:\tools\RM800PROBE.EXE, with backslashes before the name.
        QTest::newRow("first argument set by a compatibility layer")
            << "bash" << QStringList{"-c", "exec -a 'Z:\\tools\\RM800PROBE.EXE' sleep 60"} << "rm800probe.exe"
            << true;
        QTest::newRow("program that only reads the tool file")
            << "tail" << QStringList{"-f", "@dir@/korviprobe.sh"} << "KORVIPROBE.SH" << false;
        // The path occurs inside the program text, as an argument of the do-nothing command ":",
        // so the shell never runs that file.
        QTest::newRow("inline shell program naming the tool")
            << "sh" << QStringList{"-c", "sleep 60; : @dir@/korviprobe.sh"} << "KORVIPROBE.SH" << false;
    }
    void processMatchesName()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(QString, name);
        QFETCH(bool, matches);
        program.replace("@dir@", m_dir.path());
        args.replaceInStrings("@dir@", m_dir.path());

        QProcess p; // killed when the test ends
        p.start(program, args);
        QVERIFY2(p.waitForStarted(), qPrintable(p.errorString()));
        const qint64 pid = p.processId();
        if (matches) {
            // A wrapper may still be on its way to the final program.
            QTRY_VERIFY(korvi::ProcessMatchesName(pid, name));
            // The search over all processes must come to the same result as the check of the one
            // known id.
            QVERIFY(korvi::isToolRunning(name));
        } else {
            QVERIFY(!korvi::ProcessMatchesName(pid, name));
        }
        p.kill();
        // Waiting also collects the ended child. Until then its id would still exist as a zombie
        // process.
        QVERIFY(p.waitForFinished());
        QVERIFY(!korvi::ProcessMatchesName(pid, name));
    }

    void uninspectableProcessesDoNotMatch()
    {
        QVERIFY(!korvi::ProcessMatchesName(0, "SLEEP"));
        QVERIFY(!korvi::ProcessMatchesName(-1, "SLEEP"));
        // 2147483647 lies far above the highest process id Linux can assign, 4194304, so no such
        // process can exist.
        QVERIFY(!korvi::ProcessMatchesName(std::numeric_limits<qint32>::max(), "SLEEP"));
        // A kernel thread has a name but no executable to inspect.
        QFile comm("/proc/2/comm");
        // In a container process 2 may be missing or an ordinary program, so the check is made
        // only when it really is the kernel thread.
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "kthreadd")
            QVERIFY(!korvi::ProcessMatchesName(2, "KTHREADD"));
    }

    // This program is never taken for a running tool, even when a tool's name is part of its own.
    void ownProcessIsLeftOut()
    {
        const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        // Shows that the name does match this process, so the false result below can come only
        // from leaving the own process out.
        QVERIFY(korvi::ProcessMatchesName(QCoreApplication::applicationPid(), self));
        QVERIFY(!korvi::isToolRunning(self));
    }

    void startTool_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("executable");
        QTest::addColumn<bool>("started");
        QTest::addColumn<QString>("mark");
        QTest::newRow("executable file") << "korvistart" << true << true << "korvistart";
        QTest::newRow("shell characters in the name") << "korvi start; touch pwned $(touch pwned2)" << true
                                                      << true << "korvi start; touch pwned $(touch pwned2)";
        QTest::newRow("executable .exe runs itself") << "rm800start.exe" << true << true << "rm800start.exe";
        QTest::newRow(".exe without executable bit goes to the opener")
            << "RM800Start.EXE" << false << true << "open:RM800Start.EXE";
        QTest::newRow("plain file is not started") << "korviplain" << false << false << "";
    }
    // The tool and the current folder are kept apart, so the recorded folder shows whether the
    // tool inherits the caller's folder or runs in its own.
    void startTool()
    {
        QFETCH(QString, name);
        QFETCH(bool, executable);
        QFETCH(bool, started);
        QFETCH(QString, mark);
        QTemporaryDir tools, cwd;
        QVERIFY(tools.isValid() && cwd.isValid());
        const QString markFile = tools.filePath("marks");
        qputenv(kMarkVariable, markFile.toLocal8Bit());
        QVERIFY(writeFile(tools.filePath(name), kMarkScript, executable));
        QVERIFY(QDir::setCurrent(cwd.path()));

        const bool ok = korvi::startTool(tools.filePath(name));
        // Set back before any check can leave the function, since the temporary folder is deleted
        // on return.
        QDir::setCurrent(m_oldCurrent);
        QCOMPARE(ok, started);
        if (started) {
            // startTool() returns without waiting for the tool to finish, so the mark may appear a
            // little later.
            QTRY_COMPARE(readMarks(markFile).size(), 1);
            const Mark m = readMarks(markFile).value(0);
            QCOMPARE(m.name, mark);
            QCOMPARE(m.folder, QFileInfo(cwd.path()).canonicalFilePath());
            // A tool started directly gets no arguments. The opener gets the file's path as
            // exactly one, even when the name contains blanks.
            QCOMPARE(m.argc, executable ? 0 : 1);
        }
        // A shell that interpreted the name "korvi start; touch pwned $(touch pwned2)" would have
        // created these files in the current folder.
        QVERIFY(!QFile::exists(cwd.filePath("pwned")) && !QFile::exists(cwd.filePath("pwned2")));
        QVERIFY(!korvi::startTool(tools.filePath("missing")));
    }

#if KORVI_HAVE_XCB
    void activation_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("window"); // index of the window expected to be activated, -1 none
        QTest::newRow("old-style title, case ignored") << "RM800PROBE.EXE" << 1;
        QTest::newRow("title of the window manager protocol") << "KORVIPROBE" << 2;
        // "stale title" is the old-style title of window 2, which also has the newer title
        // "KorviProbe". Only the newer one may be compared, so no window is found.
        QTest::newRow("that title wins over the old one") << "STALE TITLE" << -1;
        QTest::newRow("part of a title is not enough") << "KORVI" << -1;
    }
    void activation()
    {
        QFETCH(QString, title);
        QFETCH(int, window);
        if (!startDesktop())
            QSKIP(qPrintable(m_desktopError));
        QCOMPARE(korvi::activateX11Window(title, m_desktop->display), window >= 0);
        const QList<xcb_window_t> expected =
            window >= 0 ? QList<xcb_window_t>{m_windows.at(window)} : QList<xcb_window_t>{};
        // Taking the requests also empties the queue, so the next row does not see this row's
        // messages.
        QCOMPARE(m_desktop->takeActivationRequests(), expected);
    }

    void activationNeedsWindowList()
    {
        if (!startDesktop())
            QSKIP(qPrintable(m_desktopError));
        m_desktop->removeWindowList();
        QVERIFY(!korvi::activateX11Window("KORVIPROBE", m_desktop->display));
        QVERIFY(m_desktop->takeActivationRequests().isEmpty());
        // Puts the shared list back for other tests. The same title now succeeds, which shows that
        // the missing list was the reason for the failure above.
        m_desktop->setWindowList(m_windows);
        QVERIFY(korvi::activateX11Window("KORVIPROBE", m_desktop->display));
        QCOMPARE(m_desktop->takeActivationRequests().size(), 1);
    }
#endif

    void noDisplayNoActivation()
    {
        QVERIFY(!korvi::activateX11Window("KORVIPROBE", ":999999"));
    }

private:
#if KORVI_HAVE_XCB
    // False when no private X server can run here; the caller skips.
    bool startDesktop()
    {
        // The pointer stays set after a failed start as well, so the server is tried once and
        // later calls just return the stored result.
        if (!m_desktop) {
            m_desktop = std::make_unique<FakeDesktop>();
            m_desktopError = m_desktop->start();
            if (m_desktopError.isEmpty()) {
                FakeDesktop &d = *m_desktop;
                m_windows = {d.createWindow(), d.createWindow(), d.createWindow()};
                d.setText(m_windows[0], d.netWmName, d.utf8String, "Other tool");
                d.setText(m_windows[1], XCB_ATOM_WM_NAME, XCB_ATOM_STRING, "rm800probe.exe");
                d.setText(m_windows[2], d.netWmName, d.utf8String, "KorviProbe");
                d.setText(m_windows[2], XCB_ATOM_WM_NAME, XCB_ATOM_STRING, "stale title");
                // Comes last because its sync() also sends the windows and titles queued above.
                // The code under test uses a connection of its own and must find them complete.
                d.setWindowList(m_windows);
            }
        }
        return m_desktopError.isEmpty();
    }
#endif
};

// Creates a QCoreApplication without a GUI, so the tests need no display of their own; the
// application path and process id used above are still available.
QTEST_GUILESS_MAIN(TstSetupTools)
#include "tst_setuptools.moc"
