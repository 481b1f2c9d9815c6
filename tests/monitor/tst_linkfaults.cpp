// The monitor against misbehaving readers: the simulator's fault mode (junk between frames,
// frames split at random points, dropped connections) and readers that vanish mid-run. Nothing
// may crash, no value may be shown that the reader did not send for that tag, and repeated runs
// must not leak file descriptors or memory. Also what the user types for a run against a real
// simulated reader: the same tag in both lists.

#include "monitorfixture.h"
#include "support/processfigures.h"
#include "support/readersim.h"

#include "support/userinput.h"

#include <QDir>
#include <QPushButton>
#include <QSet>

using namespace monitortest;

namespace {

using testsupport::kUnderAddressSanitizer;
using testsupport::openFileDescriptors;
using testsupport::residentKiB;

} // namespace

class TestLinkFaults : public QObject
{
    Q_OBJECT

private slots:
    // Four readers, both models, TCP and serial, each tag at its own fixed value: a report
    // stitched from two frames, or junk taken for a report, would show a value that belongs to
    // another tag or to nobody.
    void faultsNeverShowAWrongValue()
    {
        SerialDir serial;
        QTemporaryDir logDir;
        const QString reportLog = logDir.filePath(QStringLiteral("reports.log"));
        // Reader n reports TAG 1 at 100 + 10 n and TAG 2 at 101 + 10 n, 40 times a second each.
        auto tags = [](int n) {
            return QStringLiteral("tag=%1:%2:40,tag=%3:%4:40")
                .arg(kTag1)
                .arg(100 + 10 * n)
                .arg(kTag2)
                .arg(101 + 10 * n);
        };
        ReaderSim sim;
        QVERIFY(sim.start(
            {"--serial-dir", serial.path(), "--report-log", reportLog, "--faults",
             "junk=0.3,split=0.5,drop=1.5", "--seed", "11", "--reader", "model=QL,tcp=0," + tags(1),
             "--reader", "model=RM800,tcp=0,flags=0x0C00," + tags(2), "--reader",
             "model=QL,com=5,layout=B," + tags(3), "--reader", "model=RM800,com=6,flags=0x0800," + tags(4)}));

        Window t;
        t.addTcp(1, 1, sim.tcpPort(1));
        t.addTcp(2, 2, sim.tcpPort(2));
        t.addCom(3, 1, 5);
        t.addCom(4, 2, 6);
        t.clock->ms = 5000;
        QList<std::tuple<int, int, int>> shown;
        connect(t.w.get(), &TfrmMain::readingShown, this, [&](int slot, int box, int value) {
            shown.append({slot, box, value});
        });

        t.w->btnStartClick();
        QVERIFY(t.w->isRunning());
        QTest::qWait(3000);
        // Every reader goes away at once (connections reset, pseudo-terminals closed) while the
        // run goes on.
        QVERIFY(sim.stop());
        QTest::qWait(300);
        t.w->btnStartClick();
        QVERIFY(!t.w->isRunning());

        // What each reader sent, as (reader, tag, value).
        QFile log(reportLog);
        QVERIFY(log.open(QIODevice::ReadOnly));
        QSet<QString> sent;
        for (const QByteArray &line : log.readAll().split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() >= 3)
                sent.insert(QString::fromLatin1(f[0] + ' ' + f[1] + ' ' + f[2]));
        }
        QCOMPARE(sent.size(), 8);

