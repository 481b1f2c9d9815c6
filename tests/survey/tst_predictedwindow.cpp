// The predicted coverage window, driven as a user does: opened from the coverage window, a
// reader dragged, a proposed reader placed and added to the layout through edit mode and Save,
// readers suggested, the map exported.
#include "monitor/monitorfixture.h"
#include "support/scripteddialogs.h"
#include "support/userinput.h"

#include "app/picturebox.h"
#include "layout/layoutsnapshot.h"
#include "survey/coveragewindow.h"
#include "survey/predictedwindow.h"
#include "survey/surveycontroller.h"
#include "survey/surveyfile.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QLineF>
#include <QMenu>
#include <QPushButton>

#include <cmath>

using namespace monitortest;

namespace {

// Opening for write alone creates the file or empties an old one, but it does not make a missing
// folder. The result is true only when the whole of `bytes` was taken.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A file that cannot be opened gives an empty array, the same as an empty file. The tests keep the
// bytes from before a step and compare them with a second read after it.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Right-clicks at `mapPos`, a point in imgMap's own coordinates, and clicks the entry whose whole
// text equals `entry`. False when no menu opens within two seconds, or when the entry is absent or
// disabled.
bool chooseFromMapMenu(TfrmMain *w, QPoint mapPos, const QString &entry)
{
    userinput::click(w->imgMap, mapPos, Qt::RightButton);
    QMenu *menu = nullptr;
    // The lambda stores the popup as well as testing for it, so `menu` is set once the wait
    // succeeds. The wait keeps events running, which the menu needs to appear.
    if (!QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())); }, 2000))
        return false;
    for (QAction *action : menu->actions()) {
        if (action->text() == entry && action->isEnabled()) {
            QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(action).center());
            return true;
        }
    }
    // A menu left open would be the active popup for the next step and take its clicks.
    menu->close();
    return false;
}

// Opens the list and walks from the current row to `index` with the arrow keys, then takes it with
// Return. From row 0 to row 1 that is one Down; with `index` already current, only Return is sent.
// QFAIL leaves this helper alone: the failure is recorded, but the calling test runs on.
void pickFromCombo(QComboBox *box, int index)
{
    userinput::click(box);
    QWidget *popup = nullptr;
    if (!QTest::qWaitFor([&] { return (popup = QApplication::activePopupWidget()); }, 2000))
        QFAIL("the combo box's list did not open");
    const int from = box->currentIndex();
    for (int i = from; i < index; ++i)
        QTest::keyClick(popup->windowHandle(), Qt::Key_Down);
    for (int i = from; i > index; --i)
        QTest::keyClick(popup->windowHandle(), Qt::Key_Up);
    QTest::keyClick(popup->windowHandle(), Qt::Key_Return);
}

// West and East stand at 56,56 and 416,56 (marker centres). The survey covers the left part of
// the plan only, so most of the plan is far from every point.
const QPoint kWest(56, 56), kEast(416, 56);

// The made-up signal law: 225 up to 30 px from the reader, then 90 less for every tenfold
// distance, so 135 at 300 px. The lower limit of 30 also keeps the logarithm away from zero at the
// reader itself.
double lawAt(QPoint reader, QPoint p)
{
    return 225 - 90 * std::log10(std::max(QLineF(reader, p).length(), 30.0) / 30);
}

// Builds the survey on a 50 px grid: x from 40 to 440 and y from 40 to 290, nine by six, so 54
// points. Every point gives two rows, one for each reader, with the same number, place and time.
// Nothing is random, so each run gets the same bytes.
QByteArray surveyBytes()
{
    QByteArray bytes = QByteArray(korvi::kSurveyHeader) + "\n";
    int n = 0;
    for (int y = 40; y <= 300; y += 50)
        for (int x = 40; x <= 440; x += 50) {
            ++n;
            const QByteArray head = QByteArray::number(n) + ',' + QByteArray::number(x) + ',' + QByteArray::number(y) +
                                    ",2026-12-16T09:00:00.000+01:00,";
            // At 40,40 West's law gives 225, the disturbance adds about 7.8 and the noise takes 1,
            // so the row says 232. East, 376 px away, gets 133 there.
            const auto row = [&](int slot, const char *name, QPoint reader) {
                // A smooth disturbance the law does not know (as walls and furniture give), and a
                // little noise.
                const int v = int(std::lround(lawAt(reader, {x, y}) + 16 * std::sin(x / 70.0) * std::cos(y / 90.0) +
                                              ((x * 7 + y * 3) % 5 - 2) * 0.5));
                // Under 80 the value fields stay empty and the 3 becomes 0. Both forms have the
                // same number of commas, so the columns after them stay in place.
                return head + QByteArray::number(slot) + ',' + name + ',' +
                       (v < 80 ? QByteArray(",0,,,,0,,") : QByteArray::number(v) + ",3," + QByteArray::number(v) + ',' +
                                                              QByteArray::number(v) + ',' + QByteArray::number(v) + ",0,,") +
                       "\n";
            };
            bytes += row(1, "West", kWest) + row(2, "East", kEast);
        }
    return bytes;
}

