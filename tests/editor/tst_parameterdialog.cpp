// The parameter dialog of a device: its layout, how it is filled and what OK and Cancel store.
#include "editorharness.h"

#include "app/picturebox.h"
#include "editor/frmparameter.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Edit mode with one device, added by ADD and given `setup`.
TKorviUnit *addDevice(EditorFixture &f, const std::function<void(korvi::DeviceRecord &)> &setup = {})
{
    // The order matters: New enters edit mode on an empty layout, and only then can ADD create a
    // device, which therefore lands in slot 1.
    click(f.w->btn_New);
    click(f.w->btn_ADD);
    TKorviUnit *m = f.w->unit(1);
    // Written straight into the record after ADD has filled it, so fields that setup leaves alone
    // keep ADD's values, such as the name "Korvi #01" and port 5001.
    if (setup)
        setup(m->Device);
    return m;
}

// Double-clicks the marker and runs `action` on the open dialog.
bool withDialog(TKorviUnit *m, const std::function<void(TfrmParameter *)> &action)
{
    // Passes on whether a dialog appeared, so a caller wraps the call in QVERIFY. A failed check
    // inside the action only leaves the lambda; the caller runs on with the failure recorded.
    return doubleClickWithDialog(m, [&](QWidget *modal) {
        auto *d = qobject_cast<TfrmParameter *>(modal);
        QVERIFY(d);
        action(d);
    });
}

QColor background(const QWidget *w)
{
    // Reads the colour set in the palette, not a rendered pixel, so the result does not depend on
    // the style or the screen.
    return w->palette().color(QPalette::Window);
}

} // namespace

// Each test builds its own EditorFixture, so no device, selection or panel state passes from one
// to the next. A slot whose name ends in _data fills the rows, and the slot without that ending
// then runs once for each row.
class TstParameterDialog : public QObject
{
    Q_OBJECT
private slots:
    // New is not pressed here, so the window stays in the mode it starts in, and PlaceUnit
    // supplies the marker without the edit buttons.
    void noDialogInViewMode()
    {
        EditorFixture f;
        TfrmMain &w = *f.w;
        korvi::DeviceRecord d;
        d.DeviceType = 1;
        d.DeviceName = QStringLiteral("Hall");
        TKorviUnit *m = w.PlaceUnit(1, d);
        // The action is empty because it should not run; the false result is what counts.
        QVERIFY(!doubleClickWithDialog(m, [](QWidget *) {}));
        QVERIFY(!w.dialogOpen());
        QVERIFY(w.pnl01->isEnabled() && w.pnl02->isEnabled());
        // Searches all descendants of the window, so a dialog that was created as its child but
        // not shown would be found too.
        QVERIFY(!w.findChild<TfrmParameter *>());
        QCOMPARE(w.selectedUnit(), 0);
    }

    void noDialogWithoutSelection()
    {
        EditorFixture f;
        TfrmMain &w = *f.w;
        TKorviUnit *m = addDevice(f);
        // A second device, added (which selects it) and deleted: the first stays, unselected.
        click(w.btn_ADD);
        QCOMPARE(w.selectedUnit(), 2);
        click(w.btn_Delete);
        QCOMPARE(w.selectedUnit(), 0);
        QCOMPARE(w.unit(1), m);
        // Set by hand while the window itself has no selection. Without it the flag could already
        // be false, and the check after the call would not show that the handler clears it.
        m->Device.Selected = true;
        // A real double-click always selects the marker first; a double-click without a
        // selection is reached only by calling the handler.
        w.UnitDblClick(m);
        QVERIFY(!w.dialogOpen());
        QVERIFY(!m->Device.Selected);
        QVERIFY(w.pnl01->isEnabled() && w.pnl02->isEnabled());
        QVERIFY(!w.frmParameter);
    }

