// The replay's timeline in the window, used as a user does: Start clicked, the slider dragged
// and keys pressed in the timeline window, the reader table opened from the map menu; and the
// end of a replay, which keeps the map's last state until Start, edit mode or another layout.
#include "app/colours.h"
#include "app/frmmain.h"
#include "app/korviunit.h"
#include "monitor/colourscale.h"
#include "record/recordingcontrol.h"
#include "record/replaysource.h"
#include "record/replaytimeline.h"
#include "simfixture.h"
#include "support/recordinggenerator.h"
#include "support/scripteddialogs.h"
#include "support/userinput.h"
#include "views/historywindow.h"
#include "views/readertable.h"
#include "views/runviews.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QChart>
#include <QDateTimeAxis>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

using namespace recordtest;

namespace {

// The state at `elapsedMs` as the rows up to it leave it, read from the file's start.
korvi::ReplayState stateAt(const QString &path, qint64 elapsedMs)
{
    korvi::RecordReader reader;
    korvi::ReplayState state;
    if (!reader.open(path))
        return state;
    qint64 elapsed = 0;
    while (const std::optional<korvi::RecordRow> row = reader.next()) {
        elapsed = std::max(elapsed, row->elapsedMs);
        if (elapsed > elapsedMs || (row->event == korvi::RecordRow::Event::Run && row->state == u"stop"))
            break;
        state.apply(*row, elapsed);
    }
    return state;
}

QColor colourOf(const korvi::ReplaySlotState::Box &b)
{
    switch (korvi::BoxState(b.state)) {
    case korvi::BoxState::White:
        return korvi::colourFromText(korvi::kWhiteText);
    case korvi::BoxState::Grey:
        return korvi::colourFromText(korvi::kGreyText);
    case korvi::BoxState::Band:
        return korvi::colourFromText(korvi::kSignalBands[size_t(b.band - 1)].colourText);
    }
    return {};
}

struct ReplayWindow
{
    ReplayWindow(const QString &layout, const QString &recording, double speed)
    {
        w.setFileDialogs(std::make_unique<ScriptedDialogs>());
        views = new korvi::RunViews(w);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.OpenLayoutAtStart(layout);
        korvi::installReplay(w, recording, speed);
        timeline = w.findChild<korvi::ReplayTimeline *>();
        QVERIFY(timeline);
        // The progress bar stands while the recording is read, and goes when it is.
        QVERIFY(!timeline->progressBar()->isHidden());
        QTRY_VERIFY(timeline->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(timeline->slider()->isEnabled(), 20000); // the index is ready
        QVERIFY(timeline->progressBar()->isHidden());
    }
    ~ReplayWindow()
    {
        if (w.isRunning())
            w.btnStartClick();
    }
    // Slots of `readers` whose boxes on the map differ from `expected`, as "slot: box" texts.
    QStringList differences(const korvi::ReplayState &expected, int readers) const
    {
        QStringList wrong;
        for (int slot = 1; slot <= readers; ++slot) {
            const TKorviPanel *panel = w.statusPanel(slot);
            for (int b = 0; b < 2; ++b) {
                const TStatusBox *box = panel ? (b == 0 ? panel->pnl01 : panel->pnl02) : nullptr;
                const auto &e = expected.bySlot[size_t(slot)].boxes[size_t(b)];
                const QString text = korvi::BoxState(e.state) == korvi::BoxState::Band ? QString::number(e.value)
                                                                                       : QString();
                if (!box || !box->isVisible() || box->boxColour() != colourOf(e) || box->text() != text)
                    wrong << QStringLiteral("%1:%2").arg(slot).arg(b + 1);
            }
        }
        return wrong;
    }
    korvi::ReplaySource *replay() { return qobject_cast<korvi::ReplaySource *>(w.session().source()); }
    qint64 sliderMs() const { return qint64(timeline->slider()->value()) * korvi::ReplayTimeline::kUnitMs; }

    TfrmMain w;
    korvi::RunViews *views = nullptr;
    korvi::ReplayTimeline *timeline = nullptr;
};

} // namespace

class TestReplayTimeline : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void sliderKeysAndTableFollowTheMoment();
    void endOfAReplayHoldsTheMapUntilStartEditOrAnotherLayout();

private:
    QTemporaryDir m_dir;
    QString m_layout;
    QString m_recording;
    recordgen::Options m_options;
};

