// Edit mode and its device commands, the position fields, and moving markers with the mouse.
#include "editorharness.h"

#include "app/picturebox.h"
#include "editor/editorrules.h"
#include "editor/frmparameter.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Counts the marker widgets under the map themselves instead of asking unitCount(), so a widget
// that stays behind after its slot was emptied is noticed. The search goes through all levels of
// children.
int markerCount(const TfrmMain &w)
{
    return int(w.sclBase->findChildren<TKorviUnit *>().size());
}

namespace ui = userinput;

// Clicks into a position field, types a text over it and presses Enter.
void enter(QLineEdit *field, const QString &text)
{
    ui::replaceText(field, text);
    ui::key(field, Qt::Key_Return);
}

// The colour the window shows at a point of the map.
QColor mapColourAt(TfrmMain &w, QPoint mapPos)
{
    // grab() draws the window with all its children, so the pixel holds whatever lies on top at
    // that point: floor plan, marker or caption. The point has to be converted from map to window
    // coordinates first.
    return QColor(w.grab().toImage().pixel(w.sclBase->mapTo(&w, mapPos)));
}

// The caption label stands centred 2 pixels above the marker.
QPoint captionPos(const TfrmMain &w, const TKorviUnit *m)
{
    // Each half is rounded down on its own. For a 32 pixel marker at 100,50 and a label of 50 x 18
    // this gives 100 + 16 - 25 = 91 and 50 - 18 - 2 = 30.
    return QPoint(m->x() + m->width() / 2 - w.lblUnitText->width() / 2, m->y() - w.lblUnitText->height() - 2);
}

// Not the plain opposite of inViewFace(): when the mode flag and the panels disagree, both return
// false. isVisible() also needs the window itself to be on show, which EditorFixture sees to.
bool inEditFace(const TfrmMain &w)
{
    return w.editMode() && w.pnl_EDIT->isVisible() && !w.pnl_VIEW->isVisible() && !w.pnl_RUN->isVisible();
}
bool inViewFace(const TfrmMain &w)
{
    return !w.editMode() && !w.pnl_EDIT->isVisible() && w.pnl_VIEW->isVisible() && w.pnl_RUN->isVisible();
}

// A marker placed through the position fields of edit mode.
TKorviUnit *addAt(TfrmMain &w, int left, int top)
{
    // ADD leaves the new device selected, and the two fields act on the selected device, so they
    // move the new one. The marker is found through the selection again at the end, so this needs
    // a free slot in the table.
    click(w.btn_ADD);
    enter(w.edtX, QString::number(left));
    enter(w.edtY, QString::number(top));
    return w.unit(w.selectedUnit());
}

// Top stands before Left here, so Hall is at x 60, y 50 and Gate at x 200, y 80. The two markers
// do not overlap, which lets a press at the centre of either one reach it.
const QByteArray kTwoDevices =
    "[KORVI]\r\n"
    "[KORVI001]\r\nName=Hall\r\nCommunication=192.168.1.20:4001\r\nTop=50\r\nLeft=60\r\nType=1\r\n"
    "[KORVI002]\r\nName=Gate\r\nCommunication=3\r\nTop=80\r\nLeft=200\r\nType=2\r\n";

} // namespace

// Qt Test calls the private slots one by one and runs a slot that has a matching _data slot once
// for each of its rows. Each test builds its own EditorFixture, so no window, folder or prepared
// dialog answer carries over and the tests do not depend on their order. A failed check returns
// from the slot at once, and the fixture is then cleaned up by its destructor.
class TstEditCommands : public QObject
{
    Q_OBJECT
private slots:
    // First gives the window something of everything NEW has to clear: devices, a current file, a
    // picture and its name. Only then is NEW pressed again, so the checks after it cannot pass
    // merely because the window was empty from the start.
    void newEmptiesLayoutAndEntersEditMode()
    {
        EditorFixture f;
        TfrmMain &w = *f.w;
        click(w.btn_New);
        click(w.btn_ADD);
        click(w.btn_ADD);
        QCOMPARE(w.unitCount(), 2);
        // Saved to a layout file that then goes away.
        const QString old = f.tempDir.filePath(QStringLiteral("old.ini"));
        f.dialogs->saveAnswer = old;
        click(w.btn_Save);
        QCOMPARE(w.currentFile(), old);
        // Saving has led back to view mode, so edit mode is entered again to make Cancel
        // available. The file is removed while editing, which leaves a current file name with
        // nothing behind it.
        click(w.btn_Edit);
        QVERIFY(QFile::remove(old));
        w.SetMapPictureName(QStringLiteral("plan.jpg"));
        w.imgMap->setPicture(QImage(QSize(900, 700), QImage::Format_RGB32));
        // Back to view mode: Cancel keeps the devices, since the layout file does not exist.
        click(w.btn_Cancel);
        QCOMPARE(w.unitCount(), 2);

        click(w.btn_New);
        QVERIFY(inEditFace(w));
        QVERIFY(w.pnl01->isEnabled());
        QCOMPARE(w.unitCount(), 0);
        QCOMPARE(w.selectedUnit(), 0);
        QVERIFY(w.currentFile().isEmpty());
        QVERIFY(!w.imgMap->hasPicture());
        QVERIFY(w.MapPictureName().isEmpty());
        QCOMPARE(w.imgMap->geometry(), QRect(QPoint(0, 0), w.EmptyMapSize()));
        // Runs over the whole table, slot 0 included, although devices are numbered from 1. The
        // marker count after it covers the other side: widgets that no slot refers to any more.
        for (int slot = 0; slot < korvi::kSlotTableSize; ++slot)
            QVERIFY(!w.unit(slot));
        QCOMPARE(markerCount(w), 0);
        QVERIFY(!w.lblUnitText->isVisible());
    }