    void layoutAndNewDeviceFill()
    {
        EditorFixture f;
        TfrmMain &w = *f.w;
        TKorviUnit *m = addDevice(f);
        // Taken before the double-click, so the comparison at the end covers opening, filling and
        // cancelling.
        const korvi::DeviceRecord before = m->Device;
        // A QPointer becomes null by itself when its object is deleted. That lets the check after
        // closing tell a destroyed dialog from one that is merely hidden, without touching freed
        // memory.
        QPointer<TfrmParameter> seen;
        QVERIFY(withDialog(m, [&](TfrmParameter *d) {
            seen = d;
            // While it is open the window takes no command.
            QVERIFY(w.dialogOpen());
            QCOMPARE(w.frmParameter, d);
            QVERIFY(!w.pnl01->isEnabled() && !w.pnl02->isEnabled());
            QVERIFY(d->isModal());

            QCOMPARE(d->windowTitle(), QStringLiteral("Parameter"));
            QCOMPARE(d->size(), QSize(267, 274));
            // pixelSize() is -1 for a font set in points, so this also requires the size to be
            // given in pixels, independent of the screen's resolution.
            QCOMPARE(d->font().pixelSize(), 13);
            const struct
            {
                const char *name;
                // Relative to the parent widget, which is why similar small offsets recur in
                // different panels. Panel2, Panel1 and Panel3 stack without gaps inside a margin
                // of 3: 3 + 80 = 83, 83 + 147 = 230, 230 + 41 = 271, and 3 more make the height
                // 274. Across, 3 + 261 + 3 = 267.
                QRect geometry;
            } controls[] = {
                {"pnlParameter", {0, 0, 267, 274}}, {"Panel2", {3, 3, 261, 80}},
                {"Label3", {20, 12, 65, 24}},       {"edtName", {90, 12, 136, 24}},
                {"Label4", {20, 42, 65, 24}},       {"rbtnType01", {90, 42, 41, 24}},
                {"rbtnType02", {152, 42, 97, 24}},  {"Panel1", {3, 83, 261, 147}},
                {"GroupBox1", {0, 0, 261, 147}},    {"rbtnManner01", {20, 23, 110, 24}},
                {"cmbComPort", {135, 23, 89, 24}},  {"rbtnManner02", {20, 55, 110, 24}},
                {"Label5", {20, 82, 65, 24}},       {"edtIP", {88, 82, 136, 24}},
                {"Label6", {20, 114, 65, 24}},      {"edtPort", {88, 114, 136, 24}},
                {"Panel3", {3, 230, 261, 41}},      {"btnOK", {50, 8, 75, 25}},
                {"btnCancel", {135, 8, 75, 25}},
            };
            for (const auto &c : controls) {
                // Looked up by object name, so renaming a control's object breaks the test even if
                // its member keeps the name.
                auto *control = d->findChild<QWidget *>(QLatin1String(c.name));
                // The name is the failure message, since the loop would otherwise not tell which
                // control is absent.
                QVERIFY2(control, c.name);
                QCOMPARE(control->geometry(), c.geometry);
            }
            // The colon in these captions is the full-width character; an ASCII colon would not
            // compare equal.
            QCOMPARE(d->Label3->text(), QStringLiteral("Name："));
            QCOMPARE(d->Label4->text(), QStringLiteral("Type："));
            QCOMPARE(d->rbtnType01->text(), QStringLiteral("QL"));
            QCOMPARE(d->rbtnType02->text(), QStringLiteral("RM800"));
            QCOMPARE(d->rbtnManner01->text(), QStringLiteral("COM PORT："));
            QCOMPARE(d->rbtnManner02->text(), QStringLiteral("TCP SERVER"));
            QCOMPARE(d->Label5->text(), QStringLiteral("IP："));
            QCOMPARE(d->Label6->text(), QStringLiteral("PORT："));
            QCOMPARE(d->btnOK->text(), QStringLiteral("OK"));
            QCOMPARE(d->btnCancel->text(), QStringLiteral("Cancel"));
            QVERIFY(d->GroupBox1->title().isEmpty());
            QCOMPARE(background(d->pnlParameter), QColor(0xA6, 0xCA, 0xF0));
            // The casts give the braced list one element type, without which the loop could not
            // deduce it from different widget classes.
            for (QWidget *green : {static_cast<QWidget *>(d->Panel1), static_cast<QWidget *>(d->Panel2),
                                   static_cast<QWidget *>(d->Panel3), static_cast<QWidget *>(d->GroupBox1)})
                QCOMPARE(background(green), QColor(0xC0, 0xDC, 0xC0));
            QVERIFY(!d->cmbComPort->isEditable());
            // Port n sits at index n - 1: COM 01 at 0, COM 32 at 31. The stored number and the
            // index must be converted with that offset in both directions.
            QCOMPARE(d->cmbComPort->count(), 32);
            QCOMPARE(d->cmbComPort->itemText(0), QStringLiteral("COM 01"));
            QCOMPARE(d->cmbComPort->itemText(31), QStringLiteral("COM 32"));

            // A new device as ADD made it.
            QCOMPARE(d->edtName->text(), QStringLiteral("Korvi #01"));
            QVERIFY(d->rbtnType01->isChecked() && !d->rbtnType02->isChecked());
            QVERIFY(d->rbtnManner02->isChecked() && !d->rbtnManner01->isChecked());
            QCOMPARE(d->edtIP->text(), QStringLiteral("192.168.1.101"));
            QCOMPARE(d->edtPort->text(), QStringLiteral("5001"));
            // The list rests on its first item although the device uses TCP SERVER.
            QCOMPARE(d->cmbComPort->currentText(), QStringLiteral("COM 01"));
            click(d->btnCancel);
        }));
        QVERIFY(!seen); // destroyed once closed
        QVERIFY(!w.frmParameter);
        QVERIFY(!w.dialogOpen());
        QVERIFY(w.pnl01->isEnabled() && w.pnl02->isEnabled());
        korvi::DeviceRecord after = m->Device;
        // The selection flag belongs to the press on the marker, not to the dialog, so it is
        // evened out before the whole records are compared.
        after.Selected = before.Selected;
        QCOMPARE(after, before);
    }

