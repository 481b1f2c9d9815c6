// The coverage window's comparison of two surveys and its survey report, driven as a user does:
// the map menu, the window's buttons and boxes, the report's details typed into their dialog.
#include "monitor/monitorfixture.h"
#include "support/scripteddialogs.h"
#include "support/userinput.h"

#include "app/picturebox.h"
#include "survey/coveragewindow.h"
#include "survey/surveycontroller.h"
#include "survey/surveyfile.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QPushButton>
#include <QSettings>

using namespace monitortest;

namespace {

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Right-clicks the map at `mapPos` and chooses `entry` from the menu that opens.
bool chooseFromMapMenu(TfrmMain *w, QPoint mapPos, const QString &entry)
{
    userinput::click(w->imgMap, mapPos, Qt::RightButton);
    QMenu *menu = nullptr;
    if (!QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())); },
                         2000))
        return false;
    for (QAction *action : menu->actions()) {
        if (action->text() == entry && action->isEnabled()) {
            QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(action).center());
            return true;
        }
    }
    menu->close();
    return false;
}

// Picks the entry `index` of a combo box as a user does with the keyboard: a click opens its
// list, the arrow keys move to the entry and Return takes it.
void pickFromCombo(QComboBox *box, int index)
{
    userinput::click(box);
    QWidget *popup = nullptr;
    if (!QTest::qWaitFor([&] { return (popup = QApplication::activePopupWidget()); }, 2000))
        QFAIL("the combo box's list did not open");
    QWidget *target = popup;
    const int from = box->currentIndex();
    for (int i = from; i < index; ++i)
        QTest::keyClick(target->windowHandle(), Qt::Key_Down);
    for (int i = from; i > index; --i)
        QTest::keyClick(target->windowHandle(), Qt::Key_Up);
    QTest::keyClick(target->windowHandle(), Qt::Key_Return);
}

QString pdfText(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    return p.waitForFinished(30000) && p.exitCode() == 0 ? QString::fromUtf8(p.readAllStandardOutput())
                                                          : QString();
}

const QByteArray kHeader = "point,x,y,time,slot,reader,value,reports\n";

// Rows of a point measured by West (slot 1) and East (slot 2).
QByteArray pointRows(int number, QPoint pos, int west, int east)
{
    const QByteArray head = QByteArray::number(number) + ',' + QByteArray::number(pos.x()) + ',' +
                            QByteArray::number(pos.y()) + ",2026-12-16T09:00:00.000+01:00,";
    auto value = [](int v) { return v < 0 ? QByteArray(",0") : QByteArray::number(v) + ",3"; };
    return head + "1,West," + value(west) + "\n" + head + "2,East," + value(east) + "\n";
}

// The window on a layout of West and East (nobody answers them), with a survey of three points
// beside it or none.
struct Site
{
    // `westName` and `westLink` replace West's name and link in the layout; the survey's rows
    // still name West (and are then left out).
    explicit Site(bool withSurvey = true, const QByteArray &westName = "West",
                  const QByteArray &westLink = "127.0.0.1:1")
    {
        layout = QDir(dir.path()).filePath("site.ini");
        writeBytes(layout, "[KORVI001]\nName=" + westName + "\nCommunication=" + westLink +
                               "\nTop=40\nLeft=40\nType=1\n"
                               "[KORVI002]\nName=East\nCommunication=127.0.0.1:2\nTop=40\nLeft=400\nType=2\n"
                               "[TAG01]\n01=" +
                               kTag1.toLatin1() + "\n[TAG02]\n01=" + kTag2.toLatin1() + "\n");
        // After a change: West strong everywhere it was weak.
        if (withSurvey)
            writeBytes(path("site.survey.csv"), kHeader + pointRows(1, {150, 150}, 200, 90) +
                                                pointRows(2, {300, 200}, 190, 150) +
                                                pointRows(3, {450, 300}, 185, -1));
        w = win.w.get();
        auto d = std::make_unique<ScriptedDialogs>();
        answers = d.get();
        w->setFileDialogs(std::move(d));
        survey = new korvi::SurveyController(*w);
        w->OpenLayoutAtStart(layout);
        w->show();
    }
    QString path(const QString &name) const { return QDir(dir.path()).filePath(name); }
    // Presses "Survey report…", then Return in the details dialog; false when it did not open.
    bool writeReport(korvi::CoverageWindow *coverage)
    {
        userinput::click(coverage->reportButton);
        QPointer<QDialog> details;
        if (!QTest::qWaitFor([&] { return (details = coverage->findChild<QDialog *>("surveyReportDetails")) &&
                                          details->isVisible(); }, 3000))
            return false;
        userinput::key(details, Qt::Key_Return);
        return QTest::qWaitFor([&] { return !details; }, 3000);
    }
    korvi::CoverageWindow *openCoverage()
    {
        if (!chooseFromMapMenu(w, {500, 420}, "Coverage map"))
            return nullptr;
        korvi::CoverageWindow *coverage = survey->coverageWindow();
        return coverage && QTest::qWaitForWindowExposed(coverage) ? coverage : nullptr;
    }

