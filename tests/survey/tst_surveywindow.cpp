// The survey in the window, driven as a user does: Start, the map's right-click menu, clicks on
// the floor plan, Ctrl+Z, the coverage map and its export. Readers are TCP servers on 127.0.0.1.
#include "monitor/monitorfixture.h"
#include "support/scripteddialogs.h"
#include "support/userinput.h"

#include "app/mapcanvas.h"
#include "app/picturebox.h"
#include "monitor/colourscale.h"
#include "record/mapnote.h"
#include "survey/coveragewindow.h"
#include "survey/surveycontroller.h"
#include "survey/surveyfile.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>

#include <csignal>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// A layout of West (slot 1) and East (slot 2), readers that nobody answers on 127.0.0.1: a run
// goes on without readings, and every point is "not heard".
QString writeLayout(const QString &folder, const QByteArray &more = {})
{
    const QString path = QDir(folder).filePath("site.ini");
    writeBytes(path, "[KORVI001]\nName=West\nCommunication=127.0.0.1:1\nTop=40\nLeft=40\nType=1\n"
                     "[KORVI002]\nName=East\nCommunication=127.0.0.1:2\nTop=40\nLeft=400\nType=2\n" +
                         more + "[TAG01]\n01=" + kTag1.toLatin1() + "\n");
    return path;
}

// A window with the survey on a layout, as the program sets it up, shown.
struct Surveyor
{
    explicit Surveyor(const QString &layout)
    {
        w = win.w.get();
        auto d = std::make_unique<ScriptedDialogs>();
        answers = d.get();
        w->setFileDialogs(std::move(d));
        survey = new korvi::SurveyController(*w);
        w->OpenLayoutAtStart(layout);
        w->show();
    }
    bool exposed() { return QTest::qWaitForWindowExposed(w); }
    // Start, then "Start survey" from the map menu.
    bool startSurvey()
    {
        if (!w->isRunning())
            userinput::click(w->btnStart);
        return w->isRunning() && chooseFromMapMenu(w, {450, 450}, "Start survey") && survey->isSurveying();
    }
    // The message that does not block the window, when one is shown.
    QList<QMessageBox *> messages() const
    {
        QList<QMessageBox *> shown;
        for (QMessageBox *box : w->findChildren<QMessageBox *>("surveyMessage")) {
            if (box->isVisible())
                shown.append(box);
        }
        return shown;
    }

    Window win;
    TfrmMain *w = nullptr;
    ScriptedDialogs *answers = nullptr;
    korvi::SurveyController *survey = nullptr;
};

