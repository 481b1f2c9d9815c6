// The monitoring loop end to end over real links: Start and Stop, the order of the steps, the
// framing of what a link delivers, the display of readings and the stale rule.
#include "monitorfixture.h"

#include "monitor/colourscale.h"
#include "app/korviunit.h"
#include "monitor/runlinks.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSerialPort>
#include <QTest>

using namespace monitortest;

namespace {

// A run source that emits what the test tells it to, as a replay would.
class ScriptedSource : public korvi::RunEventSource
{
public:
    // Emits runStarted synchronously, after the state is set, so a slot that asks isRunning() or
    // reads starts already sees the new run.
    void start() override
    {
        running = true;
        ++starts;
        emit runStarted({});
    }
    // A second stop is silent: runStopped goes out only for a source that runs, and running is
    // cleared first so that slots see it as stopped.
    void stop() override
    {
        if (!running)
            return;
        running = false;
        emit runStopped({});
    }
    bool isRunning() const override { return running; }
    // Sends one box change as the window would get it from a real run. Value and band stay 0 for a
    // state that shows no number, such as Grey.
    void box(int slot, int box, korvi::BoxState state, int value = 0, int band = 0)
    {
        emit boxChanged({{}, slot, box, state, value, band, false});
    }

    bool running = false;
    int starts = 0;
};

// Counts the paints of a widget.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    // Returns false so that the event goes on to the widget; the filter counts paints without
    // swallowing them.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Expected colours as plain RGB numbers, independent of the program's own colour table, so a
// changed table entry makes the display rows fail.
const QColor kRed(255, 0, 0);
const QColor kOrange(255, 165, 0);
const QColor kYellow(255, 255, 0);
const QColor kLightGreen(144, 238, 144);
const QColor kDarkGreen(0, 100, 0);
const QColor kLightBlue(173, 216, 230);
const QColor kNavy(0, 0, 128);
const QColor kPurple(128, 0, 128);

// A window with one reader on a TCP link or on a pseudo-terminal, running.
struct OneReader
{
    // Brings up both kinds of link, then opens the window on the one asked for and presses Start.
    // A failed check in here returns from the constructor only, not from the test function, so a
    // test that depends on a running link can check started first.
    explicit OneReader(bool tcp, qint32 type = 1, const QString &tag1 = kTag1, const QString &tag2 = kTag2)
        : tcp(tcp)
    {
        QVERIFY(reader.listen());
        QVERIFY(pty.isOpen());
        QVERIFY(dir.link(3, pty.slavePath()));
        if (tcp)
            win.addTcp(1, type, reader.port());
        else
            win.addCom(1, type, 3);
        // The tags have to be in the edits before the click, because Start trims them and hands
        // them to the run.
        win.w->cmbTag01->setEditText(tag1);
        win.w->cmbTag02->setEditText(tag2);
        win.w->btnStartClick();
        QVERIFY(win.w->isRunning());
        // Type 1 expects the QL start command; the other types used here, 2 and 3, both expect the
        // RM800 one.
        const QByteArray start = type == 1 ? kQlStart : kRm800Start;
        if (tcp)
            QTRY_COMPARE(reader.received(), start);
        else
            QTRY_COMPARE(pty.received(), start);
        // Reached only when the start command came through, which shows that the link is open from
        // the program to the reader. A failed check above leaves this false.
        started = true;
    }
    // The button toggles, so clicking without the check would start a new run in a window where
    // the test had already stopped it.
    ~OneReader()
    {
        if (win.w->isRunning())
            win.w->btnStartClick();
    }

    bool send(QByteArrayView bytes) { return tcp ? reader.send(bytes) : pty.send(bytes); }
    // True once `bytes` bytes (with -1: any) wait on the link and the program has been told of
    // them, as it would have been before the next step of a running loop.
    bool waitForInput(qint64 bytes = -1)
    {
        // With a count the match is exact, so surplus bytes fail just as missing ones do. The loop
        // should be paused first, or a timed step may read the input before it is seen here.
        const bool arrived = QTest::qWaitFor(
            [&] { return bytes < 0 ? link()->bytesAvailable() > 0 : link()->bytesAvailable() == bytes; });
        QCoreApplication::processEvents();
        return arrived;
    }
    QIODevice *link() const
    {
        // The cast gives both arms of the conditional a common type; the socket and serial port
        // pointers have none of their own.
        return tcp ? static_cast<QIODevice *>(win.run()->socket(1)) : win.run()->serialPort(1);
    }

