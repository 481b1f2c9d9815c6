// The run engine on its own, under QCoreApplication with no window, against korvi-reader-sim
// over loopback TCP and pseudo-terminals: the events of a run in their order, link states,
// boxes from white to a reading to stale grey, and no report lost while the engine keeps up.
#include "core/clock.h"
#include "monitor/runengine.h"
#include "monitor/runlinks.h"
#include "support/readersim.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

const QString kTag1 = QStringLiteral("2010072910309001");
const QString kTag2 = QStringLiteral("2010072910309002");
const QString kTag3 = QStringLiteral("2010072910309003");

class FixedClock : public korvi::Clock
{
public:
    quint32 ms = 1000;
    quint32 milliseconds() const override { return ms; }
};

korvi::DeviceRecord tcpDevice(int slot, qint32 type, qint32 port)
{
    korvi::DeviceRecord d;
    d.UnitNo = slot;
    d.DeviceName = QStringLiteral("Reader %1").arg(slot);
    d.DeviceType = type;
    d.Manner = korvi::kMannerTcp;
    d.IPAddress = QStringLiteral("127.0.0.1");
    d.PortNo = port;
    return d;
}

korvi::DeviceRecord comDevice(int slot, qint32 type, int com)
{
    korvi::DeviceRecord d = tcpDevice(slot, type, 5001);
    d.Manner = korvi::kMannerCom;
    d.ComPortNo = com;
    return d;
}

// A TCP port on 127.0.0.1 where nobody listens.
qint32 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

// Every event of a run, in order, as short texts, plus the typed events for closer looks.
struct Log
{
    explicit Log(korvi::RunEventSource &source)
    {
        QObject::connect(&source, &korvi::RunEventSource::runStarted, [this](const korvi::RunStarted &e) {
            started = e;
            order << QStringLiteral("started");
        });
        QObject::connect(&source, &korvi::RunEventSource::readingDecoded, [this](const korvi::Reading &e) {
            readings.append(e);
            order << QStringLiteral("reading %1").arg(e.slot);
        });
        QObject::connect(&source, &korvi::RunEventSource::readingsDecoded, [this](korvi::ReadingBatch group) {
            QStringList values;
            for (const korvi::Reading &r : group)
                values << QString::number(r.value);
            order << QStringLiteral("group %1").arg(values.join(u' '));
        });
        QObject::connect(&source, &korvi::RunEventSource::boxChanged, [this](const korvi::BoxChange &e) {
            boxes.append(e);
            order << QStringLiteral("box %1.%2").arg(e.slot).arg(e.box);
        });
        QObject::connect(&source, &korvi::RunEventSource::linkChanged, [this](const korvi::LinkChange &e) {
            links[e.slot] << QString::fromLatin1(korvi::linkStateName(e.state));
            order << QStringLiteral("link %1").arg(e.slot);
        });
        QObject::connect(&source, &korvi::RunEventSource::runStopped,
                         [this](const korvi::RunStopped &) { order << QStringLiteral("stopped"); });
    }

    // The last change of a box, or a default (white) one.
    korvi::BoxChange lastBox(int slot, int box) const
    {
        for (auto it = boxes.crbegin(); it != boxes.crend(); ++it) {
            if (it->slot == slot && it->box == box)
                return *it;
        }
        return {};
    }
    bool showsValue(int slot, int box, int value) const
    {
        const korvi::BoxChange c = lastBox(slot, box);
        return c.state == korvi::BoxState::Band && c.value == value;
    }

    korvi::RunStarted started;
    QStringList order;
    QList<korvi::Reading> readings;
    QList<korvi::BoxChange> boxes;
    QMap<int, QStringList> links;
};

} // namespace