    void fillAndStore_data()
    {
        QTest::addColumn<int>("manner");
        QTest::addColumn<int>("comPort");
        // The list index expected for comPort: 5 gives 4, 32 gives 31, and -1 means that no item
        // is chosen.
        QTest::addColumn<int>("shownItem");
        QTest::addColumn<QString>("shownIP");
        QTest::addColumn<QString>("shownPort");
        QTest::addColumn<int>("storedComPort");
        QTest::addColumn<QString>("storedIP");
        QTest::addColumn<int>("storedPort");
        // A COM device shows and then stores the dialog's default address and port.
        QTest::newRow("COM 5") << 1 << 5 << 4 << "192.168.1.101"
                               << "5001" << 5 << "192.168.1.101" << 5001;
        QTest::newRow("COM 32") << 1 << 32 << 31 << "192.168.1.101"
                                << "5001" << 32 << "192.168.1.101" << 5001;
        // A port outside the list leaves no item chosen; OK keeps the stored port.
        QTest::newRow("COM 40") << 1 << 40 << -1 << "192.168.1.101"
                                << "5001" << 40 << "192.168.1.101" << 5001;
        // Port 0 lies just below the list, as 40 lies above it; both must survive OK although the
        // list cannot show them.
        QTest::newRow("COM 0") << 1 << 0 << -1 << "192.168.1.101"
                               << "5001" << 0 << "192.168.1.101" << 5001;
        // For a TCP device the record's address and port are shown, but its COM port is not: the
        // list stands at item 0, so OK replaces the stored 40 with 1.
        QTest::newRow("TCP") << 2 << 40 << 0 << "10.0.0.9"
                             << "4001" << 1 << "10.0.0.9" << 4001;
    }
    void fillAndStore()
    {
        QFETCH(int, manner);
        QFETCH(int, comPort);
        QFETCH(int, shownItem);
        QFETCH(QString, shownIP);
        QFETCH(QString, shownPort);
        QFETCH(int, storedComPort);
        QFETCH(QString, storedIP);
        QFETCH(int, storedPort);
        EditorFixture f;
        TKorviUnit *m = addDevice(f, [&](korvi::DeviceRecord &d) {
            d.Manner = manner;
            d.ComPortNo = comPort;
            d.IPAddress = QStringLiteral("10.0.0.9");
            d.PortNo = 4001;
        });
        QVERIFY(withDialog(m, [&](TfrmParameter *d) {
            QCOMPARE(d->cmbComPort->currentIndex(), shownItem);
            // Both buttons are compared, so a dialog with neither or both checked fails as well.
            QCOMPARE(d->rbtnManner01->isChecked(), manner == 1);
            QCOMPARE(d->rbtnManner02->isChecked(), manner == 2);
            QCOMPARE(d->edtIP->text(), shownIP);
            QCOMPARE(d->edtPort->text(), shownPort);
            click(d->btnOK);
        }));
        QCOMPARE(m->Device.Manner, manner);
        QCOMPARE(m->Device.ComPortNo, storedComPort);
        QCOMPARE(m->Device.IPAddress, storedIP);
        QCOMPARE(m->Device.PortNo, storedPort);
        // Name and type were not touched in the dialog and must come back from it unchanged.
        QCOMPARE(m->Device.DeviceName, QStringLiteral("Korvi #01"));
        QCOMPARE(m->Device.DeviceType, 1);
    }

