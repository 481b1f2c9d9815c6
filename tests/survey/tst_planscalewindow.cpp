// The plan scale set in the window as a user does it: the map's right-click menu, two clicks on
// the plan, the distance typed; the one key it writes into the layout file, the window's Save
// and a reload keeping it, and the refusals.
#include "monitor/monitorfixture.h"
#include "support/scripteddialogs.h"
#include "support/userinput.h"

#include "app/mapcanvas.h"
#include "app/picturebox.h"
#include "layout/layoutsnapshot.h"
#include "record/mapnote.h"
#include "survey/coveragewindow.h"
#include "survey/planscaletool.h"
#include "survey/surveycontroller.h"
#include "survey/surveyfile.h"
#include "views/mappicture.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QLabel>

using namespace monitortest;
namespace ui = userinput;

namespace {

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Right-clicks the plan at `mapPos` and chooses `entry` (matched at its start) from the menu.
bool chooseFromMapMenu(TfrmMain *w, QPoint mapPos, const QString &entry)
{
    ui::click(w->imgMap, w->imgMap->mapFrom(w->sclBase, mapPos), Qt::RightButton);
    QMenu *menu = nullptr;
    if (!QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())); },
                         2000))
        return false;
    for (QAction *action : menu->actions()) {
        if (action->text().startsWith(entry) && action->isEnabled()) {
            QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {},
                              menu->actionGeometry(action).center());
            return true;
        }
    }
    menu->close();
    return false;
}

// What the map's note asks for while the plan's points are chosen; empty when it asks nothing.
QString prompt(TfrmMain *w)
{
    const auto *note = w->mapView()->findChild<korvi::MapNote *>();
    return note && note->isVisible() ? note->line("planScale") : QString();
}

// A hand-made layout with CRLF line ends and a key of another tool in [KORVI].
const QByteArray kLayout =
    "; site survey layout\r\n"
    "[KORVI]\r\nSite=Hall B\r\n"
    "[KORVI001]\r\nName=West\r\nCommunication=127.0.0.1:1\r\nTop=40\r\nLeft=40\r\nType=1\r\n"
    "[TAG01]\r\n01=" +
    kTag1.toLatin1() + "\r\n";

struct Site
{
    explicit Site(const QString &layout)
    {
        w = win.w.get();
        auto d = std::make_unique<ScriptedDialogs>();
        answers = d.get();
        w->setFileDialogs(std::move(d));
        survey = new korvi::SurveyController(*w);
        tool = new korvi::PlanScaleTool(*w);
        if (!layout.isEmpty())
            w->OpenLayoutAtStart(layout);
        w->show();
    }
    // "Set plan scale…", two clicks on the plan, `metres` typed.
    bool setScale(QPoint a, QPoint b, double metres)
    {
        if (!chooseFromMapMenu(w, {300, 300}, "Set plan scale…") ||
            !prompt(w).startsWith("Plan scale: click"))
            return false;
        ui::click(w->imgMap, a);
        if (!w->findChild<QLabel *>("planScaleMark")) {
            qWarning("no mark after the first click");
            return false;
        }
        answers->numbers = {metres};
        ui::click(w->imgMap, b);
        return prompt(w).isEmpty() && answers->numbers.isEmpty();
    }

    Window win;
    TfrmMain *w = nullptr;
    ScriptedDialogs *answers = nullptr;
    korvi::SurveyController *survey = nullptr;
    korvi::PlanScaleTool *tool = nullptr;
};

} // namespace