class TstRunEngine : public QObject
{
    Q_OBJECT
private slots:
    void runWithoutAWindow()
    {
        QVERIFY(!QCoreApplication::instance()->inherits("QApplication"));
        QTemporaryDir serialDir;
        qputenv("KORVI_SERIAL_DIR", serialDir.path().toLocal8Bit());
        ReaderSim sim;
        QVERIFY(sim.start({"--serial-dir", serialDir.path(), "--reader",
                           "model=QL,tcp=0,tag=" + kTag1 + ":180:20,tag=" + kTag3 + ":50:20", "--reader",
                           "model=RM800,com=4,flags=0x0800,tag=" + kTag2 + ":90:20"}));

        FixedClock clock;
        const QList<korvi::DeviceRecord> devices{tcpDevice(2, 1, sim.tcpPort(1)),
                                                 comDevice(5, 2, 4),
                                                 comDevice(7, 1, 31) /* no such port */,
                                                 tcpDevice(9, 2, closedPort()),
                                                 [] {
                                                     korvi::DeviceRecord d = tcpDevice(12, 1, 5001);
                                                     d.Manner = 0; // no link at all
                                                     return d;
                                                 }(),
                                                 tcpDevice(0, 1, 5001) /* not a slot */};
        korvi::RunEngine engine(devices, kTag1, kTag2, &clock);
        Log log(engine);
        engine.start();
        QVERIFY(engine.isRunning());

        QCOMPARE(log.order.value(0), QStringLiteral("started"));
        QCOMPARE(log.started.tag1, kTag1);
        QCOMPARE(log.started.tag2, kTag2);
        QCOMPARE(log.started.devices.size(), 5);
        const korvi::RunDevice &first = log.started.devices[0];
        QCOMPARE(first.slot, 2);
        QCOMPARE(first.name, QStringLiteral("Reader 2"));
        QCOMPARE(first.deviceType, 1);
        QCOMPARE(first.link, QStringLiteral("127.0.0.1:%1").arg(sim.tcpPort(1)));
        QCOMPARE(log.started.devices[1].link, QStringLiteral("COM4"));
        QCOMPARE(log.started.devices[4].link, QString());

        QTRY_VERIFY(log.showsValue(2, 1, 180));
        QTRY_VERIFY(log.showsValue(5, 2, 90));
        QTRY_VERIFY(log.links.value(9).contains(QStringLiteral("refused")));
        QCOMPARE(log.links.value(2), (QStringList{"connecting", "connected"}));
        QCOMPARE(log.links.value(5), (QStringList{"connected"}));
        QCOMPARE(log.links.value(7), (QStringList{"port-missing"}));
        QCOMPARE(log.links.value(9), (QStringList{"connecting", "refused"}));
        QVERIFY(!log.links.contains(12));

        // Box history: both white boxes turn grey with the first report, then show readings.
        // TAG 2 is never reported by reader 2: its box stays grey.
        QCOMPARE(log.lastBox(2, 2).state, korvi::BoxState::Grey);
        QCOMPARE(log.lastBox(5, 1).state, korvi::BoxState::Grey);
        const korvi::BoxChange shown = log.lastBox(2, 1);
        QCOMPARE(shown.band, 5);
        QVERIFY(!shown.stale);
        QCOMPARE(shown.time.tick, 1000u);
        QVERIFY(qAbs(shown.time.wallMs - QDateTime::currentMSecsSinceEpoch()) < 60000);
        for (int slot : {7, 9, 12}) {
            QCOMPARE(engine.boxStatus(slot, 1).state, korvi::BoxState::White);
            QCOMPARE(log.lastBox(slot, 1).slot, 0); // never changed
        }
        // Every decoded report is an event, also one of a tag that no box shows.
        QTRY_VERIFY(std::any_of(log.readings.cbegin(), log.readings.cend(), [](const korvi::Reading &r) {
            return r.slot == 2 && r.box == 0 && r.tag == kTag3.toLatin1() && r.value == 50 && r.band == 1;
        }));
        const auto firstReading = std::find_if(log.readings.cbegin(), log.readings.cend(),
                                               [](const korvi::Reading &r) { return r.slot == 5; });
        QVERIFY(firstReading != log.readings.cend());
        QCOMPARE(firstReading->box, 2);
        QCOMPARE(firstReading->tag, kTag2.toLatin1());

        // A box changes only when what it shows changes: the same value again is no change.
        const qsizetype bandChanges = std::count_if(log.boxes.cbegin(), log.boxes.cend(), [](const auto &c) {
            return c.slot == 2 && c.box == 1 && c.state == korvi::BoxState::Band;
        });
        QCOMPARE(bandChanges, 1);

        // The readers go away: the links say so, and the readings go grey once stale, each
        // box once, marked as stale.
        QVERIFY(sim.stop());
        QTRY_COMPARE(log.links.value(2).value(2), QStringLiteral("closed"));
        QTRY_COMPARE(log.links.value(5).value(1), QStringLiteral("closed"));
        clock.ms = 1000 + 10001;
        QTRY_VERIFY(log.lastBox(2, 1).stale && log.lastBox(5, 2).stale);
        QCOMPARE(log.lastBox(2, 1).state, korvi::BoxState::Grey);
        QCOMPARE(log.lastBox(2, 1).time.tick, 11001u);
        QTest::qWait(50);
        const qsizetype staleChanges = std::count_if(log.boxes.cbegin(), log.boxes.cend(),
                                                     [](const korvi::BoxChange &c) { return c.stale; });
        QCOMPARE(staleChanges, 2);

        engine.stop();
        QVERIFY(!engine.isRunning());
        QVERIFY(!engine.links());
        QCOMPARE(log.order.last(), QStringLiteral("stopped"));
        const qsizetype events = log.order.size();
        engine.stop(); // nothing more
        QTest::qWait(50);
        QCOMPARE(log.order.size(), events);
        qunsetenv("KORVI_SERIAL_DIR");
    }

