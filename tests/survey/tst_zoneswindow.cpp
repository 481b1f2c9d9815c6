// Zones in the window as a user makes them: the map menu, corners clicked on the plan at a zoom,
// the zone window's fields and buttons; the [ZONES] section each change writes, every other byte
// of the layout as it was; Save, saving under another name and reloading keeping the zones.
#include "monitor/monitorfixture.h"
#include "support/scripteddialogs.h"
#include "support/userinput.h"

#include "app/mapcanvas.h"
#include "app/picturebox.h"
#include "layout/layoutsnapshot.h"
#include "record/mapnote.h"
#include "survey/zonetool.h"
#include "views/mappicture.h"
#include "zonefixture.h"

#include <QProcess>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>

using namespace monitortest;
namespace ui = userinput;

namespace {

// Reads without text mode, so "\r\n" stays two bytes and comparisons see the real line ends. A
// file that cannot be opened reads as empty, which fails a comparison with expected content.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the whole file. It is closed when `f` goes out of scope, so the window can read it as
// soon as this returns.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// `mapPos` is in sclBase's coordinates. False means no menu came up within 2 s, or it has no
// enabled entry with exactly this text, "…" included.
bool chooseFromMapMenu(TfrmMain *w, QPoint mapPos, const QString &entry)
{
    ui::click(w->imgMap, w->imgMap->mapFrom(w->sclBase, mapPos), Qt::RightButton);
    QMenu *menu = nullptr;
    // The condition assigns and tests at once: a popup that is not a QMenu casts to null, so the
    // wait goes on until a menu is up.
    if (!QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())); }, 2000))
        return false;
    for (QAction *action : menu->actions()) {
        if (action->text() == entry && action->isEnabled()) {
            // The click goes through the menu's own window to the middle of the entry, so the
            // entry is triggered by the mouse and not by calling the action.
            QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(action).center());
            return true;
        }
    }
    // A menu left open would take the input meant for the next step.
    menu->close();
    return false;
}

// Ends with a line break, so the tests can append a section or a comment line and get the exact
// bytes expected. The comment on top shows whether a write keeps what is not a key.
const QByteArray kLayout = "; site survey layout\r\n"
                           "[KORVI]\r\nSite=Hall B\r\n"
                           "[KORVI001]\r\nName=West\r\nCommunication=127.0.0.1:1\r\nTop=40\r\nLeft=40\r\nType=1\r\n"
                           "[TAG01]\r\n01=" +
                           kTag1.toLatin1() + "\r\n";

// A window with a layout open, its dialogs answered by script and the zone tool attached. Site
// deletes none of what its raw pointers name; they serve only while `win` lives.
struct Site
{
    explicit Site(const QString &layout)
    {
        w = win.w.get();
        auto d = std::make_unique<ScriptedDialogs>();
        // Taken before the move, because `d` is empty afterwards. Through this pointer the tests
        // queue answers and read the errors and questions recorded.
        answers = d.get();
        w->setFileDialogs(std::move(d));
        tool = new korvi::ZoneTool(*w);
        // Comes after the scripted dialogs and the tool are in place, so both are there when the
        // layout loads.
        w->OpenLayoutAtStart(layout);
        w->show();
    }
    // Finds a control of the zone window by type and object name. Null while that window does not
    // exist or when no such child is in it, so a test opens the window from the map menu first.
    template <class T>
    T *field(const char *name) const
    {
        return tool->dialog() ? tool->dialog()->findChild<T *>(QLatin1String(name)) : nullptr;
    }
    // Where plan pixel `plan` is on the floor plan control, at any zoom.
    QPoint onPlan(QPoint plan) const { return w->imgMap->mapFrom(w->sclBase, w->planToMap(plan)); }
    // The position is worked out anew for each click, so it follows the zoom and scroll position
    // of that moment.
    void clickPlan(QPoint plan) const { ui::click(w->imgMap, onPlan(plan)); }

    Window win;
    TfrmMain *w = nullptr;
    ScriptedDialogs *answers = nullptr;
    korvi::ZoneTool *tool = nullptr;
};

} // namespace