    // EDIT is tried with an empty table, where it must leave view mode as it is, and then with one
    // device, where it must switch over.
    void editNeedsDevices()
    {
        EditorFixture f;
        TfrmMain &w = *f.w;
        w.btn_EditClick(); // the button itself is disabled at start
        QVERIFY(inViewFace(w));

        // One device, from a layout file that then goes away.
        const QString kept = f.tempDir.filePath(QStringLiteral("kept.ini"));
        QVERIFY(writeText(kept, "[KORVI001]\r\nName=Hall\r\nCommunication=3\r\nType=1\r\n"));
        w.OpenLayoutAtStart(kept);
        QVERIFY(QFile::remove(kept));
        // The button's own state is LOAD's business; EDIT's rules are reached by a call.
        w.btn_EditClick();
        QVERIFY(inEditFace(w));
        QCOMPARE(w.unitCount(), 1);
        QCOMPARE(w.currentFile(), kept);
        QVERIFY(w.unit(1));
    }

    // Each row presses ADD `adds` times, frees `deleteSlot` unless it is 0, and then expects the
    // next ADD to fill `slot` with the given name and address. The number in the name has at least
    // two digits, and the last part of the address is 100 plus the slot: slot 2 gives #02 and 102,
    // slot 100 gives #100 and 200.
    void addDevice_data()
    {
        QTest::addColumn<int>("adds");
        QTest::addColumn<int>("deleteSlot");
        QTest::addColumn<int>("slot"); // 0: nothing is added
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::newRow("first") << 0 << 0 << 1 << "Korvi #01"
                               << "192.168.1.101";
        // Three devices fill slots 1 to 3 and slot 2 is freed, so the next device has to take the
        // gap at 2 and not go on at 4.
        QTest::newRow("freed slot 2") << 3 << 2 << 2 << "Korvi #02"
                                      << "192.168.1.102";
        QTest::newRow("slot 99") << 98 << 0 << 99 << "Korvi #99"
                                 << "192.168.1.199";
        QTest::newRow("slot 100") << 99 << 0 << 100 << "Korvi #100"
                                  << "192.168.1.200";
        // Slots 1 to 100 are all taken here, so one more ADD has nowhere to go. The empty name and
        // address are not looked at, as the test returns before it compares them.
        QTest::newRow("full table") << 100 << 0 << 0 << ""
                                    << "";
    }
    void addDevice()
    {
        QFETCH(int, adds);
        QFETCH(int, deleteSlot);
        QFETCH(int, slot);
        QFETCH(QString, name);
        QFETCH(QString, address);
        EditorFixture f;
        TfrmMain &w = *f.w;
        click(w.btn_New);
        for (int i = 0; i < adds; ++i)
            click(w.btn_ADD);
        QCOMPARE(w.unitCount(), adds);

        int count = adds;
        if (deleteSlot) {
            // Every new device lands on the same spot; the last one is moved aside so that the
            // one to delete is on top there.
            enter(w.edtX, QStringLiteral("300"));
            // All three markers start at 20,20 with the newest on top. Once number 3 is at x 300,
            // number 2 covers number 1, so the press at this centre reaches number 2. Press and
            // release at one point select without dragging.
            TKorviUnit *victim = w.unit(deleteSlot);
            pressAt(victim, centreOf(victim));
            releaseAt(victim, centreOf(victim));
            QCOMPARE(w.selectedUnit(), deleteSlot);
            click(w.btn_Delete);
            --count;
            QCOMPARE(w.unitCount(), count);
            QVERIFY(!w.unit(deleteSlot));
            QCOMPARE(w.selectedUnit(), 0);
            QVERIFY(!w.lblUnitText->isVisible());
            // The other devices keep their slots.
            QCOMPARE(w.unit(deleteSlot + 1)->Device.DeviceName, korvi::newDeviceName(deleteSlot + 1));
        }

        const int selectedBefore = w.selectedUnit();
        click(w.btn_ADD);
        // A refused ADD must leave no trace: the number of devices, the widgets on the map and the
        // selection all stay as they were.
        if (slot == 0) {
            QCOMPARE(w.unitCount(), count);
            QCOMPARE(markerCount(w), count);
            QCOMPARE(w.selectedUnit(), selectedBefore);
            return;
        }
        QCOMPARE(w.unitCount(), count + 1);
        QCOMPARE(w.selectedUnit(), slot);
        TKorviUnit *m = w.unit(slot);
        QVERIFY(m);
        QCOMPARE(m->Tag, slot);
        QCOMPARE(m->Device.UnitNo, slot);
        QCOMPARE(m->Device.DeviceName, name);
        QCOMPARE(m->toolTip(), name);
        QCOMPARE(m->Device.IPAddress, address);
        QCOMPARE(m->Device.DeviceType, 1);
        QCOMPARE(m->Device.Manner, 2);
        QCOMPARE(m->Device.PortNo, 5001);
        QCOMPARE(m->Device.ComPortNo, 1);
        QCOMPARE(m->geometry(), QRect(20, 20, 32, 32));
        QCOMPARE(m->Device.SavedLeft, 20);
        QCOMPARE(m->Device.SavedTop, 20);
        // Being the selected unit and having Device.Selected set are two different states. The
        // first names the device that the commands and fields act on; the second is set by a mouse
        // press and arms the marker for a drag. ADD sets only the first.
        QVERIFY(!m->Device.Selected);
        QCOMPARE(m->picture(), w.imgKorvi1->picture());
        QCOMPARE(w.edtX->text(), QStringLiteral("20"));
        QCOMPARE(w.edtY->text(), QStringLiteral("20"));
        QVERIFY(w.lblUnitText->isVisible());
        QCOMPARE(w.lblUnitText->text(), name);
        // The label is 10 pixels wide for each character of the name: the 9 characters of "Korvi
        // #01" give 90, the 10 of "Korvi #100" give 100.
        QCOMPARE(w.lblUnitText->width(), 10 * int(name.size()));
        QCOMPARE(w.lblUnitText->pos(), captionPos(w, m));
    }

