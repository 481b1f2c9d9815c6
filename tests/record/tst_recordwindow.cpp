// Recording and replay in the window, used as a user does: the map's right-click menu, Start and
// Stop clicked, against the reader simulator on 127.0.0.1.
#include "app/colours.h"
#include "monitor/colourscale.h"
#include "app/frmmain.h"
#include "app/korviunit.h"
#include "monitor/runengine.h"
#include "record/recordformat.h"
#include "record/recordingcontrol.h"
#include "record/replaysource.h"
#include "simfixture.h"
#include "support/scripteddialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>

using namespace recordtest;

namespace {

struct RecordingWindow
{
    RecordingWindow()
    {
        auto d = std::make_unique<ScriptedDialogs>();
        dialogs = d.get();
        w.setFileDialogs(std::move(d));
        recording = new korvi::RecordingControl(w);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
    }
    ~RecordingWindow()
    {
        if (w.isRunning())
            w.btnStartClick();
    }

    void click(QWidget *target, Qt::MouseButton button = Qt::LeftButton, QPoint at = {})
    {
        const QPoint local = at.isNull() ? target->rect().center() : at;
        QTest::mouseClick(w.windowHandle(), button, {}, target->mapTo(&w, local));
    }
    // Right-click on an empty spot of the map; returns the menu that opened.
    QMenu *openMapMenu()
    {
        click(w.sclBaseView->viewport(), Qt::RightButton, QPoint(5, 5));
        QMenu *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        return menu;
    }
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
        QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(action).center());
    }
    void startStop() { click(w.btnStart); }
    TStatusBox *box(int slot, int b) const
    {
        TKorviPanel *p = w.statusPanel(size_t(slot));
        return p ? (b == 1 ? p->pnl01 : p->pnl02) : nullptr;
    }
    bool showsBand(int slot, int b) const
    {
        const TStatusBox *x = box(slot, b);
        return x && x->boxColour() != korvi::colourFromText(korvi::kWhiteText) &&
               x->boxColour() != korvi::colourFromText(korvi::kGreyText);
    }

    TfrmMain w;
    ScriptedDialogs *dialogs = nullptr;
    korvi::RecordingControl *recording = nullptr;
};

QStringList recordings(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name);
}

QColor colourOf(const korvi::RunEngine::BoxStatus &s)
{
    switch (s.state) {
    case korvi::BoxState::White:
        return korvi::colourFromText(korvi::kWhiteText);
    case korvi::BoxState::Grey:
        return korvi::colourFromText(korvi::kGreyText);
    case korvi::BoxState::Band:
        return korvi::colourFromText(korvi::kSignalBands[size_t(s.band - 1)].colourText);
    }
    return {};
}

QMessageBox *messageBox(const QString &name)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->objectName() == name && top->isVisible())
            return qobject_cast<QMessageBox *>(top);
    }
    return nullptr;
}

} // namespace

class TestRecordWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void menuTurnsRecordingOnAndOff();
    void unwritableFolderIsToldOnceAndTheRunGoesOn();
    void replayEndsInTheLiveRunsColours();

private:
    QTemporaryDir m_dir;
    Sim m_sim;
    QString m_layout;
};

