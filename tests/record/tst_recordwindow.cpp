// Recording and replay in the window, used as a user does: the map's right-click menu, Start and
// Stop clicked, against the reader simulator on 127.0.0.1.
#include "app/colours.h"
#include "app/frmmain.h"
#include "app/korviunit.h"
#include "monitor/colourscale.h"
#include "monitor/runengine.h"
#include "record/recordformat.h"
#include "record/recordingcontrol.h"
#include "record/replaysource.h"
#include "simfixture.h"
#include "support/scripteddialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>

using namespace recordtest;

namespace {

// Drives a real main window through mouse clicks and checks recording and replay by what a user
// would see: box colours, message boxes, the note on the map and the files on disk. This helper
// owns the window, and the tests open a layout first, then turn recording on or install a replay,
// then click Start. Live runs talk to the simulator that the test class starts once, and a replay
// reads a CSV file instead. Waiting is done with the QTRY macros, because readings, file writing
// and messages arrive through the event loop.
struct RecordingWindow
{
    RecordingWindow()
    {
        // The window takes ownership of the dialogs, so the raw pointer is taken before the move.
        // Tests use it to queue answers and count calls, and it may only be used while the window
        // keeps these dialogs.
        auto d = std::make_unique<ScriptedDialogs>();
        dialogs = d.get();
        w.setFileDialogs(std::move(d));
        recording = new korvi::RecordingControl(w);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
    }
    ~RecordingWindow()
    {
        // A failed check returns from a test at once, which can leave a run going. Stopping it
        // here, in the destructor body, happens while the window and its other members still
        // exist.
        if (w.isRunning())
            w.btnStartClick();
    }

    // The click goes to the top-level window at a mapped position, so Qt picks the widget under
    // that point, as with a real mouse. A covered button would not get it. A null point means the
    // centre, so the corner (0, 0) of a target cannot be asked for.
    void click(QWidget *target, Qt::MouseButton button = Qt::LeftButton, QPoint at = {})
    {
        const QPoint local = at.isNull() ? target->rect().center() : at;
        QTest::mouseClick(w.windowHandle(), button, {}, target->mapTo(&w, local));
    }
    // Right-click on an empty spot of the map; returns the menu that opened.
    QMenu *openMapMenu()
    {
        // The popup is looked up after the click has returned, so this relies on the menu being
        // shown without a blocking loop of its own. The result is null when no popup opened or the
        // popup is not a menu.
        click(w.sclBaseView->viewport(), Qt::RightButton, QPoint(5, 5));
        QMenu *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        return menu;
    }
    // The entry is found by its exact text, ellipsis included, so a reworded label makes this
    // return null and the tests fail.
    QAction *recordAction(QMenu *menu)
    {
        for (QAction *a : menu->actions()) {
            if (a->text() == QStringLiteral("Record runs…"))
                return a;
        }
        return nullptr;
    }
    void choose(QMenu *menu, QAction *action)
    {
        // An open menu is a window of its own, so the click is sent to its handle and in its
        // coordinates, not through click().
        QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(action).center());
    }
    // One button both starts and stops, so calls must come in pairs; the tests check isRunning()
    // where the direction matters.
    void startStop() { click(w.btnStart); }
    TStatusBox *box(int slot, int b) const
    {
        // Slots and boxes count from 1 here. A b other than 1 gives the second box, and a slot
        // without a panel gives null.
        TKorviPanel *p = w.statusPanel(size_t(slot));
        return p ? (b == 1 ? p->pnl01 : p->pnl02) : nullptr;
    }
    bool showsBand(int slot, int b) const
    {
        const TStatusBox *x = box(slot, b);
        // White and grey are the two colours without a signal band, so any other colour counts as
        // a reading. A missing box counts as no band.
        return x && x->boxColour() != korvi::colourFromText(korvi::kWhiteText) &&
               x->boxColour() != korvi::colourFromText(korvi::kGreyText);
    }

    TfrmMain w;
    ScriptedDialogs *dialogs = nullptr;
    korvi::RecordingControl *recording = nullptr;
};

QStringList recordings(const QString &folder)
{
    // Sorted by name, which the quick start test relies on when it compares this list with the
    // order of the Starts.
    return QDir(folder).entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name);
}

