// The monitor against misbehaving readers: the simulator's fault mode (junk between frames,
// frames split at random points, dropped connections) and readers that vanish mid-run. Nothing
// may crash, no value may be shown that the reader did not send for that tag, and repeated runs
// must not leak file descriptors or memory.

#include "monitorfixture.h"
#include "support/processfigures.h"
#include "support/readersim.h"

#include <QDir>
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