    bool tcp;
    FakeReader reader;
    Pty pty;
    SerialDir dir;
    // Declared after the reader, the terminal and the link directory, so it is destroyed before
    // them and the program's end of the link goes first.
    Window win;
    bool started = false;
};

QByteArray junk(qsizetype n)
{
    return QByteArray(n, 'x');
}

} // namespace

class TstMonitorLoop : public QObject
{
    Q_OBJECT
private slots:
    void statusBoxLooksAsALabel()
    {
        // The box keeps each look it drew; every look must be what a plain label of the same
        // settings draws, also when it comes from the kept ones.
        struct Look
        {
            QColor colour;
            QColor caption;
            QString text;
            bool enabled;
        };
        const QList<Look> looks{{Qt::white, Qt::black, {}, true},
                                {grey(), Qt::black, {}, true},
                                {korvi::colourFromText(korvi::kSignalBands[0].colourText), Qt::white, "12", true},
                                {korvi::colourFromText(korvi::kSignalBands[7].colourText), Qt::black, "255", true},
                                {korvi::colourFromText(korvi::kSignalBands[3].colourText), Qt::black, "140", false}};
        TStatusBox box;
        box.resize(38, 20);
        // The first pass draws each look for the first time, the second returns to looks drawn
        // before. One box serves both, so every look also has to replace the previous one
        // completely.
        for (int pass = 0; pass < 2; ++pass) {
            for (const Look &look : looks) {
                box.setBoxColour(look.colour);
                box.setCaptionColour(look.caption);
                box.setText(look.text);
                box.setEnabled(look.enabled);
                // A new label for each look, so nothing from an earlier look can carry over into
                // the reference picture.
                QLabel label;
                label.setAlignment(Qt::AlignCenter);
                label.setAutoFillBackground(true);
                label.setFrameStyle(QFrame::Panel | QFrame::Raised);
                label.setLineWidth(1);
                QPalette pal = label.palette();
                // Without a colour group, setColor sets the active, inactive and disabled entries
                // alike, so the disabled look uses these colours too.
                pal.setColor(QPalette::Window, look.colour);
                pal.setColor(QPalette::WindowText, look.caption);
                label.setPalette(pal);
                label.setText(look.text);
                label.setEnabled(look.enabled);
                label.resize(box.size());
                // Compares whole pictures, which is why the label was given the size of the box
                // just before.
                QCOMPARE(box.grab().toImage(), label.grab().toImage());
            }
        }
    }

    // The two After columns hold what the edits show after the click. Blanks are trimmed even when
    // Start then refuses: a TAG 1 of blanks and a tab ends up empty and nothing runs. TAG 2 may be
    // empty.
    void startConditions_data()
    {
        QTest::addColumn<bool>("withDevice");
        QTest::addColumn<QString>("tag1");
        QTest::addColumn<QString>("tag2");
        QTest::addColumn<bool>("runs");
        QTest::addColumn<QString>("tag1After");
        QTest::addColumn<QString>("tag2After");
        QTest::newRow("no device") << false << kTag1 << kTag2 << false << kTag1 << kTag2;
        QTest::newRow("TAG 1 blank") << true << " \t " << kTag2 << false << "" << kTag2;
        QTest::newRow("TAG 1 empty") << true << "" << kTag2 << false << "" << kTag2;
        QTest::newRow("blanks trimmed") << true << "  " + kTag1 + " \t"
                                        << "\t" + kTag2 + "  " << true << kTag1 << kTag2;
        QTest::newRow("TAG 2 empty") << true << kTag1 << " " << true << kTag1 << "";
        QTest::newRow("inner blank kept") << true << " 2010 0729 " << kTag2 << true << "2010 0729" << kTag2;
    }
    // One click on Start, then everything that depends on the run is checked against the same
    // flag: button text, links, status panel and the locked run panel.
    void startConditions()
    {
        QFETCH(bool, withDevice);
        QFETCH(QString, tag1);
        QFETCH(QString, tag2);
        QFETCH(bool, runs);
        QFETCH(QString, tag1After);
        QFETCH(QString, tag2After);
        Window win;
        korvi::DeviceRecord d;
        d.DeviceType = 1;
        if (withDevice)
            win.add(1, d);
        TfrmMain &w = *win.w;
        w.cmbTag01->setEditText(tag1);
        w.cmbTag02->setEditText(tag2);
        w.btnStartClick();
        QCOMPARE(w.isRunning(), runs);
        QCOMPARE(w.btnStart->text(), runs ? QStringLiteral("Stop") : QStringLiteral("Start"));
        QCOMPARE(bool(w.runLinks()), runs);
        QCOMPARE(bool(w.statusPanel(1)), runs);
        QCOMPARE(w.cmbTag01->currentText(), tag1After);
        QCOMPARE(w.cmbTag02->currentText(), tag2After);
        QCOMPARE(w.pnlRun->isEnabled(), !runs);
        // Unlike pnlRun, these two panels stay enabled whether or not the run started.
        QVERIFY(w.pnl01->isEnabled() && w.pnl02->isEnabled());
        if (runs) {
            // The same button stops the run, and the run panel must become usable again.
            w.btnStartClick();
            QVERIFY(!w.isRunning());
            QVERIFY(w.pnlRun->isEnabled());
        }
    }