// Turns an engine's box status into the colour the window should paint, so that a live run can be
// compared with a replay's boxes.
QColor colourOf(const korvi::RunEngine::BoxStatus &s)
{
    switch (s.state) {
    case korvi::BoxState::White:
        return korvi::colourFromText(korvi::kWhiteText);
    case korvi::BoxState::Grey:
        return korvi::colourFromText(korvi::kGreyText);
    case korvi::BoxState::Band:
        // Bands count from 1 and the table from 0: band 1 reads entry 0, band 4 reads entry 3. The
        // band must be at least 1 in this state.
        return korvi::colourFromText(korvi::kSignalBands[size_t(s.band - 1)].colourText);
    }
    return {};
}

// Looks through the top-level widgets of the whole application, so a box of any open window is
// found. Hidden ones are passed over; a box that was closed but not yet deleted therefore does not
// spoil a later "told once" check.
QMessageBox *messageBox(const QString &name)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->objectName() == name && top->isVisible())
            return qobject_cast<QMessageBox *>(top);
    }
    return nullptr;
}

} // namespace

// The folder, simulator and layout are shared by the tests, so each recording test makes its own
// subfolder to keep file counts apart. Members are destroyed in reverse order, so the simulator
// goes before the folder it was started with.
class TestRecordWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void menuTurnsRecordingOnAndOff();
    void unwritableFolderIsToldOnceAndTheRunGoesOn();
    void replayEndsInTheLiveRunsColours();
    void noteNamesTheFileAndQuickStartsSortInOrder();
    void deletedFolderIsToldOnceAndTheRunGoesOn();
    void replayOfASpreadsheetSavedFileEndsByItself();

private:
    QTemporaryDir m_dir;
    Sim m_sim;
    QString m_layout;
};

void TestRecordWindow::initTestCase()
{
    // The simulator has to start before the layout is written: it is asked for TCP port 0, and the
    // ports it really got are read from it afterwards.
    QVERIFY(m_sim.start(m_dir, {"--reader", "model=QL,tcp=0,tag=2010072910309001:90-230/9:20", "--reader",
                                "model=RM800,tcp=0,tag=2010072910309002:100-200/5:10,tag=2010072910309001:"
                                "60:2"}));
    // Slots follow the order of this list: Hall is 1, Garage 2 and Attic 3. Attic points at a port
    // that refuses connections, so one slot stays without readings.
    m_layout = writeLayout(m_dir, QStringLiteral("site.ini"),
                           {{QStringLiteral("Hall"), 1, m_sim.ports[0]},
                            {QStringLiteral("Garage"), 2, m_sim.ports[1]},
                            {QStringLiteral("Attic"), 1, refusingPort()}});
}

void TestRecordWindow::menuTurnsRecordingOnAndOff()
{
    const QString folder = m_dir.filePath(QStringLiteral("runs"));
    QVERIFY(QDir().mkpath(folder));
    RecordingWindow rw;
    rw.w.OpenLayoutAtStart(m_layout);
    // The answer is queued before the menu entry is chosen, since the choice asks for a folder
    // straight away.
    rw.dialogs->answers = {folder};

    QMenu *menu = rw.openMapMenu();
    QVERIFY(menu);
    QAction *action = rw.recordAction(menu);
    QVERIFY(action && action->isCheckable() && !action->isChecked());
    rw.choose(menu, action);
    QCOMPARE(rw.dialogs->calls.size(), 1);
    QCOMPARE(rw.dialogs->calls[0].kind, QStringLiteral("folder"));
    QVERIFY(rw.recording->isOn());

    menu = rw.openMapMenu();
    QVERIFY(menu && rw.recordAction(menu)->isChecked()); // the check mark while recording is on
    // The menu was opened only to look at the check mark. It has to be closed before Start is
    // clicked, because an open popup takes the mouse.
    QTest::keyClick(menu, Qt::Key_Escape);

    // Every Start writes its own file, named after the layout and the start time.
    for (int run = 0; run < 2; ++run) {
        rw.startStop();
        QVERIFY(rw.w.isRunning());
        // Waiting for a coloured box makes sure that a reading has arrived before the run is
        // stopped.
        QTRY_VERIFY_WITH_TIMEOUT(rw.showsBand(1, 1), 10000);
        rw.startStop();
        QVERIFY(!rw.w.isRunning());
    }
    QTRY_COMPARE_WITH_TIMEOUT(recordings(folder).size(), 2, 5000);
    // The base name comes from site.ini, followed by eight and six digits. The optional _02 allows
    // for both Starts falling in one second, as in site-20250102-030405_02.csv.
    const QRegularExpression name(QStringLiteral("^site-\\d{8}-\\d{6}(_02)?\\.csv$"));
    for (const QString &file : recordings(folder)) {
        QVERIFY2(name.match(file).hasMatch(), qPrintable(file));
        korvi::RecordReader reader;
        QVERIFY(reader.open(QDir(folder).filePath(file)));
        // The file is finished in the background once the run stops.
        QList<korvi::RecordRow> rows;
        QTRY_VERIFY_WITH_TIMEOUT(rw.recording->currentRecorder() && rw.recording->currentRecorder()->isDone(),
                                 5000);
        // The loop ends at the first empty result, which alone does not tell the end of the file
        // from a failure, so the error text is checked next.
        while (const std::optional<korvi::RecordRow> row = reader.next())
            rows.append(*row);
        QVERIFY2(reader.error().isEmpty(), qPrintable(reader.error()));
        QCOMPARE(rows.first().state, QStringLiteral("start"));
        QCOMPARE(rows.last().state, QStringLiteral("stop"));
    }

    // Choosing it again turns recording off, without a dialog.
    menu = rw.openMapMenu();
    rw.choose(menu, rw.recordAction(menu));
    QVERIFY(!rw.recording->isOn());
    QCOMPARE(rw.dialogs->calls.size(), 1);
    // A third run with recording off: it shows readings as before, and the count of files stays at
    // two.
    rw.startStop();
    QTRY_VERIFY_WITH_TIMEOUT(rw.showsBand(1, 1), 10000);
    rw.startStop();
    QCOMPARE(recordings(folder).size(), 2);
}