    // The device starts at 20,20, so a shown 20 means the text was refused and the old position
    // put back. A negative number is refused, not raised to 0. An accepted text is rewritten as a
    // plain number, so "007" becomes "7". The lower limit of 20 that a drag has does not hold
    // here, as 0 is accepted, and neither does the size of the map.
    void positionField_data()
    {
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("coordinate");
        QTest::newRow("X abc") << false << "abc"
                               << "20" << 20;
        QTest::newRow("X -5") << false << "-5"
                              << "20" << 20;
        QTest::newRow("X empty") << false << ""
                                 << "20" << 20;
        QTest::newRow("X 007") << false << "007"
                               << "7" << 7;
        QTest::newRow("X +12") << false << "+12"
                               << "12" << 12;
        QTest::newRow("X 0") << false << "0"
                             << "0" << 0;
        QTest::newRow("X beyond the map") << false << "5000"
                                          << "5000" << 5000;
        QTest::newRow("Y abc") << true << "abc"
                               << "20" << 20;
        QTest::newRow("Y -5") << true << "-5"
                              << "20" << 20;
        QTest::newRow("Y 007") << true << "007"
                               << "7" << 7;
        QTest::newRow("Y +12") << true << "+12"
                               << "12" << 12;
    }
    void positionField()
    {
        QFETCH(bool, vertical);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(int, coordinate);
        EditorFixture f;
        TfrmMain &w = *f.w;
        click(w.btn_New);
        click(w.btn_ADD);
        TKorviUnit *m = w.unit(1);
        w.lblUnitText->lower();

        QLineEdit *field = vertical ? w.edtY : w.edtX;
        enter(field, typed);
        QCOMPARE(field->text(), shown);
        // The axis that was not typed into has to stay at 20, so a field that moved the marker
        // both ways would fail.
        const QPoint expected = vertical ? QPoint(20, coordinate) : QPoint(coordinate, 20);
        QCOMPARE(m->pos(), expected);
        // Enter saves the position in the record at once, whereas a drag saves it only on release.
        QCOMPARE(QPoint(m->Device.SavedLeft, m->Device.SavedTop), expected);
        QCOMPARE(w.lblUnitText->pos(), captionPos(w, m));
        QCOMPARE(w.lblUnitText->text(), QStringLiteral("Korvi #01"));
    }

    // Two devices are added and the second, selected one is deleted. DELETE does not pass the
    // selection on to the first, so the fields have no device to act on: a bad text is not put
    // back, and a good one moves nothing.
    void positionFieldWithoutSelection()
    {
        EditorFixture f;
        TfrmMain &w = *f.w;
        click(w.btn_New);
        click(w.btn_ADD);
        click(w.btn_ADD);
        click(w.btn_Delete);
        QCOMPARE(w.selectedUnit(), 0);
        enter(w.edtX, QStringLiteral("abc"));
        QCOMPARE(w.edtX->text(), QStringLiteral("abc"));
        enter(w.edtX, QStringLiteral("300"));
        QCOMPARE(w.edtX->text(), QStringLiteral("300"));
        QCOMPARE(w.unit(1)->pos(), QPoint(20, 20));
        QVERIFY(!w.lblUnitText->isVisible());
        // DELETE without a selection does nothing either.
        click(w.btn_Delete);
        QCOMPARE(w.unitCount(), 1);
        QVERIFY(w.unit(1));
    }

