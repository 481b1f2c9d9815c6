// The live demo's pieces, headless: the simulator on the demo scenario and the window on the demo
// layout. After Start every reader that the scenario switches on shows a reading in a band colour
// within a few seconds, while the one it leaves switched off stays white.

#include "app/colours.h"
#include "app/commandline.h"
#include "app/demo.h"
#include "app/frmmain.h"
#include "app/korviunit.h"
#include "monitor/colourscale.h"

#include <QComboBox>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

const QString kShippedDemo = QStringLiteral(KORVI_BUILD_DIR "/share/korvi-signal-test/demo/");

// The loopback ports named by the Communication keys of a layout file, in file order.
QList<int> layoutPorts(const QString &layout)
{
    QFile file(layout);
    QList<int> ports;
    if (!file.open(QIODevice::ReadOnly))
        return ports;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QByteArray key = line.trimmed();
        if (key.startsWith("Communication=127.0.0.1:"))
            ports.append(key.mid(key.lastIndexOf(':') + 1).toInt());
    }
    return ports;
}

// The TCP ports of a scenario file's readers, in order.
QList<int> scenarioPorts(const QString &scenario)
{
    QFile file(scenario);
    QList<int> ports;
    if (!file.open(QIODevice::ReadOnly))
        return ports;
    for (const QJsonValue &reader : QJsonDocument::fromJson(file.readAll())["readers"].toArray()) {
        if (reader.toObject().contains("tcp"))
            ports.append(reader["tcp"].toInt());
    }
    return ports;
}

bool answers(int port)
{
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, quint16(port));
    return probe.waitForConnected(3000);
}

} // namespace

class TestDemo : public QObject
{
    Q_OBJECT

private slots:
    void readersColourAfterStart()
    {
        // Another demo already runs on this machine: the two take ports of their own.
        QTemporaryDir firstDir;
        korvi::DemoRun first;
        QString error;
        QVERIFY2(
            first.start(kShippedDemo, firstDir.filePath("demo/"), QStringLiteral(KORVI_SIM_PATH), &error),
            qPrintable(error));

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        korvi::DemoRun demo;
        QVERIFY2(demo.start(kShippedDemo, dir.filePath("demo/"), QStringLiteral(KORVI_SIM_PATH), &error),
                 qPrintable(error));
        const QString layout = demo.layoutPath();
        const QString serialDir = dir.filePath("demo/serial");
        QCOMPARE(qgetenv("KORVI_SERIAL_DIR"), QFile::encodeName(serialDir));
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
                    QTRY_VERIFY2_WITH_TIMEOUT(showsReading(slot),
                                              qPrintable(window.unit(size_t(slot))->Device.DeviceName), 8000);
            }
            const QColor white = korvi::colourFromText(korvi::kWhiteText);
            QCOMPARE(window.statusPanel(size_t(garage))->pnl01->boxColour(), white);
            QCOMPARE(window.statusPanel(size_t(garage))->pnl02->boxColour(), white);

            window.btnStartClick();
            QVERIFY(!window.isRunning());
        }
        qunsetenv("KORVI_SERIAL_DIR");
        demo.stop();
        QVERIFY(QDir(serialDir).isEmpty());
    }

    // The ports of two demos at once: each working copy names the ports its simulator took, the
    // same in its layout and its scenario, none shared with the other demo; each reader that the
    // scenario switches on answers on its port, the switched-off one refuses.
    void portsOfTwoDemos()
    {
        const QList<int> shipped = layoutPorts(kShippedDemo + "demo-layout.ini");
        QCOMPARE(shipped.size(), 8);
        QCOMPARE(scenarioPorts(kShippedDemo + "scenario.json"), shipped);

        QTemporaryDir dir;
        korvi::DemoRun demos[2];
        QList<int> ports[2];
        QString error;
        for (int i = 0; i < 2; ++i) {
            const QString work = dir.filePath(QStringLiteral("demo%1/").arg(i));
            QVERIFY2(demos[i].start(kShippedDemo, work, QStringLiteral(KORVI_SIM_PATH), &error),
                     qPrintable(error));
            ports[i] = layoutPorts(demos[i].layoutPath());
            QCOMPARE(ports[i].size(), shipped.size());
            QCOMPARE(scenarioPorts(work + "scenario.json"), ports[i]);
            QList<int> listening = demos[i].ports();
            listening.removeAll(-1);
            QCOMPARE(listening, ports[i]);
        }
        for (int port : ports[0])
            QVERIFY(!ports[1].contains(port));
        for (const QList<int> &demo : ports) {
            // The last TCP reader, "Garage", is switched off.
            for (qsizetype i = 0; i < demo.size(); ++i)
                QVERIFY2(answers(demo[i]) == (i != demo.size() - 1), qPrintable(QString::number(demo[i])));
        }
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

        const QList<int> ports = layoutPorts(bin + "demo/demo-layout.ini");
        QVERIFY(!ports.isEmpty());
        QVERIFY(answers(ports[0]));

        QVERIFY(::kill(pid_t(tool.processId()), SIGTERM) == 0);
        QVERIFY(tool.waitForFinished(10000));
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), 0);
        // The simulator has stopped: its port is free and its COM links are gone.
        QTRY_VERIFY_WITH_TIMEOUT(QDir(bin + "demo/serial").isEmpty(), 5000);
        QVERIFY(!answers(ports[0]));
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
