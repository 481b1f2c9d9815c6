// Site health in the window as a user meets it: a replay of a recording in which one reader goes
// silent shows the alert as an outline on its panel and in the "Site health…" list, without
// touching the layout's baseline; "Reference tags…" writes its section and nothing else.
#include "record/simfixture.h"
#include "support/scripteddialogs.h"
#include "support/userinput.h"

#include "app/frmmain.h"
#include "app/korviunit.h"
#include "health/healthcontrol.h"
#include "health/healthwatch.h"
#include "record/recordformat.h"
#include "record/recordingcontrol.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFrame>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTreeWidget>

using namespace recordtest;

namespace {

// Start of the recorded run in milliseconds since the epoch, 2027-01-01T09:00Z. Each time below is
// a pair: milliseconds into the run, and the same offset added to this.
constexpr qint64 kT0 = 1798794000000;

// Hall reports every second for three minutes; Lobby for its first 20 seconds, then nothing
// while its link stays up.
QString writeRecording(const QTemporaryDir &dir)
{
    // One formatter writes the events in time order, from the run's start to its stop.
    korvi::RecordFormatter format;
    QByteArray text = korvi::RecordFormatter::header();
    korvi::RunStarted start;
    start.time = {0, kT0};
    start.tag1 = QString::fromLatin1(kTag1);
    start.devices = {{1, QStringLiteral("Hall"), 1, QStringLiteral("127.0.0.1:1")},
                     {2, QStringLiteral("Lobby"), 1, QStringLiteral("127.0.0.1:2")}};
    text += format.runStarted(start);
    // Both links come up 5 ms into the run and no later event closes one, so Lobby's quiet cannot
    // be taken for a lost link.
    for (int slot = 1; slot <= 2; ++slot)
        text += format.linkChanged({{quint32(5), kT0 + 5}, slot, korvi::LinkState::Connected});
    // The slot number is added to the milliseconds, so two readings of one second never share a
    // time: second 3 gives 3001 for Hall and 3002 for Lobby. Lobby's last reading is at 19002 and
    // Hall's at 179001, which leaves Hall reporting alone for about 160 s, the contrast a silent
    // reader is judged by.
    for (int s = 1; s < 180; ++s)
        for (int slot = 1; slot <= (s < 20 ? 2 : 1); ++slot)
            text += format.reading({{quint32(s * 1000 + slot), kT0 + s * 1000 + slot}, slot, 1, kTag1, 150, 5});
    text += format.runStopped({{180000, kT0 + 180000}});
    const QString path = dir.filePath(QStringLiteral("night.csv"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    return path;
}

struct HealthWindow
{
    HealthWindow(const QString &layout)
    {
        auto d = std::make_unique<ScriptedDialogs>();
        w.setFileDialogs(std::move(d));
        w.OpenLayoutAtStart(layout);
        health = new korvi::HealthControl(w);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
    }
    // Runs before the members are destroyed, so a run still going is stopped while the window
    // exists. The button is clicked only during a run, as it is also the one that starts a run.
    ~HealthWindow()
    {
        if (w.isRunning())
            userinput::click(w.btnStart);
    }
    // Right-clicks near the corner of the map and clicks the entry whose text equals `text`
    // exactly, so callers pass the translated string. Returns null if no menu opened or no entry
    // matches.
    QAction *fromMapMenu(const QString &text)
    {
        userinput::click(w.sclBaseView->viewport(), QPoint(5, 5), Qt::RightButton);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return nullptr;
        for (QAction *a : menu->actions())
            if (a->text() == text) {
                QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(a).center());
                return a;
            }
        // Without this an unmatched menu would stay open and take the test's next clicks.
        menu->close();
        return nullptr;
    }

    TfrmMain w;
    korvi::HealthControl *health = nullptr;
};

// Only visible windows count, so a dialog that is closed but not yet deleted reads as gone.
QWidget *topLevel(const QString &name)
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->objectName() == name && top->isVisible())
            return top;
    return nullptr;
}

} // namespace

class TestHealthWindow : public QObject
{
    Q_OBJECT
private slots:
    void replayShowsASilentReader();
    void referenceTagsWriteTheirSectionOnly();
};