    // In view mode a press shows the caption and does no more: it neither selects nor arms the
    // marker, and a later move does not drag it. The second half repeats the press in edit mode on
    // the same marker to show the difference.
    void pressInViewModeOnlyNames()
    {
        EditorFixture f;
        TfrmMain &w = *f.w;
        korvi::DeviceRecord d;
        d.DeviceName = QStringLiteral("Lobby");
        d.DeviceType = 2;
        d.SavedLeft = 100;
        d.SavedTop = 50;
        TKorviUnit *m = w.PlaceUnit(7, d);
        // No position would ever be shown as "x", so the text reveals whether the press or the
        // move wrote to the field.
        w.edtX->setText(QStringLiteral("x"));

        pressAt(m, centreOf(m));
        QVERIFY(w.lblUnitText->isVisible());
        QCOMPARE(w.lblUnitText->text(), QStringLiteral("Lobby"));
        QCOMPARE(w.lblUnitText->geometry(), QRect(91, 30, 50, 18));
        QCOMPARE(w.selectedUnit(), 0);
        QVERIFY(!m->Device.Selected);
        // The offset of 40 is well past the drag threshold, so the marker stays put because of the
        // mode and not because the move was too short.
        moveTo(m, centreOf(m) + QPoint(40, 40));
        releaseAt(m, centreOf(m) + QPoint(40, 40));
        QCOMPARE(m->pos(), QPoint(100, 50));
        QCOMPARE(w.edtX->text(), QStringLiteral("x"));
        QCOMPARE(w.selectedUnit(), 0);

        // The same press in edit mode selects the device (EDIT is disabled without a layout
        // file, so edit mode is entered by a call here).
        w.btn_EditClick();
        pressAt(m, centreOf(m));
        QCOMPARE(w.selectedUnit(), 7);
        QVERIFY(m->Device.Selected);
        QCOMPARE(w.edtX->text(), QStringLiteral("100"));
        QCOMPARE(w.edtY->text(), QStringLiteral("50"));
        // A press in edit mode sets up the drag: DragLeft and DragTop start at the marker's
        // position, GrabX and GrabY keep the point inside the marker that was pressed, here its
        // centre at 16,16.
        QCOMPARE(w.dragFields().DragLeft, 100);
        QCOMPARE(w.dragFields().DragTop, 50);
        QCOMPARE(w.dragFields().GrabX, 16);
        QCOMPARE(w.dragFields().GrabY, 16);
        QCOMPARE(w.lblUnitText->geometry(), QRect(91, 30, 50, 18));
        releaseAt(m, centreOf(m));
    }

    // The marker steps only when the pointer is more than 10 pixels off, and each axis is judged
    // by itself, so "10 and 11" moves it down but not sideways. A step covers the full distance:
    // 11 to the right takes the marker from 100 to 111, not to 101.
    void dragThreshold_data()
    {
        QTest::addColumn<QPoint>("pointer"); // pointer offset from the marker's centre
        QTest::addColumn<QPoint>("moved");   // where the marker ends
        QTest::newRow("10 right") << QPoint(10, 0) << QPoint(100, 100);
        QTest::newRow("11 right") << QPoint(11, 0) << QPoint(111, 100);
        QTest::newRow("10 left") << QPoint(-10, 0) << QPoint(100, 100);
        QTest::newRow("11 left") << QPoint(-11, 0) << QPoint(89, 100);
        QTest::newRow("10 down") << QPoint(0, 10) << QPoint(100, 100);
        QTest::newRow("11 up") << QPoint(0, -11) << QPoint(100, 89);
        QTest::newRow("both 11") << QPoint(11, 11) << QPoint(111, 111);
        QTest::newRow("10 and 11") << QPoint(10, 11) << QPoint(100, 111);
    }
    void dragThreshold()
    {
        QFETCH(QPoint, pointer);
        QFETCH(QPoint, moved);
        EditorFixture f;
        TfrmMain &w = *f.w;
        click(w.btn_New);
        TKorviUnit *m = addAt(w, 100, 100);
        click(w.btn_ADD); // another device is selected now
        QCOMPARE(w.selectedUnit(), 2);

        const QPoint start = centreOf(m);
        pressAt(m, start);
        QCOMPARE(w.selectedUnit(), 1);
        // The press has just filled both fields. Emptying them proves that the texts checked below
        // were written by the move.
        w.edtX->clear();
        w.edtY->clear();
        moveTo(m, start + pointer);
        QCOMPARE(m->pos(), moved);
        // The fields and the label follow every move, also one that did not step.
        QCOMPARE(w.edtX->text(), QString::number(moved.x()));
        QCOMPARE(w.edtY->text(), QString::number(moved.y()));
        QCOMPARE(w.lblUnitText->pos(), captionPos(w, m));
        QCOMPARE(w.lblUnitText->text(), QStringLiteral("Korvi #01"));
        QCOMPARE(QPoint(m->Device.SavedLeft, m->Device.SavedTop), QPoint(100, 100)); // not yet committed

        releaseAt(m, start + pointer);
        QCOMPARE(QPoint(m->Device.SavedLeft, m->Device.SavedTop), moved);
        QCOMPARE(w.selectedUnit(), 1);
        // Release disarms the marker and sets the drag fields back to 0, but the device stays
        // selected, so the fields and DELETE can still act on it.
        QVERIFY(!m->Device.Selected);
        QCOMPARE(w.dragFields().DragLeft, 0);
        QCOMPARE(w.dragFields().GrabX, 0);
    }