    QTemporaryDir dir;
    QString layout;
    Window win;
    TfrmMain *w = nullptr;
    ScriptedDialogs *answers = nullptr;
    korvi::SurveyController *survey = nullptr;
};

} // namespace

class TstCoverageCompare : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            QFAIL("pdftotext is missing: scripts/install-deps.sh installs it (poppler-utils)");
    }

    void compareWithAnEarlierSurvey()
    {
        Site site;
        QVERIFY(QTest::qWaitForWindowExposed(site.w));
        // Before the change, at the same places: West weak (two bands or more below), East as now;
        // saved again by a spreadsheet (byte order mark, CR LF, quoted names).
        const QString before = site.path("before.csv");
        QByteArray edited = kHeader + pointRows(1, {150, 150}, 110, 90) + pointRows(2, {300, 200}, 120, 150) +
                            pointRows(3, {450, 300}, 130, -1);
        edited.replace("\n", "\r\n").replace(",West,", ",\"West\",");
        QVERIFY(writeBytes(before, "\xEF\xBB\xBF" + edited));
        korvi::CoverageWindow *coverage = site.openCoverage();
        QVERIFY(coverage);
        QVERIFY(!coverage->compareSideBox->isVisible());

        site.answers->answers = {before};
        userinput::click(coverage->compareButton);
        QCOMPARE(site.answers->calls.last().filter, QStringLiteral("Survey files (*.csv)"));
        QVERIFY(site.answers->errors.isEmpty());
        QCOMPARE(coverage->comparedFile(), before);
        QVERIFY(coverage->compareSideBox->isVisible() && coverage->compareLabel->isVisible() &&
                coverage->differenceLegendLabel->isVisible());
        QCOMPARE(coverage->compareLabel->text(),
                 QStringLiteral("Difference: site.survey.csv (after) minus before.csv (before)"));
        QVERIFY(coverage->scene().difference);
        QCOMPARE(coverage->shareLabel->text(),
                 QStringLiteral("Better by more than one band: 100.0 %, worse by more than one band: 0.0 % of "
                                "the area surveyed in both"));
        // The difference map: after minus before in signal units, at a point its own difference.
        const korvi::CoverageGrid &grid = coverage->scene().grid;
        const int cell = grid.cellSize();
        QCOMPARE(grid.value(300 / cell, 200 / cell), 190.0f - 150.0f); // best of all: 190 vs East's 150
        // East alone did not change.
        pickFromCombo(coverage->readerBox, coverage->readerBox->findText("East"));
        QCOMPARE(coverage->readerText(), QStringLiteral("East"));
        QCOMPARE(coverage->scene().grid.value(300 / cell, 200 / cell), 0.0f);
        QVERIFY(coverage->shareLabel->text().startsWith("Better by more than one band: 0.0 %, worse by more "
                                                        "than one band: 0.0 %"));
        pickFromCombo(coverage->readerBox, 0);

        // The user says this survey is the earlier one: the change turns round.
        pickFromCombo(coverage->compareSideBox, 1);
        QCOMPARE(coverage->compareLabel->text(),
                 QStringLiteral("Difference: before.csv (after) minus site.survey.csv (before)"));
        QVERIFY(coverage->shareLabel->text().startsWith("Better by more than one band: 0.0 %, worse by more "
                                                        "than one band: 100.0 %"));

        // The window as shown: the scale beside the map, from deep blue (worse) to deep green.
        const QImage shown = coverage->grab().toImage();
        const QLabel *legendLabel = coverage->differenceLegendLabel;
        const QPoint legend = legendLabel->mapTo(
            coverage, QPoint(0, (legendLabel->height() - legendLabel->pixmap().height()) / 2)); // left, centred
        const int strip = legendLabel->pixmap().width();
        QCOMPARE(shown.pixelColor(legend + QPoint(53, 3)), korvi::differenceColour(-korvi::kDifferenceSpan));
        QCOMPARE(shown.pixelColor(legend + QPoint(strip - 53, 3)), korvi::differenceColour(korvi::kDifferenceSpan));
        QVERIFY(!coverage->differenceLegendLabel->geometry().intersects(coverage->shareLabel->geometry()));
        // The exported picture is the difference map with its own legend.
        const QString picture = site.path("difference.png");
        site.answers->answers = {picture};
        userinput::click(coverage->exportButton);
        QCOMPARE(site.answers->calls.last().proposedName, QStringLiteral("site-difference.png"));
        QVERIFY(QFileInfo::exists(picture));

        userinput::click(coverage->stopCompareButton);
        QVERIFY(coverage->comparedFile().isEmpty());
        QVERIFY(!coverage->scene().difference);
        QVERIFY2(coverage->shareLabel->text().contains("below at least 141 (3 points)"),
                 qPrintable(coverage->shareLabel->text()));
        QVERIFY(site.answers->errors.isEmpty());
        coverage->close();
    }

    void surveysThatCannotBeCompared_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes"); // empty: the file is not there; "/": a folder
        QTest::addColumn<QString>("said");
        QTest::newRow("not a survey file")
            << "other.csv" << QByteArray("point;x;y\n1;2;3\n") << "The surveys were not compared: other.csv not a survey file";
        QTest::newRow("another layout's readers")
            << "other.csv"
            << kHeader + "1,10,10,2026-12-16T09:00:00.000+01:00,1,Dock,150,2\n"
            << "other.csv holds no point measured by this layout's readers";
        QTest::newRow("missing") << "gone.csv" << QByteArray() << "gone.csv does not exist";
        QTest::newRow("the survey shown") << "site.survey.csv" << QByteArray()
                                          << "site.survey.csv is the survey shown";
        // A file that cannot be read: its error names the path already, not twice.
        QTest::newRow("unreadable") << "folder.csv" << QByteArray("/") << "The surveys were not compared: cannot read /";
    }
    void surveysThatCannotBeCompared()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, said);
        Site site;
        QVERIFY(QTest::qWaitForWindowExposed(site.w));
        if (bytes == "/") // a folder of the name: there, but no file to read
            QVERIFY(QDir().mkpath(site.path(name)));
        else if (!bytes.isEmpty())
            QVERIFY(writeBytes(site.path(name), bytes));
        korvi::CoverageWindow *coverage = site.openCoverage();
        QVERIFY(coverage);
        site.answers->answers = {site.path(name)};
        userinput::click(coverage->compareButton);
        QCOMPARE(site.answers->errors.size(), 1);
        QVERIFY2(site.answers->errors[0].contains(said), qPrintable(site.answers->errors[0]));
        // The map stays the survey's own.
        QVERIFY(coverage->comparedFile().isEmpty());
        QVERIFY(!coverage->scene().difference);
        QVERIFY(!coverage->compareSideBox->isVisible() && !coverage->differenceLegendLabel->isVisible());
        coverage->close();
    }

    void surveyReportWithTheSurveyorsDetails()
    {
        QSettings(QSettings::IniFormat, QSettings::UserScope, "korvi-signal-test", "korvi-signal-test")
            .remove("SurveyReport");
        Site site;
        QVERIFY(QTest::qWaitForWindowExposed(site.w));
        // A run (nobody answers) gives the report its reader table.
        userinput::click(site.w->btnStart);
        QVERIFY(site.w->isRunning());
        userinput::click(site.w->btnStart);
        QVERIFY(!site.w->isRunning());
        korvi::CoverageWindow *coverage = site.openCoverage();
        QVERIFY(coverage);

        // First report: the details are asked, typed and written on.
        userinput::click(coverage->reportButton);
        QPointer<QDialog> details;
        QVERIFY(QTest::qWaitFor([&] { return (details = coverage->findChild<QDialog *>("surveyReportDetails")) &&
                                             details->isVisible(); }, 3000));
        auto *surveyor = details->findChild<QLineEdit *>("reportSurveyor");
        auto *customer = details->findChild<QLineEdit *>("reportCustomer");
        QVERIFY(surveyor->text().isEmpty() && customer->text().isEmpty());
        userinput::replaceText(surveyor, "Mira Oakley");
        userinput::replaceText(customer, "Harbour Logistics Ltd");
        const QString report = site.path("handover"); // no suffix typed: .pdf is added
        site.answers->answers = {report};
        userinput::key(customer, Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return !details; }, 3000));
        QCOMPARE(site.answers->calls.last().proposedName, QStringLiteral("site-survey-report.pdf"));
        QVERIFY2(site.answers->errors.isEmpty(), qPrintable(site.answers->errors.join('\n')));
        QCOMPARE(coverage->reportLabel->text(), QStringLiteral("Report written to handover.pdf"));
        const QString text = pdfText(report + ".pdf");
        for (const QString &field : {QStringLiteral("Mira Oakley"), QStringLiteral("Harbour Logistics Ltd"),
                                     site.layout, kTag1, QStringLiteral("Coverage: reader West (slot 1)"),
                                     QStringLiteral("Coverage: reader East (slot 2)"),
                                     QStringLiteral("Readers of the run started")})
            QVERIFY2(text.contains(field), qPrintable(field + " missing from:\n" + text));

        // The next report has the details filled in; cancelling it writes nothing.
        const qsizetype asked = site.answers->calls.size();
        userinput::click(coverage->reportButton);
        QVERIFY(QTest::qWaitFor([&] { return (details = coverage->findChild<QDialog *>("surveyReportDetails")) &&
                                             details->isVisible(); }, 3000));
        QCOMPARE(details->findChild<QLineEdit *>("reportSurveyor")->text(), QStringLiteral("Mira Oakley"));
        QCOMPARE(details->findChild<QLineEdit *>("reportCustomer")->text(), QStringLiteral("Harbour Logistics Ltd"));
        userinput::key(details, Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return !coverage->findChild<QDialog *>("surveyReportDetails"); }, 3000));
        QCOMPARE(site.answers->calls.size(), asked);

        // A path that cannot be written: said, and nothing there.
        userinput::click(coverage->reportButton);
        QVERIFY(QTest::qWaitFor([&] { return (details = coverage->findChild<QDialog *>("surveyReportDetails")) &&
                                             details->isVisible(); }, 3000));
        site.answers->answers = {site.path("gone/report.pdf")};
        userinput::key(details, Qt::Key_Return);
        QCOMPARE(site.answers->errors.size(), 1);
        QVERIFY2(site.answers->errors[0].startsWith("The survey report was not written: the folder"),
                 qPrintable(site.answers->errors[0]));
        QVERIFY(!QFileInfo::exists(site.path("gone")));
        coverage->close();
    }

    // A report in the customer's language: chosen in the details dialog, the interface's by
    // default; the window speaks its own language again once it is written.
    void surveyReportInAnotherLanguage()
    {
        Site site;
        QVERIFY(QTest::qWaitForWindowExposed(site.w));
        korvi::CoverageWindow *coverage = site.openCoverage();
        QVERIFY(coverage);
        userinput::click(coverage->reportButton);
        QPointer<QDialog> details;
        QVERIFY(QTest::qWaitFor([&] { return (details = coverage->findChild<QDialog *>("surveyReportDetails")) &&
                                             details->isVisible(); }, 3000));
        auto *language = details->findChild<QComboBox *>("reportLanguage");
        QVERIFY(language);
        QCOMPARE(language->currentText(), QStringLiteral("English"));
        pickFromCombo(language, language->findText(QStringLiteral("繁體中文")));
        QCOMPARE(language->currentText(), QStringLiteral("繁體中文"));
        site.answers->answers = {site.path("zh.pdf")};
        userinput::key(details->findChild<QLineEdit *>("reportCustomer"), Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return !details; }, 3000));
        QVERIFY2(site.answers->errors.isEmpty(), qPrintable(site.answers->errors.join('\n')));
        QCOMPARE(coverage->reportLabel->text(), QStringLiteral("Report written to zh.pdf"));
        QCOMPARE(coverage->reportButton->text(), QStringLiteral("Survey report…"));
        const QString text = pdfText(site.path("zh.pdf"));
        QVERIFY2(text.contains(site.layout) && text.contains(kTag1), qPrintable(text));
        for (const char *english : {"Survey report", "Summary", "Surveyed area", "Coverage: reader", "Points"})
            QVERIFY2(!text.contains(QLatin1String(english)), english);
    }

    void reachInMetresAndTheValueMapped()
    {
        // A plan at 20 pixels per metre; one point at a cell's centre, where West heard 200 last,
        // 170.5 on average and 150 at the lowest.
        QTemporaryDir dir;
        const QString layout = dir.filePath("scaled.ini");
        QVERIFY(writeBytes(layout, "[KORVI]\nPixelsPerMetre=20\n"
                                   "[KORVI001]\nName=West\nCommunication=127.0.0.1:1\nTop=40\nLeft=40\nType=1\n"
                                   "[KORVI002]\nName=East\nCommunication=127.0.0.1:2\nTop=40\nLeft=400\nType=2\n"));
        korvi::SurveyPoint p;
        p.number = 1;
        p.pos = {202, 202};
        p.readings = {{1, "West", 200, 6, 170.5, 150, 210}, {2, "East", -1, 0}};
        QVERIFY(writeBytes(dir.filePath("scaled.survey.csv"), korvi::surveyFileBytes({p})));
        Window win;
        TfrmMain *w = win.w.get();
        auto d = std::make_unique<ScriptedDialogs>();
        ScriptedDialogs *answers = d.get();
        w->setFileDialogs(std::move(d));
        auto *survey = new korvi::SurveyController(*w);
        w->OpenLayoutAtStart(layout);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QVERIFY(chooseFromMapMenu(w, {500, 420}, "Coverage map"));
        korvi::CoverageWindow *coverage = survey->coverageWindow();
        QVERIFY(coverage && QTest::qWaitForWindowExposed(coverage));
        QVERIFY(answers->errors.isEmpty());

        // 3 m: 60 pixels. A cell 50 pixels away has a value, one 70 away none.
        QVERIFY(coverage->reachBox->isVisible() && !coverage->reachLabel->isVisible());
        QCOMPARE(coverage->reachBox->value(), 3.0);
        QCOMPARE(coverage->scene().pixelsPerMetre, 20.0);
        auto grid = [&] { return coverage->scene().grid; };
        const int cell = grid().cellSize();
        QCOMPARE(grid().value(202 / cell, 202 / cell), 200.0f);
        QVERIFY(grid().hasValue((202 + 50) / cell, 202 / cell));
        QVERIFY(!grid().hasValue((202 + 70) / cell, 202 / cell));
        // 5 m typed in: 100 pixels.
        userinput::replaceText(coverage->reachBox, "5");
        userinput::key(coverage->reachBox, Qt::Key_Return);
        QCOMPARE(coverage->reachBox->value(), 5.0);
        QVERIFY(grid().hasValue((202 + 70) / cell, 202 / cell));
        QVERIFY(!grid().hasValue((202 + 110) / cell, 202 / cell));

        // The mean and the lowest of the point's window instead of its newest value.
        pickFromCombo(coverage->measureBox, 1);
        QCOMPARE(coverage->measureBox->currentText(), QStringLiteral("mean"));
        QCOMPARE(grid().value(202 / cell, 202 / cell), 170.5f);
        pickFromCombo(coverage->measureBox, 2);
        QCOMPARE(grid().value(202 / cell, 202 / cell), 150.0f);
        // East did not hear the tag there: 0 whatever is mapped.
        pickFromCombo(coverage->readerBox, coverage->readerBox->findText("East"));
        QCOMPARE(grid().value(202 / cell, 202 / cell), 0.0f);
        coverage->close();
    }

    // The reader table of the report holds every text whole: each link with its port, each state,
    // the figures of both tags under headers that can be told apart.
    void reportReaderTableHoldsWholeTexts()
    {
        FakeReader reader;
        QVERIFY(reader.listen());
        const QByteArray westLink = "127.0.0.1:" + QByteArray::number(reader.port());
        Site site(true, "West", westLink);
        QVERIFY(QTest::qWaitForWindowExposed(site.w));
        userinput::click(site.w->btnStart);
        const korvi::RunSummary &summary = site.w->session().summary();
        QTRY_VERIFY_WITH_TIMEOUT(summary.figures(1).linkKnown && summary.figures(1).linkState == korvi::LinkState::Connected &&
                                     summary.figures(2).linkKnown && summary.figures(2).linkState == korvi::LinkState::Refused,
                                 10000);
        userinput::click(site.w->btnStart);
        QVERIFY(!site.w->isRunning());
        korvi::CoverageWindow *coverage = site.openCoverage();
        QVERIFY(coverage);
        site.answers->answers = {site.path("report.pdf")};
        QVERIFY(site.writeReport(coverage));
        QVERIFY2(site.answers->errors.isEmpty(), qPrintable(site.answers->errors.join('\n')));
        const QString text = pdfText(site.path("report.pdf"));
        const QString table = text.mid(text.indexOf("Readers of the run started"));
        QVERIFY2(!table.contains(QChar(0x2026)), qPrintable(table));
        QVERIFY2(table.contains(QRegularExpression("\\b1\\s+West\\s+QL\\s+" + QRegularExpression::escape(westLink) +
                                                   "\\s+connected\\s+0\\b")),
                 qPrintable(table));
        QVERIFY2(table.contains(QRegularExpression("\\b2\\s+East\\s+RM800\\s+127\\.0\\.0\\.1:2\\s+refused\\s+0\\b")),
                 qPrintable(table));
        // Two lines of headers: each tag over its four figures.
        QVERIFY2(table.contains(QRegularExpression("TAG 1\\s+TAG 1\\s+TAG 1\\s+TAG 1\\s+TAG 2\\s+TAG 2\\s+TAG 2\\s+TAG 2")),
                 qPrintable(table));
        QVERIFY2(table.contains(QRegularExpression("last\\s+min\\s+median\\s+max\\s+last\\s+min\\s+median\\s+max")),
                 qPrintable(table));
        coverage->close();
    }

    // "Export…" and "Survey report…" ask before they replace a file; the answer that keeps it is
    // the default, and the save dialog then comes again.
    void exportAndReportAskBeforeReplacing_data()
    {
        QTest::addColumn<bool>("report");
        QTest::addColumn<QString>("typed");  // what the user types in the save dialog
        QTest::addColumn<QString>("written"); // the file that gets written
        QTest::newRow("export") << false << "map.png" << "map.png";
        QTest::newRow("export, suffix added") << false << "map" << "map.png";
        QTest::newRow("report, suffix added") << true << "handover" << "handover.pdf";
    }
    void exportAndReportAskBeforeReplacing()
    {
        QFETCH(bool, report);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        Site site;
        QVERIFY(QTest::qWaitForWindowExposed(site.w));
        QVERIFY(writeBytes(site.path(written), "an earlier file"));
        korvi::CoverageWindow *coverage = site.openCoverage();
        QVERIFY(coverage);
        auto act = [&] {
            if (report)
                QVERIFY(site.writeReport(coverage));
            else
                userinput::click(coverage->exportButton);
        };
        // Asked, and the question closed without "Replace": the dialog comes again, cancelled.
        site.answers->answers = {site.path(typed)};
        const qsizetype calls = site.answers->calls.size();
        act();
        QCOMPARE(site.answers->questions.size(), 1);
        QVERIFY2(site.answers->questions[0].contains(site.path(written)) &&
                     site.answers->questions[0].contains("already exists"),
                 qPrintable(site.answers->questions[0]));
        QCOMPARE(site.answers->calls.size(), calls + 2);
        QFile kept(site.path(written));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("an earlier file"));
        kept.close();
        // "Replace": written over.
        site.answers->answers = {site.path(typed)};
        site.answers->replies = {true};
        act();
        QCOMPARE(site.answers->questions.size(), 2);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QVERIFY(kept.readAll().startsWith(report ? "%PDF" : "\x89PNG"));
        // A new name is not asked about.
        site.answers->answers = {site.path("new-" + typed)};
        act();
        QCOMPARE(site.answers->questions.size(), 2);
        QVERIFY(QFileInfo::exists(site.path("new-" + written)));
        QVERIFY2(site.answers->errors.isEmpty(), qPrintable(site.answers->errors.join('\n')));
        coverage->close();
    }

    // A reader named with 200 characters: the window still fits a 1366 x 768 screen with every
    // control on it; the list shows the name shortened, its tooltip whole.
    void longReaderNameKeepsTheWindowOnScreen()
    {
        const QByteArray name = "Dock " + QByteArray(190, 'W') + " gate";
        Site site(true, name);
        QVERIFY(QTest::qWaitForWindowExposed(site.w));
        korvi::CoverageWindow *coverage = site.openCoverage();
        QVERIFY(coverage);
        QVERIFY2(coverage->frameGeometry().width() <= 1366 && coverage->frameGeometry().height() <= 768,
                 qPrintable(QStringLiteral("%1 x %2").arg(coverage->frameGeometry().width()).arg(coverage->frameGeometry().height())));
        QVERIFY(coverage->minimumSizeHint().width() <= 1366);
        for (QWidget *control : QList<QWidget *>{coverage->readerBox, coverage->thresholdBox, coverage->measureBox,
                                                 coverage->reachLabel, coverage->exportButton, coverage->reportButton})
            QVERIFY2(coverage->rect().contains(QRect(control->mapTo(coverage, QPoint(0, 0)), control->size())),
                     qPrintable(control->objectName()));
        const int index = coverage->readerBox->findData(1);
        QVERIFY(index > 0);
        QCOMPARE(coverage->readerBox->itemData(index, Qt::ToolTipRole).toString(), QString::fromLatin1(name));
        QVERIFY(coverage->readerBox->itemText(index).endsWith(QChar(0x2026)));
        QVERIFY(coverage->readerBox->itemText(index).startsWith("Dock W"));
        pickFromCombo(coverage->readerBox, index);
        QCOMPARE(coverage->readerText(), QString::fromLatin1(name));
        QCOMPARE(coverage->readerBox->toolTip(), QString::fromLatin1(name));
        coverage->close();
    }

    void noReportOfASurveyWithoutPoints()
    {
        Site site(false);
        QVERIFY(QTest::qWaitForWindowExposed(site.w));
        korvi::CoverageWindow *coverage = site.openCoverage();
        QVERIFY(coverage);
        userinput::click(coverage->reportButton);
        QCOMPARE(site.answers->errors,
                 QStringList("No survey report was written: the survey has no points yet."));
        QVERIFY(!coverage->findChild<QDialog *>("surveyReportDetails"));
        QVERIFY(site.answers->calls.isEmpty());
        coverage->close();
    }
};

QTEST_MAIN(TstCoverageCompare)
#include "tst_coveragecompare.moc"
