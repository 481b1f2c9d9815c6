// The survey in the window, driven as a user does: Start, the map's right-click menu, clicks on
// the floor plan, Ctrl+Z, the coverage map and its export. Readers are TCP servers on 127.0.0.1.
#include "monitor/monitorfixture.h"
#include "support/scripteddialogs.h"

#include "monitor/colourscale.h"
#include "app/mapcanvas.h"
#include "app/picturebox.h"
#include "survey/coveragewindow.h"
#include "survey/surveycontroller.h"
#include "survey/surveyfile.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QWindow>

using namespace monitortest;

namespace {

// A click at `pos` inside `widget`, delivered to its top-level window.
void clickAt(QWidget *widget, QPoint pos, Qt::MouseButton button = Qt::LeftButton)
{
    QWidget *top = widget->window();
    QTest::mouseClick(top->windowHandle(), button, {}, widget->mapTo(top, pos));
}

// Right-clicks the map at `mapPos` and chooses `entry` from the menu that opens.
bool chooseFromMapMenu(TfrmMain *w, QPoint mapPos, const QString &entry)
{
    QWidget *target = w->sclBase->childAt(mapPos);
    if (!target)
        target = w->sclBase;
    clickAt(target, target->mapFrom(w->sclBase, mapPos), Qt::RightButton);
    QMenu *menu = nullptr;
    if (!QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())); },
                         2000))
        return false;
    for (QAction *action : menu->actions()) {
        if (action->text() == entry && action->isEnabled()) {
            QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {},
                              menu->actionGeometry(action).center());
            return true;
        }
    }
    menu->close();
    return false;
}

QStringList menuEntries(TfrmMain *w, QPoint mapPos)
{
    clickAt(w->imgMap, mapPos, Qt::RightButton);
    QMenu *menu = nullptr;
    QStringList entries;
    if (QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())); },
                        2000)) {
        for (QAction *a : menu->actions())
            entries << a->text() + (a->isEnabled() ? "" : " (disabled)");
        menu->close();
    }
    return entries;
}

QList<QLabel *> dots(TfrmMain *w)
{
    QList<QLabel *> found;
    for (QLabel *l : w->sclBase->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
        if (l->objectName().startsWith("surveyPoint"))
            found.append(l);
    }
    return found;
}

} // namespace

class TstSurveyWindow : public QObject
{
    Q_OBJECT
private slots:
    void clicksTakePointsUndoAndCoverage()
    {
        QTemporaryDir dir;
        FakeReader west, east, quiet;
        QVERIFY(west.listen() && east.listen() && quiet.listen());
        const QString layout = dir.filePath("site.ini");
        {
            QFile f(layout);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QStringLiteral(
                        "[KORVI001]\nName=West\nCommunication=127.0.0.1:%1\nTop=40\nLeft=40\nType=1\n"
                        "[KORVI002]\nName=East\nCommunication=127.0.0.1:%2\nTop=40\nLeft=400\nType=2\n"
                        "[KORVI003]\nName=Quiet\nCommunication=127.0.0.1:%3\nTop=300\nLeft=40\nType=1\n"
                        "[TAG01]\n01=%4\n[TAG02]\n01=%5\n")
                        .arg(west.port())
                        .arg(east.port())
                        .arg(quiet.port())
                        .arg(kTag1, kTag2)
                        .toUtf8());
        }
        Window win;
        TfrmMain *w = win.w.get();
        auto dialogs = std::make_unique<ScriptedDialogs>();
        ScriptedDialogs *answers = dialogs.get();
        w->setFileDialogs(std::move(dialogs));
        auto *survey = new korvi::SurveyController(*w);
        w->OpenLayoutAtStart(layout);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QVERIFY(w->imgMap->width() > 500 && w->imgMap->height() > 460); // every click below lands on the plan

        // Before a run the survey cannot start; the coverage map is always there.
        QCOMPARE(menuEntries(w, {300, 200}), QStringList({"Start survey (disabled)", "Coverage map"}));

        clickAt(w->btnStart, {10, 10});
        QVERIFY(w->isRunning());
        QVERIFY(QTest::qWaitFor([&] { return west.client() && east.client() && quiet.client(); }, 5000));
        // West and East hear TAG 1; Quiet hears only another tag.
        const auto report = [&](int westValue, int eastValue) {
            QVERIFY(west.send(qlReport(kTag1, westValue)));
            QVERIFY(east.send(rm800Report(kTag1, quint8(eastValue))));
            QVERIFY(quiet.send(qlReport(kTag2, 150)));
            QVERIFY(QTest::qWaitFor(
                [&] {
                    return win.box(1, 1)->text() == QString::number(westValue) &&
                           win.box(2, 1)->text() == QString::number(eastValue);
                },
                5000));
        };
        report(200, 120);

        QVERIFY(chooseFromMapMenu(w, {300, 200}, "Start survey"));
        QVERIFY(survey->isSurveying());

        // A click on the plan takes point 1 with what each reader heard.
        clickAt(w->imgMap, {300, 200});
        QCOMPARE(survey->points().size(), 1);
        QCOMPARE(dots(w).size(), 1);
        QLabel *dot = dots(w)[0];
        QCOMPARE(dot->text(), QStringLiteral("1"));
        QCOMPARE(survey->points()[0].pos, QPoint(300, 200));
        QCOMPARE(QRectF(dot->geometry()).center(), QPointF(300, 200));
        QVERIFY2(dot->toolTip().startsWith("Point 1: heard by 2 of 3 readers"), qPrintable(dot->toolTip()));
        QVERIFY(dot->toolTip().contains("Quiet: not heard"));