    // A drag keeps two values: a running sum that may fall below 20, and the shown position, which
    // stops at 20. Because the sum is not cut off, the pointer has to make up what it went beyond
    // the limit before the marker leaves it.
    void dragClampsAtTwentyAndKeepsRunningSum()
    {
        EditorFixture f;
        TfrmMain &w = *f.w;
        click(w.btn_New);
        TKorviUnit *m = addAt(w, 40, 40);
        // 56 is the centre of the marker at 40, so the grab point is 16 on both axes.
        pressAt(m, QPoint(56, 56));

        struct Step
        {
            int pointer, drag, position;
        };
        // Both axes take the same path: towards the corner, beyond it, and back.
        const Step steps[] = {
            {26, 10, 20},  // 40 + (-14 - 16): the marker stops at 20
            {6, -20, 20},  // the running sum keeps falling
            {30, -20, 20}, // 10 from the centre: no step
            {50, -6, 20},  // a step, but the sum is still below 20
            {70, 28, 28},  // the sum is back above 20
            {90, 74, 74},  // the centre is under the pointer again
        };
        // moveTo() gives the pointer relative to where the marker stands now, so each step adds
        // pointer - position - 16 to the sum. Pointer 30 gives 30 - 20 - 16 = -6, which is within
        // the threshold and changes nothing. Pointer 50 gives 14 and takes -20 to -6, 70 gives 34
        // and takes it to 28, and 90 gives 90 - 28 - 16 = 46 and takes it to 74. Each row builds
        // on the one before, so their order matters.
        for (const Step &s : steps) {
            moveTo(m, QPoint(s.pointer, s.pointer));
            QCOMPARE(w.dragFields().DragLeft, s.drag);
            QCOMPARE(w.dragFields().DragTop, s.drag);
            QCOMPARE(m->pos(), QPoint(s.position, s.position));
            QCOMPARE(w.edtX->text(), QString::number(s.position));
        }
        QCOMPARE(w.dragFields().MoveLeft, 74);
        QCOMPARE(w.dragFields().MoveTop, 74);
        releaseAt(m, QPoint(90, 90));
        QCOMPARE(m->Device.SavedLeft, 74);
        QCOMPARE(m->Device.SavedTop, 74);
        QCOMPARE(w.dragFields().DragLeft, 0);
        QCOMPARE(w.dragFields().DragTop, 0);
    }

    // The right button selects and arms like the left one, but a drag needs the left button held
    // during the move. The move of 30 is past the threshold, so its length is not what keeps the
    // marker in place.
    void rightButtonArmsButDoesNotDrag()
    {
        EditorFixture f;
        TfrmMain &w = *f.w;
        click(w.btn_New);
        TKorviUnit *m = addAt(w, 100, 100);
        click(w.btn_ADD);
        w.edtX->clear();

        pressAt(m, centreOf(m), Qt::RightButton);
        QVERIFY(m->Device.Selected);
        QCOMPARE(w.selectedUnit(), 1);
        QCOMPARE(w.edtX->text(), QStringLiteral("100"));
        moveTo(m, centreOf(m) + QPoint(30, 30));
        QCOMPARE(m->pos(), QPoint(100, 100));
        QVERIFY(!m->Device.Selected); // a move without the left button disarms every marker
        releaseAt(m, centreOf(m) + QPoint(30, 30), Qt::RightButton);
        QCOMPARE(m->Device.SavedLeft, 100);
    }