// Covers a file that cannot be created at all. The folder exists when it is chosen and is gone
// before Start, so the failure comes at the beginning of the run.
void TestRecordWindow::unwritableFolderIsToldOnceAndTheRunGoesOn()
{
    const QString folder = m_dir.filePath(QStringLiteral("stick"));
    QVERIFY(QDir().mkpath(folder));
    RecordingWindow rw;
    rw.w.OpenLayoutAtStart(m_layout);
    rw.dialogs->answers = {folder};
    QMenu *menu = rw.openMapMenu();
    rw.choose(menu, rw.recordAction(menu));
    QVERIFY(rw.recording->isOn());

    QVERIFY(QDir(folder).removeRecursively()); // the stick is pulled
    rw.startStop();
    QVERIFY(rw.w.isRunning());
    QTRY_VERIFY(messageBox(QStringLiteral("recordingMessage")));
    QMessageBox *box = messageBox(QStringLiteral("recordingMessage"));
    QVERIFY2(box->text().startsWith(QStringLiteral("Recording stopped: ") + folder), qPrintable(box->text()));
    // The text in brackets is the system's own message for a missing path, so this check depends
    // on the platform and on an English locale.
    QVERIFY(box->text().contains(QStringLiteral("could not be created (No such file or directory)")));
    QVERIFY(box->text().endsWith(QStringLiteral("The run goes on without recording.")));
    // A modal box would block the window, and the user could not reach Stop while the run goes on.
    QCOMPARE(box->windowModality(), Qt::NonModal);
    QVERIFY(!QApplication::activeModalWidget());
    // The run goes on and shows readings.
    QTRY_VERIFY_WITH_TIMEOUT(rw.showsBand(1, 1), 10000);
    QVERIFY(rw.w.isRunning());
    box->close();
    // The first box is closed before this wait, so a box found afterwards can only be a second
    // message.
    QTest::qWait(1200);
    QVERIFY(!messageBox(QStringLiteral("recordingMessage"))); // told once
    rw.startStop();
}