void TestReplayTimeline::initTestCase()
{
    m_options.readers = 6;
    m_options.durationMs = 20 * 60 * 1000;
    m_options.rate = 5;
    m_recording = m_dir.filePath(QStringLiteral("night.csv"));
    QVERIFY(recordgen::write(m_recording, m_options));
    QList<LayoutReader> readers;
    for (int slot = 1; slot <= m_options.readers; ++slot)
        readers << LayoutReader{recordgen::readerName(slot), slot % 2 ? 1 : 2, quint16(50000 + slot)};
    m_layout = writeLayout(m_dir, QStringLiteral("site.ini"), readers,
                           "[TAG01]\n01=" + recordgen::kTag1.toLatin1() + "\n[TAG02]\n01=" +
                               recordgen::kTag2.toLatin1() + "\n");
    QVERIFY(!m_layout.isEmpty());
}

void TestReplayTimeline::sliderKeysAndTableFollowTheMoment()
{
    ReplayWindow rw(m_layout, m_recording, 1.0);
    korvi::ReplayTimeline *timeline = rw.timeline;
    QCOMPARE(timeline->slider()->maximum(), int(m_options.durationMs / korvi::ReplayTimeline::kUnitMs));
    // The timeline stands beside the window: it covers neither the map nor any command.
    const QRect placed = timeline->frameGeometry();
    QList<QWidget *> controls{rw.w.pnl02};
    for (QWidget *c : rw.w.pnl01->findChildren<QWidget *>()) {
        if (qobject_cast<QComboBox *>(c) || c->findChildren<QWidget *>().isEmpty())
            controls << c;
    }
    for (const QWidget *c : controls) {
        if (!c->isVisible() || qobject_cast<const QComboBox *>(c->parentWidget()))
            continue;
        const QRect at(c->mapToGlobal(QPoint(0, 0)), c->size());
        QVERIFY2(!at.intersects(placed), qPrintable(QStringLiteral("%1 %2 under the timeline %3")
                                                        .arg(c->objectName(), QDebug::toString(at),
                                                             QDebug::toString(placed))));
    }

    userinput::click(rw.w.btnStart);
    QVERIFY(rw.w.isRunning() && rw.replay());
    QVERIFY(userinput::activate(timeline));
    userinput::key(timeline, Qt::Key_Space);
    QTRY_VERIFY(rw.replay()->isPaused());
    QCOMPARE(timeline->playButton()->text(), QStringLiteral("Play"));

    // Dragging the slider's handle shows the map of the moment it is let go at.
    korvi::TimelineSlider *slider = timeline->slider();
    const int y = slider->height() / 2 - 4;
    const QPoint handle(slider->xOfValue(slider->value()), y);
    userinput::press(slider, handle);
    for (int step = 1; step <= 10; ++step)
        userinput::move(slider, QPoint(handle.x() + (slider->width() * 6 / 10 - handle.x()) * step / 10, y));
    userinput::release(slider, QPoint(slider->width() * 6 / 10, y));
    QTRY_VERIFY(rw.sliderMs() > m_options.durationMs / 2);
    const qint64 dragged = rw.sliderMs();
    QTRY_COMPARE(rw.replay()->position(), dragged);
    const korvi::ReplayState atDrag = stateAt(m_recording, dragged);
    QTRY_COMPARE(rw.differences(atDrag, m_options.readers), QStringList());
    QVERIFY(rw.replay()->isPaused()); // a seek keeps the pause
    // The clock names the recording's date and time at that moment.
    const QString when = QDateTime::fromMSecsSinceEpoch(m_options.startWallMs + dragged, Qt::LocalTime)
                             .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QVERIFY2(timeline->clockLabel()->text().startsWith(when), qPrintable(timeline->clockLabel()->text()));

    // The reader table, opened from the map menu, shows that moment: the values the boxes show and
    // their ages on the replay's clock.
    userinput::click(rw.w.sclBaseView->viewport(), QPoint(5, 5), Qt::RightButton);
    QMenu *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QAction *table = nullptr;
    for (QAction *a : menu->actions())
        table = a->text() == QStringLiteral("Reader table") ? a : table;
    QVERIFY(table);
    QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(table).center());
    QTRY_VERIFY(rw.views->readerTable() && rw.views->readerTable()->isVisible());
    QAbstractItemModel *model = rw.views->readerTable()->model();
    model->sort(korvi::ReaderTableModel::Slot); // rows in slot order
    int compared = 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        const int slot = model->index(row, korvi::ReaderTableModel::Slot).data().toInt();
        const auto &box = atDrag.bySlot[size_t(slot)].boxes[0];
        if (korvi::BoxState(box.state) != korvi::BoxState::Band)
            continue;
        QCOMPARE(model->index(row, korvi::ReaderTableModel::Tag1Last).data().toString(), QString::number(box.value));
        QCOMPARE(model->index(row, korvi::ReaderTableModel::Tag1Age).data().toString(),
                 QString::number((dragged - box.readingMs) / 1000));
        ++compared;
    }
    QVERIFY(compared > 0);

    // The signal history of a reader, from the menu over its panel, ends at the replay's clock,
    // not at today's time.
    userinput::click(rw.w.statusPanel(1), QPoint(-1, -1), Qt::RightButton);
    menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QAction *history = nullptr;
    for (QAction *a : menu->actions())
        history = a->text() == QStringLiteral("Signal history of Reader 1") ? a : history;
    QVERIFY(history);
    QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(history).center());
    QTRY_VERIFY(rw.views->signalHistory(1) && rw.views->signalHistory(1)->isVisible());
    auto *axis = qobject_cast<QDateTimeAxis *>(rw.views->signalHistory(1)->chart()->axes(Qt::Horizontal).value(0));
    QVERIFY(axis);
    const qint64 shownEnd = axis->max().toMSecsSinceEpoch();
    QVERIFY2(shownEnd >= m_options.startWallMs + dragged && shownEnd <= m_options.startWallMs + dragged + 61000,
             qPrintable(axis->max().toString(Qt::ISODate)));

    // Keys in the timeline: right 10 s on, left 10 s back, Home the start, End the end.
    QVERIFY(userinput::activate(timeline));
    const struct
    {
        Qt::Key key;
        qint64 to;
    } keys[] = {{Qt::Key_Right, dragged + 10000},
                {Qt::Key_Left, dragged},
                {Qt::Key_Home, 0},
                {Qt::Key_End, m_options.durationMs},
                {Qt::Key_Left, m_options.durationMs - 10000}};
    for (const auto &k : keys) {
        userinput::key(timeline, k.key);
        QTRY_COMPARE(rw.replay()->position(), k.to);
        QTRY_COMPARE(rw.differences(stateAt(m_recording, k.to), m_options.readers), QStringList());
        QCOMPARE(rw.sliderMs(), k.to);
    }

    // The speed list: ×2 chosen in its list (opened with the mouse, the next entry taken with the
    // keys) applies to the replay going on.
    userinput::click(timeline->speedBox());
    QTRY_VERIFY(QApplication::activePopupWidget());
    QAbstractItemView *list = timeline->speedBox()->view();
    QCOMPARE(list->model()->index(timeline->speedBox()->currentIndex() + 1, 0).data().toString(),
             QStringLiteral("×2"));
    userinput::key(list, Qt::Key_Down);
    userinput::key(list, Qt::Key_Return);
    QTRY_COMPARE(rw.replay()->speed(), 2.0);

    // Space plays on from there; Stop and Start again play from the slider's place.
    userinput::key(timeline, Qt::Key_Space);
    QTRY_VERIFY(!rw.replay()->isPaused());
    QCOMPARE(timeline->playButton()->text(), QStringLiteral("Pause"));
    userinput::click(rw.w.btnStart);
    QVERIFY(!rw.w.isRunning());
    const qint64 stoppedAt = rw.sliderMs();
    QVERIFY(stoppedAt >= m_options.durationMs - 10000);
    userinput::click(rw.w.btnStart);
    QVERIFY(rw.w.isRunning());
    QVERIFY(rw.replay()->position() >= stoppedAt);
}