// The part of a message that starts with `heading`, up to the next empty line.
QString messagePart(const QString &message, const QString &heading)
{
    for (const QString &part : message.split("\n\n")) {
        if (part.contains(heading))
            return part;
    }
    return {};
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
        QCOMPARE(menuEntries(w, {300, 200}), 
                 QStringList({"Start survey (disabled)", "Coverage map", "", "Fit plan", "Zoom 100 %"}));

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

    void undoTakesOutOnlyTheNewestPointsRows()
    {
        // A survey file a spreadsheet saved (byte order mark, CR LF), with rows of "Hall", the
        // reader slot 2 had before it was renamed, and a row broken by hand. The window leaves
        // those rows out; Undo must not take them out of the file.
        QTemporaryDir dir;
        const QString layout = writeLayout(dir.path());
        const QByteArray t = "2026-12-16T09:00:00.000+01:00";
        const QByteArray head = "\xEF\xBB\xBFpoint,x,y,time,slot,reader,value,reports\r\n";
        const QByteArray west1 = "1,100,100," + t + ",1,West,170,4\r\n";
        const QByteArray hall1 = "1,100,100," + t + ",2,Hall,90,2\r\n";
        const QByteArray west2 = "2,200,150," + t + ",1,West,150,3\r\n";
        const QByteArray hall2 = "2,200,150," + t + ",2,Hall,,0\r\n";
        const QByteArray broken = "2,200,150," + t + ",East\r\n";
        const QByteArray east2 = "2,200,150," + t + ",2,East,120,1\r\n";
        const QByteArray hall7 = "7,300,300," + t + ",2,Hall,80,1\r\n";
        const QByteArray original = head + west1 + hall1 + west2 + hall2 + broken + east2 + hall7;
        const QString file = dir.filePath("site.survey.csv");
        QVERIFY(writeBytes(file, original));

        Surveyor s(layout);
        QVERIFY(s.exposed());
        QCOMPARE(s.survey->points().size(), 2);
        QCOMPARE(s.answers->errors.size(), 1);
        const QString said = s.answers->errors[0];
        const QString mismatch = messagePart(said, "does not match the layout");
        QVERIFY2(mismatch.contains("3 row(s) of reader \"Hall\": slot 2 holds \"East\" now"),
                 qPrintable(said));
        QVERIFY2(!mismatch.contains("line 6"), qPrintable(said));
        QVERIFY2(messagePart(said, "not whole rows").contains("line 6: 5 fields instead of 8"),
                 qPrintable(said));

        QVERIFY(s.startSurvey());
        userinput::click(s.w->imgMap, {400, 300});
        // Numbered after the rows left out, so no old row of point 7 joins the new point.
        QCOMPARE(s.survey->points().last().number, 8);
        QVERIFY(readBytes(file).startsWith(original + "8,400,300,"));

        userinput::key(s.w, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(s.survey->points().size(), 2);
        QCOMPARE(readBytes(file), original);
        // Point 2 was loaded: its two rows go, the rows around them stay as they were.
        userinput::key(s.w, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(s.survey->points().size(), 1);
        QCOMPARE(readBytes(file), head + west1 + hall1 + hall2 + broken + hall7);
        QCOMPARE(korvi::loadSurveyFile(file, s.survey->layoutReaders()).points.size(), 1);
        QCOMPARE(s.answers->errors.size(), 1);

        // The first version's file has no route column: no route is walked into it, until the
        // survey goes on in a file with every column.
        QVERIFY(chooseFromMapMenu(s.w, {450, 450}, "Walk route"));
        QVERIFY(!s.survey->isWalking());
        QCOMPARE(s.answers->errors.size(), 2);
        QVERIFY2(s.answers->errors[1].contains("earlier version"), qPrintable(s.answers->errors[1]));
        s.answers->answers = {dir.filePath("all.csv")};
        QVERIFY(chooseFromMapMenu(s.w, {450, 450}, "Save survey as…"));
        QVERIFY(readBytes(dir.filePath("all.csv")).startsWith(korvi::kSurveyHeader));
        QVERIFY(chooseFromMapMenu(s.w, {450, 450}, "Walk route"));
        QVERIFY(s.survey->isWalking());
    }

    void unreadableSurveyFileIsLeftAlone_data()
    {
        QTest::addColumn<QByteArray>("foreign");
        QTest::newRow("semicolons") << QByteArray("point;x;y;time;slot;reader;value;reports\r\n"
                                                  "1;100;100;2026-12-16T09:00:00.000+01:00;1;West;170;4\r\n");
        QTest::newRow("reordered columns")
            << QByteArray("slot,reader,point,x,y,time,value,reports\n"
                          "1,West,1,100,100,2026-12-16T09:00:00.000+01:00,170,4\n");
    }
    void unreadableSurveyFileIsLeftAlone()
    {
        QFETCH(QByteArray, foreign);
        QTemporaryDir dir;
        const QString layout = writeLayout(dir.path());
        const QString file = dir.filePath("site.survey.csv");
        QVERIFY(writeBytes(file, foreign));
        {
            Surveyor s(layout);
            QVERIFY(s.exposed());
            QCOMPARE(s.answers->errors.size(), 1);
            const QString said = s.answers->errors[0];
            QVERIFY2(said.contains("site.survey.csv: not a survey file"), qPrintable(said));
            QVERIFY2(said.contains("left as it is"), qPrintable(said));
            QVERIFY2(said.contains("go into site.survey-2.csv"), qPrintable(said));
            QVERIFY(s.startSurvey());
            userinput::click(s.w->imgMap, {300, 200});
            QCOMPARE(s.survey->points().size(), 1);
            QCOMPARE(s.answers->errors.size(), 1);
        }
        QCOMPARE(readBytes(file), foreign);
        const QString next = dir.filePath("site.survey-2.csv");
        const korvi::SurveyLoad load = korvi::loadSurveyFile(next, {{1, "West"}, {2, "East"}});
        QVERIFY(load.error.isEmpty());
        QCOMPARE(load.points.size(), 1);
        // The layout opened again finds its survey in the new file.
        Surveyor again(layout);
        QCOMPARE(again.survey->points().size(), 1);
        QCOMPARE(again.survey->filePath(), next);
    }

    void secondWindowDoesNotSurveyTheSameLayout()
    {
        QTemporaryDir dir;
        const QString layout = writeLayout(dir.path());
        const QString file = dir.filePath("site.survey.csv");
        // A program that held the survey lock and was killed leaves it behind; it must not
        // keep the layout locked.
        int ready[2];
        QCOMPARE(::pipe(ready), 0);
        const pid_t crashed = ::fork();
        QVERIFY(crashed >= 0);
        if (crashed == 0) {
            QString holder;
            korvi::SurveyLock lock(layout);
            const char taken = lock.take(&holder) == korvi::SurveyLock::Result::Taken ? 'y' : 'n';
            if (::write(ready[1], &taken, 1) != 1)
                ::_exit(1);
            ::pause();
            ::_exit(0);
        }
        char taken = 0;
        QCOMPARE(::read(ready[0], &taken, 1), ssize_t(1));
        QCOMPARE(taken, 'y');
        ::kill(crashed, SIGKILL);
        ::waitpid(crashed, nullptr, 0);
        ::close(ready[0]);
        ::close(ready[1]);

        Surveyor a(layout), b(layout);
        QVERIFY(a.exposed() && b.exposed());
        QVERIFY(a.startSurvey());
        QVERIFY(!b.startSurvey());
        QCOMPARE(b.answers->errors.size(), 1);
        QVERIFY2(b.answers->errors[0].startsWith("Another window is surveying this layout"),
                 qPrintable(b.answers->errors[0]));
        userinput::click(a.w->imgMap, {300, 200});
        userinput::click(b.w->imgMap, {350, 250});
        QCOMPARE(a.survey->points().size(), 1);
        QCOMPARE(b.survey->points().size(), 0);

        // Once A stops, B surveys, after A's points.
        QVERIFY(chooseFromMapMenu(a.w, {450, 450}, "Stop survey"));
        QVERIFY(b.startSurvey());
        QVERIFY(!a.startSurvey());
        QVERIFY(a.answers->errors.last().startsWith("Another window is surveying this layout"));
        userinput::click(b.w->imgMap, {350, 250});
        QCOMPARE(b.survey->points().size(), 2);
        QCOMPARE(b.survey->points().last().number, 2);
        userinput::key(b.w, Qt::Key_Z, Qt::ControlModifier);
        const korvi::SurveyLoad load = korvi::loadSurveyFile(file, b.survey->layoutReaders());
        QCOMPARE(load.points.size(), 1);
        QCOMPARE(load.points[0].pos, QPoint(300, 200));
    }

    void failingDiskKeepsThePoints_data()
    {
        QTest::addColumn<bool>("full"); // a full disk, else a read-only folder
        QTest::newRow("full disk") << true;
        QTest::newRow("read-only folder") << false;
    }
    void failingDiskKeepsThePoints()
    {
        QFETCH(bool, full);
        QTemporaryDir dir;
        const QString site = dir.filePath("site");
        QVERIFY(QDir().mkpath(site));
        // A small file system of its own (root only), which can fill up or turn read-only; a
        // user without root makes a read-only folder with its permission bits.
        const bool root = ::geteuid() == 0;
        if (full && !root)
            QSKIP("a full disk is a small file system of its own, which only root can mount");
        const QByteArray siteName = QFile::encodeName(site);
        if (root &&
            ::mount("tmpfs", siteName.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755") != 0)
            QSKIP("no tmpfs can be mounted here");
        const auto unmount = qScopeGuard([&] {
            if (root)
                ::umount2(siteName.constData(), MNT_DETACH);
            else
                ::chmod(siteName.constData(), 0755);
        });

        const QString layout = writeLayout(site);
        // The survey of an earlier day, whose last line a power cut left half written; its
        // length puts the end of the file 40 bytes before the end of a page of the disk.
        korvi::SurveyPoint earlier;
        earlier.number = 1;
        earlier.pos = {100, 100};
        earlier.readings = {{1, "West", 170, 4}, {2, "East", -1, 0}};
        const QByteArray whole = korvi::surveyFileBytes({earlier});
        const QByteArray halfStart = "2,20,398,2026-12-16T05:00:00.000+01:00,1,";
        const qsizetype page = ::sysconf(_SC_PAGESIZE);
        const QByteArray original =
            whole + halfStart + QByteArray(page - 40 - whole.size() - halfStart.size(), 'W');
        const QString file = QDir(site).filePath("site.survey.csv");
        QVERIFY(writeBytes(file, original));
        if (!full && root)
            QVERIFY(::mount("tmpfs", siteName.constData(), "tmpfs",
                            MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, "size=64k") == 0);
        if (!root)
            QVERIFY(::chmod(siteName.constData(), 0555) == 0 && ::chmod(QFile::encodeName(file), 0444) == 0);

        Surveyor s(layout);
        QVERIFY(s.exposed());
        // The half line is damage, not a reader the layout lacks.
        QCOMPARE(s.answers->errors.size(), 1);
        const QString said = s.answers->errors[0];
        QVERIFY2(messagePart(said, "not whole rows").contains("line 4: cut short"), qPrintable(said));
        QVERIFY2(!said.contains("does not match the layout"), qPrintable(said));
        QVERIFY(s.startSurvey());
        if (full) {
            // The disk fills up during the survey.
            QFile filler(QDir(site).filePath("filler"));
            QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const QByteArray block(4096, 'x');
            while (filler.write(block) > 0) {
            }
        }

        // Every point stays in the window; the file keeps its whole lines; one message, which
        // does not block the survey.
        userinput::click(s.w->imgMap, {300, 200});
        QCOMPARE(s.survey->unsavedCount(), 1);
        QCOMPARE(readBytes(file), original);
        QCOMPARE(s.messages().size(), 1);
        QMessageBox *message = s.messages()[0];
        QCOMPARE(message->windowModality(), Qt::NonModal);
        QVERIFY2(message->text().contains("Save survey as…"), qPrintable(message->text()));
        QVERIFY2(message->text().contains(full ? "No space left on device" : "site.survey.csv"),
                 qPrintable(message->text()));
        userinput::click(s.w->imgMap, {350, 250});
        userinput::click(s.w->imgMap, {400, 300});
        QCOMPARE(s.survey->unsavedCount(), 3);
        QCOMPARE(s.messages(), QList<QMessageBox *>{message});
        QCOMPARE(s.answers->errors.size(), 1);
        QCOMPARE(readBytes(file), original);
        // Undo of a point that never reached the disk, with the main window active again (the
        // test platform makes a window it shows the active one; a click on the map does that on a
        // desktop).
        QVERIFY(userinput::activate(s.w));
        userinput::key(s.w, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(s.survey->unsavedCount(), 2);

        // The window's close box asks first; without a file chosen the window stays open and
        // the survey goes on.
        QVERIFY(!s.w->windowHandle()->close());
        QCOMPARE(s.answers->questions.size(), 1);
        QVERIFY2(s.answers->questions[0].contains("2 survey point(s) are not on disk"),
                 qPrintable(s.answers->questions[0]));
        QVERIFY(s.w->isVisible());
        QVERIFY(s.w->isRunning() && s.survey->isSurveying());

        // "Save survey as…" to another folder: the points of the earlier day and the new ones.
        QTemporaryDir elsewhere;
        const QString saved = elsewhere.filePath("site.survey.csv");
        s.answers->answers = {saved};
        QVERIFY(chooseFromMapMenu(s.w, {450, 450}, "Save survey as…"));
        QCOMPARE(s.survey->unsavedCount(), 0);
        QVERIFY(s.messages().isEmpty());
        const korvi::SurveyLoad load = korvi::loadSurveyFile(saved, s.survey->layoutReaders());
        QCOMPARE(load.points.size(), 3);
        QCOMPARE(load.points[2].pos, QPoint(350, 250));
        // The survey goes on in that file.
        QVERIFY(s.survey->isSurveying());
        userinput::click(s.w->imgMap, {450, 350});
        QCOMPARE(korvi::loadSurveyFile(saved, s.survey->layoutReaders()).points.size(), 4);
        QCOMPARE(readBytes(file), original);

        // Stop and Exit: every point is on disk, so nothing is asked.
        userinput::click(s.w->btnStart);
        userinput::click(s.w->btn_Exit);
        QCOMPARE(s.answers->questions.size(), 1);
        QVERIFY(!s.w->isVisible());
    }

    void walkedRouteBecomesSamplesAndUndoTakesAStretch()
    {
        QTemporaryDir dir;
        FakeReader west;
        QVERIFY(west.listen());
        // 20 pixels per metre.
        const QString layout = dir.filePath("site.ini");
        QVERIFY(writeBytes(layout, QStringLiteral("[KORVI]\nPixelsPerMetre=20\n[KORVI001]\nName=West\n"
                                                  "Communication=127.0.0.1:%1\nTop=40\nLeft=40\nType=1\n"
                                                  "[TAG01]\n01=%2\n")
                                       .arg(west.port())
                                       .arg(kTag1)
                                       .toUtf8()));
        Surveyor s(layout);
        QVERIFY(s.exposed());
        QVERIFY(s.startSurvey());
        QVERIFY(QTest::qWaitFor([&] { return west.client(); }, 5000));
        // A report of `value` at `ms` on the run's clock.
        const auto report = [&](quint32 ms, int value) {
            s.win.clock->ms = ms;
            QVERIFY(west.send(qlReport(kTag1, value)));
            QVERIFY(QTest::qWaitFor([&] { return s.win.box(1, 1)->text() == QString::number(value); }, 5000));
        };
        const auto clickAtTime = [&](quint32 ms, QPoint at) {
            s.win.clock->ms = ms;
            userinput::click(s.w->imgMap, at);
        };
        const auto prompt = [&] {
            const auto *note = s.w->mapView()->findChild<korvi::MapNote *>();
            return note && note->isVisible() ? note->line("route") : QString();
        };

        QVERIFY(chooseFromMapMenu(s.w, {450, 450}, "Walk route"));
        QVERIFY(prompt().startsWith("Route 1: click where you start"));
        // The note stands within the visible map, where clicks pass through it.
        const auto *note = s.w->mapView()->findChild<korvi::MapNote *>();
        QVERIFY(s.w->mapView()->viewport()->geometry().contains(note->geometry()));
        clickAtTime(10000, {100, 300});
        QVERIFY(s.survey->points().isEmpty());
        report(10100, 100);
        report(10400, 110);
        report(10700, 120);
        report(10900, 130);
        // One second of walking east: two samples, a quarter and three quarters of the way.
        clickAtTime(11000, {300, 300});
        report(11200, 140);
        // A second click at the same place, through the sample dots there: standing still.
        clickAtTime(11500, {300, 300});
        QCOMPARE(s.survey->points().size(), 3);
        QCOMPARE(s.survey->points()[2].pos, QPoint(300, 300));
        // Ctrl+Z takes the standing back; the walk goes on from the turn, at its time.
        QTest::keyClick(s.w->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(s.survey->points().size(), 2);
        clickAtTime(12000, {300, 500});

        struct Expected
        {
            QPoint pos;
            int value, reports;
            double mean;
            int lowest, highest;
        };
        const QList<Expected> expected{{{150, 300}, 110, 2, 105, 100, 110},
                                       {{250, 300}, 130, 2, 125, 120, 130},
                                       {{300, 350}, 140, 1, 140, 140, 140},
                                       {{300, 450}, -1, 0, -1, -1, -1}};
        const korvi::SurveyLoad load =
            korvi::loadSurveyFile(dir.filePath("site.survey.csv"), s.survey->layoutReaders());
        QCOMPARE(load.points.size(), 4);
        for (const QList<korvi::SurveyPoint> &points : {s.survey->points(), load.points}) {
            QCOMPARE(points.size(), expected.size());
            for (qsizetype i = 0; i < points.size(); ++i) {
                const korvi::SurveyPoint &p = points[i];
                const korvi::SurveyReading &r = p.readings[0];
                const Expected &e = expected[i];
                QCOMPARE(p.number, int(i) + 1);
                QCOMPARE(p.route, 1);
                QCOMPARE(p.pos, e.pos);
                QCOMPARE(r.value, e.value);
                QCOMPARE(r.reports, e.reports);
                QCOMPARE(r.mean, e.mean);
                QCOMPARE(r.lowest, e.lowest);
                QCOMPARE(r.highest, e.highest);
            }
        }
        // Metres from the plan scale: sample 3 stands at 15 m, 17.5 m.
        QVERIFY(readBytes(dir.filePath("site.survey.csv")).contains(",1,West,140,1,140,140,140,1,15,17.5\n"));
        QCOMPARE(dots(s.w).size(), 4);

        // "End route": clicks take standing points again, numbered on.
        QVERIFY(chooseFromMapMenu(s.w, {450, 450}, "End route"));
        QVERIFY(prompt().isEmpty());
        clickAtTime(12500, {500, 500});
        QCOMPARE(s.survey->points().size(), 5);
        QCOMPARE(s.survey->points()[4].route, 0);
        // Undo: the point, then the last stretch of the route (both its samples).
        QTest::keyClick(s.w->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(chooseFromMapMenu(s.w, {450, 450}, "Undo last stretch"));
        QCOMPARE(s.survey->points().size(), 2);
        QCOMPARE(
            korvi::loadSurveyFile(dir.filePath("site.survey.csv"), s.survey->layoutReaders()).points.size(),
            2);
        // The next route is route 2.
        QVERIFY(chooseFromMapMenu(s.w, {450, 450}, "Walk route"));
        clickAtTime(13000, {100, 100});
        clickAtTime(13400, {200, 100});
        QCOMPARE(s.survey->points().size(), 3);
        QCOMPARE(s.survey->points()[2].route, 2);
        QCOMPARE(s.survey->points()[2].pos, QPoint(150, 100));
        userinput::click(s.w->btnStart);
        QVERIFY(!s.survey->isWalking() && !s.survey->isSurveying());
    }

    void withoutFloorPlanTheWholeMapCounts()
    {
        // No floor plan, and a reader far out: the map scrolls beyond its first screenful.
        QTemporaryDir dir;
        const QString layout = writeLayout(
            dir.path(), "[KORVI003]\nName=Far\nCommunication=127.0.0.1:3\nTop=1200\nLeft=1500\nType=1\n");
        Surveyor s(layout);
        QVERIFY(s.exposed());
        QVERIFY(!s.w->imgMap->hasPicture());
        QVERIFY(s.startSurvey());
        // Scrolled to the far corner as a user does it: clicks on the scroll bars' tracks.
        QScrollArea *view = s.w->sclBaseView;
        for (QScrollBar *bar : {view->verticalScrollBar(), view->horizontalScrollBar()}) {
            QVERIFY(bar->maximum() > 0);
            const QPoint nearEnd = bar->orientation() == Qt::Vertical
                                       ? QPoint(bar->width() / 2, bar->height() - 24)
                                       : QPoint(bar->width() - 24, bar->height() / 2);
            for (int i = 0; i < 20 && bar->value() < bar->maximum(); ++i)
                userinput::click(bar, nearEnd);
            QCOMPARE(bar->value(), bar->maximum());
        }
        const QPoint spot(1400, 1150); // bare map beside the far reader's panel
        QVERIFY(view->viewport()->rect().contains(s.w->sclBase->mapTo(view->viewport(), spot)));
        QVERIFY(!s.w->imgMap->geometry().contains(spot));
        userinput::click(s.w->sclBase, spot);
        QCOMPARE(s.survey->points().size(), 1);
        QCOMPARE(s.survey->points()[0].pos, spot);
        // A click on the far reader's status panel takes none.
        userinput::click(s.w->statusPanel(3), {20, 20});
        QCOMPARE(s.survey->points().size(), 1);
    }

    // Zoomed in to 300 %, a click takes the plan pixel under the pointer, and the point's dot
    // stands centred on it on screen; the map menu still opens on the plan.
    void clickAtThreeHundredPercentTakesThePlanPixel()
    {
        QTemporaryDir dir;
        QImage plan(1200, 900, QImage::Format_RGB32);
        plan.fill(Qt::white);
        QVERIFY(plan.save(dir.filePath("plan.bmp"), "BMP"));
        Surveyor s(writeLayout(dir.path(), "[KORVI]\nPicture=" + dir.filePath("plan.bmp").toUtf8() + "\n"));
        QVERIFY(s.exposed());
        QVERIFY(s.w->imgMap->hasPicture());
        QVERIFY(s.startSurvey());
        for (int i = 0; i < 4; ++i)
            userinput::key(s.w->sclBase, Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(s.w->mapZoom(), 3.0);
        QCOMPARE(s.w->imgMap->size(), QSize(3600, 2700));
        // The status panels of the run stand at their scaled places with their own size.
        QCOMPARE(s.w->statusPanel(2)->geometry(), QRect(1200, 120, 40, 40));

        // Scrolled so that plan pixel (300, 200), canvas (900, 600), is in view.
        s.w->sclBaseView->ensureVisible(900, 600, 100, 100);
        userinput::click(s.w->imgMap, QPoint(900, 600));
        QCOMPARE(s.survey->points().size(), 1);
        QCOMPARE(s.survey->points()[0].pos, QPoint(300, 200));
        QCOMPARE(QRectF(dots(s.w)[0]->geometry()).center(), QPointF(900, 600));
        // A point handed in from elsewhere is in plan pixels too.
        QCOMPARE(s.survey->takePointAt(QPoint(310, 210)), korvi::SurveyController::PointRefusal::None);
        QCOMPARE(s.survey->points()[1].pos, QPoint(310, 210));
        QCOMPARE(QRectF(dots(s.w)[1]->geometry()).center(), QPointF(930, 630));

        // Back at 100 % the dots stand on the same plan pixels.
        userinput::key(s.w->sclBase, Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(QRectF(dots(s.w)[0]->geometry()).center(), QPointF(300, 200));

        // The coverage map zooms the same way, between fit and 400 %.
        QVERIFY(chooseFromMapMenu(s.w, {450, 450}, "Coverage map"));
        korvi::CoverageWindow *coverage = s.survey->coverageWindow();
        QVERIFY(coverage);
        QVERIFY(userinput::activate(coverage));
        korvi::CoverageView *view = coverage->view;
        QCOMPARE(view->size(), QSize(1200, 900));
        userinput::wheel(view, 240, QPoint(100, 100), Qt::ControlModifier);
        QCOMPARE(view->zoom(), 1.5);
        QCOMPARE(view->size(), QSize(1800, 1350));
        userinput::key(view, Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(view->zoom(), 1.0);
        for (int i = 0; i < 12; ++i)
            userinput::key(view, Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(view->zoom(), view->fitZoom());
        QVERIFY(view->width() <= view->parentWidget()->width() && view->height() <= view->parentWidget()->height());
        for (int i = 0; i < 12; ++i)
            userinput::key(view, Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(view->zoom(), 4.0);
    }
};

QTEST_MAIN(TstSurveyWindow)
#include "tst_surveywindow.moc"