void TestRecordWindow::replayEndsInTheLiveRunsColours()
{
    // Two runs are compared: a live one that is recorded, then a replay of its file in a new
    // window. Both maps are keyed by slot and box and filled at the moment their run stops.
    const QString folder = m_dir.filePath(QStringLiteral("replay"));
    QVERIFY(QDir().mkpath(folder));

    // The live run, recorded; what its boxes showed at Stop is kept.
    QMap<QPair<int, int>, QColor> live;
    {
        RecordingWindow rw;
        rw.w.OpenLayoutAtStart(m_layout);
        // Sets the folder directly, so no menu or dialog is involved here.
        rw.recording->setFolder(folder);
        // Start creates the source, so this must be connected before the click. The inner
        // connection uses the source as its context and ends with it.
        QObject::connect(&rw.w.session(), &korvi::RunSession::sourceCreated, &rw.w,
                         [&live](korvi::RunEventSource *source) {
                             auto *engine = qobject_cast<korvi::RunEngine *>(source);
                             QObject::connect(
                                 source, &korvi::RunEventSource::runStopped, source, [engine, &live] {
                                     for (int slot : {1, 2, 3}) {
                                         // Read from the engine's status and not from the painted
                                         // boxes, so the reference does not depend on when the
                                         // window last painted.
                                         for (int b : {1, 2})
                                             live[{slot, b}] = colourOf(engine->boxStatus(slot, b));
                                     }
                                 });
                         });
        rw.startStop();
        // Both working readers must have been heard, otherwise the comparison would cover little
        // more than white and grey boxes.
        QTRY_VERIFY_WITH_TIMEOUT(rw.showsBand(1, 1) && rw.showsBand(2, 2), 10000);
        QTest::qWait(1500);
        rw.startStop();
        QTRY_VERIFY_WITH_TIMEOUT(rw.recording->currentRecorder()->isDone(), 5000);
    }
    // Three slots with two boxes each give six entries; fewer would mean that the stop handler did
    // not run as intended.
    QCOMPARE(live.size(), 6);
    QCOMPARE(live.value(qMakePair(3, 1)), korvi::colourFromText(korvi::kWhiteText)); // the refused reader
    const QStringList files = recordings(folder);
    QCOMPARE(files.size(), 1);
    const QString recording = QDir(folder).filePath(files.first());

    // The replay, ten times as fast, through the window's own Start.
    RecordingWindow rw;
    rw.w.OpenLayoutAtStart(m_layout);
    // Must come before Start, which then creates a replay source instead of a live engine. At
    // factor 10, three seconds of recording play in about 0.3 seconds.
    korvi::installReplay(rw.w, recording, 10.0);
    // The source may be deleted once its run has ended, and this pointer then turns null. That is
    // why the check after the run accepts null as well as reachedEnd().
    QPointer<korvi::ReplaySource> replay;
    QObject::connect(
        &rw.w.session(), &korvi::RunSession::sourceCreated, &rw.w,
        [&replay](korvi::RunEventSource *source) { replay = qobject_cast<korvi::ReplaySource *>(source); });
    // What the boxes show when the replay has played the whole file and stops by itself.
    QMap<QPair<int, int>, QColor> replayed;
    QObject::connect(&rw.w.session(), &korvi::RunSession::sourceCreated, &rw.w,
                     [&rw, &replayed](korvi::RunEventSource *source) {
                         QObject::connect(source, &korvi::RunEventSource::runStopped, source,
                                          [&rw, &replayed] {
                                              // Events can be newer than the painted colours when
                                              // the run stops, so the boxes are painted once more
                                              // before they are read.
                                              rw.w.PaintBoxes(); // the last frame
                                              for (int slot : {1, 2, 3}) {
                                                  for (int b : {1, 2})
                                                      replayed[{slot, b}] = rw.box(slot, b)->boxColour();
                                              }
                                          });
                     });
    rw.startStop();
    QVERIFY(rw.w.isRunning() && replay);
    // Nobody clicks Stop here; the run has to end by itself when the file is used up.
    QTRY_VERIFY_WITH_TIMEOUT(!rw.w.isRunning(), 10000);
    QVERIFY(replay.isNull() || replay->reachedEnd());
    QCOMPARE(replayed, live);
    QVERIFY(!messageBox(QStringLiteral("replayMessage"))); // a whole file, nothing skipped

    // Against a layout whose second reader has another name, its rows are skipped and counted.
    RecordingWindow other;
    // Both ports refuse connections, so readings shown in this window can only come from the file.
    // Hall matches by name and is shown in slot 1, while the rows of Garage find no reader because
    // slot 2 is called Shed.
    other.w.OpenLayoutAtStart(writeLayout(
        m_dir, QStringLiteral("other.ini"),
        {{QStringLiteral("Hall"), 1, refusingPort()}, {QStringLiteral("Shed"), 2, refusingPort()}}));
    korvi::installReplay(other.w, recording, 10.0);
    QList<int> shownSlots;
    QObject::connect(&other.w, &TfrmMain::readingShown, &other.w,
                     [&shownSlots](int slot, int, int) { shownSlots << slot; });
    other.startStop();
    QTRY_VERIFY_WITH_TIMEOUT(messageBox(QStringLiteral("replayMessage")), 10000);
    QVERIFY2(
        messageBox(QStringLiteral("replayMessage"))->text().contains(QStringLiteral("rows were skipped")),
        qPrintable(messageBox(QStringLiteral("replayMessage"))->text()));
    QVERIFY(shownSlots.contains(1) && !shownSlots.contains(2));
    QTRY_VERIFY(!other.w.isRunning());
}