void TestReplayTimeline::endOfAReplayHoldsTheMapUntilStartEditOrAnotherLayout()
{
    // A short recording: Hall shows TAG 1 and TAG 2, then TAG 1 goes stale; Garage shows TAG 1;
    // Attic never reports.
    const qint64 t0 = 1797498000000;
    korvi::RecordFormatter f;
    korvi::RunStarted started{{0, t0}, recordgen::kTag1, recordgen::kTag2, {}};
    for (int slot = 1; slot <= 3; ++slot)
        started.devices.append({slot, recordgen::readerName(slot), 1, QStringLiteral("127.0.0.1:%1").arg(50000 + slot)});
    QByteArray bytes = korvi::RecordFormatter::header() + f.runStarted(started);
    auto at = [t0](quint32 ms) { return korvi::EventTime{ms, t0 + ms}; };
    for (int slot = 1; slot <= 3; ++slot)
        bytes += f.linkChanged({at(10), slot, korvi::LinkState::Connected});
    bytes += f.reading({at(100), 1, 1, recordgen::kTag1.toLatin1(), 180, 5});
    bytes += f.reading({at(200), 1, 2, recordgen::kTag2.toLatin1(), 120, 2});
    bytes += f.reading({at(300), 2, 1, recordgen::kTag1.toLatin1(), 230, 8});
    bytes += f.boxChanged({at(10200), 1, 1, korvi::BoxState::Grey, 0, 0, true});
    bytes += f.reading({at(10900), 2, 1, recordgen::kTag1.toLatin1(), 95, 1});
    bytes += f.runStopped({at(12000)});
    const QString path = m_dir.filePath(QStringLiteral("short.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    const QString layout =
        writeLayout(m_dir, QStringLiteral("three.ini"),
                    {{recordgen::readerName(1), 1, 50001}, {recordgen::readerName(2), 1, 50002},
                     {recordgen::readerName(3), 1, 50003}});

    ReplayWindow rw(layout, path, 100.0);
    const korvi::ReplayState last = stateAt(path, 12000);
    QCOMPARE(korvi::BoxState(last.bySlot[1].boxes[0].state), korvi::BoxState::Grey); // stale at the end
    for (int round = 0; round < 2; ++round) {
        userinput::click(rw.w.btnStart);
        QVERIFY(rw.w.isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!rw.w.isRunning(), 10000);
        QCOMPARE(rw.w.btnStart->text(), QStringLiteral("Start"));
        // The last frame stays: boxes, colours and staleness as at the last row; no markers.
        QCOMPARE(rw.differences(last, 3), QStringList());
        for (int slot = 1; slot <= 3; ++slot)
            QVERIFY(!rw.w.unit(slot)->isVisible());
        auto *note = rw.w.findChild<QLabel *>(QStringLiteral("mapNote"));
        QVERIFY(note && note->isVisible());
        QCOMPARE(note->text(), QStringLiteral("Replay of short.csv ended. Start plays it again."));
        QCOMPARE(rw.sliderMs(), 12000);
        QTest::qWait(300); // it holds, nothing takes it down a moment later
        QCOMPARE(rw.differences(last, 3), QStringList());
        // Round 0 goes on with Start (from the start again: the slider stands at the end).
    }
    // A key in the timeline after the end brings the replay back, paused at that moment.
    QVERIFY(userinput::activate(rw.timeline));
    userinput::key(rw.timeline, Qt::Key_Left);
    QTRY_VERIFY(rw.w.isRunning());
    QVERIFY(rw.replay() && rw.replay()->isPaused());
    QCOMPARE(rw.replay()->position(), 2000);
    QTRY_COMPARE(rw.differences(stateAt(path, 2000), 3), QStringList());
    userinput::key(rw.timeline, Qt::Key_Space); // plays on to the end, which holds again
    QTRY_VERIFY_WITH_TIMEOUT(!rw.w.isRunning() && rw.w.holdsRunMap(), 10000);
    QCOMPARE(rw.differences(last, 3), QStringList());

    // Edit mode puts the markers back.
    QVERIFY(userinput::activate(&rw.w));
    userinput::click(rw.w.btn_Edit);
    QVERIFY(!rw.w.statusPanel(1));
    for (int slot = 1; slot <= 3; ++slot)
        QVERIFY(rw.w.unit(slot)->isVisible());
    QVERIFY(rw.w.findChild<QLabel *>(QStringLiteral("mapNote"))->isVisible()); // the note stays

    // Another layout does so too.
    userinput::click(rw.w.btn_Cancel); // back to view mode
    userinput::click(rw.w.btnStart);
    QTRY_VERIFY_WITH_TIMEOUT(!rw.w.isRunning() && rw.w.statusPanel(1), 10000);
    rw.w.OpenLayoutAtStart(m_layout);
    QVERIFY(!rw.w.statusPanel(1));
    QVERIFY(rw.w.unit(1)->isVisible());
}

QTEST_MAIN(TestReplayTimeline)
#include "tst_replaytimeline.moc"
