// The live demo's pieces, headless: the simulator on the demo scenario and the window on the demo
// layout. After Start every reader that the scenario switches on shows a reading in a band colour
// within a few seconds, while the one it leaves switched off stays white.

#include "app/colours.h"
#include "monitor/colourscale.h"
#include "app/commandline.h"
#include "app/demo.h"
#include "app/frmmain.h"
#include "app/korviunit.h"

#include <QComboBox>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QPushButton>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <QTest>
#include <csignal>

namespace {

const QString kSourceDir = QStringLiteral(KORVI_SOURCE_DIR);

bool isBandColour(const QColor &colour)
{
    for (const korvi::SignalBand &band : korvi::kSignalBands) {
        if (colour == korvi::colourFromText(band.colourText))
            return true;
    }
    return false;
}

// The demo layout as the demo script prepares it: a working copy whose picture is the copied plan.
QString prepareLayout(const QTemporaryDir &dir)
{
    QFile::copy(kSourceDir + "/resources/floorplan.jpg", dir.filePath("floorplan.jpg"));
    QFile in(kSourceDir + "/demo/demo-layout.ini");
    if (!in.open(QIODevice::ReadOnly))
        return {};
    QByteArray text = in.readAll();
    text.replace("Picture=floorplan.jpg", "Picture=" + dir.filePath("floorplan.jpg").toUtf8());
    QFile out(dir.filePath("demo-layout.ini"));
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size())
        return {};
    return out.fileName();
}

} // namespace

class TestDemo : public QObject
{
    Q_OBJECT

private slots:
    void readersColourAfterStart()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString layout = prepareLayout(dir);
        QVERIFY(!layout.isEmpty());
        QDir(dir.path()).mkdir("serial");
        const QString serialDir = dir.filePath("serial");

        QProcess sim;
        sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        sim.start(QStringLiteral(KORVI_SIM_PATH),
                  {"--scenario", kSourceDir + "/demo/scenario.json", "--serial-dir", serialDir});
        QVERIFY2(sim.waitForStarted(), qPrintable(sim.errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(sim.canReadLine() || sim.state() != QProcess::Running, 10000);
        const QByteArray ready = sim.readLine();
        QVERIFY2(ready.startsWith("READY"), ready.constData());

        qputenv("KORVI_SERIAL_DIR", serialDir.toLocal8Bit());
        {
            TfrmMain window;
            window.show();
            window.LoadLayout(layout);
            QCOMPARE(window.unitCount(), 10);
            QVERIFY(!window.imgMap->picture().isNull());
            QCOMPARE(window.cmbTag01->currentText(), QStringLiteral("2010072910309001"));

            window.btnStartClick();
            QVERIFY(window.isRunning());

            // Every reader but the switched-off "Garage" shows a reading in a band colour.
            const auto showsReading = [&](int slot) {
                const TKorviPanel *panel = window.statusPanel(size_t(slot));
                for (const TStatusBox *box : {panel->pnl01, panel->pnl02}) {
                    if (!box->text().isEmpty() && isBandColour(box->boxColour()))
                        return true;
                }
                return false;
            };
            int garage = 0;
            for (int slot = 1; slot <= 10; ++slot) {
                if (window.unit(size_t(slot))->Device.DeviceName == QLatin1String("Garage"))
                    garage = slot;
            }
            QVERIFY(garage != 0);
            for (int slot = 1; slot <= 10; ++slot) {
                if (slot != garage)
                    QTRY_VERIFY2_WITH_TIMEOUT(
                        showsReading(slot), qPrintable(window.unit(size_t(slot))->Device.DeviceName), 8000);
            }
            const QColor white = korvi::colourFromText(korvi::kWhiteText);
            QCOMPARE(window.statusPanel(size_t(garage))->pnl01->boxColour(), white);
            QCOMPARE(window.statusPanel(size_t(garage))->pnl02->boxColour(), white);

            window.btnStartClick();
            QVERIFY(!window.isRunning());
        }
        qunsetenv("KORVI_SERIAL_DIR");
        sim.terminate();
        QVERIFY(sim.waitForFinished(5000));
        QCOMPARE(sim.exitCode(), 0);
        QVERIFY(QDir(serialDir).isEmpty());
    }

    void options_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("action");
        using A = korvi::CommandLine::Action;
        QTest::newRow("demo") << QStringList{"--demo"} << int(A::Demo);
        QTest::newRow("self-test") << QStringList{"--self-test"} << int(A::SelfTest);
        QTest::newRow("both") << QStringList{"--demo", "--self-test"} << int(A::Error);
        QTest::newRow("demo with a layout") << QStringList{"--demo", "site.ini"} << int(A::Error);
        QTest::newRow("self-test with a layout") << QStringList{"site.ini", "--self-test"} << int(A::Error);
        QTest::newRow("layout") << QStringList{"site.ini"} << int(A::Window);
    }
    void options()
    {
        QFETCH(QStringList, args);
        QFETCH(int, action);
        const korvi::CommandLine c = korvi::parseCommandLine(QStringList{"korvi-signal-test"} + args);
        QCOMPARE(int(c.action), action);
    }