    void portText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("port");
        // Text that is not a number, like no text at all, ends as port 5001 rather than keeping
        // the dialog open.
        QTest::newRow("abc") << "abc" << 5001;
        QTest::newRow("empty") << "" << 5001;
        // A leading blank is skipped and $ marks hexadecimal: 1F90 is 4096 + 3840 + 144 = 8080.
        QTest::newRow("hex") << " $1F90" << 8080;
        // Above 65535, the highest TCP port, yet stored as typed; the negative row shows the same
        // at the lower end.
        QTest::newRow("not range-checked") << "70000" << 70000;
        QTest::newRow("negative") << "-1" << -1;
    }
    void portText()
    {
        QFETCH(QString, typed);
        QFETCH(int, port);
        EditorFixture f;
        TKorviUnit *m = addDevice(f);
        QVERIFY(withDialog(m, [&](TfrmParameter *d) {
            userinput::replaceText(d->edtPort, typed);
            click(d->btnOK);
        }));
        QCOMPARE(m->Device.PortNo, port);
    }

    // Works in two rounds on one device. The first changes the dialog and checks the record, the
    // marker and the label; the second opens a new dialog, whose contents can then come only from
    // what the first one stored.
    void okStoresEveryField()
    {
        EditorFixture f;
        TfrmMain &w = *f.w;
        TKorviUnit *m = addDevice(f);
        QVERIFY(withDialog(m, [&](TfrmParameter *d) {
            userinput::replaceText(d->edtName, QStringLiteral("Entrance"));
            click(d->rbtnType02);
            click(d->rbtnManner01);
            // Index 2 is "COM 03", so the record must receive 3, not 2.
            d->cmbComPort->setCurrentIndex(2); // the drop-down list itself is not under test
            // Any text is accepted as an address, and it is stored even though COM PORT is the
            // chosen link.
            userinput::replaceText(d->edtIP, QStringLiteral("not checked"));
            click(d->btnOK);
        }));
        QCOMPARE(m->Device.DeviceName, QStringLiteral("Entrance"));
        QCOMPARE(m->Device.DeviceType, 2);
        QCOMPARE(m->Device.Manner, 1);
        QCOMPARE(m->Device.ComPortNo, 3);
        QCOMPARE(m->Device.IPAddress, QStringLiteral("not checked"));
        // The marker shows the RM800 picture at once; the label the new name; the tooltip
        // keeps the name the marker was created with.
        QCOMPARE(m->picture(), w.imgKorvi2->picture());
        QVERIFY(w.lblUnitText->isVisible());
        QCOMPARE(w.lblUnitText->text(), QStringLiteral("Entrance"));
        QCOMPARE(m->toolTip(), QStringLiteral("Korvi #01"));
        QVERIFY(!w.dialogOpen());
        QVERIFY(w.pnl01->isEnabled() && w.pnl02->isEnabled());

        // And back to QL, with an empty name.
        QVERIFY(withDialog(m, [&](TfrmParameter *d) {
            QVERIFY(d->rbtnType02->isChecked());
            QVERIFY(d->rbtnManner01->isChecked());
            QCOMPARE(d->cmbComPort->currentText(), QStringLiteral("COM 03"));
            // An empty name is stored as it is; no default name takes its place.
            userinput::replaceText(d->edtName, QString());
            click(d->rbtnType01);
            click(d->btnOK);
        }));
        QCOMPARE(m->Device.DeviceType, 1);
        QVERIFY(m->Device.DeviceName.isEmpty());
        // The picture follows the type in both directions: type 2 uses that of imgKorvi2, type 1
        // that of imgKorvi1.
        QCOMPARE(m->picture(), w.imgKorvi1->picture());
    }

    void cancelStoresNothing_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("Cancel") << false;
        QTest::newRow("close box") << true;
    }
    void cancelStoresNothing()
    {
        QFETCH(bool, closeBox);
        EditorFixture f;
        TfrmMain &w = *f.w;
        // Type 3 has no button of its own. RM800 is stored as 2 by OK, so a 3 that survives shows
        // that nothing was written back from the buttons.
        TKorviUnit *m = addDevice(f, [](korvi::DeviceRecord &d) { d.DeviceType = 3; });
        const korvi::DeviceRecord before = m->Device;
        QVERIFY(withDialog(m, [&](TfrmParameter *d) {
            QVERIFY(d->rbtnType02->isChecked()); // any type but 1 is RM800
            userinput::replaceText(d->edtName, QStringLiteral("Changed"));
            click(d->rbtnType01);
            click(d->rbtnManner01);
            d->cmbComPort->setCurrentIndex(9); // the drop-down list itself is not under test
            userinput::replaceText(d->edtIP, QStringLiteral("1.2.3.4"));
            userinput::replaceText(d->edtPort, QStringLiteral("99"));
            // Both ways out must behave alike, so the same changes are made before either one.
            if (closeBox)
                d->close();
            else
                click(d->btnCancel);
        }));
        korvi::DeviceRecord after = m->Device;
        after.Selected = before.Selected;
        QCOMPARE(after, before);
        // ADD made a QL device and only the record was changed since, yet the marker has to show
        // the RM800 picture that type 3 calls for.
        QCOMPARE(m->picture(), w.imgKorvi2->picture());
        QCOMPARE(w.lblUnitText->text(), QStringLiteral("Korvi #01"));
        QVERIFY(!w.dialogOpen());
        QVERIFY(w.pnl01->isEnabled() && w.pnl02->isEnabled());
    }

    // The caption label keeps the width of the last press when OK renames the device.
    void renameKeepsTheLabelWidth()
    {
        EditorFixture f;
        TfrmMain &w = *f.w;
        TKorviUnit *m = addDevice(f);
        // Opening the dialog takes a press on the marker, which sizes the label for the old name;
        // this is the width the longer name has to live with.
        QCOMPARE(w.lblUnitText->width(), 90); // "Korvi #01"
        QVERIFY(withDialog(m, [&](TfrmParameter *d) {
            userinput::replaceText(d->edtName, QStringLiteral("Entrance of the garage"));
            click(d->btnOK);
        }));
        QCOMPARE(m->Device.DeviceName, QStringLiteral("Entrance of the garage"));
        QCOMPARE(w.lblUnitText->text(), QStringLiteral("Entrance of the garage"));
        QCOMPARE(w.lblUnitText->width(), 90);
        // Works out to (-9, 0). The 45 is half of the kept width 90, so a label resized for the
        // longer name would also have to move, and this check would notice.
        QCOMPARE(w.lblUnitText->pos(), QPoint(20 + 16 - 45, 20 - 18 - 2));
    }

    // Enter confirms the dialog from a field and on OK; on a focused Cancel it cancels.
    void enterKey_data()
    {
        QTest::addColumn<int>("backTabs"); // Shift+Tab presses from the name field
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("stored");
        QTest::newRow("in the name field") << 0 << "edtName" << true;
        // The name field comes first in the tab order, so one step back wraps round to the last
        // control, Cancel, and a second step reaches OK.
        QTest::newRow("on Cancel") << 1 << "btnCancel" << false;
        QTest::newRow("on OK") << 2 << "btnOK" << true;
    }
    void enterKey()
    {
        QFETCH(int, backTabs);
        QFETCH(QString, focus);
        QFETCH(bool, stored);
        EditorFixture f;
        TKorviUnit *m = addDevice(f);
        bool closedByEnter = false;
        QVERIFY(withDialog(m, [&](TfrmParameter *d) {
            // Also puts the focus into the name field, the starting point from which the Shift+Tab
            // presses are counted.
            userinput::replaceText(d->edtName, QStringLiteral("Renamed"));
            for (int i = 0; i < backTabs; ++i)
                userinput::key(d, Qt::Key_Tab, Qt::ShiftModifier);
            // Checked before Enter is pressed, so a changed tab order is reported as such and not
            // as a wrong result of the key.
            QCOMPARE(QApplication::focusWidget()->objectName(), focus);
            // Enter may close and delete the dialog while the key is being handled, after which d
            // must not be used; the guarded pointer can still be asked.
            QPointer<TfrmParameter> open(d);
            userinput::key(d, Qt::Key_Return);
            // Recorded right after the key press, so the close is credited to Enter and not to
            // anything that happens later.
            closedByEnter = !open || !open->isVisible();
        }));
        QVERIFY(closedByEnter);
        QCOMPARE(m->Device.DeviceName, stored ? QStringLiteral("Renamed") : QStringLiteral("Korvi #01"));
    }

    // Tab enters each group of radio buttons at its checked button; Space there changes
    // nothing, and the arrow keys move to the other button of the group and check it.
    void tabEntersRadioGroupsAtTheCheckedButton()
    {
        EditorFixture f;
        TKorviUnit *m = addDevice(f); // QL, TCP SERVER
        QVERIFY(withDialog(m, [&](TfrmParameter *d) {
            userinput::click(d->edtName);
            QStringList chain;
            // Seven presses reach every stop after the name field. rbtnType02 and rbtnManner01 are
            // absent because they are unchecked, and the port list comes before rbtnManner02
            // because it stands between the two link buttons in the tab order.
            for (int i = 0; i < 7; ++i) {
                userinput::key(d, Qt::Key_Tab);
                chain << QApplication::focusWidget()->objectName();
            }
            QCOMPARE(chain, QStringList({"rbtnType01", "cmbComPort", "rbtnManner02", "edtIP", "edtPort",
                                         "btnOK", "btnCancel"}));

            // Clicking the name field restarts the walk from a known place; the third Tab then
            // reaches the link group.
            userinput::click(d->edtName);
            userinput::key(d, Qt::Key_Tab);
            userinput::key(d, Qt::Key_Tab);
            userinput::key(d, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(d->rbtnManner02));
            userinput::key(d, Qt::Key_Space);
            QVERIFY(d->rbtnManner02->isChecked());
            // One arrow press moves the focus and the check mark together, so both are verified.
            userinput::key(d, Qt::Key_Up);
            QVERIFY(d->rbtnManner01->isChecked());
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(d->rbtnManner01));

            userinput::click(d->edtName);
            userinput::key(d, Qt::Key_Tab);
            userinput::key(d, Qt::Key_Right);
            QVERIFY(d->rbtnType02->isChecked());
            // Now COM PORT is where Tab enters the link group.
            userinput::key(d, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(d->rbtnManner01));
            click(d->btnOK);
        }));
        // Choices made with the arrow keys are stored by OK just like clicked ones.
        QCOMPARE(m->Device.DeviceType, 2);
        QCOMPARE(m->Device.Manner, 1);
    }
};

// QTEST_MAIN creates the QApplication that widgets need. The moc output is included below it
// because a class with Q_OBJECT defined in a .cpp file has no header for moc to process.
QTEST_MAIN(TstParameterDialog)
#include "tst_parameterdialog.moc"