    // One reader reports quickly among many quiet ones: the quiet ones cost no pauses, so none
    // of its reports is lost (the value sequence has no gap) and each is decoded once.
    void busyReaderAmongQuietOnesLosesNothing()
    {
        QStringList args{"--signal-sequence", "--reader", "model=QL,tcp=0,tag=" + kTag1 + ":0:150"};
        constexpr int kQuiet = 60;
        for (int i = 0; i < kQuiet; ++i)
            args << "--reader"
                 << "model=RM800,tcp=0,mute";
        ReaderSim sim;
        QVERIFY(sim.start(args));
        QList<korvi::DeviceRecord> devices;
        for (int n = 1; n <= kQuiet + 1; ++n)
            devices.append(tcpDevice(n, n == 1 ? 1 : 2, sim.tcpPort(n)));
        korvi::RunEngine engine(devices, kTag1, kTag2);
        QList<int> values;
        connect(&engine, &korvi::RunEventSource::readingDecoded, this, [&](const korvi::Reading &r) {
            if (r.slot == 1)
                values.append(r.value);
        });
        engine.start();
        QTRY_VERIFY_WITH_TIMEOUT(values.size() >= 300, 20000);
        engine.stop();
        for (qsizetype i = 1; i < values.size(); ++i)
            QCOMPARE(values[i], (values[i - 1] + 1) % 256);
        QVERIFY(sim.stop());
    }

    // The pause before the next round: short after a round that found input, long after a
    // quiet one, and a quiet pause ends as soon as data arrives.
    void pacing()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        korvi::RunEngine engine({tcpDevice(3, 1, server.serverPort()), tcpDevice(8, 1, closedPort())}, kTag1,
                                kTag2);
        engine.start();
        QTRY_VERIFY(server.hasPendingConnections());
        QTcpSocket *reader = server.nextPendingConnection();
        QTRY_VERIFY(engine.links()->isConnected(3));
        QByteArray start;
        QTRY_COMPARE((start += reader->readAll()), QByteArray::fromHex("01413237320D"));
        QTRY_COMPARE(engine.nextPauseMs(), 50);

        // A round visits every device once and ends where it began.
        const int before = engine.pollPos();
        engine.pollTimer()->stop();
        engine.PollRound();
        QCOMPARE(engine.pollPos(), before);
        QCOMPARE(engine.nextPauseMs(), 50);
        QVERIFY(engine.pollTimer()->isActive());

        // Data during a quiet pause: served without waiting the pause out.
        engine.pollTimer()->start(60000);
        reader->write("\x02R001" + kTag1.toLatin1() + "B4\r");
        reader->flush();
        QTRY_COMPARE(engine.boxStatus(3, 1).value, 180);

