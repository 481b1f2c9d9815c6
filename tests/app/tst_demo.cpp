// The live demo's pieces, headless: the simulator on the demo scenario and the window on the demo
// layout. After Start every reader that the scenario switches on shows a reading in a band colour
// within a few seconds, while the one it leaves switched off stays white.

#include "app/colours.h"
#include "app/colourscale.h"
#include "app/frmmain.h"
#include "app/korviunit.h"

#include <QComboBox>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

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
            QCOMPARE(window.UnitCount, 10);
            QVERIFY(!window.imgMap->picture().isNull());
            QCOMPARE(window.cmbTag01->currentText(), QStringLiteral("2010072910309001"));

            window.btnStartClick();
            QVERIFY(window.Running);

            // Every reader but the switched-off "Garage" shows a reading in a band colour.
            const auto showsReading = [&](int slot) {
                const TKorviPanel *panel = window.KpanelU[size_t(slot)];
                for (const TStatusBox *box : {panel->pnl01, panel->pnl02}) {
                    if (!box->text().isEmpty() && isBandColour(box->boxColour()))
                        return true;
                }
                return false;
            };
            int garage = 0;
            for (int slot = 1; slot <= 10; ++slot) {
                if (window.KorviU[size_t(slot)]->Device.DeviceName == QLatin1String("Garage"))
                    garage = slot;
            }
            QVERIFY(garage != 0);
            for (int slot = 1; slot <= 10; ++slot) {
                if (slot != garage)
                    QTRY_VERIFY2_WITH_TIMEOUT(
                        showsReading(slot), qPrintable(window.KorviU[size_t(slot)]->Device.DeviceName), 8000);
            }
            const QColor white = korvi::colourFromText(korvi::kWhiteText);
            QCOMPARE(window.KpanelU[size_t(garage)]->pnl01->boxColour(), white);
            QCOMPARE(window.KpanelU[size_t(garage)]->pnl02->boxColour(), white);

            window.btnStartClick();
            QVERIFY(!window.Running);
        }
        qunsetenv("KORVI_SERIAL_DIR");
        sim.terminate();
        QVERIFY(sim.waitForFinished(5000));
        QCOMPARE(sim.exitCode(), 0);
        QVERIFY(QDir(serialDir).isEmpty());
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