        // A click on a status panel or on the point's own dot takes none.
        clickAt(w->statusPanel(1), {20, 30});
        clickAt(dot, {9, 9});
        QCOMPARE(survey->points().size(), 1);

        win.clock->ms += 4000; // West's and East's reports are older than 3 s now
        clickAt(w->imgMap, {500, 250});
        QCOMPARE(survey->points().size(), 2);
        QCOMPARE(survey->points()[1].heardCount(), 0);
        report(90, 230);
        clickAt(w->imgMap, {150, 350});
        QCOMPARE(survey->points()[2].bestValue(), 230);

        // Each point is in the file as it is taken.
        const QString surveyFile = dir.filePath("site.survey.csv");
        QCOMPARE(korvi::loadSurveyFile(surveyFile, survey->layoutReaders()).points.size(), 3);

        // Ctrl+Z takes the newest point back, from the map and from the file.
        QTest::keyClick(w->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(survey->points().size(), 2);
        QCOMPARE(dots(w).size(), 2);
        QCOMPARE(korvi::loadSurveyFile(surveyFile, survey->layoutReaders()).points.size(), 2);
        QVERIFY(chooseFromMapMenu(w, {450, 450}, "Undo last point"));
        QCOMPARE(survey->points().size(), 1);
        clickAt(w->imgMap, {150, 350});
        QCOMPARE(survey->points().last().number, 2);

        // The coverage map of the best of all readers: at point 1 the band of West's 200.
        QVERIFY(chooseFromMapMenu(w, {450, 450}, "Coverage map"));
        korvi::CoverageWindow *coverage = survey->coverageWindow();
        QVERIFY(coverage && coverage->isVisible());
        QVERIFY2(coverage->shareLabel->text().contains("below at least 141 (2 points)"),
                 qPrintable(coverage->shareLabel->text()));
        const korvi::CoverageGrid &grid = coverage->scene().grid;
        const int cell = grid.cellSize();
        QCOMPARE(korvi::coverageBandIndex(grid.value(300 / cell, 200 / cell)), korvi::signalBandIndex(200));
        QVERIFY(!grid.hasValue(5, 5)); // far from every point
        // One reader: East heard 120 at point 1.
        coverage->readerBox->setCurrentIndex(coverage->readerBox->findText("East"));
        QCOMPARE(korvi::coverageBandIndex(coverage->scene().grid.value(300 / cell, 200 / cell)),
                 korvi::signalBandIndex(120));

        // Export as PDF through the dialog.
        answers->answers = {dir.filePath("map.pdf")};
        clickAt(coverage->exportButton, {5, 5});
        QFile pdf(dir.filePath("map.pdf"));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.read(5) == "%PDF-");
        QVERIFY(answers->errors.isEmpty());

        // Stop survey: the dots go, clicks take nothing, the points stay.
        QVERIFY(chooseFromMapMenu(w, {450, 450}, "Stop survey"));
        QCOMPARE(dots(w).size(), 0);
        clickAt(w->imgMap, {320, 220});
        QCOMPARE(survey->points().size(), 2);
        coverage->close();
        clickAt(w->btnStart, {10, 10});
        QVERIFY(!w->isRunning());
    }

    void surveyFileLoadsWithItsLayout()
    {
        // A survey taken when slot 2 was still called "Old name": its rows are left out, and
        // the user is told; the rest comes back on the coverage map.
        QTemporaryDir dir;
        const QString layout = dir.filePath("site.ini");
        QFile f(layout);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[KORVI001]\nName=West\nCommunication=127.0.0.1:1\nTop=40\nLeft=40\nType=1\n"
                "[KORVI002]\nName=East\nCommunication=127.0.0.1:2\nTop=40\nLeft=400\nType=2\n");
        f.close();
        korvi::SurveyPoint p;
        p.number = 1;
        p.pos = QPoint(100, 100);
        p.readings = {{1, "West", 170, 4}, {2, "Old name", 90, 2}};
        QString error;
        QVERIFY(korvi::SurveyFileWriter(dir.filePath("site.survey.csv")).append(p, &error));

        Window win;
        TfrmMain *w = win.w.get();
        auto dialogs = std::make_unique<ScriptedDialogs>();
        ScriptedDialogs *answers = dialogs.get();
        w->setFileDialogs(std::move(dialogs));
        auto *survey = new korvi::SurveyController(*w);
        w->OpenLayoutAtStart(layout);
        // Loaded with the layout, before any survey command is used.
        QCOMPARE(survey->points().size(), 1);
        QCOMPARE(answers->errors.size(), 1);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QVERIFY(chooseFromMapMenu(w, {300, 300}, "Coverage map"));
        QCOMPARE(survey->points().size(), 1);
        QCOMPARE(survey->points()[0].readings.size(), 1);
        QCOMPARE(answers->errors.size(), 1); // said once
        QVERIFY2(answers->errors[0].contains("1 row(s) of reader \"Old name\": slot 2 holds \"East\" now"),
                 qPrintable(answers->errors[0]));
        QVERIFY(survey->coverageWindow()->shareLabel->text().contains("below at least 141 (1 point)"));
        survey->coverageWindow()->close();
    }
};

QTEST_MAIN(TstSurveyWindow)
#include "tst_surveywindow.moc"