class TstPlanScaleWindow : public QObject
{
    Q_OBJECT
private slots:
    // LOAD MAP of another plan and Save: the scale goes, as it measured the old plan, and so does
    // the survey taken on it: kept beside the layout under a name after that plan (no file
    // replaced, nothing deleted), the user told, and the coverage map and the report of the new
    // plan hold none of its points. While another window surveys the file it stays as it is,
    // and is set aside when the layout is loaded again after that survey ended.
    void newPlanSetsTheOldSurveyAside_data()
    {
        QTest::addColumn<bool>("surveyedElsewhere");
        QTest::newRow("set aside at Save") << false;
        QTest::newRow("another window surveys it") << true;
    }
    void newPlanSetsTheOldSurveyAside()
    {
        QFETCH(bool, surveyedElsewhere);
        QTemporaryDir dir;
        TfrmMain w(nullptr, dir.path());
        auto d = std::make_unique<ScriptedDialogs>();
        ScriptedDialogs *answers = d.get();
        w.setFileDialogs(std::move(d));
        auto *survey = new korvi::SurveyController(w);
        const QDir pictures(w.folders().pictureFolder());
        QVERIFY(QDir().mkpath(pictures.path()));
        for (const char *name : {"old.bmp", "new.bmp"}) {
            QImage plan(600, 400, QImage::Format_RGB32);
            plan.fill(name[0] == 'o' ? Qt::white : Qt::lightGray);
            QVERIFY(plan.save(pictures.filePath(name), "BMP"));
        }
        const QString layout = dir.filePath("site.ini");
        QVERIFY(writeBytes(layout, "[KORVI]\nPicture=old.bmp\nPixelsPerMetre=40\n"
                                   "[KORVI001]\nName=West\nCommunication=127.0.0.1:1\nTop=40\nLeft=40\nType=1\n"
                                   "[TAG01]\n01=" + kTag1.toLatin1() + "\n"));
        korvi::SurveyPoint p;
        p.number = 1;
        p.pos = {200, 150};
        p.readings = {{1, "West", 190, 4}};
        const QByteArray oldSurvey = korvi::surveyFileBytes({p}, 40);
        QVERIFY(writeBytes(dir.filePath("site.survey.csv"), oldSurvey));
        // An earlier survey set aside for a plan of the same name is not replaced.
        QVERIFY(writeBytes(dir.filePath("site.survey-plan-old.csv"), "an earlier survey"));
        w.OpenLayoutAtStart(layout);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(survey->points().size(), 1);
        std::optional<korvi::SurveyLock> other;
        if (surveyedElsewhere) {
            other.emplace(layout);
            QString holder;
            QCOMPARE(other->take(&holder), korvi::SurveyLock::Result::Taken);
        }

        ui::click(w.btn_Edit);
        QVERIFY(w.editMode());
        answers->answers = {pictures.filePath("new.bmp")};
        ui::click(w.btn_LOADPIC);
        answers->answers = {layout};
        ui::click(w.btn_Save);
        QVERIFY(!w.editMode());
        QCOMPARE(w.layoutSnapshot().pictureName, QStringLiteral("new.bmp"));
        QVERIFY(!readBytes(layout).contains("PixelsPerMetre"));
        QCOMPARE(answers->errors.size(), 1);
        const QString told = answers->errors[0];
        QVERIFY2(told.contains("changed from \"old.bmp\" to \"new.bmp\""), qPrintable(told));
        QCOMPARE(readBytes(dir.filePath("site.survey-plan-old.csv")), QByteArray("an earlier survey"));
        const QString setAside = dir.filePath("site.survey-plan-old-2.csv");
        if (surveyedElsewhere) {
            QVERIFY2(told.contains("another window is surveying this layout"), qPrintable(told));
            QCOMPARE(readBytes(dir.filePath("site.survey.csv")), oldSurvey);
            QVERIFY(!QFileInfo::exists(setAside));
        } else {
            QVERIFY2(told.contains("kept as site.survey-plan-old-2.csv"), qPrintable(told));
            QVERIFY(!QFileInfo::exists(dir.filePath("site.survey.csv")));
            QCOMPARE(readBytes(setAside), oldSurvey);
        }

        // Nothing of the old plan on the new one: no coverage, no report.
        QVERIFY(survey->points().isEmpty());
        QVERIFY(chooseFromMapMenu(&w, {300, 300}, "Coverage map"));
        korvi::CoverageWindow *coverage = survey->coverageWindow();
        QVERIFY(coverage && QTest::qWaitForWindowExposed(coverage));
        QCOMPARE(coverage->shareLabel->text(), QStringLiteral("No survey points yet"));
        ui::click(coverage->reportButton);
        QCOMPARE(answers->errors.last(), QStringLiteral("No survey report was written: the survey has no points yet."));
        coverage->close();

        if (surveyedElsewhere) {
            // That survey ends; the layout loaded again sets its file aside.
            other->release();
            answers->answers = {layout};
            ui::click(w.btn_Load);
            QVERIFY2(answers->errors.last().contains("kept as site.survey-plan-old-2.csv"),
                     qPrintable(answers->errors.last()));
            QVERIFY(!QFileInfo::exists(dir.filePath("site.survey.csv")));
            QCOMPARE(readBytes(setAside), oldSurvey);
            QVERIFY(survey->points().isEmpty());
        }
        // Saved again on the new plan: nothing more is set aside.
        const qsizetype said = answers->errors.size();
        ui::click(w.btn_Edit);
        answers->answers = {layout};
        ui::click(w.btn_Save);
        QCOMPARE(answers->errors.size(), said);
        QCOMPARE(QDir(dir.path()).entryList({"site.survey*"}, QDir::Files).size(), 2);
    }
    void setByTwoClicksKeptBySaveAndReload()
    {
        QTemporaryDir dir;
        const QString layout = dir.filePath("site.ini");
        QVERIFY(writeBytes(layout, kLayout));
        {
            Site s(layout);
            QVERIFY(QTest::qWaitForWindowExposed(s.w));
            QVERIFY(s.w->imgMap->width() > 500 && s.w->imgMap->height() > 500);
            QVERIFY(!s.w->layoutSnapshot().hasPlanScale());

            // 300 px across and 400 px down: 500 px for 12.5 m.
            QVERIFY(s.setScale({100, 100}, {400, 500}, 12.5));
            QVERIFY2(s.answers->numberPrompts.value(0).contains("500 pixels"),
                     qPrintable(s.answers->numberPrompts.value(0)));
            QVERIFY(s.answers->errors.isEmpty());
            QCOMPARE(s.w->layoutSnapshot().pixelsPerMetre, 40.0);
            QVERIFY(!s.w->findChild<QLabel *>("planScaleMark"));
            // The one key after the last key of [KORVI], in the file's own line ends; every
            // other byte as it was.
            QByteArray expected = kLayout;
            expected.replace("Site=Hall B\r\n", "Site=Hall B\r\nPixelsPerMetre=40\r\n");
            QCOMPARE(readBytes(layout), expected);

            // The map picture shows the bar, the plan without a scale does not.
            const korvi::MapPictureInfo info{"site.ini", kTag1, QString(), QDateTime::currentDateTime()};
            const QImage withBar = korvi::MapPicture(*s.w, info).toImage();

            // The window's Save keeps the key: EDIT, then Save over the same file.
            QVERIFY(ui::activate(s.w));
            ui::click(s.w->btn_Edit);
            QVERIFY(s.w->editMode());
            s.answers->answers = {layout};
            ui::click(s.w->btn_Save);
            QVERIFY(!s.w->editMode());
            QVERIFY(s.answers->errors.isEmpty());
            QVERIFY(readBytes(layout).contains("[KORVI]\r\nSite=Hall B\r\nPixelsPerMetre=40\r\n"));
            QCOMPARE(s.w->layoutSnapshot().pixelsPerMetre, 40.0);

            // Saved as another layout, the scale goes with it.
            ui::click(s.w->btn_Edit);
            s.answers->answers = {dir.filePath("copy.ini")};
            ui::click(s.w->btn_Save);
            QVERIFY(readBytes(dir.filePath("copy.ini")).contains("PixelsPerMetre=40\r\n"));

            // Cleared: the file is the hand-made one again.
            QVERIFY(chooseFromMapMenu(s.w, {300, 300}, "Set plan scale…") && !prompt(s.w).isEmpty());
            ui::key(s.w, Qt::Key_Escape);
            QVERIFY(prompt(s.w).isEmpty());
            s.answers->replies = {true};
            s.w->OpenLayoutAtStart(layout);
            QVERIFY(chooseFromMapMenu(s.w, {300, 300}, "Clear plan scale (40 pixels per metre)"));
            QCOMPARE(s.answers->questions.size(), 1);
            QCOMPARE(readBytes(layout), kLayout);
            QVERIFY(!s.w->layoutSnapshot().hasPlanScale());
            const QImage withoutBar = korvi::MapPicture(*s.w, info).toImage();
            // The bar stands in the plan's lower left corner.
            const QRect corner(0, withBar.height() - 70, 220, 70);
            QVERIFY(withBar.copy(corner) != withoutBar.copy(corner));
        }
        // A new window reads the scale of the copy.
        Site again(dir.filePath("copy.ini"));
        QCOMPARE(again.w->layoutSnapshot().pixelsPerMetre, 40.0);
        QCOMPARE(korvi::readLayoutSnapshot(dir.filePath("copy.ini"), korvi::CodePage::utf8())->pixelsPerMetre,
                 40.0);
    }