void TestRecordWindow::noteNamesTheFileAndQuickStartsSortInOrder()
{
    // Later names of one second sort after the first, also past the ninth.
    const qint64 t = QDateTime::currentMSecsSinceEpoch() / 1000 * 1000;
    QStringList names;
    // Builds the names for all attempts within one second and then one for the next second,
    // already in the order a plain text sort must keep. It works because "." sorts before "_", so
    // the name without a suffix comes first, and because the two-digit suffix puts _09 before _10.
    for (int attempt = 1; attempt <= korvi::RecordingControl::kMaxAttempts; ++attempt)
        names << korvi::RecordingControl::fileName(QStringLiteral("/x/site.ini"), t, attempt);
    names << korvi::RecordingControl::fileName(QStringLiteral("/x/site.ini"), t + 1000);
    QStringList sorted = names;
    sorted.sort();
    QCOMPARE(sorted, names);

    const QString folder = m_dir.filePath(QStringLiteral("quick"));
    QVERIFY(QDir().mkpath(folder));
    RecordingWindow rw;
    rw.w.OpenLayoutAtStart(m_layout);
    rw.recording->setFolder(folder);
    // Positions are taken before a note exists and compared again while it is shown, to prove that
    // the note lies over the map and moves nothing. The casts give the list one common pointer
    // type.
    QList<QRect> controls;
    for (QWidget *c : {static_cast<QWidget *>(rw.w.btnStart), static_cast<QWidget *>(rw.w.pnl01),
                       static_cast<QWidget *>(rw.w.pnl02), static_cast<QWidget *>(rw.w.sclBaseView)})
        controls << c->geometry();

    // Two Starts within one second: the second file sorts after the first.
    QTRY_VERIFY(QDateTime::currentMSecsSinceEpoch() % 1000 < 300);
    QStringList started;
    for (int run = 0; run < 2; ++run) {
        rw.startStop();
        QVERIFY(rw.w.isRunning());
        // The path is taken while its run is going, because the next Start brings a new recorder.
        started << QFileInfo(rw.recording->currentRecorder()->path()).fileName();
        rw.startStop();
    }
    QTRY_VERIFY_WITH_TIMEOUT(rw.recording->currentRecorder()->isDone(), 5000);
    QCOMPARE(recordings(folder), started);
    // Chopping four characters removes ".csv". If the second name begins with what is left, both
    // Starts fell in one second and the suffix is required. If the clock moved on in between, the
    // order check above is enough.
    if (started[1].startsWith(started[0].chopped(4)))
        QVERIFY2(started[1].endsWith(QStringLiteral("_02.csv")), qPrintable(started[1]));

    // While a run is recorded, a note in the corner of the map names its file.
    auto *note = rw.w.findChild<QLabel *>(QStringLiteral("mapNote"));
    // Before the first recorded run has shown something, the note may be missing or just hidden;
    // both are fine. It is therefore looked up again after Start.
    QVERIFY(!note || !note->isVisible());
    rw.startStop();
    QTRY_VERIFY_WITH_TIMEOUT(rw.showsBand(1, 1), 10000);
    note = rw.w.findChild<QLabel *>(QStringLiteral("mapNote"));
    QVERIFY(note && note->isVisible());
    const QString file = QFileInfo(rw.recording->currentRecorder()->path()).fileName();
    QCOMPARE(note->text(), QStringLiteral("● Recording to %1").arg(file));
    // In the lower right corner of the map's visible part, inside it.
    const QWidget *viewport = rw.w.sclBaseView->viewport();
    // Both rectangles are mapped to window coordinates, as the note and the viewport need not
    // share a parent.
    const QRect shown(note->mapTo(&rw.w, QPoint()), note->size());
    const QRect map(viewport->mapTo(&rw.w, QPoint()), viewport->size());
    QVERIFY2(map.contains(shown),
             qPrintable(QStringLiteral("%1 %2").arg(QDebug::toString(shown), QDebug::toString(map))));
    QVERIFY(map.right() - shown.right() < 20 && map.bottom() - shown.bottom() < 20);
    // On screen: the window's picture holds the note's dark background there.
    const QImage grab = rw.w.grab().toImage();
    // Two pixels inside the left edge, at half height, should hit the background and not a letter.
    // Window coordinates serve as image pixels, which holds at a device pixel ratio of 1.
    const QColor at = grab.pixelColor(shown.left() + 2, shown.center().y());
    QVERIFY2(at.lightness() < 80, qPrintable(at.name()));
    // The window's own controls stay where they were.
    QList<QRect> now;
    for (QWidget *c : {static_cast<QWidget *>(rw.w.btnStart), static_cast<QWidget *>(rw.w.pnl01),
                       static_cast<QWidget *>(rw.w.pnl02), static_cast<QWidget *>(rw.w.sclBaseView)})
        now << c->geometry();
    QCOMPARE(now, controls);
    rw.startStop();
    QVERIFY(!note->isVisible());
}