        // Once the run has gone quiet again, the reader that had input just before wakes it too.
        QTRY_COMPARE(engine.nextPauseMs(), 50);
        engine.pollTimer()->start(60000);
        reader->write("\x02R001" + kTag1.toLatin1() + "B5\r");
        reader->flush();
        QTRY_COMPARE(engine.boxStatus(3, 1).value, 181);
        engine.stop();
    }

    // A reader that gives several reports a read (a busy one between two rounds): every report
    // is a reading, in order, each of the box its own tag names, all with the time of the read;
    // a box is told once, after the last, what it shows then.
    void severalReportsInOneRead()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        korvi::RunEngine engine({tcpDevice(3, 1, server.serverPort())}, kTag1, kTag2);
        Log log(engine);
        engine.start();
        QTRY_VERIFY(server.hasPendingConnections());
        QTcpSocket *reader = server.nextPendingConnection();
        QTRY_VERIFY(engine.links()->isConnected(3));
        QTRY_COMPARE(engine.nextPauseMs(), 50);

        engine.pollTimer()->stop();
        const QByteArray reports = "\x02R001" + kTag1.toLatin1() + "10\r" + "\x02R001" + kTag3.toLatin1() + "20\r" +
                                   "\x02R001" + kTag2.toLatin1() + "30\r" + "\x02R001" + kTag1.toLatin1() + "40\r";
        reader->write(reports);
        reader->flush();
        QTRY_COMPARE(engine.links()->socket(3)->bytesAvailable(), reports.size());
        QCoreApplication::processEvents();
        log.order.clear();
        engine.PollRound();

        QCOMPARE(log.readings.size(), 4);
        const QList<int> values{0x10, 0x20, 0x30, 0x40}, boxes{1, 0, 2, 1};
        const QList<QString> tags{kTag1, kTag3, kTag2, kTag1};
        for (qsizetype i = 0; i < 4; ++i) {
            const korvi::Reading &r = log.readings[i];
            QCOMPARE(r.value, values[i]);
            QCOMPARE(r.box, boxes[i]);
            QCOMPARE(r.tag, tags[i].toLatin1());
            QCOMPARE(r.time.tick, log.readings[0].time.tick);
        }
        // Both boxes turned grey before the first reading; the read's readings as one group after
        // its last reading; each band change once, after the group.
        QCOMPARE(log.order, (QStringList{"box 3.1", "box 3.2", "reading 3", "reading 3", "reading 3", "reading 3",
                                         "group 16 32 48 64", "box 3.1", "box 3.2"}));
        QVERIFY(log.showsValue(3, 1, 0x40));
        QVERIFY(log.showsValue(3, 2, 0x30));
        QCOMPARE(log.lastBox(3, 1).time.tick, log.readings[3].time.tick);

        // The same value again in the next read is no change.
        const qsizetype changes = log.boxes.size();
        reader->write("\x02R001" + kTag1.toLatin1() + "40\r");
        reader->flush();
        QTRY_COMPARE(engine.links()->socket(3)->bytesAvailable(), 24);
        log.order.clear();
        engine.PollRound();
        QCOMPARE(log.readings.size(), 5);
        QCOMPARE(log.boxes.size(), changes);
        QCOMPARE(log.order, (QStringList{"reading 3", "group 64"}));
        engine.stop();
    }

    // A batched socket is read by the rounds, not by its notifier. Ending the batching (as a
    // round without input does) loses nothing that came in just before: it is the next read's.
    void inputAsBatchingEndsIsKept()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        korvi::RunEngine engine({tcpDevice(3, 1, server.serverPort())}, kTag1, kTag2);
        engine.start();
        QTRY_VERIFY(server.hasPendingConnections());
        QTcpSocket *reader = server.nextPendingConnection();
        QTRY_VERIFY(engine.links()->isConnected(3));
        QTRY_COMPARE(engine.nextPauseMs(), 50);

        engine.pollTimer()->stop();
        reader->write("\x02R001" + kTag1.toLatin1() + "B4\r");
        reader->flush();
        QTRY_COMPARE(engine.links()->socket(3)->bytesAvailable(), 24);
        QCoreApplication::processEvents();
        engine.PollRound();
        QCOMPARE(engine.boxStatus(3, 1).value, 0xB4);
        engine.pollTimer()->stop();

        reader->write("\x02R001" + kTag1.toLatin1() + "B5\r");
        reader->flush();
        QTRY_COMPARE(engine.links()->socket(3)->bytesAvailable(), 24);
        QVERIFY(engine.links()->endBatching());
        QVERIFY(!engine.links()->endBatching()); // nothing batched any more
        engine.PollRound();
        QCOMPARE(engine.boxStatus(3, 1).value, 0xB5);
        engine.stop();
    }

    // Readers started together report in a burst: the round the first report starts finds only
    // part of it, and the rest must not wait out the busy pause that round chose.
    void restOfABurstEndsTheBusyPause()
    {
        QTcpServer first, second;
        QVERIFY(first.listen(QHostAddress::LocalHost));
        QVERIFY(second.listen(QHostAddress::LocalHost));
        korvi::RunEngine engine({tcpDevice(3, 1, first.serverPort()), tcpDevice(5, 1, second.serverPort())},
                                kTag1, kTag2);
        engine.start();
        QTRY_VERIFY(first.hasPendingConnections() && second.hasPendingConnections());
        QTcpSocket *early = first.nextPendingConnection();
        QTcpSocket *late = second.nextPendingConnection();
        QTRY_VERIFY(engine.links()->isConnected(3) && engine.links()->isConnected(5));
        QTRY_COMPARE(engine.nextPauseMs(), 50);

        // The round of the burst's first report, run here once its input is marked.
        engine.pollTimer()->stop();
        early->write("\x02R001" + kTag1.toLatin1() + "B4\r");
        early->flush();
        QTRY_VERIFY(engine.links()->socket(3)->bytesAvailable() > 0);
        QCoreApplication::processEvents();
        engine.PollRound();
        QCOMPARE(engine.boxStatus(3, 1).value, 180);
        QCOMPARE(engine.nextPauseMs(), 16);
        engine.pollTimer()->start(60000); // a busy pause that would outlast the test

        // The burst's straggler, on a link that was quiet at its last step.
        late->write("\x02R001" + kTag1.toLatin1() + "B5\r");
        late->flush();
        QTRY_COMPARE_WITH_TIMEOUT(engine.boxStatus(5, 1).value, 181, 20000);
        engine.stop();
    }
};

QTEST_GUILESS_MAIN(TstRunEngine)
#include "tst_runengine.moc"