struct Site
{
    // Both files must be on disk before the layout is opened, and the scripted dialogs and the
    // survey controller are in place by then too.
    Site()
    {
        layout = QDir(dir.path()).filePath("site.ini");
        // Left and Top are a marker's upper left corner, 16 px before its centre: 40 gives West's
        // 56, and 400 gives East's 416.
        writeBytes(layout, "[KORVI001]\nName=West\nCommunication=127.0.0.1:1\nTop=40\nLeft=40\nType=1\n"
                           "[KORVI002]\nName=East\nCommunication=127.0.0.1:2\nTop=40\nLeft=400\nType=2\n"
                           "[TAG01]\n01=" +
                               kTag1.toLatin1() + "\n");
        writeBytes(QDir(dir.path()).filePath("site.survey.csv"), surveyBytes());
        w = win.w.get();
        auto d = std::make_unique<ScriptedDialogs>();
        // The plain pointer is taken before the move, as `d` is empty afterwards. The tests use it
        // to set answers and read errors while the window holds the dialogs.
        answers = d.get();
        w->setFileDialogs(std::move(d));
        survey = new korvi::SurveyController(*w);
        w->OpenLayoutAtStart(layout);
        w->show();
    }
    // Goes the user's way: map menu, coverage window, its button for the prediction. Returns null
    // as soon as a step fails, so callers check the result first. The right-click at 500,420 is
    // well clear of both markers.
    korvi::PredictedWindow *openPredicted()
    {
        if (!chooseFromMapMenu(w, {500, 420}, "Coverage map"))
            return nullptr;
        korvi::CoverageWindow *coverage = survey->coverageWindow();
        if (!coverage || !QTest::qWaitForWindowExposed(coverage))
            return nullptr;
        userinput::click(coverage->predictedButton);
        korvi::PredictedWindow *p = coverage->predictedWindow();
        return p && QTest::qWaitForWindowExposed(p) ? p : nullptr;
    }
    // The view's point for a plan point: the view paints the plan at its own size.
    static QPoint at(korvi::PredictedWindow *p, QPoint plan) { return p->view->mapFrom(p->view, plan); }

    // Declared before `win`, so it is destroyed after it: the window goes while its folder still
    // exists.
    QTemporaryDir dir;
    QString layout;
    Window win;
    TfrmMain *w = nullptr;
    ScriptedDialogs *answers = nullptr;
    korvi::SurveyController *survey = nullptr;
};

} // namespace