// Unlike the test with the pulled stick, the file here is created and written to first, and
// disappears in the middle of the run.
void TestRecordWindow::deletedFolderIsToldOnceAndTheRunGoesOn()
{
    const QString folder = m_dir.filePath(QStringLiteral("vanishing"));
    QVERIFY(QDir().mkpath(folder));
    RecordingWindow rw;
    rw.w.OpenLayoutAtStart(m_layout);
    rw.dialogs->answers = {folder};
    QMenu *menu = rw.openMapMenu();
    rw.choose(menu, rw.recordAction(menu));
    QVERIFY(rw.recording->isOn());

    rw.startStop();
    QVERIFY(rw.w.isRunning());
    const QString path = rw.recording->currentRecorder()->path();
    // Reads the file afresh at each call, so it shows what has reached the disk. A file that
    // cannot be opened gives empty bytes, and the wait simply goes on.
    auto rows = [&path] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // The folder may only go once a reading is on disk; otherwise this would test a failed
    // creation instead.
    QTRY_VERIFY_WITH_TIMEOUT(rows().contains(",reading,"), 10000);
    QVERIFY(QDir(folder).removeRecursively()); // someone tidies up during the run

    // On Linux, writing to a deleted file that is still open succeeds, so a write error alone
    // would not reveal the loss. The message has to come from noticing that the path is gone.
    QTRY_VERIFY_WITH_TIMEOUT(messageBox(QStringLiteral("recordingMessage")), 5000);
    QMessageBox *box = messageBox(QStringLiteral("recordingMessage"));
    QCOMPARE(box->text(),
             QStringLiteral("Recording stopped: %1 could not be written (it is no longer there: the "
                            "file or its folder was deleted or moved). The run goes on without "
                            "recording.")
                 .arg(path));
    QCOMPARE(box->windowModality(), Qt::NonModal);
    auto *note = rw.w.findChild<QLabel *>(QStringLiteral("mapNote"));
    QVERIFY(note && !note->isVisible()); // no longer claims to record
    QVERIFY(rw.w.isRunning());
    box->close();
    QTest::qWait(1200);
    // Stopping ends the recording too, which could bring a second message, so the check comes
    // after Stop and a short wait.
    rw.startStop();
    QTest::qWait(200);
    QVERIFY(!messageBox(QStringLiteral("recordingMessage"))); // told once, also at Stop
    QVERIFY(!QFileInfo::exists(folder));                      // nothing made it up again
}