void TestRecordWindow::initTestCase()
{
    QVERIFY(m_sim.start(m_dir, {"--reader", "model=QL,tcp=0,tag=2010072910309001:90-230/9:20", "--reader",
                                "model=RM800,tcp=0,tag=2010072910309002:100-200/5:10,tag=2010072910309001:"
                                "60:2"}));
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
    QTest::keyClick(menu, Qt::Key_Escape);

    // Every Start writes its own file, named after the layout and the start time.
    for (int run = 0; run < 2; ++run) {
        rw.startStop();
        QVERIFY(rw.w.isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(rw.showsBand(1, 1), 10000);
        rw.startStop();
        QVERIFY(!rw.w.isRunning());
    }
    QTRY_COMPARE_WITH_TIMEOUT(recordings(folder).size(), 2, 5000);
    const QRegularExpression name(QStringLiteral("^site-\\d{8}-\\d{6}(-2)?\\.csv$"));
    for (const QString &file : recordings(folder)) {
        QVERIFY2(name.match(file).hasMatch(), qPrintable(file));
        korvi::RecordReader reader;
        QVERIFY(reader.open(QDir(folder).filePath(file)));
        // The file is finished in the background once the run stops.
        QList<korvi::RecordRow> rows;
        QTRY_VERIFY_WITH_TIMEOUT(rw.recording->currentRecorder() && rw.recording->currentRecorder()->isDone(),
                                 5000);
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
    rw.startStop();
    QTRY_VERIFY_WITH_TIMEOUT(rw.showsBand(1, 1), 10000);
    rw.startStop();
    QCOMPARE(recordings(folder).size(), 2);
}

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
    QVERIFY(box->text().contains(QStringLiteral("could not be created (No such file or directory)")));
    QVERIFY(box->text().endsWith(QStringLiteral("The run goes on without recording.")));
    QCOMPARE(box->windowModality(), Qt::NonModal);
    QVERIFY(!QApplication::activeModalWidget());
    // The run goes on and shows readings.
    QTRY_VERIFY_WITH_TIMEOUT(rw.showsBand(1, 1), 10000);
    QVERIFY(rw.w.isRunning());
    box->close();
    QTest::qWait(1200);
    QVERIFY(!messageBox(QStringLiteral("recordingMessage"))); // told once
    rw.startStop();
}

void TestRecordWindow::replayEndsInTheLiveRunsColours()
{
    const QString folder = m_dir.filePath(QStringLiteral("replay"));
    QVERIFY(QDir().mkpath(folder));

    // The live run, recorded; what its boxes showed at Stop is kept.
    QMap<QPair<int, int>, QColor> live;
    {
        RecordingWindow rw;
        rw.w.OpenLayoutAtStart(m_layout);
        rw.recording->setFolder(folder);
        QObject::connect(&rw.w.session(), &korvi::RunSession::sourceCreated, &rw.w, [&live](korvi::RunEventSource *source) {
            auto *engine = qobject_cast<korvi::RunEngine *>(source);
            QObject::connect(source, &korvi::RunEventSource::runStopped, source, [engine, &live] {
                for (int slot : {1, 2, 3}) {
                    for (int b : {1, 2})
                        live[{slot, b}] = colourOf(engine->boxStatus(slot, b));
                }
            });
        });
        rw.startStop();
        QTRY_VERIFY_WITH_TIMEOUT(rw.showsBand(1, 1) && rw.showsBand(2, 2), 10000);
        QTest::qWait(1500);
        rw.startStop();
        QTRY_VERIFY_WITH_TIMEOUT(rw.recording->currentRecorder()->isDone(), 5000);
    }
    QCOMPARE(live.size(), 6);
    QCOMPARE(live.value(qMakePair(3, 1)), korvi::colourFromText(korvi::kWhiteText)); // the refused reader
    const QStringList files = recordings(folder);
    QCOMPARE(files.size(), 1);
    const QString recording = QDir(folder).filePath(files.first());

    // The replay, ten times as fast, through the window's own Start.
    RecordingWindow rw;
    rw.w.OpenLayoutAtStart(m_layout);
    korvi::installReplay(rw.w, recording, 10.0);
    korvi::ReplaySource *replay = nullptr;
    QObject::connect(&rw.w.session(), &korvi::RunSession::sourceCreated, &rw.w, [&replay](korvi::RunEventSource *source) {
        replay = qobject_cast<korvi::ReplaySource *>(source);
    });
    rw.startStop();
    QVERIFY(rw.w.isRunning() && replay);
    QTRY_VERIFY_WITH_TIMEOUT(replay->hasEnded(), 10000);
    for (auto it = live.cbegin(); it != live.cend(); ++it)
        QTRY_COMPARE(rw.box(it.key().first, it.key().second)->boxColour(), it.value());
    QVERIFY(!messageBox(QStringLiteral("replayMessage"))); // a whole file, nothing skipped
    rw.startStop();
    QVERIFY(!rw.w.isRunning());

    // Against a layout whose second reader has another name, its rows are skipped and counted.
    RecordingWindow other;
    other.w.OpenLayoutAtStart(writeLayout(
        m_dir, QStringLiteral("other.ini"),
        {{QStringLiteral("Hall"), 1, refusingPort()}, {QStringLiteral("Shed"), 2, refusingPort()}}));
    korvi::installReplay(other.w, recording, 10.0);
    other.startStop();
    QTRY_VERIFY_WITH_TIMEOUT(messageBox(QStringLiteral("replayMessage")), 10000);
    QVERIFY2(
        messageBox(QStringLiteral("replayMessage"))->text().contains(QStringLiteral("rows were skipped")),
        qPrintable(messageBox(QStringLiteral("replayMessage"))->text()));
    QCOMPARE(other.box(2, 2)->boxColour(), korvi::colourFromText(korvi::kWhiteText));
    other.startStop();
}

QTEST_MAIN(TestRecordWindow)
#include "tst_recordwindow.moc"
