// Reader links of a run, over real TCP connections and pseudo-terminals: opening and closing,
// the start command on the wire, failing links, port settings and exclusive use.
#include "monitorfixture.h"

#include "app/korviunit.h"
#include "app/mapcanvas.h"
#include "monitor/runlinks.h"

#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>

using namespace monitortest;

namespace {

// True when the device can be opened as a serial port now, i.e. nobody holds it.
bool portIsFree(const QString &device)
{
    // Tries the port for real and lets it go again. False also comes back when the device does not
    // exist, so call this on a path known to be there, and after Stop, or the run's own port is
    // what it meets.
    QSerialPort p;
    p.setPortName(device);
    const bool ok = p.open(QIODevice::ReadWrite);
    p.close();
    return ok;
}

// How many descriptors of this process are open on the terminal device `fd` is open on.
int descriptorsOnDevice(int fd)
{
    // The word struct is required, because stat is also the name of a function.
    struct stat ref
    {
    };
    // No count can equal -1, so a failed fstat fails the caller's comparison.
    if (::fstat(fd, &ref) != 0)
        return -1;
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &name : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        struct stat st
        {
        };
        // stat follows the link in /proc to the device itself, and st_rdev identifies that device
        // whatever name it was opened by. The descriptor that listed the folder may be closed by
        // now; its stat then fails and it is passed over.
        if (::stat(QFile::encodeName(fds.filePath(name)).constData(), &st) == 0 && S_ISCHR(st.st_mode) &&
            st.st_rdev == ref.st_rdev)
            ++count;
    }
    return count;
}

bool sameLineSettings(const termios &a, const termios &b)
{
    // Compares the four flag words and both speeds. The control characters in c_cc are left out.
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

} // namespace

// Each test sets up the far ends first, then a Window, and drives the run through btnStartClick,
// which starts a stopped run and stops a running one. Connecting, sending and receiving finish in
// the event loop, so their results are awaited with QTRY macros, while what Start and Stop do
// before returning is checked at once. The far ends are declared before the Window, so that when a
// test returns early the window and its links are destroyed first.
class TstMonitorLinks : public QObject
{
    Q_OBJECT
private slots:
    void serialDevicePath_data()
    {
        QTest::addColumn<int>("com");
        QTest::addColumn<QString>("dir");
        QTest::addColumn<QString>("path");
        // Without a folder COM numbers count from 1 and ttyS numbers from 0, so COM32 is ttyS31.
        // With a folder the number is kept, as in COM3.
        QTest::newRow("COM1") << 1 << QString() << "/dev/ttyS0";
        QTest::newRow("COM32") << 32 << QString() << "/dev/ttyS31";
        QTest::newRow("link folder") << 3 << "/run/korvi"
                                     << "/run/korvi/COM3";
        // A number below 1 gives an empty path, with a folder or without.
        QTest::newRow("COM0") << 0 << QString() << QString();
        QTest::newRow("negative") << -4 << "/run/korvi" << QString();
    }
    void serialDevicePath()
    {
        QFETCH(int, com);
        QFETCH(QString, dir);
        QFETCH(QString, path);
        QCOMPARE(korvi::serialDevicePath(com, dir), path);
    }