    void moveWithoutButtonDisarms()
    {
        EditorFixture f;
        TfrmMain &w = *f.w;
        click(w.btn_New);
        TKorviUnit *a = addAt(w, 100, 100);
        TKorviUnit *b = addAt(w, 200, 100);
        // A press with the right button arms a marker and leaves the left one up. Input can arm
        // only one marker at a time, so the second one is armed directly.
        pressAt(a, centreOf(a), Qt::RightButton);
        QVERIFY(a->Device.Selected);
        b->Device.Selected = true;
        // The pointer is still over the first marker, yet the second one has to be disarmed too:
        // the move clears the state of every marker, not just of the one that receives it.
        moveTo(a, centreOf(a) + QPoint(5, 5));
        QVERIFY(!a->Device.Selected);
        QVERIFY(!b->Device.Selected);
        // With the marker disarmed, moving on moves nothing.
        moveTo(a, centreOf(a) + QPoint(40, 0));
        QCOMPARE(a->pos(), QPoint(100, 100));
        releaseAt(a, centreOf(a), Qt::RightButton);
        // Hovering with no button held disarms as well.
        pressAt(b, centreOf(b), Qt::RightButton);
        releaseAt(b, centreOf(b), Qt::RightButton);
        // The first marker is armed and the pointer then hovers over the second, so the disarming
        // has to reach a marker that gets no mouse event itself.
        a->Device.Selected = true;
        hoverAt(b, QPoint(5, 5));
        QVERIFY(!a->Device.Selected);
    }

    // NEW has left no current file, so Cancel has nothing to go back to and drops the devices.
    // This differs from a current file that has gone missing, where Cancel keeps them. The picture
    // and its name stay in both cases.
    void newAddCancelDropsDevicesKeepsPicture()
    {
        EditorFixture f;
        TfrmMain &w = *f.w;
        const QString plan = f.newLayoutWithPlan(QStringLiteral("plan.bmp"), QSize(300, 200), "bmp");
        QVERIFY(!plan.isEmpty());
        click(w.btn_ADD);
        click(w.btn_ADD);
        QCOMPARE(w.unitCount(), 2);

        click(w.btn_Cancel);
        QVERIFY(inViewFace(w));
        QVERIFY(w.pnl01->isEnabled() && w.pnl02->isEnabled());
        QCOMPARE(w.unitCount(), 0);
        QCOMPARE(w.selectedUnit(), 0);
        for (int slot = 0; slot < korvi::kSlotTableSize; ++slot)
            QVERIFY(!w.unit(slot));
        QCOMPARE(markerCount(w), 0);
        QCOMPARE(w.imgMap->picture().size(), QSize(300, 200));
        QCOMPARE(w.MapPictureName(), QStringLiteral("plan.bmp"));
        QVERIFY(!w.btnStart->isEnabled());
        QVERIFY(!w.btn_Edit->isEnabled());
    }

    // `names` lists the devices expected after Cancel, from slot 1 on. If the file can be read
    // again, the deleted Gate comes back; if it is gone, the deletion stands and only Hall
    // remains.
    void editDeleteCancelAfterLoad_data()
    {
        QTest::addColumn<bool>("removeFile");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("file read again") << false << QStringList{"Hall", "Gate"};
        QTest::newRow("file gone meanwhile") << true << QStringList{"Hall"};
    }
    void editDeleteCancelAfterLoad()
    {
        QFETCH(bool, removeFile);
        QFETCH(QStringList, names);
        EditorFixture f;
        TfrmMain &w = *f.w;
        const QString ini = f.tempDir.filePath(QStringLiteral("site.ini"));
        QVERIFY(writeText(ini, kTwoDevices));
        f.dialogs->openAnswer = ini;
        click(w.btn_Load);
        QCOMPARE(w.unitCount(), 2);
        QVERIFY(w.btn_Edit->isEnabled());

        click(w.btn_Edit);
        QVERIFY(inEditFace(w));
        TKorviUnit *gate = w.unit(2);
        QVERIFY(gate);
        pressAt(gate, centreOf(gate));
        releaseAt(gate, centreOf(gate));
        click(w.btn_Delete);
        QCOMPARE(w.unitCount(), 1);
        if (removeFile)
            QVERIFY(QFile::remove(ini));

        click(w.btn_Cancel);
        QVERIFY(inViewFace(w));
        QCOMPARE(w.unitCount(), int(names.size()));
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(w.unit(i + 1)->Device.DeviceName, names[i]);
        // The file name is kept even in the row where the file no longer exists, and START and
        // EDIT stay available for the device that is left.
        QCOMPARE(w.currentFile(), ini);
        QVERIFY(w.btnStart->isEnabled());
        QVERIFY(w.btn_Edit->isEnabled());
    }

    // Selecting a device, also by reloading the layout, shows its position in the fields, so
    // Enter there moves the device the caption names.
    void fieldsFollowTheSelection()
    {
        EditorFixture f;
        TfrmMain &w = *f.w;
        const QString ini = f.tempDir.filePath(QStringLiteral("site.ini"));
        QVERIFY(writeText(ini, kTwoDevices));
        f.dialogs->openAnswer = ini;
        click(w.btn_Load);
        click(w.btn_Edit);
        QCOMPARE(w.edtX->text(), QStringLiteral("60"));
        QCOMPARE(w.edtY->text(), QStringLiteral("50"));
        TKorviUnit *gate = w.unit(2);
        pressAt(gate, centreOf(gate));
        releaseAt(gate, centreOf(gate));
        QCOMPARE(w.edtX->text(), QStringLiteral("200"));

        click(w.btn_Cancel); // reloads and selects the first device
        click(w.btn_Edit);
        QCOMPARE(w.selectedUnit(), 1);
        QCOMPARE(w.lblUnitText->text(), QStringLiteral("Hall"));
        QCOMPARE(w.edtX->text(), QStringLiteral("60"));
        QCOMPARE(w.edtY->text(), QStringLiteral("50"));
        // Nothing is typed: Enter applies the number already on show to the selected device. If
        // the field still held the 80 of Gate, Hall would jump from y 50 to y 80.
        ui::click(w.edtY);
        ui::key(w.edtY, Qt::Key_Return);
        QCOMPARE(w.unit(1)->pos(), QPoint(60, 50));
        QCOMPARE(w.unit(2)->pos(), QPoint(200, 80));

        // Without a selection the fields are empty.
        click(w.btn_Delete);
        QVERIFY(w.edtX->text().isEmpty() && w.edtY->text().isEmpty());
    }