    // Steps visit the occupied slots in rising order, skip the empty ones and wrap around: with
    // devices in 2, 5 and 9, five steps give 2, 5, 9, 2, 5.
    void pollOrder()
    {
        Window win;
        korvi::DeviceRecord d;
        for (int slot : {2, 5, 9})
            win.add(slot, d);
        TfrmMain &w = *win.w;
        w.btnStartClick();
        // Paused so that only the steps made below move the position, which stands at 0 before the
        // first one.
        win.pauseLoop();
        QCOMPARE(win.engine()->pollPos(), 0);
        QList<int> order;
        for (int i = 0; i < 5; ++i) {
            win.step();
            order.append(win.engine()->pollPos());
        }
        QCOMPARE(order, (QList<int>{2, 5, 9, 2, 5}));
        w.btnStartClick();
    }

    // Start runs whatever source the factory makes; the window paints its events, each box at
    // most once per screen frame and only when what it shows changed.
    void anySourcePaintsThroughTheWindow()
    {
        Window win;
        win.addTcp(4, 1, 1);
        TfrmMain &w = *win.w;
        QPointer<ScriptedSource> source;
        QList<korvi::DeviceRecord> given;
        w.session().setSourceFactory([&](const QList<korvi::DeviceRecord> &devices, const QString &tag1,
                                  const QString &tag2) -> std::unique_ptr<korvi::RunEventSource> {
            given = devices;
            // QCOMPARE returns without a value when it fails, which would not compile in a lambda
            // that returns a pointer. The inner void lambda gives it a place to return from.
            [&] { QCOMPARE(tag1 + tag2, kTag1 + kTag2); }();
            auto s = std::make_unique<ScriptedSource>();
            // Ownership passes to the caller with the return. The QPointer only watches and turns
            // null when the source is deleted, which the end of the test relies on.
            source = s.get();
            return s;
        });
        // Starts at -1 so that a sourceCreated signal that never came is told apart from one that
        // came before the start, which gives 0.
        int startsWhenCreated = -1;
        connect(&w.session(), &korvi::RunSession::sourceCreated, this, [&](korvi::RunEventSource *s) {
            QCOMPARE(s, source.data());
            startsWhenCreated = source->starts;
        });
        w.btnStart->setEnabled(true); // as loading a layout with a device does
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The click goes to the window at the button's position and takes the normal route of
        // mouse input, so a disabled button would ignore it.
        QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {},
                          w.btnStart->mapTo(&w, w.btnStart->rect().center()));
        QVERIFY(w.isRunning());
        QVERIFY(source && source->running);
        QCOMPARE(startsWhenCreated, 0);
        QCOMPARE(given.size(), 1);
        QCOMPARE(given[0].UnitNo, 4);
        // The poll engine belongs to runs over real links; with the scripted source there is none.
        QVERIFY(!w.runEngine());