void TestRecordWindow::replayOfASpreadsheetSavedFileEndsByItself()
{
    // A short recording as a spreadsheet saves it: BOM, CR LF, every field quoted, columns in
    // another order and a column more, and one row broken by hand (line 4).
    const qint64 t0 = QDateTime::currentMSecsSinceEpoch();
    auto row = [t0](const QStringList &f, int ms) {
        // event, time, note, slot, reader, state, tag, box, value, band, elapsed_ms, link, model
        QStringList fields = f;
        // Ten fields go in and thirteen come out. The inserts run from low to high index, since
        // each index counts the fields already added: time lands at 1, note at 2 and elapsed_ms at
        // 10, matching the header.
        fields.insert(1, korvi::isoLocalTime(t0 + ms));
        fields.insert(2, QStringLiteral("seen"));
        fields.insert(10, QString::number(ms));
        for (QString &x : fields)
            x = u'"' + x + u'"';
        return fields.join(u',').toUtf8() + "\r\n";
    };
    const QString tag1 = QString::fromLatin1(kTag1), tag2 = QString::fromLatin1(kTag2);
    QByteArray bytes =
        "\xEF\xBB\xBF\"event\",\"time\",\"note\",\"slot\",\"reader\",\"state\",\"tag\",\"box\","
        "\"value\",\"band\",\"elapsed_ms\",\"link\",\"model\"\r\n";
    bytes += row({"run", "", "", "start", tag1, "", "", "", "", ""}, 0);
    bytes += row({"link", "1", "Hall", "connected", "", "", "", "", "127.0.0.1:1", "QL"}, 20);
    bytes += row({"reading", "1", "Hall", "", tag1, "1", "high", "5", "127.0.0.1:1", "QL"}, 50);
    bytes += row({"reading", "1", "Hall", "", tag1, "1", "180", "5", "127.0.0.1:1", "QL"}, 100);
    bytes += row({"reading", "2", "Garage", "", tag2, "2", "100", "1", "127.0.0.1:2", "RM800"}, 200);
    bytes += row({"run", "", "", "stop", "", "", "", "", "", ""}, 400);
    const QString path = m_dir.filePath(QStringLiteral("touched.csv"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    // Closing flushes the bytes to disk before the replay opens the file.
    f.close();

    RecordingWindow rw;
    rw.w.OpenLayoutAtStart(m_layout);
    // At normal speed the last row, at 400 ms, ends the replay well within the five seconds
    // allowed.
    korvi::installReplay(rw.w, path, 1.0);
    QVERIFY(!messageBox(QStringLiteral("replayMessage")));
    QList<QList<int>> shown;
    connect(&rw.w, &TfrmMain::readingShown, this, [&shown](int slot, int box, int value) {
        shown << QList<int>{slot, box, value};
    });
    rw.startStop();
    QVERIFY(rw.w.isRunning());
    auto *note = rw.w.findChild<QLabel *>(QStringLiteral("mapNote"));
    QVERIFY(note && note->isVisible());
    QCOMPARE(note->text(), QStringLiteral("▶ Replay of touched.csv"));
    // At its end the replay stops by itself: Start comes back and the note says it ended.
    QTRY_VERIFY_WITH_TIMEOUT(!rw.w.isRunning(), 5000);
    QCOMPARE(rw.w.btnStart->text(), QStringLiteral("Start"));
    // Only the two readable readings arrive, in file order; the broken row leaves no trace here.
    QCOMPARE(shown, (QList<QList<int>>{{1, 1, 180}, {2, 2, 100}}));
    QVERIFY(note->isVisible());
    QCOMPARE(note->text(), QStringLiteral("Replay of touched.csv ended. Start plays it again."));
    QTRY_VERIFY(messageBox(QStringLiteral("replayMessage")));
    QCOMPARE(
        messageBox(QStringLiteral("replayMessage"))->text(),
        QStringLiteral("Replay of touched.csv: 1 row(s) could not be read and were skipped, the first at "
                       "line 4 (bad value)."));
    // Closed so that the later lookup, which searches all windows, cannot find this old box
    // instead of the new one.
    messageBox(QStringLiteral("replayMessage"))->close();

    // Start plays it again; Stop before its end leaves no note behind.
    shown.clear();
    rw.startStop();
    QVERIFY(rw.w.isRunning());
    rw.startStop();
    // The note stays after a replay that reached its end, but a replay stopped by hand hides it.
    QVERIFY(!rw.w.isRunning() && !note->isVisible());

    // A file that is no recording is said in a box at once, not only on a terminal.
    RecordingWindow other;
    other.w.OpenLayoutAtStart(m_layout);
    // The layout file itself is passed as the recording. The message must appear without a click
    // on Start.
    korvi::installReplay(other.w, m_layout, 1.0);
    QTRY_VERIFY(messageBox(QStringLiteral("replayMessage")));
    QVERIFY2(
        messageBox(QStringLiteral("replayMessage"))
            ->text()
            .startsWith(
                QStringLiteral("Replay of site.ini cannot be played: %1 is not a recording").arg(m_layout)),
        qPrintable(messageBox(QStringLiteral("replayMessage"))->text()));
    QCOMPARE(messageBox(QStringLiteral("replayMessage"))->windowModality(), Qt::NonModal);
    messageBox(QStringLiteral("replayMessage"))->close();
}

QTEST_MAIN(TestRecordWindow)
#include "tst_recordwindow.moc"