    // Positions at the end of the 32-bit range, typed or read from a file, are kept as they are
    // and do not wrap around in the caption or the map's size: the floor plan stays on show.
    void positionsNearTheLimit()
    {
        EditorFixture f;
        TfrmMain &w = *f.w;
        QVERIFY(!f.newLayoutWithPlan(QStringLiteral("plan.bmp"), QSize(300, 200), "bmp").isEmpty());
        // The point lies inside the 300 x 200 plan and clear of the markers, which start at 20,20
        // and are 32 pixels wide. The plan is a bmp because that keeps the fill colour exactly;
        // jpeg could shift it and break the comparison.
        const QColor plan = mapColourAt(w, QPoint(150, 150));
        QCOMPARE(plan, QColor(200, 120, 40));
        click(w.btn_ADD);
        click(w.btn_ADD);
        enter(w.edtX, QStringLiteral("2147483640"));
        enter(w.edtY, QStringLiteral("2147483647"));
        QCOMPARE(w.edtX->text(), QStringLiteral("2147483640"));
        const TKorviUnit *far = w.unit(2);
        QCOMPARE(far->Device.SavedLeft, 2147483640);
        QCOMPARE(far->Device.SavedTop, 2147483647);
        // Adding half a marker, 16, to 2147483640 goes past the largest 32-bit value of
        // 2147483647, although the finished caption position fits again. A sum that wrapped around
        // would turn up here as a negative coordinate.
        QVERIFY(w.lblUnitText->x() > 2147483000 && w.lblUnitText->y() > 2147483000);
        QCOMPARE(mapColourAt(w, QPoint(150, 150)), plan);

        const QString ini = f.tempDir.filePath(QStringLiteral("site.ini"));
        f.dialogs->saveAnswer = ini;
        click(w.btn_Save);
        QVERIFY(readBytes(ini).contains("Top=2147483647\r\nLeft=2147483640\r\n"));
        f.dialogs->openAnswer = ini;
        click(w.btn_Load);
        QCOMPARE(w.unitCount(), 2);
        QCOMPARE(w.unit(2)->Device.SavedLeft, 2147483640);
        QCOMPARE(w.unit(2)->Device.SavedTop, 2147483647);
        // A map size worked out from the far marker's right edge could wrap to a negative or tiny
        // width; the map must never be narrower than its visible part.
        QVERIFY(w.sclBase->width() >= w.sclBase->visibleSize().width());
        QCOMPARE(mapColourAt(w, QPoint(150, 150)), plan);
    }

    // Enter on a focused button presses it, as Space does.
    void enterPressesTheFocusedButton()
    {
        EditorFixture f;
        TfrmMain &w = *f.w;
        click(w.btn_New);
        ui::click(w.edtX);
        // The count depends on the tab order: six steps back from edtX lead to ADD. A control that
        // takes the focus and is put between them changes the number, and the focus check below
        // then fails.
        for (int i = 0; i < 6; ++i)
            ui::key(w.edtX, Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.btn_ADD));
        ui::key(w.btn_ADD, Qt::Key_Return);
        QCOMPARE(w.unitCount(), 1);
        // Enter on the number pad has its own key code, separate from Return, so it needs a check
        // of its own.
        ui::key(w.btn_ADD, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(w.unitCount(), 2);
        ui::key(w.btn_ADD, Qt::Key_Space);
        QCOMPARE(w.unitCount(), 3);
    }