    // Zoomed in, the two clicks choose plan pixels: the scale is the plan's, not the screen's.
    void pointsChosenAtAZoomAreFloorPlanPixels()
    {
        QTemporaryDir dir;
        const QString layout = dir.filePath("site.ini");
        QVERIFY(writeBytes(layout, kLayout));
        Site s(layout);
        QVERIFY(QTest::qWaitForWindowExposed(s.w));
        for (int i = 0; i < 20 && s.w->mapZoom() < 2.0; ++i)
            ui::key(s.w, Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(s.w->mapZoom(), 2.0);
        const auto onPlan = [&](QPoint plan) { return s.w->imgMap->mapFrom(s.w->sclBase, s.w->planToMap(plan)); };
        // Around the plan pixel in the middle of the view (zooming keeps the middle in view),
        // 120 px across and 160 px down on the plan: 200 plan pixels for 5 m.
        const QWidget *viewport = s.w->mapView()->viewport();
        const QPoint middle = s.w->mapToPlan(s.w->sclBase->mapFrom(viewport, viewport->rect().center()));
        QVERIFY(s.setScale(onPlan(middle - QPoint(60, 80)), onPlan(middle + QPoint(60, 80)), 5));
        QVERIFY2(s.answers->numberPrompts.value(0).contains("200 pixels"),
                 qPrintable(s.answers->numberPrompts.value(0)));
        QCOMPARE(s.w->layoutSnapshot().pixelsPerMetre, 40.0);
    }

    void clicksChoosePointsNotSurveyPointsAndEscGivesUp()
    {
        QTemporaryDir dir;
        const QString layout = dir.filePath("site.ini");
        QVERIFY(writeBytes(layout, kLayout));
        Site s(layout);
        QVERIFY(QTest::qWaitForWindowExposed(s.w));
        ui::click(s.w->btnStart);
        QVERIFY(s.w->isRunning());
        QVERIFY(chooseFromMapMenu(s.w, {300, 300}, "Start survey"));

        // During a survey and a run: the two clicks measure, they take no point.
        QVERIFY(s.setScale({100, 300}, {100, 500}, 4));
        QCOMPARE(s.w->layoutSnapshot().pixelsPerMetre, 50.0);
        QCOMPARE(s.survey->points().size(), 0);

        // Esc after the first click: nothing written, and the next click is a survey point again.
        const QByteArray before = readBytes(layout);
        QVERIFY(chooseFromMapMenu(s.w, {300, 300}, "Set plan scale…"));
        ui::click(s.w->imgMap, {100, 100});
        ui::key(s.w, Qt::Key_Escape);
        QVERIFY(prompt(s.w).isEmpty() && !s.w->findChild<QLabel *>("planScaleMark"));
        ui::click(s.w->imgMap, {200, 200});
        QCOMPARE(s.survey->points().size(), 1);
        QCOMPARE(readBytes(layout), before);
        QVERIFY(s.answers->numberPrompts.size() == 1 && s.answers->errors.isEmpty());
        ui::click(s.w->btnStart);
    }

    void refusedWithoutAFileOrAfterAnotherWriter()
    {
        QTemporaryDir dir;
        const QString layout = dir.filePath("site.ini");
        QVERIFY(writeBytes(layout, kLayout));
        {
            // A layout never saved: told before any click.
            Site s({});
            QVERIFY(QTest::qWaitForWindowExposed(s.w));
            QVERIFY(!chooseFromMapMenu(s.w, {300, 300}, "Clear plan scale"));
            QVERIFY(chooseFromMapMenu(s.w, {300, 300}, "Set plan scale…"));
            QVERIFY(prompt(s.w).isEmpty());
            QCOMPARE(s.answers->errors.size(), 1);
            QVERIFY(s.answers->errors[0].contains("Save the layout first"));
        }
        Site s(layout);
        QVERIFY(QTest::qWaitForWindowExposed(s.w));
        // Another program changed the file since the window read it: its change stays.
        const QByteArray theirs = kLayout + "[NOTES]\r\nBy=someone else\r\n";
        QVERIFY(writeBytes(layout, theirs));
        QVERIFY(s.setScale({100, 100}, {300, 100}, 5));
        QCOMPARE(s.answers->errors.size(), 1);
        QVERIFY2(s.answers->errors[0].contains("changed on disk"), qPrintable(s.answers->errors[0]));
        QCOMPARE(readBytes(layout), theirs);
        QVERIFY(!s.w->layoutSnapshot().hasPlanScale());
        // Both clicks at one place: no distance is asked.
        s.w->OpenLayoutAtStart(layout);
        QVERIFY(chooseFromMapMenu(s.w, {300, 300}, "Set plan scale…"));
        ui::click(s.w->imgMap, {100, 100});
        ui::click(s.w->imgMap, {100, 101});
        QCOMPARE(s.answers->numberPrompts.size(), 1);
        QCOMPARE(s.answers->errors.size(), 2);
        QCOMPARE(readBytes(layout), theirs);
        // The layout's folder gone while the window is open: told, nothing made anew.
        QVERIFY(QDir(dir.path()).removeRecursively());
        QVERIFY(s.setScale({100, 100}, {300, 100}, 5));
        QCOMPARE(s.answers->errors.size(), 3);
        QVERIFY2(s.answers->errors[2].contains("no longer on disk"), qPrintable(s.answers->errors[2]));
        QVERIFY(!QFileInfo::exists(layout));
    }
};

QTEST_MAIN(TstPlanScaleWindow)
#include "tst_planscalewindow.moc"