// Each test makes its own folder, layout file and Site, so none depends on what another left
// behind. What a user's step did is mostly checked twice: in the tool's zones and in the bytes on
// disk.
class TstZonesWindow : public QObject
{
    Q_OBJECT
private slots:
    // One long session: every step starts from the zone the previous one left, and `expected` is
    // carried along as the file's content. A failure early on therefore says nothing about the
    // later steps.
    void drawnEditedAndKeptByClicks()
    {
        QTemporaryDir dir;
        const QString layout = dir.filePath("site.ini");
        QVERIFY(writeBytes(layout, kLayout));
        Site s(layout);
        QVERIFY(QTest::qWaitForWindowExposed(s.w));
        // At most 20 presses, so a zoom that stops growing cannot hang the test. The comparison
        // after the loop wants exactly 2.0: a step that jumps past it fails.
        for (int i = 0; i < 20 && s.w->mapZoom() < 2.0; ++i)
            ui::key(s.w, Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(s.w->mapZoom(), 2.0);
        const QWidget *viewport = s.w->mapView()->viewport();
        // The plan pixel in the centre of the visible part. The corners lie up to 60 and 40 plan
        // pixels from it, which is 120 and 80 on the screen at zoom 2.
        const QPoint middle = s.w->mapToPlan(s.w->sclBase->mapFrom(viewport, viewport->rect().center()));

        QVERIFY(chooseFromMapMenu(s.w, middle, "Zones…"));
        QVERIFY(QTest::qWaitForWindowExposed(s.tool->dialog()));
        ui::replaceText(s.field<QLineEdit>("zoneName"), QStringLiteral("Room 101"));
        ui::click(s.field<QPushButton>("zoneDraw"));
        QVERIFY(s.tool->isPicking());
        // Four corners at the zoom, then the first again closes the zone.
        const QList<QPoint> corners{middle + QPoint(-60, -40), middle + QPoint(60, -40), middle + QPoint(60, 40),
                                    middle + QPoint(-60, 40)};
        for (const QPoint &c : corners)
            s.clickPlan(c);
        // One plan pixel off the first corner, two on the map at this zoom: a near hit has to
        // close the zone too, and must not be added as a fifth corner.
        s.clickPlan(corners[0] + QPoint(1, 1));
        QVERIFY(!s.tool->isPicking());
        QVERIFY(s.answers->errors.isEmpty());
        QCOMPARE(s.tool->zones().zones.size(), 1);
        QCOMPARE(s.tool->zones().zones[0].corners, corners);
        const QString cornerText = korvi::formatCorners(corners);
        // The new section goes after the untouched layout and spells out the common requirement,
        // though nobody entered one. The zone has no Band or Readers of its own yet.
        QByteArray expected = kLayout + "[ZONES]\r\nBand=4\r\nShare=95\r\nReaders=1\r\nZone1=Room 101\r\nZone1.Corners=" +
                              cornerText.toLatin1() + "\r\n";
        QCOMPARE(readBytes(layout), expected);

        // The outline is drawn on the map, where the zone's edge is at this zoom.
        const QImage map = s.w->sclBase->grab().toImage();
        // The middle of the top side, 60 plan pixels from either corner, so it is the line that is
        // tested and not something drawn at a corner.
        const QPoint edge = s.w->planToMap(middle + QPoint(0, -40));
        bool outlined = false;
        // Five rows around the edge are tried, as rounding and line width may shift the line by a
        // pixel or two; one bluish pixel is enough.
        for (int dy = -2; dy <= 2; ++dy) {
            const QColor c = map.pixelColor(edge + QPoint(0, dy));
            outlined = outlined || (c.blue() > 120 && c.red() < 80 && c.green() < 80);
        }
        QVERIFY(outlined);
        // And on the map picture, in plan pixels.
        const QImage picture = korvi::MapPicture(*s.w, {"site.ini", kTag1, QString(), QDateTime::currentDateTime()}).toImage();
        // The picture is in plan pixels, so the point is used without planToMap and the window's
        // zoom plays no part.
        const QColor onEdge = picture.pixelColor(middle + QPoint(0, -40));
        QVERIFY2(onEdge.blue() > 120 && onEdge.red() < 80, qPrintable(onEdge.name()));

        // Its own requirement: band 5, 2 readers.
        QVERIFY(ui::activate(s.tool->dialog()));
        ui::click(s.field<QCheckBox>("zoneOwn"));
        ui::replaceText(s.field<QSpinBox>("zoneBand"), "5");
        ui::replaceText(s.field<QSpinBox>("zoneReaders"), "2");
        ui::replaceText(s.field<QLineEdit>("zoneName"), QStringLiteral("Room 102"));
        ui::click(s.field<QPushButton>("zoneApply"));
        QVERIFY2(s.answers->errors.isEmpty(), qPrintable(s.answers->errors.join("\n")));
        // The name changes in place and the corners stay. The zone's own band and readers follow
        // them, while the common Band, Share and Readers keep their values.
        expected = kLayout + "[ZONES]\r\nBand=4\r\nShare=95\r\nReaders=1\r\nZone1=Room 102\r\nZone1.Corners=" +
                   cornerText.toLatin1() + "\r\nZone1.Band=5\r\nZone1.Readers=2\r\n";
        QCOMPARE(readBytes(layout), expected);

        // Moved by two clicks: 30 plan pixels right.
        ui::click(s.field<QPushButton>("zoneMove"));
        // Only the difference between the two clicks counts: from `middle` to 30 further right, so
        // corners at -60 and +60 from the middle end at -30 and +90.
        s.clickPlan(middle);
        s.clickPlan(middle + QPoint(30, 0));
        QList<QPoint> moved = corners;
        for (QPoint &c : moved)
            c += QPoint(30, 0);
        QCOMPARE(s.tool->zones().zones[0].corners, moved);
        // Exchanges just the corner text, so the comparison also proves that the move left the
        // name and the zone's own requirement alone.
        expected.replace(cornerText.toLatin1(), korvi::formatCorners(moved).toLatin1());
        QCOMPARE(readBytes(layout), expected);

        // Save over the same file, then under another name, then reload: the zones stay.
        QVERIFY(ui::activate(s.w));
        ui::click(s.w->btn_Edit);
        // The file name the save dialog will return; it has to be queued before the click that
        // opens the dialog.
        s.answers->answers = {layout};
        ui::click(s.w->btn_Save);
        QVERIFY(!s.w->editMode());
        QCOMPARE(readBytes(layout), expected);
        // The first Save ended edit mode, so it is entered again before the second.
        ui::click(s.w->btn_Edit);
        const QString copy = dir.filePath("copy.ini");
        s.answers->answers = {copy};
        ui::click(s.w->btn_Save);
        QCOMPARE(s.w->layoutSnapshot().file, copy);
        // Only the part from [ZONES] on is compared, and it must be the end of the copy; how the
        // rest of the copy is written is not tested here.
        QVERIFY2(readBytes(copy).endsWith(expected.mid(expected.indexOf("[ZONES]"))), readBytes(copy).constData());
        QCOMPARE(s.tool->zones().zones.size(), 1);
        QCOMPARE(s.tool->zones().zones[0].name, QStringLiteral("Room 102"));
        // Goes back from the copy to the first file, so the corners checked next belong to a
        // layout loaded again.
        s.w->OpenLayoutAtStart(layout);
        QCOMPARE(s.tool->zones().zones[0].corners, moved);

        // Deleted (after a yes): only its keys go.
        QVERIFY(chooseFromMapMenu(s.w, middle, "Zones…"));
        QVERIFY(QTest::qWaitForWindowExposed(s.tool->dialog()));
        QListWidget *list = s.field<QListWidget>("zoneList");
        // There is one zone, yet it is at row 1: row 0 of the list is not a zone. Item rectangles
        // are in viewport coordinates, hence the click on the viewport.
        ui::click(list->viewport(), list->visualItemRect(list->item(1)).center());
        QCOMPARE(list->currentRow(), 1);
        s.answers->replies = {true};
        ui::click(s.field<QPushButton>("zoneDelete"));
        // The section and its common requirement remain, so the file is not back to kLayout; every
        // key that starts with Zone1 is gone.
        QCOMPARE(readBytes(layout), kLayout + "[ZONES]\r\nBand=4\r\nShare=95\r\nReaders=1\r\n");
        QVERIFY(s.tool->zones().zones.isEmpty());
    }

    // A section a person wrote (a comment, blanks around '=', lower case) goes along with a layout
    // saved under another name as it is, and Save over the file leaves it alone.
    void handWrittenZonesTravelByteForByte()
    {
        QTemporaryDir dir;
        const QString layout = dir.filePath("site.ini");
        // Has no Band, Share or Readers: loading must do without them, and saving must not add
        // them. The blank line at the end counts as part of the section.
        const QByteArray zones = "[zones]\r\n; floor 2, as agreed with the customer\r\nzone1 = Room 1\r\n"
                                 "Zone1.Corners=0,0 50,0 50,50\r\n\r\n";
        QVERIFY(writeBytes(layout, kLayout + zones));
        Site s(layout);
        QVERIFY(QTest::qWaitForWindowExposed(s.w));
        // Checked before any saving: bytes that merely survive would not show that the lower-case
        // section and key were understood.
        QCOMPARE(s.tool->zones().zones.size(), 1);
        ui::click(s.w->btn_Edit);
        s.answers->answers = {layout};
        ui::click(s.w->btn_Save);
        QCOMPARE(readBytes(layout), kLayout + zones);
        ui::click(s.w->btn_Edit);
        s.answers->answers = {dir.filePath("copy.ini")};
        ui::click(s.w->btn_Save);
        const QByteArray copy = readBytes(dir.filePath("copy.ini"));
        // The leading line break makes sure that the section starts on a line of its own in the
        // copy.
        QVERIFY2(copy.endsWith("\r\n" + zones), copy.constData());
        // value(0) gives an empty zone if there is none, so a lost zone fails the comparison
        // instead of indexing past the end.
        QCOMPARE(s.tool->zones().zones.value(0).name, QStringLiteral("Room 1"));
    }

    // Esc gives up a zone half drawn; a click takes no corner then. A layout changed by another
    // program is not written.
    void escGivesUpAndAnotherWriterIsRefused()
    {
        QTemporaryDir dir;
        const QString layout = dir.filePath("site.ini");
        QVERIFY(writeBytes(layout, kLayout));
        Site s(layout);
        QVERIFY(QTest::qWaitForWindowExposed(s.w));
        QVERIFY(chooseFromMapMenu(s.w, {300, 300}, "Zones…"));
        QVERIFY(QTest::qWaitForWindowExposed(s.tool->dialog()));
        ui::click(s.field<QPushButton>("zoneDraw"));
        s.clickPlan({100, 100});
        s.clickPlan({200, 100});
        // The main window is made active first, so that Esc goes to it and not to the zone window.
        QVERIFY(ui::activate(s.w));
        ui::key(s.w, Qt::Key_Escape);
        QVERIFY(!s.tool->isPicking());
        QCOMPARE(readBytes(layout), kLayout);

        // Changes the file behind the open window, which still holds the layout as it was loaded.
        QVERIFY(writeBytes(layout, kLayout + "; edited elsewhere\r\n"));
        QVERIFY(ui::activate(s.tool->dialog()));
        ui::click(s.field<QPushButton>("zoneDraw"));
        for (const QPoint &c : {QPoint(100, 100), QPoint(200, 100), QPoint(200, 200)})
            s.clickPlan(c);
        QVERIFY(ui::activate(s.w));
        // Return closes the zone as a click on the first corner does; three corners are enough.
        // Closing it is what sets off the write that gets refused.
        ui::key(s.w, Qt::Key_Return);
        QCOMPARE(s.answers->errors.size(), 1);
        QVERIFY(s.answers->errors[0].contains("changed on disk"));
        QCOMPARE(readBytes(layout), kLayout + "; edited elsewhere\r\n");
        // The refused zone is not kept in memory either, so window and file do not drift apart.
        QVERIFY(s.tool->zones().zones.isEmpty());
    }

    // "Hand-over certificate…" asks before it replaces a file, "Don't replace" by default, and
    // writes the PDF of the layout's zones and survey.
    void certificateAsksBeforeReplacing()
    {
        QTemporaryDir dir;
        const QString layout = dir.filePath("site.ini");
        QVERIFY(writeBytes(layout, zonefixture::layoutBytes(zonefixture::fixture().zones.zones)));
        // The survey is named after the layout, site.survey.csv beside site.ini, and is written
        // before the window opens.
        QVERIFY(writeBytes(dir.filePath("site.survey.csv"), korvi::surveyFileBytes(zonefixture::fixture().points)));
        const QString pdf = dir.filePath("site-certificate.pdf");
        QVERIFY(writeBytes(pdf, "an earlier certificate"));
        Site s(layout);
        QVERIFY(QTest::qWaitForWindowExposed(s.w));
        QCOMPARE(s.tool->zones().zones.size(), 3);
        // Who surveyed for whom, then the file: not replaced, the file dialog comes again, and
        // cancelled, nothing is written.
        const auto details = [&](const QString &surveyor) {
            // Returns false instead of using QVERIFY, whose plain `return` does not fit a lambda
            // that returns bool; the callers do the verifying.
            if (!chooseFromMapMenu(s.w, {300, 300}, "Hand-over certificate…") ||
                !QTest::qWaitForWindowExposed(s.tool->certificateDetails()))
                return false;
            ui::replaceText(s.tool->certificateDetails()->findChild<QLineEdit *>("certificateSurveyor"), surveyor);
            ui::key(s.tool->certificateDetails(), Qt::Key_Return);
            // The callers look at the PDF straight away, so the details window being gone is the
            // only sign they wait for.
            return QTest::qWaitFor([&] { return !s.tool->certificateDetails(); }, 5000);
        };
        // One file name and no reply: the question about replacing gets no yes, and the file
        // dialog that follows finds no further answer.
        s.answers->answers = {pdf};
        QVERIFY(details("Li Wei"));
        QCOMPARE(s.answers->questions.size(), 1);
        QCOMPARE(readBytes(pdf), QByteArray("an earlier certificate"));
        s.answers->answers = {pdf};
        s.answers->replies = {true};
        QVERIFY(details("Li Wei"));
        QVERIFY2(s.answers->errors.isEmpty(), qPrintable(s.answers->errors.join("\n")));
        QVERIFY(readBytes(pdf).startsWith("%PDF"));
        // Needs pdftotext on the PATH; if it cannot start, waitForFinished returns false and the
        // test fails. The "-" sends the text to standard output.
        QProcess text;
        text.start("pdftotext", {"-raw", pdf, "-"});
        QVERIFY(text.waitForFinished(30000));
        const QString out = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY(out.contains("Zone: Garage"));
        // Fits the fixture's Store: 80 of its 100 px of width are measured. Its farthest corners
        // are about 209 px from the reader, within the 232 px of band 4, so the rest passes by
        // prediction.
        QVERIFY(out.contains("pass by prediction"));
        QVERIFY(out.contains("Li Wei"));

        // In the customer's language, chosen in the dialog: the zones are judged and written in it.
        s.answers->answers = {pdf};
        s.answers->replies = {true};
        QVERIFY(chooseFromMapMenu(s.w, {300, 300}, "Hand-over certificate…"));
        QVERIFY(QTest::qWaitForWindowExposed(s.tool->certificateDetails()));
        auto *language = s.tool->certificateDetails()->findChild<QComboBox *>("certificateLanguage");
        QVERIFY(language);
        QCOMPARE(language->currentText(), QStringLiteral("English"));
        ui::click(language);
        QWidget *popup = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (popup = QApplication::activePopupWidget()) != nullptr; }, 3000));
        // Sent to the popup, which has a window of its own. One Down from English must land on the
        // Chinese entry, so this depends on the order of the languages.
        QTest::keyClick(popup->windowHandle(), Qt::Key_Down);
        QTest::keyClick(popup->windowHandle(), Qt::Key_Return);
        QCOMPARE(language->currentText(), QStringLiteral("繁體中文"));
        ui::key(s.tool->certificateDetails(), Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return !s.tool->certificateDetails(); }, 5000));
        QVERIFY2(s.answers->errors.isEmpty(), qPrintable(s.answers->errors.join("\n")));
        text.start("pdftotext", {"-raw", pdf, "-"});
        QVERIFY(text.waitForFinished(30000));
        const QString chinese = QString::fromUtf8(text.readAllStandardOutput());
        // The zone's name and the surveyor are entered by people and stay as typed in any
        // language; the wording around them must change, so "Garage" is expected but "Zone:
        // Garage" is not.
        QVERIFY2(chinese.contains("Garage") && chinese.contains("Li Wei"), qPrintable(chinese));
        for (const char *english : {"Hand-over certificate", "Zone: Garage", "pass by prediction", "Requirement"})
            QVERIFY2(!chinese.contains(QLatin1String(english)), english);
        // The window speaks English again.
        QVERIFY(chooseFromMapMenu(s.w, {300, 300}, "Zones…"));
    }
};

// Makes a main() with a QApplication that runs the slots in the order declared. The .moc is
// included because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TstZonesWindow)
#include "tst_zoneswindow.moc"