    // A layout built from nothing with the mouse and the dialog comes back whole from its file.
    void layoutRoundTrip()
    {
        EditorFixture f;
        TfrmMain &w = *f.w;
        // The folder has to exist before the picture is written, as saving an image does not
        // create folders.
        QVERIFY(QDir(f.tempDir.path()).mkdir(QStringLiteral("elsewhere")));
        const QString plan =
            f.newLayoutWithPlan(QStringLiteral("elsewhere/plan.jpg"), QSize(640, 480), "jpeg");
        QVERIFY(!plan.isEmpty());

        // Device 1: dragged to 150,120, renamed, RM800 on COM 7.
        click(w.btn_ADD);
        TKorviUnit *one = w.unit(1);
        pressAt(one, centreOf(one));
        // The marker starts at 20,20 with its centre at 36,36. Moving the pointer to 166,136
        // shifts it by 130 and 100, which puts the corner at 150,120 in a single step.
        moveTo(one, QPoint(166, 136));
        releaseAt(one, QPoint(166, 136));
        QCOMPARE(one->pos(), QPoint(150, 120));
        // The lambda runs while the dialog is open. A failed check in it leaves only the lambda;
        // doubleClickWithDialog() then closes the dialog, and the test itself goes on.
        const bool opened = doubleClickWithDialog(one, [](QWidget *modal) {
            auto *d = qobject_cast<TfrmParameter *>(modal);
            QVERIFY(d);
            ui::replaceText(d->edtName, QString::fromUtf8("大廳 North"));
            ui::click(d->rbtnType02);
            ui::click(d->rbtnManner01);
            // List entries count from 0, so index 6 is COM 7, the value compared after loading.
            d->cmbComPort->setCurrentIndex(6); // the drop-down list itself is not under test
            ui::click(d->btnOK);
        });
        QVERIFY(opened);

        // Device 2: placed by the fields, a TCP reader on its own address and port.
        click(w.btn_ADD);
        // Device 1 has been dragged away from 20,20, so the new marker lies there alone. It is
        // moved before the double-click, and device 3 can later use the same spot.
        TKorviUnit *two = w.unit(2);
        enter(w.edtX, QStringLiteral("300"));
        enter(w.edtY, QStringLiteral("40"));
        QVERIFY(doubleClickWithDialog(two, [](QWidget *modal) {
            auto *d = qobject_cast<TfrmParameter *>(modal);
            QVERIFY(d);
            ui::replaceText(d->edtName, QStringLiteral("Gate"));
            ui::replaceText(d->edtIP, QStringLiteral("10.0.0.7"));
            ui::replaceText(d->edtPort, QStringLiteral("4001"));
            ui::click(d->btnOK);
        }));

        // Device 3 keeps the defaults of ADD.
        click(w.btn_ADD);

        const QString ini = f.tempDir.filePath(QStringLiteral("site.ini"));
        f.dialogs->saveAnswer = ini;
        click(w.btn_Save);
        QVERIFY(inViewFace(w));

        // Empties the window, so that everything compared below must come from the file. NEW also
        // forgets the current file, so Cancel returns to view mode without loading the layout
        // again.
        click(w.btn_New);
        QCOMPARE(w.unitCount(), 0);
        click(w.btn_Cancel);
        f.dialogs->openAnswer = ini;
        click(w.btn_Load);

        QCOMPARE(w.unitCount(), 3);
        // The plan was picked from another folder, and the loaded layout names it with the stamp
        // of the time added before the extension. FixedClock makes that stamp the same on every
        // run.
        QCOMPARE(w.MapPictureName(), QStringLiteral("plan_%1.jpg").arg(kFixedStamp));
        QCOMPARE(w.imgMap->picture().size(), QSize(640, 480));
        const korvi::DeviceRecord &a = w.unit(1)->Device;
        // The name mixes Chinese and Latin letters, so it comes back unchanged only if writing and
        // reading the layout file agree on the encoding.
        QCOMPARE(a.DeviceName, QString::fromUtf8("大廳 North"));
        QCOMPARE(a.DeviceType, 2);
        QCOMPARE(a.Manner, 1);
        QCOMPARE(a.ComPortNo, 7);
        QCOMPARE(QPoint(a.SavedLeft, a.SavedTop), QPoint(150, 120));
        QCOMPARE(w.unit(1)->pos(), QPoint(150, 120));
        const korvi::DeviceRecord &b = w.unit(2)->Device;
        QCOMPARE(b.DeviceName, QStringLiteral("Gate"));
        // Type and manner were not touched in the dialog for this device, so the defaults of ADD
        // must have passed through OK unchanged.
        QCOMPARE(b.DeviceType, 1);
        QCOMPARE(b.Manner, 2);
        QCOMPARE(b.IPAddress, QStringLiteral("10.0.0.7"));
        QCOMPARE(b.PortNo, 4001);
        QCOMPARE(QPoint(b.SavedLeft, b.SavedTop), QPoint(300, 40));
        const korvi::DeviceRecord &c = w.unit(3)->Device;
        QCOMPARE(c.DeviceName, QStringLiteral("Korvi #03"));
        QCOMPARE(c.IPAddress, QStringLiteral("192.168.1.103"));
        QCOMPARE(c.PortNo, 5001);
        QCOMPARE(QPoint(c.SavedLeft, c.SavedTop), QPoint(20, 20));
        QVERIFY(w.btnStart->isEnabled());
        QVERIFY(w.btn_Edit->isEnabled());
    }
};

// Supplies main() with the application object that widgets need. The moc file included after it
// holds the meta-object code of the class; as the class is declared in a .cpp file, the program
// would not link without it.
QTEST_MAIN(TstEditCommands)
#include "tst_editcommands.moc"