void TestHealthWindow::replayShowsASilentReader()
{
    // Declared before the window, so the folder is removed only after the window has been
    // destroyed.
    QTemporaryDir dir;
    // Names, slots and ports are those of the devices in writeRecording().
    const QString layout = writeLayout(dir, QStringLiteral("ward.ini"), {{QStringLiteral("Hall"), 1, 1}, {QStringLiteral("Lobby"), 1, 2}});
    HealthWindow hw(layout);
    hw.health->setReplay(true);
    korvi::installReplay(hw.w, writeRecording(dir), 20);
    QVERIFY(hw.fromMapMenu(korvi::HealthControl::tr("Watch site health")));
    QVERIFY(hw.health->isOn());

    userinput::click(hw.w.btnStart);
    QFrame *outline = nullptr;
    // Looked up anew on each poll, since the outline may not exist until the alert is raised.
    QTRY_VERIFY_WITH_TIMEOUT((outline = hw.w.findChild<QFrame *>(QStringLiteral("healthOutline2"))) && outline->isVisible(),
                             15000);
    QVERIFY(outline->styleSheet().contains(QStringLiteral("#d01010")));
    QVERIFY(outline->toolTip().contains(QStringLiteral("no reports")));
    // Around Lobby's panel, on no control of it.
    QWidget *panel = hw.w.statusPanel(2);
    // The outline stands 3 pixels outside the panel on each side: a panel at (10, 10) of 100x50
    // has an outline at (7, 7) of 106x56.
    QCOMPARE(outline->geometry().adjusted(3, 3, -3, -3), panel->geometry());
    // Clicks pass through the outline to whatever lies beneath it.
    QVERIFY(outline->testAttribute(Qt::WA_TransparentForMouseEvents));
    QVERIFY(!hw.w.findChild<QFrame *>(QStringLiteral("healthOutline1")));

    QVERIFY(hw.fromMapMenu(korvi::HealthControl::tr("Site health…")));
    QWidget *list = nullptr;
    QTRY_VERIFY((list = topLevel(QStringLiteral("siteHealthWindow"))));
    auto *tree = list->findChild<QTreeWidget *>(QStringLiteral("alertList"));
    QCOMPARE(tree->topLevelItemCount(), 1);
    QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("2 Lobby"));
    QCOMPARE(tree->topLevelItem(0)->text(1), korvi::HealthControl::tr("reader silent"));

    // The end of the replay ends the alert; a replay never writes the layout's baseline.
    QTRY_VERIFY_WITH_TIMEOUT(!hw.w.isRunning() || tree->topLevelItem(0)->text(4) != korvi::HealthControl::tr("open"), 20000);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("ward.health.json"))));
}

void TestHealthWindow::referenceTagsWriteTheirSectionOnly()
{
    QTemporaryDir dir;
    const QString layout = writeLayout(dir, QStringLiteral("ward.ini"), {{QStringLiteral("Hall"), 1, 1}});
    QFile file(layout);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Taken before the window opens the layout, so a change made merely by opening it would show
    // too.
    const QByteArray before = file.readAll();
    file.close();
    HealthWindow hw(layout);
    QVERIFY(hw.fromMapMenu(korvi::HealthControl::tr("Reference tags…")));
    QWidget *dialog = nullptr;
    QTRY_VERIFY((dialog = topLevel(QStringLiteral("referenceTagsDialog"))));
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    userinput::activate(dialog);
    userinput::type(dialog->findChild<QPlainTextEdit *>(), QStringLiteral("REF0000000000001"));
    // Return starts a new line in the text field; each line is one tag.
    userinput::key(dialog, Qt::Key_Return);
    userinput::type(dialog->findChild<QPlainTextEdit *>(), QStringLiteral("REF0000000000002"));
    auto *buttons = dialog->findChild<QDialogButtonBox *>();
    userinput::click(buttons->button(QDialogButtonBox::Ok));
    // The file is read only once the dialog has gone, when OK has been handled.
    QTRY_VERIFY(!topLevel(QStringLiteral("referenceTagsDialog")));

    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray after = file.readAll();
    file.close();
    // Checked first, because the cut at before.size() below means something only if the old bytes
    // still lead the file.
    QVERIFY2(after.startsWith(before), after.constData());
    QCOMPARE(after.mid(before.size()), QByteArray("[REFTAGS]\n01=REF0000000000001\n02=REF0000000000002\n"));
    // The window knows its own write: a Save after it asks nothing about other writers.
    QString error;
    QVERIFY2(hw.w.setPlanScale(40, &error), qPrintable(error));
}

QTEST_MAIN(TestHealthWindow)
#include "tst_healthwindow.moc"