    void startFrameOnTheWire_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("tcp");
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("QL over TCP") << 1 << true << kQlStart;
        QTest::newRow("RM800 over TCP") << 2 << true << kRm800Start;
        QTest::newRow("QL over serial") << 1 << false << kQlStart;
        QTest::newRow("RM800 over serial") << 2 << false << kRm800Start;
        QTest::newRow("type 0 is RM800") << 0 << true << kRm800Start;
    }
    void startFrameOnTheWire()
    {
        QFETCH(int, type);
        QFETCH(bool, tcp);
        QFETCH(QByteArray, frame);
        // Guards the fixture's constants: fromHex skips characters that are not hex digits, so a
        // typing slip there would quietly shorten the frame.
        QCOMPARE(frame.size(), type == 1 ? 6 : 39);
        FakeReader reader;
        QVERIFY(reader.listen());
        Pty pty;
        QVERIFY(pty.isOpen());
        SerialDir dir;
        // The link must exist before Start, which is when the port is opened.
        QVERIFY(dir.link(3, pty.slavePath()));
        Window win;
        if (tcp)
            win.addTcp(1, type, reader.port());
        else
            win.addCom(1, type, 3);
        win.w->btnStartClick();
        QVERIFY(win.w->isRunning());
        if (tcp) {
            // The whole record is compared, so stray bytes ahead of the command would fail too.
            QTRY_COMPARE(reader.received(), frame);
            QVERIFY(win.run()->isConnected(1));
        } else {
            // Each retry drains the master and adds to the record, so a frame that arrives in
            // pieces still matches.
            QTRY_COMPARE(pty.received(), frame);
            QVERIFY(win.run()->serialPort(1));
        }
        win.w->btnStartClick();
        QVERIFY(!win.w->isRunning());
    }

    void panelsAndMarkers()
    {
        Window win;
        // Set before Start, because the new boxes take their ReadingTime from the clock then; 4242
        // is looked for below.
        win.clock->ms = 4242;
        korvi::DeviceRecord d;
        d.DeviceName = QStringLiteral("Hall");
        d.DeviceType = 1;
        d.Manner = 0; // no link: a panel that never changes
        d.SavedLeft = 300;
        d.SavedTop = 120;
        TKorviUnit *m3 = win.add(3, d);
        d.DeviceName = QStringLiteral("Gate");
        // Neither COM nor TCP: like 0, it gets a panel but no link.
        d.Manner = 7;
        d.SavedLeft = 50;
        d.SavedTop = 60;
        TKorviUnit *m7 = win.add(7, d);
        // A position at the end of the 32-bit range: the panel stands as far out as it can.
        d.DeviceName = QStringLiteral("Far");
        d.SavedLeft = 2147483640;
        d.SavedTop = 2147483647;
        TKorviUnit *m9 = win.add(9, d);
        TfrmMain &w = *win.w;
        // Shown by hand, so that there is something for Start to hide and for Stop to bring back.
        w.lblUnitText->show();

        w.btnStartClick();
        QVERIFY(w.isRunning());
        QCOMPARE(w.btnStart->text(), QStringLiteral("Stop"));
        for (int s = 0; s <= 100; ++s)
            QCOMPARE(bool(w.statusPanel(s)), s == 3 || s == 7 || s == 9);
        // The far panel lands on 2147483607, which is 2147483647 less its 40 pixels. Both saved
        // coordinates lie beyond that and are pulled back to it, so position plus size still fits
        // in 32 bits.
        const struct
        {
            int slot;
            TKorviUnit *marker;
            QRect geometry;
            QString name;
        } expected[] = {{3, m3, QRect(300, 120, 40, 40), QStringLiteral("Hall")},
                        {7, m7, QRect(50, 60, 40, 40), QStringLiteral("Gate")},
                        {9, m9, QRect(2147483607, 2147483607, 40, 40), QStringLiteral("Far")}};
        for (const auto &e : expected) {
            TKorviPanel *p = w.statusPanel(e.slot);
            QCOMPARE(p->geometry(), e.geometry);
            QCOMPARE(p->toolTip(), e.name);
            QCOMPARE(p->parentWidget(), static_cast<QWidget *>(w.sclBase));
            QCOMPARE(p->Device.UnitNo, e.slot);
            QCOMPARE(p->Device.Manner, e.marker->Device.Manner);
            // The window itself is never shown in this test, so isVisible would be false for all
            // its children; isHidden tells whether the widget itself was hidden.
            QVERIFY(!p->isHidden());
            QVERIFY(e.marker->isHidden());
            for (TStatusBox *box : {p->pnl01, p->pnl02}) {
                QCOMPARE(box->boxColour(), white());
                QVERIFY(box->text().isEmpty());
                QCOMPARE(box->ReadingTime, 4242u);
            }
            QCOMPARE(p->pnl01->height(), 20);
            QVERIFY(!w.runLinks()->socket(e.slot) && !w.runLinks()->serialPort(e.slot));
        }
        QVERIFY(w.lblUnitText->isHidden());
        QVERIFY(!w.pnl_EDIT->isEnabled() && !w.pnl_VIEW->isEnabled());
        QVERIFY(!w.pnlRun->isEnabled());
        // These two belong to the window, not to a status panel, and stay usable during a run.
        QVERIFY(w.pnl01->isEnabled() && w.pnl02->isEnabled());

        w.btnStartClick();
        QVERIFY(!w.isRunning());
        QCOMPARE(w.btnStart->text(), QStringLiteral("Start"));
        QVERIFY(!w.runLinks());
        for (int slot = 0; slot < korvi::kSlotTableSize; ++slot)
            QVERIFY(!w.statusPanel(slot));
        QVERIFY(!m3->isHidden() && !m7->isHidden() && !m9->isHidden());
        QVERIFY(!w.lblUnitText->isHidden());
        QVERIFY(w.pnl_EDIT->isEnabled() && w.pnl_VIEW->isEnabled());
        QVERIFY(w.pnlRun->isEnabled() && w.pnl01->isEnabled() && w.pnl02->isEnabled());
    }

    void refusedConnectionTriesAgainNextRun()
    {
        FakeReader reader;
        QVERIFY(reader.listen());
        // The system picked this port number; it is kept so that the same address can be opened
        // again for the second run.
        const quint16 port = reader.port();
        reader.close(); // nothing listens there now: the connection is refused
        Window win;
        win.addTcp(1, 1, port);
        win.w->btnStartClick();
        QTcpSocket *socket = win.run()->socket(1);
        QVERIFY(socket);
        // Attached before the event loop runs again. An error reported earlier would be missed and
        // the count below would be 0.
        QSignalSpy errors(socket, &QTcpSocket::errorOccurred);
        QTRY_COMPARE(socket->state(), QAbstractSocket::UnconnectedState);
        // Exactly one error: the run does not try the connection again by itself.
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().first().value<QAbstractSocket::SocketError>(),
                 QAbstractSocket::ConnectionRefusedError);
        QVERIFY(!win.run()->isConnected(1));
        QCOMPARE(win.box(1, 1)->boxColour(), white());
        QVERIFY(win.w->isRunning());
        win.w->btnStartClick();

        // The next run makes a new socket and connects.
        QVERIFY(reader.listen(port));
        win.w->btnStartClick();
        QVERIFY(win.run()->socket(1) != nullptr);
        QTRY_COMPARE(reader.received(), kQlStart);
        // The refused attempt never reached the server, so the second run's connection is its
        // first.
        QCOMPARE(reader.connections, 1);
        win.w->btnStartClick();
    }

    void droppedConnectionIsNotReopened()
    {
        FakeReader reader;
        QVERIFY(reader.listen());
        Window win;
        win.addTcp(1, 1, reader.port());
        win.w->btnStartClick();
        QTRY_COMPARE(reader.received(), kQlStart);
        // 0xB4 goes out as two hex digits and is shown in decimal, 180.
        QVERIFY(reader.send(qlReport(kTag1, 0xB4)));
        QTRY_COMPARE(win.box(1, 1)->text(), QStringLiteral("180"));

        reader.client()->disconnectFromHost();
        QTRY_VERIFY(!win.run()->isConnected(1));
        // With the timer stopped, the step below is the only one that can age the reading.
        win.pauseLoop();
        QTcpSocket *socket = win.run()->socket(1);
        QCOMPARE(socket->state(), QAbstractSocket::UnconnectedState);

        // The reading goes stale; the start command has no connection to go out on.
        win.clock->ms += 10001;
        // False because no report was decoded. step also paints the boxes, so their colour can be
        // read straight away.
        QVERIFY(!win.step());
        QCOMPARE(win.box(1, 1)->boxColour(), grey());
        QVERIFY(win.box(1, 1)->text().isEmpty());
        QCOMPARE(socket->state(), QAbstractSocket::UnconnectedState);
        // Nothing may be left queued in the socket, and the same socket object must still be in
        // place: the run neither stores the command for later nor replaces the link.
        QCOMPARE(socket->bytesToWrite(), 0);
        QCOMPARE(win.run()->socket(1), socket);
        QCOMPARE(reader.connections, 1);
        win.w->btnStartClick();
    }

    void twoDevicesOnOneSerialPort()
    {
        Pty pty;
        SerialDir dir;
        QVERIFY(dir.link(3, pty.slavePath()));
        QVERIFY(dir.link(4, pty.slavePath())); // another name of the same device
        Window win;
        // Slots 1 and 2 name the same port, and slot 5 reaches it through COM4. The first to open
        // it keeps it; the others run without a link.
        win.addCom(1, 1, 3);
        win.addCom(2, 2, 3);
        win.addCom(5, 2, 4);
        win.w->btnStartClick();
        QVERIFY(win.run()->serialPort(1));
        QVERIFY(!win.run()->serialPort(2));
        QVERIFY(!win.run()->serialPort(5));
        // Only the first device's start command reaches the reader.
        QTRY_COMPARE(pty.received(), kQlStart);
        QVERIFY(pty.send(qlReport(kTag1, 0x90)));
        QTRY_COMPARE(win.box(1, 1)->text(), QStringLiteral("144"));
        // A report read from the shared device counts for slot 1 alone, so the other panels keep
        // their starting colour.
        QCOMPARE(win.box(2, 1)->boxColour(), white());
        QCOMPARE(win.box(5, 1)->boxColour(), white());
        win.w->btnStartClick();
        QVERIFY(portIsFree(pty.slavePath()));
    }

    void missingSerialPort()
    {
        SerialDir dir; // holds no COM links
        Window win;
        win.addCom(1, 1, 9);
        win.w->btnStartClick();
        // A port that cannot be opened costs the device its link, not its panel, and does not stop
        // the run.
        QVERIFY(win.w->isRunning());
        QVERIFY(!win.run()->serialPort(1));
        QVERIFY(win.w->statusPanel(1));
        win.w->btnStartClick();
        QVERIFY(!win.w->isRunning());
    }

    void serialSettingsRestoredAfterStop()
    {
        Pty pty;
        SerialDir dir;
        QVERIFY(dir.link(2, pty.slavePath()));
        termios before = pty.slaveSettings();
        // The settings asked for here are the opposite of what the run uses: 9600 against 115200,
        // 7 data bits against 8, with parity, two stop bits and flow control against none.
        cfsetispeed(&before, B9600);
        cfsetospeed(&before, B9600);
        // CSIZE is cleared first because the character size is a field of several bits: CS7 or-ed
        // onto CS8 would still read as CS8.
        before.c_cflag = (before.c_cflag & ~CSIZE) | CS7 | PARENB | CSTOPB | CRTSCTS;
        before.c_iflag |= IXON;
        QCOMPARE(::tcsetattr(pty.slave(), TCSANOW, &before), 0);
        // Read back, because tcsetattr reports success even if it could make just some of the
        // changes. The later comparison needs what the terminal really took.
        before = pty.slaveSettings();

        Window win;
        win.addCom(1, 2, 2);
        win.w->btnStartClick();
        QVERIFY(win.run()->serialPort(1));
        // Settings belong to the terminal, not to a descriptor, so the test's own slave descriptor
        // shows what the program has set.
        const termios during = pty.slaveSettings();
        QCOMPARE(cfgetospeed(&during), speed_t(B115200));
        QCOMPARE(cfgetispeed(&during), speed_t(B115200));
        QCOMPARE(during.c_cflag & CSIZE, tcflag_t(CS8));
        QCOMPARE(during.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
        QCOMPARE(during.c_iflag & (IXON | IXOFF), tcflag_t(0));
        QTRY_COMPARE(pty.received(), kRm800Start);

        win.w->btnStartClick();
        // Compared without waiting, so the settings must be back when Stop returns. This comes
        // before portIsFree, which opens the port itself and could disturb them.
        QVERIFY(sameLineSettings(pty.slaveSettings(), before));
        QVERIFY(portIsFree(pty.slavePath()));
    }

    void readerGoneMidRun()
    {
        Pty pty;
        SerialDir dir;
        QVERIFY(dir.link(1, pty.slavePath()));
        FakeReader reader;
        QVERIFY(reader.listen());
        Window win;
        win.addCom(1, 1, 1);
        win.addTcp(2, 1, reader.port());
        win.w->btnStartClick();
        QTRY_COMPARE(pty.received(), kQlStart);
        QVERIFY(pty.send(qlReport(kTag1, 0x40)));
        QTRY_COMPARE(win.box(1, 1)->text(), QStringLiteral("64"));

        QCOMPARE(descriptorsOnDevice(pty.slave()), 2); // the test's and the port's
        pty.closeMaster();
        // The port leaves the run at once and its descriptor is closed.
        QTRY_VERIFY(!win.run()->serialPort(1));
        QTRY_COMPARE(descriptorsOnDevice(pty.slave()), 1);

        // The run goes on for the other device.
        QTRY_COMPARE(reader.received(), kQlStart);
        // The report carries the second tag, so it belongs in box 2 of slot 2; 0x41 is 65.
        QVERIFY(reader.send(qlReport(kTag2, 0x41)));
        QTRY_COMPARE(win.box(2, 2)->text(), QStringLiteral("65"));
        win.clock->ms += 10001;
        // The lost reader keeps its panel, and its last reading ages like any other. The run's own
        // timer is still going here, hence the wait.
        QTRY_COMPARE(win.box(1, 1)->boxColour(), grey());
        win.w->btnStartClick();
        QVERIFY(!win.w->isRunning());
    }

    void startStopStartKeepsNothing()
    {
        FakeReader reader;
        QVERIFY(reader.listen());
        Pty pty;
        SerialDir dir;
        QVERIFY(dir.link(6, pty.slavePath()));
        Window win;
        win.addTcp(1, 1, reader.port());
        win.addCom(2, 1, 6);
        TfrmMain &w = *win.w;

        w.btnStartClick();
        QTRY_COMPARE(reader.received(), kQlStart);
        QTRY_COMPARE(pty.received(), kQlStart);
        QVERIFY(reader.send(qlReport(kTag1, 0xB4)));
        QVERIFY(pty.send(qlReport(kTag1, 0xB4)));
        QTRY_COMPARE(win.box(1, 1)->text(), QStringLiteral("180"));
        QTRY_COMPARE(win.box(2, 1)->text(), QStringLiteral("180"));
        // Each link leaves a partial frame behind.
        const QByteArray report = qlReport(kTag1, 0xC8);
        // A report is 24 bytes: STX, 4 for "R001", 16 for the tag, 2 for the signal and CR. The
        // first 12 end after the seventh digit of the tag.
        QVERIFY(reader.send(report.left(12)));
        QVERIFY(pty.send(report.left(12)));
        // Stop must come while both framers hold the half report, so wait until the bytes are in.
        QTRY_COMPARE(win.run()->framer(1).fill(), 12);
        QTRY_COMPARE(win.run()->framer(2).fill(), 12);
        QPointer<QTcpSocket> firstSocket = win.run()->socket(1);
        w.btnStartClick();
        // The QPointer clears itself when its object is destroyed, so Stop has deleted the socket
        // before returning, not just closed it.
        QVERIFY(!firstSocket);
        QTRY_COMPARE(reader.disconnections, 1);

        reader.clearReceived();
        // The pseudo-terminal and its record outlive the run. Without this, the first start
        // command would still be there and the comparison below would see two.
        pty.clearReceived();
        w.btnStartClick();
        QTRY_COMPARE(reader.connections, 2);
        QTRY_COMPARE(reader.received(), kQlStart);
        QTRY_COMPARE(pty.received(), kQlStart);
        for (int slot : {1, 2}) {
            QCOMPARE(win.box(slot, 1)->boxColour(), white());
            QVERIFY(win.box(slot, 1)->text().isEmpty());
            // The new framer starts at -1, where the old one held 12.
            QCOMPARE(win.run()->framer(slot).fill(), -1);
        }
        // The rest of the old frame completes nothing; a whole report shows.
        QVERIFY(reader.send(report.mid(12)));
        QVERIFY(pty.send(report.mid(12)));
        // Had a half report survived, the bytes just sent would complete it and box 1 would show
        // 200 (0xC8). Bytes arrive in order, so once this second report shows as 48, the leftover
        // has been dealt with and box 1 can be checked for staying empty.
        QVERIFY(reader.send(qlReport(kTag2, 0x30)));
        QVERIFY(pty.send(qlReport(kTag2, 0x30)));
        QTRY_COMPARE(win.box(1, 2)->text(), QStringLiteral("48"));
        QTRY_COMPARE(win.box(2, 2)->text(), QStringLiteral("48"));
        QVERIFY(win.box(1, 1)->text().isEmpty());
        QVERIFY(win.box(2, 1)->text().isEmpty());
        w.btnStartClick();
    }

    void closingTheWindowClosesEveryLinkOnce_data()
    {
        QTest::addColumn<bool>("viaExit");
        QTest::newRow("close box") << false;
        QTest::newRow("Exit") << true;
    }
    void closingTheWindowClosesEveryLinkOnce()
    {
        QFETCH(bool, viaExit);
        FakeReader reader;
        QVERIFY(reader.listen());
        Pty pty;
        SerialDir dir;
        QVERIFY(dir.link(2, pty.slavePath()));
        // Taken before the run, as the settings that closing the window must bring back.
        const termios before = pty.slaveSettings();
        Window win;
        win.addTcp(1, 1, reader.port());
        // Both TCP devices use the same server, which therefore counts two connections.
        win.addTcp(4, 2, reader.port());
        win.addCom(9, 1, 2);
        TfrmMain &w = *win.w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.btnStartClick();
        QTRY_COMPARE(reader.connections, 2);
        // The server's count and the program's own view of a connection can change at different
        // moments, so both are awaited.
        QTRY_VERIFY(win.run()->isConnected(1) && win.run()->isConnected(4));
        QTRY_COMPARE(pty.received(), kQlStart);

        if (viaExit)
            w.btn_ExitClick();
        else
            QVERIFY(w.close());
        QVERIFY(!w.isVisible());
        QVERIFY(!w.isRunning());
        // The window object is still alive here, so it was closing it that ended the run, not its
        // destructor.
        QVERIFY(!w.runLinks());
        QCOMPARE(w.btnStart->text(), QStringLiteral("Start"));
        for (int slot = 0; slot < korvi::kSlotTableSize; ++slot)
            QVERIFY(!w.statusPanel(slot));
        // The server hears of the closed connections through the event loop, so this has to wait.
        QTRY_COMPARE(reader.disconnections, 2);
        QVERIFY(sameLineSettings(pty.slaveSettings(), before));
        QVERIFY(portIsFree(pty.slavePath()));

        // Nothing is left to close a second time.
        win.w.reset();
        // Gives the event loop a turn, so that a late disconnect or a new connection would show up
        // in the counts.
        QTest::qWait(0);
        QCOMPARE(reader.disconnections, 2);
        QCOMPARE(reader.connections, 2);
    }
};

QTEST_MAIN(TstMonitorLinks)
#include "tst_monitorlinks.moc"