    // The demo copy: the three files replaced by fresh ones (writable even when the installed
    // originals are not), other files of the folder kept, a missing original reported.
    void demoCopy()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath("share/");
        const QString target = dir.filePath("data/demo/");
        QDir().mkpath(source);
        QDir().mkpath(target);
        for (const char *name : korvi::kDemoFiles) {
            QFile f(source + name);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(name) > 0);
            f.close();
            QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        }
        QFile old(target + "demo-layout.ini");
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("edited") > 0);
        old.close();
        QFile mine(target + "my-site.ini");
        QVERIFY(mine.open(QIODevice::WriteOnly) && mine.write("mine") > 0);
        mine.close();

        QString error;
        QVERIFY2(korvi::prepareDemoCopy(source, target, &error), qPrintable(error));
        for (const char *name : korvi::kDemoFiles) {
            QFile f(target + name);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QCOMPARE(f.readAll(), QByteArray(name));
        }
        QVERIFY(QFileInfo(target + "serial").isDir());
        QVERIFY(QFile::exists(target + "my-site.ini"));

        QVERIFY(QFile::remove(source + "scenario.json"));
        QVERIFY(!korvi::prepareDemoCopy(source, target, &error));
        QVERIFY(error.contains("scenario.json"));
    }

    // --demo of a portable copy (the program, the simulator and share/korvi-signal-test/demo/ in a
    // folder of its own): the demo lands in demo/ there, its simulator serves the layout on
    // loopback, and SIGTERM ends the program through the window's closing, stopping the simulator.
    void demoOption()
    {
        QTemporaryDir dir;
        const QString bin = dir.filePath("portable/");
        QDir().mkpath(bin + "share/korvi-signal-test/demo");
        QVERIFY(QFile::copy(QStringLiteral(KORVI_APP_PATH), bin + "korvi-signal-test"));
        QVERIFY(QFile::copy(QStringLiteral(KORVI_SIM_PATH), bin + "korvi-reader-sim"));
        QVERIFY(QFile::copy(kSourceDir + "/demo/demo-layout.ini",
                            bin + "share/korvi-signal-test/demo/demo-layout.ini"));
        QVERIFY(QFile::copy(kSourceDir + "/demo/scenario.json",
                            bin + "share/korvi-signal-test/demo/scenario.json"));
        QVERIFY(QFile::copy(kSourceDir + "/resources/floorplan.jpg",
                            bin + "share/korvi-signal-test/demo/floorplan.jpg"));

        QProcess tool;
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(bin + "korvi-signal-test", {"--demo"});
        QVERIFY2(tool.waitForStarted(), qPrintable(tool.errorString()));
        QByteArray out;
        QTRY_VERIFY_WITH_TIMEOUT(
            (out += tool.readAll()).contains("Working copy:") || tool.state() != QProcess::Running, 15000);
        QVERIFY2(out.contains("Working copy: " + (bin + "demo/demo-layout.ini").toLocal8Bit()),
                 out.constData());
        QVERIFY(QFile::exists(bin + "demo/floorplan.jpg"));

        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, 50711);
        QVERIFY2(probe.waitForConnected(3000), qPrintable(probe.errorString()));
        probe.abort();

        QVERIFY(::kill(pid_t(tool.processId()), SIGTERM) == 0);
        QVERIFY(tool.waitForFinished(10000));
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), 0);
        // The simulator has stopped: its port is free and its COM links are gone.
        QTRY_VERIFY_WITH_TIMEOUT(QDir(bin + "demo/serial").isEmpty(), 5000);
        probe.connectToHost(QHostAddress::LocalHost, 50711);
        QVERIFY(!probe.waitForConnected(1000));
    }

    // `scripts/korvi run` builds only what the demo needs, the tool and the simulator, before it
    // starts the demo; tests and benchmarks wait for `scripts/korvi build` or `test`. Played with
    // stand-ins for cmake and the package query, and no display, so the demo stops right after
    // the build.
    void runBuildsOnlyTheDemoFirst()
    {
        QTemporaryDir bin;
        QTemporaryDir build;
        QVERIFY(bin.isValid() && build.isValid());
        const QString log = bin.filePath(QStringLiteral("cmake.log"));
        const auto script = [&](const QString &name, const QByteArray &body) {
            QFile f(bin.filePath(name));
            return f.open(QIODevice::WriteOnly) && f.write("#!/bin/sh\n" + body) > 0 &&
                   f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        };
        QVERIFY(script(QStringLiteral("cmake"), "echo \"$*\" >> '" + log.toLocal8Bit() + "'\n"));
        QVERIFY(script(QStringLiteral("dpkg-query"), "echo 'install ok installed'\n"));

        QProcess korvi;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        env.insert("PATH", bin.path() + ':' + env.value("PATH"));
        env.insert("KORVI_BUILD_DIR", build.path());
        korvi.setProcessEnvironment(env);
        korvi.start(kSourceDir + "/scripts/korvi", {QStringLiteral("run")});
        QVERIFY(korvi.waitForFinished(20000));
        QCOMPARE(korvi.exitCode(), 1); // no display: the demo explains how to run it instead

        QFile calls(log);
        QVERIFY(calls.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = calls.readAll().trimmed().split('\n');
        QCOMPARE(lines.size(), 2); // configure, then build
        QVERIFY2(lines[1].startsWith("--build " + build.path().toLocal8Bit()), lines[1].constData());
        QVERIFY2(lines[1].endsWith("--target korvi-signal-test korvi-reader-sim"), lines[1].constData());
    }

    // Without a display the demo script says how to run it instead of failing obscurely.
    void demoScriptWithoutDisplay()
    {
        QProcess script;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        script.setProcessEnvironment(env);
        script.start(kSourceDir + "/scripts/demo.sh", {QStringLiteral(KORVI_BUILD_DIR)});
        QVERIFY(script.waitForFinished(10000));
        QCOMPARE(script.exitCode(), 1);
        QVERIFY(script.readAllStandardError().contains("xvfb-run"));
    }
};

QTEST_MAIN(TestDemo)
#include "tst_demo.moc"