// Each test builds its own Site, with a new folder, window and survey, so none depends on what
// another left behind.
class TstPredictedWindow : public QObject
{
    Q_OBJECT
private slots:
    void predictsTheWholePlanAndFollowsADrag()
    {
        Site site;
        QVERIFY(QTest::qWaitForWindowExposed(site.w));
        korvi::PredictedWindow *p = site.openPredicted();
        QVERIFY(p);
        // Held as a reference: the checks after the drag and the reset read the window's current
        // map through it.
        const korvi::PredictedMap &map = p->map();
        // Both readers fitted; values far from every point (beyond the measured map's 120 px),
        // where the prediction is unsure.
        QCOMPARE(map.readerSlots(), (QList<int>{1, 2}));
        // The map is asked by cell and not by plan pixel, so each plan coordinate below is divided
        // by the cell size.
        const int cell = int(map.cell());
        const QPoint far(500, 450); // 160 px from the nearest point
        QVERIFY2(!std::isnan(map.value(0, far.x() / cell, far.y() / cell)),
                 qPrintable(QStringLiteral("plan %1 x %2, cell %3, East %4 + %5 log, floor %6").arg(map.plan().width()).arg(map.plan().height()).arg(cell).arg(p->model().reader(2)->offset).arg(p->model().reader(2)->slope).arg(p->model().reader(2)->floor)));
        // East is about 403 px away and West about 594, so the law gives some 123 against 108.
        QCOMPARE(map.bestSlot(far.x() / cell, far.y() / cell), 2);
        // 240,140 is itself a point of the survey grid, so the prediction must be surer there than
        // at `far`.
        QVERIFY(map.deviation(0, far.x() / cell, far.y() / cell) > map.deviation(0, 240 / cell, 140 / cell));
        QVERIFY(!p->scene().unsure.isNull() && qAlpha(p->scene().unsure.pixel(far.x() / cell, far.y() / cell)) > 0);
        // The held-out check finishes some time after the window opens; its label and figures are
        // read only once it is ready.
        QTRY_VERIFY_WITH_TIMEOUT(p->honestyReady(), 30000);
        QVERIFY2(p->honestyLabel->text().startsWith("Held out"), qPrintable(p->honestyLabel->text()));
        // The readings stray from the plain law by up to about 17, so an error below 4 asks for
        // more than a rough fit of that law.
        QVERIFY(p->summary().honesty.rms < 4);

        // East dragged to the right: the prediction at its new place is its strongest, the
        // layout and its file stay as they were.
        const QByteArray layoutBytes = readBytes(site.layout);
        // Copied before the drag, since `map` shows the new values afterwards. By the law this
        // spot goes from about 123 to 225, far more than the 20 asked for below.
        const float before = map.value(2, far.x() / cell, far.y() / cell);
        // The marker is gripped at its centre, so its centre must end exactly at `far`. The move
        // in between makes it a drag with steps and not one jump.
        userinput::press(p->view, kEast);
        userinput::move(p->view, kEast + QPoint(100, 0));
        userinput::move(p->view, far);
        userinput::release(p->view, far);
        QCOMPARE(map.positionOf(2), QPointF(far));
        QVERIFY(map.isMoved(2));
        QVERIFY(map.value(2, far.x() / cell, far.y() / cell) > before + 20);
        QVERIFY(p->noteLabel->text().contains("East moved in the prediction only"));
        // Index 1 is the second device, East, still at its saved Left of 400.
        QCOMPARE(site.w->layoutSnapshot().devices[1].SavedLeft, 400);
        QCOMPARE(readBytes(site.layout), layoutBytes);
        // The view draws the scene it shows: East's marker at its new place.
        QCOMPARE(p->scene().coverage.readers[1].centre, far);
        userinput::click(p->resetButton);
        QVERIFY(!map.isMoved(2));
        QCOMPARE(map.positionOf(2), QPointF(kEast));
    }

    void proposedReaderIsAddedOnlyThroughEditAndSave()
    {
        Site site;
        QVERIFY(QTest::qWaitForWindowExposed(site.w));
        korvi::PredictedWindow *p = site.openPredicted();
        QVERIFY(p);
        const QByteArray layoutBytes = readBytes(site.layout);
        // There is nothing to add until a reader has been proposed.
        QVERIFY(!p->addButton->isEnabled());
        userinput::click(p->proposeButton);
        const QPoint spot(480, 400);
        userinput::click(p->view, spot);
        // A copy, so it still names the new reader's slot in the checks that follow. The proposal
        // comes last, after the two readers of the layout.
        const QList<int> placed = p->map().readerSlots();
        QCOMPARE(placed.size(), 3);
        QVERIFY(p->map().isProposed(placed.last()));
        QCOMPARE(p->map().positionOf(placed.last()), QPointF(spot));
        QCOMPARE(p->scene().proposed, (QList<QPointF>{QPointF(spot)}));
        // Drawn hollow: the marker's inside shows the map, its outline the proposal's colour.
        const QImage shown = p->view->grab().toImage();
        // The outline is sampled 16 px right of the centre, the marker's half width.
        QCOMPARE(shown.pixelColor(spot + QPoint(16, 0)), QColor(200, 0, 120));
        QVERIFY(shown.pixelColor(spot) != QColor(Qt::white));
        QCOMPARE(readBytes(site.layout), layoutBytes);

        // Add to layout: the window is in edit mode with a third reader there; the file changes
        // only when the user saves.
        QVERIFY(p->addButton->isEnabled());
        userinput::click(p->addButton);
        QVERIFY2(site.w->editMode(), qPrintable(p->noteLabel->text()));
        QCOMPARE(site.w->unitCount(), 3);
        // The layout window now has three readers but the prediction two: the proposal was handed
        // over and is not counted twice.
        QCOMPARE(p->map().readerSlots().size(), 2); // no longer a proposal
        QCOMPARE(readBytes(site.layout), layoutBytes);
        // The file name and the yes answers must be waiting before the click, because Save asks
        // for them while it runs.
        site.answers->answers = {site.layout};
        site.answers->replies = {true, true, true};
        userinput::click(site.w->btn_Save);
        QTRY_VERIFY(readBytes(site.layout) != layoutBytes);
        // Read back from the disk, so this checks what was written and not what the window holds.
        const std::optional<korvi::LayoutSnapshot> saved =
            korvi::readLayoutSnapshot(site.layout, korvi::CodePage::utf8(), nullptr);
        QVERIFY(saved && saved->devices.size() == 3);
        // Centre 480,400 becomes Left 464 and Top 384.
        QCOMPARE(QPoint(saved->devices[2].SavedLeft, saved->devices[2].SavedTop), spot - QPoint(16, 16));
    }

