// The program started with no display at all (over ssh, in a container): its options still work,
// and the window reports in one line that it cannot open instead of aborting.
#include <QProcess>
#include <QTest>

namespace {

// The defaults describe a failed run, so a program that does not start or finish fails the very
// first status check instead of passing for a clean exit.
struct Run
{
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QByteArray out, err;
};

// Runs the real program to its end and collects both output streams. An empty display leaves
// DISPLAY unset, which is a different case from naming a display that cannot be reached.
Run runWithoutDisplay(const QStringList &arguments, const QString &display = QString())
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // A platform inherited from the test environment, such as offscreen, would let the window open
    // without any display and defeat the test.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    if (!display.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), display);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KORVI_APP_PATH), arguments);
    Run r;
    // False on a failed start as well as after 20 seconds; a program still running is then killed
    // when the QProcess is destroyed.
    if (!p.waitForFinished(20000))
        return r;
    r.exitCode = p.exitCode();
    r.status = p.exitStatus();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

} // namespace

// Starts the built program as a child process for each data row and judges it from outside, by
// exit status, exit code and output. Rows with options expect 0 for an answered request or 2 for a
// rejected command line, and rows without options expect 1 because the window cannot open. All of
// them go through runWithoutDisplay, so the display settings of the test's own environment do not
// reach the child.
class TstStartup : public QObject
{
    Q_OBJECT
private slots:
    // An empty expected text matches any output, so a row checks only the stream it names: stdout
    // for the two successful options, stderr for the rejected ones.
    void optionsNeedNoDisplay_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("stdoutStart");
        QTest::addColumn<QByteArray>("stderrHas");
        QTest::newRow("--help") << QStringList{"--help"} << 0 << QByteArray("Usage:") << QByteArray();
        QTest::newRow("--version") << QStringList{"--version"} << 0 << QByteArray("korvi-signal-test ")
                                   << QByteArray();
        QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << QByteArray() << QByteArray("bogus");
        // Sites on the network: faults of the options are said before any display is needed.
        QTest::newRow("--mqtt with --replay")
            << QStringList{"--replay", "r.csv", "l.ini", "--mqtt", "mqtt://h/"} << 2 << QByteArray()
            << QByteArray("cannot be used with --replay");
        QTest::newRow("--mqtt-readings alone") << QStringList{"--mqtt-readings"} << 2 << QByteArray()
                                               << QByteArray("works only with --mqtt");
        QTest::newRow("--watch and a layout") << QStringList{"--watch", "mqtt://h/korvi/a", "l.ini"} << 2
                                              << QByteArray() << QByteArray("takes no layout file");
        QTest::newRow("--watch and --headless") << QStringList{"--watch", "mqtt://h/korvi/a", "--headless"} << 2
                                                << QByteArray() << QByteArray("cannot be used with --headless");
        // The message must name the environment variable that takes the password, so the user
        // learns where to put it instead.
        QTest::newRow("password in the URL") << QStringList{"--watch", "mqtt://u:pw@h/korvi/a"} << 2 << QByteArray()
                                             << QByteArray("KORVI_MQTT_PASSWORD");
        QTest::newRow("other scheme") << QStringList{"--sites", "http://h/korvi"} << 2 << QByteArray()
                                      << QByteArray("not mqtt://");
        // The URL names a host but no path, and the path is what carries the site's prefix, as
        // korvi/a does in the rows above.
        QTest::newRow("watch without a site") << QStringList{"--watch", "mqtt://h"} << 2 << QByteArray()
                                              << QByteArray("needs the site's prefix");
        QTest::newRow("missing password file")
            << QStringList{"--sites", "mqtt://h/korvi", "--mqtt-password-file", "/nonexistent/pw"} << 2 << QByteArray()
            << QByteArray("cannot read the password file");
        QTest::newRow("tls without its CA") << QStringList{"--mqtt", "mqtts://h/"} << 2 << QByteArray()
                                            << QByteArray("--mqtt-ca");
    }
    void optionsNeedNoDisplay()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, stdoutStart);
        QFETCH(QByteArray, stderrHas);
        const Run r = runWithoutDisplay(arguments);
        // Compared before the exit code, which means nothing after a crash.
        QCOMPARE(r.status, QProcess::NormalExit);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.out.startsWith(stdoutStart), r.out.constData());
        QVERIFY2(r.err.contains(stderrHas), r.err.constData());
    }

    // No display named, or one named that cannot be reached: one line on stderr, exit 1.
    void windowWithoutDisplay_data()
    {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QByteArray>("says");
        QTest::newRow("none named") << QString() << QByteArray("no display");
        // This row needs display number 97 to be unused on the test machine.
        QTest::newRow("unreachable") << QStringLiteral(":97")
                                     << QByteArray("cannot open the display \":97\"");
    }
    void windowWithoutDisplay()
    {
        QFETCH(QString, display);
        QFETCH(QByteArray, says);
        // With no arguments the program goes on to open its window, the one path here that needs a
        // display.
        const Run r = runWithoutDisplay({}, display);
        QCOMPARE(r.status, QProcess::NormalExit);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.startsWith("korvi-signal-test: ") && r.err.contains(says), r.err.constData());
        // One newline, and at the very end, means exactly one line: any extra message from Qt
        // about its platform plugins would fail this.
        QVERIFY2(r.err.count('\n') == 1 && r.err.endsWith('\n'), r.err.constData());
        QVERIFY(r.err.contains("xvfb-run"));
        QVERIFY(r.out.isEmpty());
    }
};

// The guiless main creates no GUI application, so the test itself also runs on a machine without a
// display.
QTEST_GUILESS_MAIN(TstStartup)
#include "tst_startup.moc"