        TStatusBox *b1 = win.box(4, 1);
        QVERIFY(b1);
        // Lets the paints caused by showing the window and starting the run finish before the
        // counter is attached, or they would be counted below.
        QTest::qWait(100);
        PaintCounter counter;
        b1->installEventFilter(&counter);
        // A burst of changes within one frame: the box shows the newest, painted once or twice.
        for (int v = 0; v <= 200; ++v)
            source->box(4, 1, korvi::BoxState::Band, v, korvi::signalBandIndex(v) + 1);
        QTRY_COMPARE(b1->text(), QStringLiteral("200"));
        QCOMPARE(b1->boxColour(), kLightBlue);
        QTest::qWait(100);
        QVERIFY2(counter.paints <= 2, qPrintable(QString::number(counter.paints)));
        // The same again shows nothing new: no paint.
        counter.paints = 0;
        source->box(4, 1, korvi::BoxState::Band, 200, 6);
        QTest::qWait(100);
        QCOMPARE(counter.paints, 0);
        // A grey box shows no caption, so the 200 must vanish together with the colour.
        source->box(4, 1, korvi::BoxState::Grey);
        QTRY_COMPARE(b1->boxColour(), grey());
        QVERIFY(b1->text().isEmpty());

        QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {},
                          w.btnStart->mapTo(&w, w.btnStart->rect().center()));
        QVERIFY(!w.isRunning());
        // Waited for rather than checked at once, so a deletion that is carried out by the event
        // loop also passes.
        QTRY_VERIFY(!source); // the window owned it and let it go
        QVERIFY(!w.statusPanel(4));
    }

    void loopRunsByItself()
    {
        OneReader r(true);
        // No step is driven by the test here: the run's timer does it.
        QVERIFY(r.send(qlReport(kTag1, 0xB4) + qlReport(kTag2, 0x64)));
        QTRY_COMPARE(r.win.box(1, 1)->text(), QStringLiteral("180"));
        QTRY_COMPARE(r.win.box(1, 2)->text(), QStringLiteral("100"));
        QVERIFY(r.send(qlReport(kTag1, 0x20)));
        // The second report for the same tag replaces the first: 0xB4 showed as 180, 0x20 shows as
        // 32.
        QTRY_COMPARE(r.win.box(1, 1)->text(), QStringLiteral("32"));
    }

    void display_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("tag1");
        QTest::addColumn<QString>("tag2");
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<int>("box"); // 1 or 2; 3: in both; 0: the report shows in neither
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("whiteCaption");

        // Hex B4 is 180, the top of the dark green band from 161 to 180, which has a white
        // caption.
        QTest::newRow("QL layout A") << 1 << kTag1 << kTag2 << qlReport(kTag1, "B4") << 1 << "180"
                                     << kDarkGreen << true;
        QTest::newRow("QL layout B") << 1 << kTag1 << kTag2 << qlReport(kTag2, "64", true) << 2 << "100"
                                     << kRed << false;
        QTest::newRow("QL lower-case hex")
            << 1 << kTag1 << kTag2 << qlReport(kTag1, "c8") << 1 << "200" << kLightBlue << true;
        // G1 is not a hex number; the report still counts and shows as 0 in the lowest band.
        QTest::newRow("QL signal G1")
            << 1 << kTag1 << kTag2 << qlReport(kTag1, "G1") << 1 << "0" << kRed << false;
        // The frame is spelled out byte by byte instead of coming from rm800Report. It opens with
        // 06, carries the ID as the eight packed bytes 20 10 07 29 10 30 90 01 and ends with the
        // signal C8, which is 200.
        QTest::newRow("RM800 frame") << 2 << kTag1 << kTag2
                                     << QByteArray::fromHex("060013000000000000000000002010072910309001C8")
                                     << 1 << "200" << kLightBlue << true;
        QTest::newRow("RM800 flags 0x0800")
            << 2 << kTag1 << kTag2 << rm800Report(kTag1, 200, 0x0800) << 1 << "200" << kLightBlue << true;
        QTest::newRow("RM800 flags 0x0400")
            << 2 << kTag1 << kTag2 << rm800Report(kTag2, 90, 0x0400) << 2 << "90" << kRed << false;
        QTest::newRow("RM800 flags 0x0C00")
            << 2 << kTag1 << kTag2 << rm800Report(kTag1, 221, 0x0C00) << 1 << "221" << kPurple << true;
        // The flags sent are 0x13FF, many bits at once but neither 0x0800 nor 0x0400, and the
        // value shows as if none were set.
        QTest::newRow("RM800 other flags ignored")
            << 2 << kTag1 << kTag2 << rm800Report(kTag1, 150, 0x13FF & ~0x0C00) << 1 << "150" << kLightGreen
            << false;
        QTest::newRow("RM800 type 3")
            << 3 << kTag1 << kTag2 << rm800Report(kTag2, 130) << 2 << "130" << kYellow << false;
        // The packed bytes of an RM800 ID carry no letter case. They are turned into upper-case
        // text, so a TAG typed in upper case matches, while the lower-case TAG in a later row does
        // not.
        QTest::newRow("RM800 upper-case ID")
            << 2 << "20100729103090AB" << kTag2 << rm800Report("20100729103090ab", 10) << 1 << "10" << kRed
            << false;

        // Both ends of each band, from 0 to 255 without a gap. The upper end belongs to its band:
        // 100 is still red and 101 is orange.
        const struct
        {
            int value;
            QColor colour;
            bool white;
        } edges[] = {{0, kRed, false},          {100, kRed, false},        {101, kOrange, false},
                     {120, kOrange, false},     {121, kYellow, false},     {140, kYellow, false},
                     {141, kLightGreen, false}, {160, kLightGreen, false}, {161, kDarkGreen, true},
                     {180, kDarkGreen, true},   {181, kLightBlue, true},   {200, kLightBlue, true},
                     {201, kNavy, true},        {220, kNavy, true},        {221, kPurple, true},
                     {255, kPurple, true}};
        for (const auto &e : edges) {
            QTest::addRow("band edge %d", e.value) << 1 << kTag1 << kTag2 << qlReport(kTag1, e.value) << 1
                                                   << QString::number(e.value) << e.colour << e.white;
        }

        // Reports that show in no box still turn both boxes grey.
        QTest::newRow("third tag") << 1 << kTag1 << kTag2
                                   << qlReport(QStringLiteral("2010072910309003"), "B4") << 0 << ""
                                   << QColor() << false;
        QTest::newRow("lower-case TAG never matches RM800")
            << 2 << "20100729103090ab" << kTag2 << rm800Report("20100729103090AB", 10) << 0 << "" << QColor()
            << false;
        QTest::newRow("QL letter case counts")
            << 1 << "2010072910309ABC" << kTag2 << qlReport(QStringLiteral("2010072910309abc"), "B4") << 0
            << "" << QColor() << false;
        // The frame is complete but ends right after R001, so its ID is empty. An empty TAG 2
        // means no tag and must not be taken as equal to it.
        QTest::newRow("empty ID never matches an empty TAG 2")
            << 1 << kTag1 << "" << QByteArray("\x02R001\r") << 0 << "" << QColor() << false;
        QTest::newRow("same ID in both lists: both boxes")
            << 1 << kTag1 << kTag1 << qlReport(kTag1, "B4") << 3 << "180" << kDarkGreen << true;
    }
    // Sends one report while the run's own timer does the reading. Both boxes start white, and the
    // first decoded report takes both out of white, whether or not its ID matches a tag.
    void display()
    {
        QFETCH(int, type);
        QFETCH(QString, tag1);
        QFETCH(QString, tag2);
        QFETCH(QByteArray, frame);
        QFETCH(int, box);
        QFETCH(QString, caption);
        QFETCH(QColor, colour);
        QFETCH(bool, whiteCaption);

        OneReader r(true, type, tag1, tag2);
        QVERIFY(r.started);
        TStatusBox *b1 = r.win.box(1, 1);
        TStatusBox *b2 = r.win.box(1, 2);
        QCOMPARE(b1->boxColour(), white());
        QCOMPARE(b2->boxColour(), white());
        // Set before the report is sent, because the box stamps the time at which the reading is
        // shown.
        r.win.clock->ms = 77777;
        QVERIFY(r.send(frame));
        // Waits until neither box is white. For reports that match no tag this is the only visible
        // sign that they were decoded, so checking for grey earlier would be too soon.
        QTRY_COMPARE(b1->boxColour() == white() || b2->boxColour() == white(), false);
        if (box == 0) {
            for (TStatusBox *b : {b1, b2}) {
                QCOMPARE(b->boxColour(), grey());
                QVERIFY(b->text().isEmpty());
            }
            return;
        }
        for (TStatusBox *shown : {b1, b2}) {
            // The column works as a bit mask: 1 selects the first box, 2 the second, and 3 has
            // both bits and selects both.
            if ((shown == b1 ? 1 : 2) & box) {
                QTRY_COMPARE(shown->text(), caption);
                QCOMPARE(shown->boxColour(), colour);
                QCOMPARE(shown->captionColour(), whiteCaption ? QColor(Qt::white) : QColor(Qt::black));
                QCOMPARE(shown->ReadingTime, 77777u);
            } else {
                QCOMPARE(shown->boxColour(), grey());
                QVERIFY(shown->text().isEmpty());
            }
        }
    }

    // What one step reads is fed to the slot's framer. Each piece arrives whole before the test
    // runs the next step, so a piece is exactly one read.
    void stream_data()
    {
        QTest::addColumn<bool>("tcp");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("tag1");
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<QList<int>>("fills"); // the framer's fill index after each piece
        QTest::addColumn<QString>("tag1Caption");
        QTest::addColumn<QString>("tag2Caption");

        const QByteArray report = qlReport(kTag1, 0xB4);
        // The start byte, the four characters R001 and sixteen ID digits make 21 bytes; with the
        // three of the tail a whole report has 24.
        const QByteArray head = report.left(21); // up to the signal text
        const QByteArray tail = report.mid(21);  // "B4\r"
        const QByteArray rm = rm800Report(kTag2, 0x90, 0x0800);
        for (const bool tcp : {true, false}) {
            const char *link = tcp ? "TCP" : "serial";
            const qsizetype keep = tcp ? korvi::kSocketKeepLimit : korvi::kSerialKeepLimit;
            // Pins the two limits, since the rows below build their input lengths from them.
            QCOMPARE(keep, tcp ? 2047 : 1024);
            QTest::addRow("%s: frame split over reads", link)
                << tcp << 1 << kTag1 << QList<QByteArray>{report.left(10), report.mid(10)}
                << QList<int>{10, -1} << "180"
                << "";
            // The reports are handled in order of arrival, so TAG 1 goes from 16 to 180 and keeps
            // the newer value.
            QTest::addRow("%s: several frames in one read", link)
                << tcp << 1 << kTag1
                << QList<QByteArray>{qlReport(kTag1, 0x10) + qlReport(kTag2, 0x20) + report} << QList<int>{-1}
                << "180"
                << "32";
            // The junk contains a CR and also 0x06, the RM800 start byte; neither means anything
            // to the QL framer while it waits for STX.
            QTest::addRow("%s: junk before the start byte", link)
                << tcp << 1 << kTag1 << QList<QByteArray>{"\r\nA2\x06zz\r" + report} << QList<int>{-1}
                << "180"
                << "";
            // The first piece leaves 13 bytes of a frame. The STX of the next piece drops them, so
            // only the second report is decoded: 0x21 shows as 33.
            QTest::addRow("%s: STX restarts an unfinished frame", link)
                << tcp << 1 << kTag1 << QList<QByteArray>{"\x02R00120100729", qlReport(kTag2, 0x21)}
                << QList<int>{13, -1} << ""
                << "33";
            // 21 bytes of head, 2 of signal and 488 of junk make 511, and the CR is number 512,
            // the last that still fits. The characters between the signal and the CR do not
            // disturb the value.
            QTest::addRow("%s: CR as 512th byte", link)
                << tcp << 1 << kTag1 << QList<QByteArray>{head + "B4" + junk(512 - 24) + '\r'}
                << QList<int>{-1} << "180"
                << "";
            // Here 489 bytes of junk fill all 512 places without a CR. The frame is dropped at
            // once, which the -1 after the first piece shows, and the late CR then finds nothing
            // to finish.
            QTest::addRow("%s: frame past 512 bytes dropped", link)
                << tcp << 1 << kTag1 << QList<QByteArray>{head + "B4" + junk(512 - 23), "\r", report}
                << QList<int>{-1, -1, -1} << "180"
                << "";
            QTest::addRow("%s: RM800 frame split over reads", link)
                << tcp << 2 << kTag1 << QList<QByteArray>{rm.left(2), rm.mid(2, 10), rm.mid(12)}
                << QList<int>{2, 12, -1} << ""
                << "144";
            // Unlike STX in a QL frame, 0x06 inside an RM800 frame is ordinary data. The ID packs
            // to 20 06 07 and so on, the signal is 6 as well, and neither may restart the frame.
            QTest::addRow("%s: RM800 0x06 in ID and signal", link)
                << tcp << 2 << QStringLiteral("2006072910309001")
                << QList<QByteArray>{rm800Report(QStringLiteral("2006072910309001"), 6)} << QList<int>{-1}
                << "6"
                << "";
            // More waiting than one step takes: only the newest bytes are read, and the partial
            // frame goes with the older ones.
            QByteArray burst;
            // Adds 24-byte reports until more than twice the limit waits. Their values stay below
            // 100, so the 224 sent last cannot be mistaken for one of them. For TCP the newest
            // 2047 bytes are 85 whole reports and the last 7 bytes of another, which are skipped
            // as junk.
            for (int v = 0; burst.size() <= keep * 2; ++v)
                burst += qlReport(kTag1, v % 100);
            QTest::addRow("%s: busy reader shows its newest report", link)
                << tcp << 1 << kTag1 << QList<QByteArray>{burst + qlReport(kTag1, 0xE0)} << QList<int>{-1}
                << "224"
                << "";
            // Far more than one read takes at a time (a terminal line holds too little for it):
            // still only the newest bytes.
            if (tcp) {
                QByteArray flood;
                for (int v = 0; flood.size() <= 40000; ++v)
                    flood += qlReport(kTag1, v % 100);
                QTest::addRow("%s: flooding reader shows its newest report", link)
                    << tcp << 1 << kTag1 << QList<QByteArray>{flood + qlReport(kTag1, 0xE1)}
                    << QList<int>{-1} << "225"
                    << "";
            }
            // The second piece is one byte over the limit, so its leading x is thrown away and
            // what remains begins with the tail. Joined to the 21 bytes already held, that would
            // look like a valid 180 that was never received in one run. The framer has to forget
            // its partial frame whenever input is discarded, so both boxes stay empty.
            QTest::addRow("%s: no frame spliced across thrown-away input", link)
                << tcp << 1 << kTag1 << QList<QByteArray>{head, 'x' + tail + junk(keep - tail.size())}
                << QList<int>{21, -1} << ""
                << "";
            // The counterpart, one byte shorter: nothing is thrown away, the partial frame is
            // kept, and the tail completes it to 180.
            QTest::addRow("%s: input of exactly the limit is read whole", link)
                << tcp << 1 << kTag1 << QList<QByteArray>{head, tail + junk(keep - tail.size())}
                << QList<int>{21, -1} << "180"
                << "";
        }
    }
    void stream()
    {
        QFETCH(bool, tcp);
        QFETCH(int, type);
        QFETCH(QString, tag1);
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QList<int>, fills);
        QFETCH(QString, tag1Caption);
        QFETCH(QString, tag2Caption);
        OneReader r(tcp, type, tag1, kTag2);
        QVERIFY(r.started);
        // Without the pause a timed step could read part of a piece, and the fill index would no
        // longer belong to exactly one read.
        r.win.pauseLoop();
        QIODevice *link = r.link();
        QVERIFY(link);
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            QVERIFY(r.send(pieces[i]));
            QVERIFY(r.waitForInput(pieces[i].size()));
            r.win.step();
            // A step leaves nothing waiting: what lies beyond the limit is discarded, not kept for
            // the next step.
            QCOMPARE(link->bytesAvailable(), 0);
            QCOMPARE(r.win.run()->framer(1).fill(), fills[i]);
        }
        QCOMPARE(r.win.box(1, 1)->text(), tag1Caption);
        QCOMPARE(r.win.box(1, 2)->text(), tag2Caption);
    }

    void decodedFlagPacesTheLoop()
    {
        OneReader r(true);
        r.win.pauseLoop();
        QVERIFY(!r.win.step());
        QVERIFY(r.send(qlReport(QStringLiteral("2010072910309003"), 1)));
        QVERIFY(r.waitForInput());
        // Any decoded report counts, also one that shows in no box.
        QVERIFY(r.win.step());
        QVERIFY(!r.win.step());
        r.win.engine()->PollRound();
        QCOMPARE(r.win.run()->pollTimer().interval(), 50);
        r.win.pauseLoop();
        QVERIFY(r.send(qlReport(kTag1, 1)));
        QVERIFY(r.waitForInput());
        r.win.engine()->PollRound();
        // The busy pause, less what the round took.
        QVERIFY(r.win.run()->pollTimer().interval() <= 16);
        QVERIFY(r.win.run()->pollTimer().isActive());
    }

    // Drives the clock by hand over one link. A reading is stale when its age is more than 10000
    // ms, and each box that goes stale sends the start command again.
    void staleReadings()
    {
        OneReader r(true);
        r.win.pauseLoop();
        TStatusBox *b1 = r.win.box(1, 1);
        TStatusBox *b2 = r.win.box(1, 2);
        FixedClock &clock = *r.win.clock;

        clock.ms = 1000;
        QVERIFY(r.send(qlReport(kTag1, 0xB4)));
        QVERIFY(r.waitForInput());
        r.win.step();
        QCOMPARE(b1->text(), QStringLiteral("180"));
        QCOMPARE(b1->ReadingTime, 1000u);
        // Drops the command sent at Start, so that the comparisons below see only what the stale
        // rule sends.
        r.reader.clearReceived();

        // Exactly the stale time old: left as it is.
        clock.ms = 11000;
        r.win.step();
        QCOMPARE(b1->text(), QStringLiteral("180"));

        // Older: grey, empty, and the start command once (a command of the step before would
        // show here as a second one).
        clock.ms = 11001;
        r.win.step();
        QVERIFY(b1->text().isEmpty());
        QCOMPARE(b1->boxColour(), grey());
        QCOMPARE(b2->boxColour(), grey());
        QTRY_COMPARE(r.reader.received(), kQlStart);

        // A grey, empty box never triggers the rule again.
        clock.ms = 90000;
        r.win.step();
        // Gives an unwanted command time to arrive; without the wait the comparison could pass
        // before it came.
        QTest::qWait(50);
        QCOMPARE(r.reader.received(), kQlStart);

        // Both boxes stale in one step: the command twice.
        r.reader.clearReceived();
        QVERIFY(r.send(qlReport(kTag1, 0x10) + qlReport(kTag2, 0x11)));
        // Two reports of 24 bytes. Waiting for both makes sure that one step reads them together
        // and stamps them with the same time.
        QVERIFY(r.waitForInput(48));
        r.win.step();
        QCOMPARE(b1->text(), QStringLiteral("16"));
        QCOMPARE(b2->text(), QStringLiteral("17"));
        clock.ms += 10001;
        r.win.step();
        QVERIFY(b1->text().isEmpty() && b2->text().isEmpty());
        QTRY_COMPARE(r.reader.received(), kQlStart + kQlStart);

        // The millisecond count wraps around.
        clock.ms = 0xFFFFF000u;
        QVERIFY(r.send(qlReport(kTag1, 0x10)));
        QVERIFY(r.waitForInput());
        r.win.step();
        // From 0xFFFFF000 it is 4096 ms to the wrap and 4096 more to here. Only an unsigned 32-bit
        // difference gives this age of 8192; comparing the two times directly would not.
        clock.ms = 0x00001000u; // 8192 ms later
        r.win.step();
        QCOMPARE(b1->text(), QStringLiteral("16"));
        // The sum wraps to 5905, but the age is still 10001, so the reading goes stale.
        clock.ms = 0xFFFFF000u + 10001u;
        r.win.step();
        QVERIFY(b1->text().isEmpty());
    }

    // The same rule on the serial link with the other start command. Only the second box held a
    // reading, so exactly one command is expected.
    void staleRuleResendsOverSerial()
    {
        OneReader r(false, 2);
        r.win.pauseLoop();
        r.win.clock->ms = 500;
        QVERIFY(r.send(rm800Report(kTag2, 170)));
        QVERIFY(r.waitForInput());
        r.win.step();
        QCOMPARE(r.win.box(1, 2)->text(), QStringLiteral("170"));
        r.pty.clearReceived();
        // The reading dates from 500, so its age is now 10001, just past the limit.
        r.win.clock->ms = 10501;
        r.win.step();
        QCOMPARE(r.win.box(1, 2)->boxColour(), grey());
        QTRY_COMPARE(r.pty.received(), kRm800Start);
    }
};

// Supplies main() with the application object that the widgets need. The class with Q_OBJECT is
// declared in a source file, so the generated moc code has to be included after it.
QTEST_MAIN(TstMonitorLoop)
#include "tst_monitorloop.moc"