        QSet<int> slotsShown;
        for (const auto &[slot, box, value] : shown) {
            const QString key = QStringLiteral("%1 %2 %3").arg(slot).arg(box == 1 ? kTag1 : kTag2).arg(value);
            QVERIFY2(sent.contains(key), qPrintable(QStringLiteral("shown but never sent: ") + key));
            slotsShown.insert(slot);
        }
        QCOMPARE(slotsShown.size(), 4); // every reader got through despite the faults
    }

    // TAG 1 and TAG 2 typed the same: both boxes show the tag's reading, not only the first.
    void sameTagInBothLists()
    {
        namespace ui = userinput;
        ReaderSim sim;
        QVERIFY(sim.start({"--reader", "model=QL,tcp=0,tag=" + kTag1 + ":150:20", "--reader",
                           "model=RM800,tcp=0,tag=" + kTag1 + ":160:20"}));
        // The layout opened as the command line opens it: Start is then enabled.
        QTemporaryDir dir;
        const QString layout = dir.filePath(QStringLiteral("site.ini"));
        QFile file(layout);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            QStringLiteral("[KORVI001]\r\nName=QL\r\nCommunication=127.0.0.1:%1\r\nType=1\r\n"
                           "[KORVI002]\r\nName=RM\r\nCommunication=127.0.0.1:%2\r\nLeft=300\r\nType=2\r\n")
                .arg(sim.tcpPort(1))
                .arg(sim.tcpPort(2))
                .toLatin1());
        file.close();
        Window t;
        t.w->OpenLayoutAtStart(layout);
        QCOMPARE(t.w->unitCount(), 2);
        QList<std::pair<int, int>> shown; // (slot, box)
        connect(t.w.get(), &TfrmMain::readingShown, this, [&](int slot, int box, int) {
            shown.append({slot, box});
        });
        t.w->placeOnScreen(QRect(0, 0, 1920, 1040), QRect(0, 0, 1920, 1080));
        QVERIFY(ui::activate(t.w.get()));
        ui::replaceText(t.w->cmbTag01, kTag1);
        ui::replaceText(t.w->cmbTag02, QStringLiteral(" ") + kTag1);
        ui::click(t.w->btnStart);
        QVERIFY(t.w->isRunning());

        for (int slot : {1, 2}) {
            const QString value = slot == 1 ? QStringLiteral("150") : QStringLiteral("160");
            QTRY_COMPARE(t.box(slot, 1)->text(), value);
            QTRY_COMPARE(t.box(slot, 2)->text(), value);
            QCOMPARE(t.box(slot, 2)->boxColour(), t.box(slot, 1)->boxColour());
            QVERIFY(shown.contains({slot, 1}) && shown.contains({slot, 2}));
        }
        ui::click(t.w->btnStart);
        QVERIFY(!t.w->isRunning());
        QVERIFY(sim.stop());
    }

    // Start and Stop, 50 times, against readers that keep reporting: the run's sockets, ports and
    // panels all go at Stop.
    void repeatedRunsLeakNothing()
    {
        SerialDir serial;
        ReaderSim sim;
        QVERIFY(
            sim.start({"--serial-dir", serial.path(), "--reader", "model=QL,tcp=0,tag=" + kTag1 + ":150:50",
                       "--reader", "model=RM800,tcp=0,tag=" + kTag1 + ":160:50", "--reader",
                       "model=QL,com=7,tag=" + kTag1 + ":170:50", "--reader",
                       "model=RM800,com=8,tag=" + kTag1 + ":180:50"}));
        Window t;
        t.addTcp(1, 1, sim.tcpPort(1));
        t.addTcp(2, 2, sim.tcpPort(2));
        t.addCom(3, 1, 7);
        t.addCom(4, 2, 8);
        int readings = 0;
        connect(t.w.get(), &TfrmMain::readingShown, this, [&] { ++readings; });

        int fdsAfterWarmUp = 0;
        qint64 memoryAfterWarmUp = 0;
        for (int cycle = 1; cycle <= 50; ++cycle) {
            const int before = readings;
            t.w->btnStartClick();
            QVERIFY(t.w->isRunning());
            QTRY_VERIFY_WITH_TIMEOUT(readings >= before + 4, 5000);
            t.w->btnStartClick();
            QVERIFY(!t.w->isRunning());
            QCoreApplication::processEvents();
            if (cycle == 5) {
                fdsAfterWarmUp = openFileDescriptors();
                memoryAfterWarmUp = residentKiB();
            }
        }
        QCOMPARE(openFileDescriptors(), fdsAfterWarmUp);
        // Memory: allow for allocator noise, not for a leak of panels, sockets or buffers per run.
        if (!kUnderAddressSanitizer)
            QVERIFY2(
                residentKiB() - memoryAfterWarmUp < 4096,
                qPrintable(QStringLiteral("%1 KiB -> %2 KiB").arg(memoryAfterWarmUp).arg(residentKiB())));
        QVERIFY(sim.stop());
    }
};

QTEST_MAIN(TestLinkFaults)
#include "tst_linkfaults.moc"