    void suggestsReadersAndExports()
    {
        Site site;
        QVERIFY(QTest::qWaitForWindowExposed(site.w));
        korvi::PredictedWindow *p = site.openPredicted();
        QVERIFY(p);
        userinput::click(p->suggestButton);
        QVERIFY(QTest::qWaitForWindowExposed(p->suggestDialog));
        pickFromCombo(p->suggestThresholdBox, p->suggestThresholdBox->findText("at least 181"));
        pickFromCombo(p->suggestAreaBox, 1); // the whole plan
        userinput::click(p->suggestOkButton);
        // The dialog closing is the sign that the suggestion is done; the summary is read only
        // after that.
        QTRY_VERIFY(!p->suggestDialog->isVisible());
        // A copy, kept because the number of suggestions is looked for again in the report at the
        // end.
        const korvi::PredictionSummary s = p->summary();
        QVERIFY2(!s.suggested.isEmpty(), qPrintable(p->suggestionLabel->text()));
        QVERIFY(s.shareAfter > s.shareBefore && s.shareAfter >= 0.95);
        QCOMPARE(s.suggestThreshold, 181);
        QVERIFY(s.suggestWholePlan);
        // Only the start is compared, up to "reader", so one suggestion and several both match.
        QVERIFY2(p->suggestionLabel->text().startsWith(QStringLiteral("Suggested %1 reader").arg(s.suggested.size())),
                 qPrintable(p->suggestionLabel->text()));
        QCOMPARE(p->scene().proposed.size(), s.suggested.size());
        QCOMPARE(p->threshold(), 181); // the map shows the threshold suggested for
        // Asked of the map itself, so the share in the summary is checked against the values
        // shown.
        QVERIFY(p->map().coveredShare(181) >= 0.95);

        const QString picture = QDir(site.dir.path()).filePath("predicted.png");
        site.answers->answers = {picture};
        userinput::click(p->exportButton);
        QVERIFY(site.answers->errors.isEmpty());
        QImage image(picture);
        // The picture must be wider than the plan, so it holds more than the bare map.
        QVERIFY(!image.isNull() && image.width() > p->map().plan().width());
        // A folder that is gone: said, and nothing written.
        site.answers->answers = {QDir(site.dir.path()).filePath("gone/predicted.png")};
        userinput::click(p->exportButton);
        QCOMPARE(site.answers->errors.size(), 1);
        QVERIFY2(site.answers->errors[0].startsWith("The predicted map was not exported: cannot write"),
                 qPrintable(site.answers->errors[0]));
        QVERIFY(!QFileInfo::exists(QDir(site.dir.path()).filePath("gone")));
        // Emptied so that the check after the report sees only errors of the report.
        site.answers->errors.clear();

        // The survey report gets the predicted page with the suggestions and the held-out figures.
        QTRY_VERIFY_WITH_TIMEOUT(p->honestyReady(), 30000);
        korvi::CoverageWindow *coverage = site.survey->coverageWindow();
        userinput::click(coverage->reportButton);
        // Becomes null when the dialog is deleted, which is how the wait below knows that it has
        // gone.
        QPointer<QDialog> details;
        QVERIFY(QTest::qWaitFor([&] { return (details = coverage->findChild<QDialog *>("surveyReportDetails")) &&
                                             details->isVisible(); }, 3000));
        const QString report = QDir(site.dir.path()).filePath("report.pdf");
        // Set before Return is pressed, since accepting the details leads straight to the question
        // where to save.
        site.answers->answers = {report};
        userinput::key(details->findChild<QLineEdit *>("reportCustomer"), Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return !details; }, 3000));
        QVERIFY2(site.answers->errors.isEmpty(), qPrintable(site.answers->errors.join('\n')));
        QProcess text;
        // Needs the pdftotext program on the path; if it cannot start, the wait below returns
        // false and the test fails. The last argument sends the text to standard output, and
        // `-layout` keeps words of one line together for the search.
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), report, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(30000));
        const QString pdf = QString::fromUtf8(text.readAllStandardOutput());
        for (const QString &expected :
             {QStringLiteral("Predicted coverage: all readers (best)"), QStringLiteral("Held out"),
              QStringLiteral("Suggested readers"), QStringLiteral("%1 for at least 181 over the whole plan").arg(s.suggested.size())})
            QVERIFY2(pdf.contains(expected), qPrintable(expected + " missing from:\n" + pdf));
        QVERIFY(!pdf.contains("not worked out"));
    }
};

// Makes the application object and runs the private slots as tests. The moc include after it is
// needed because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TstPredictedWindow)
#include "tst_predictedwindow.moc"
