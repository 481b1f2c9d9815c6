// LOAD INI FILE, Save and the loader, driven through the window with scripted file dialogs.
#include "app/frmmain.h"
#include "app/korviunit.h"
#include "app/picturebox.h"
#include "layout/inidocument.h"
#include "layout/layoutcommands.h"
#include "record/scriptedsource.h"
#include "support/scripteddialogs.h"
#include "support/userinput.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Writes the bytes exactly as given, so a test picks CRLF or LF line ends itself. QVERIFY leaves
// the function it stands in by a plain return, so the helper has to be void and a failed open does
// not stop the calling test. The file is closed on return, before the window reads it.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened reads as empty, so callers compare the content instead of checking
// for a separate error.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

korvi::DeviceRecord device(const QString &name, int type, int manner, int left, int top)
{
    korvi::DeviceRecord d;
    d.DeviceName = name;
    d.DeviceType = type;
    d.Manner = manner;
    d.IPAddress = QStringLiteral("127.0.0.3");
    d.PortNo = 4001;
    d.ComPortNo = 4;
    d.SavedLeft = left;
    d.SavedTop = top;
    return d;
}

// The member order matters: the window takes the folder's path when it is constructed, so dir must
// come first, and it is destroyed last, after the window has gone.
struct Window
{
    QTemporaryDir dir;
    TfrmMain w{nullptr, dir.path()};
    // The window owns this object once the constructor has handed it over. The raw pointer stays
    // only to script answers and read the recorded calls, and must not be deleted here.
    ScriptedDialogs *dialogs = new ScriptedDialogs;
    Window() { w.setFileDialogs(std::unique_ptr<korvi::FileDialogs>(dialogs)); }
    QString path(const QString &name) const { return dir.filePath(name); }
    // The answer has to be queued before the click, because the click runs the whole load. A click
    // with no queued answer counts as a cancelled dialog, which other tests rely on.
    void load(const QString &file)
    {
        dialogs->answers.append(file);
        w.btn_LoadClick();
    }
    // Puts the record straight into the given slot, so a test can leave gaps that a save has to
    // deal with.
    void addDevice(int slot, const korvi::DeviceRecord &d)
    {
        w.PlaceUnit(slot, d);
    }
    QStringList items(QComboBox *c) const
    {
        QStringList l;
        for (int i = 0; i < c->count(); ++i)
            l << c->itemText(i);
        return l;
    }
};

} // namespace

// Tests that need a window build their own on a fresh temporary folder, so no layout, tag list or
// dialog script carries over from one to the next.
class TstLayoutCommands : public QObject
{
    Q_OBJECT
private slots:
    // What code beside the window sees of the layout: a snapshot made at load (and the reload
    // after Save), at NEW and at Start, handed out by the getter and the signal.
    void layoutSnapshotFollowsLoadNewAndStart()
    {
        Window t;
        QSignalSpy changed(&t.w, &korvi::MapWindow::layoutSnapshotChanged);
        writeFile(t.path("site.ini"), "[KORVI]\r\nPicture=gone.jpg\r\n"
                                      "[KORVI001]\r\nName=Door\r\nCommunication=7\r\nTop=70\r\nLeft=60\r\n"
                                      "[KORVI002]\r\nName=Gate\r\nCommunication=127.0.0.1:1\r\n"
                                      "[TAG01]\r\n01=AAA\r\n02=BBB\r\n[TAG02]\r\n01=CCC\r\n");
        t.load(t.path("site.ini"));
        QCOMPARE(changed.count(), 1);
        // Read only until the next change; the later checks call the getter again to see the new
        // state.
        const korvi::LayoutSnapshot &s = t.w.layoutSnapshot();
        QCOMPARE(changed.constLast().constFirst().value<korvi::LayoutSnapshot>().file, s.file);
        QCOMPARE(s.file, t.path("site.ini"));
        QCOMPARE(s.pictureName, QStringLiteral("gone.jpg"));
        QCOMPARE(s.devices.size(), 2);
        QCOMPARE(s.deviceName(1), QStringLiteral("Door"));
        QCOMPARE(s.device(1)->SavedLeft, 60);
        QCOMPARE(s.device(2)->PortNo, 1);
        QCOMPARE(s.tags1, (QStringList{"AAA", "BBB"}));
        // After a load the last entry of a tag list is the current one, here BBB out of AAA and
        // BBB.
        QCOMPARE(s.tag1, QStringLiteral("BBB"));
        QCOMPARE(s.codePage.name(), t.w.layoutCodePage().name());

        // A change typed into the window reaches the snapshot at the next Start, not before.
        t.w.cmbTag01->setEditText(QStringLiteral("  DDD "));
        QCOMPARE(t.w.layoutSnapshot().tag1, QStringLiteral("BBB"));
        QList<korvi::DeviceRecord> started;
        // Replaces the source of run events with a scripted one, so Start needs no device, and
        // records the device list the session passes on. That list is compared with the snapshot
        // below.
        t.w.session().setSourceFactory(
            [&](const QList<korvi::DeviceRecord> &devices, const QString &, const QString &) {
                started = devices;
                return std::unique_ptr<korvi::RunEventSource>(new ScriptedSource);
            });
        t.w.btnStartClick();
        QVERIFY(t.w.isRunning() && t.w.session().isRunning());
        QCOMPARE(changed.count(), 2);
        QCOMPARE(t.w.layoutSnapshot().tag1, QStringLiteral("DDD")); // trimmed as Start trims it
        QCOMPARE(started, t.w.layoutSnapshot().devices);
        // The same button stops a running test, and stopping must also release the source.
        t.w.btnStartClick();
        QVERIFY(!t.w.session().hasSource());

        t.w.btn_NewClick();
        QCOMPARE(changed.count(), 3);
        QVERIFY(t.w.layoutSnapshot().file.isEmpty());
        QVERIFY(t.w.layoutSnapshot().devices.isEmpty());
        QVERIFY(t.w.layoutSnapshot().pictureName.isEmpty());
    }

    void loadFillsSlotsWithoutGaps()
    {
        // The second section has no Communication and is skipped, so the device of [KORVI003]
        // moves up into slot 2. Type and position are left out in places to check the defaults.
        Window t;
        writeFile(t.path("plan.ini"), "[KORVI001]\r\nName=Door\r\nCommunication=127.0.0.20:4001\r\n"
                                      "Top=100\r\nLeft=200\r\nType=1\r\n"
                                      "[KORVI002]\r\nName=NoLink\r\n"
                                      "[KORVI003]\r\nName=Hall\r\nCommunication=7\r\nType=3\r\n"
                                      "[TAG01]\r\n01=AAA\r\n02=BBB\r\n[TAG02]\r\n01=CCC\r\n");
        t.load(t.path("plan.ini"));
        TfrmMain &w = t.w;
        QCOMPARE(w.unitCount(), 2);
        QCOMPARE(w.selectedUnit(), 1);
        QCOMPARE(w.currentFile(), t.path("plan.ini"));
        QVERIFY(w.btnStart->isEnabled());
        QVERIFY(w.btn_Edit->isEnabled());
        QVERIFY(w.unit(1) && w.unit(2) && !w.unit(3));
        // Left is x and Top is y, so Top=100 and Left=200 place the 32 by 32 marker at (200, 100).
        QCOMPARE(w.unit(1)->geometry(), QRect(200, 100, 32, 32));
        const korvi::DeviceRecord &hall = w.unit(2)->Device;
        QCOMPARE(hall.DeviceName, QStringLiteral("Hall"));
        QCOMPARE(hall.UnitNo, 2);
        QCOMPARE(hall.SavedLeft, 40); // no Left: 20 times the slot it receives
        QCOMPARE(hall.SavedTop, 20);
        QCOMPARE(hall.DeviceType, 3);
        // Manner is not a key in the file: it follows from the form of Communication, and a bare 7
        // gives 1 with COM port 7.
        QCOMPARE(hall.Manner, 1);
        QCOMPARE(hall.ComPortNo, 7);
        QCOMPARE(w.unit(2)->picture(), w.imgKorvi2->picture());
        QCOMPARE(t.items(w.cmbTag01), QStringList({"AAA", "BBB"}));
        QCOMPARE(w.cmbTag01->currentText(), QStringLiteral("BBB"));
        QCOMPARE(w.cmbTag02->currentText(), QStringLiteral("CCC"));
        QVERIFY(w.lblUnitText->isVisibleTo(&w));
        QCOMPARE(w.lblUnitText->text(), QStringLiteral("Door"));
        QCOMPARE(w.lblUnitText->width(), 40);
    }

    void cancelledAndMissingOpen()
    {
        Window t;
        writeFile(t.path("plan.ini"), "[KORVI001]\nName=A\nCommunication=3\n");
        t.load(t.path("plan.ini"));
        QCOMPARE(t.w.unitCount(), 1);

        t.w.btn_LoadClick(); // cancelled: nothing changes, EDIT is disabled
        QCOMPARE(t.w.currentFile(), t.path("plan.ini"));
        QCOMPARE(t.w.unitCount(), 1);
        QVERIFY(!t.w.btn_Edit->isEnabled());

        // The blanks and the tab around the path must be trimmed. A file that does not exist still
        // becomes the current file, while the device loaded before stays on the map.
        t.load(QStringLiteral("  ") + t.path("missing.ini") + QStringLiteral("\t"));
        QCOMPARE(t.w.currentFile(), t.path("missing.ini"));
        QCOMPARE(t.w.unitCount(), 1);
        QVERIFY(!t.w.btn_Edit->isEnabled());

        // The first recorded call is the ordinary open at the top of this test, so these are the
        // folder, name and filter the dialog is offered by default.
        const ScriptedDialogs::Call &call = t.dialogs->calls.constFirst();
        QCOMPARE(call.folder, t.w.appDir());
        QCOMPARE(call.proposedName, QStringLiteral("Korvi.ini"));
        QCOMPARE(call.filter, QStringLiteral("ini files(*.ini)"));
    }

    void undecodablePictureStillLoadsDevices()
    {
        Window t;
        // The format is decided by content: PNG data named .jpg is refused with one message, but
        // the load carries on to the devices and tags that follow.
        QImage png(8, 8, QImage::Format_RGB32);
        png.fill(Qt::red);
        QVERIFY(png.save(t.path("plan.jpg"), "PNG")); // a PNG under a JPEG name
        writeFile(t.path("l.ini"), "[KORVI]\nPicture=plan.jpg\n[KORVI001]\nName=A\nCommunication=3\n"
                                   "[TAG01]\n01=T1\n");
        t.load(t.path("l.ini"));
        QVERIFY(!t.w.imgMap->hasPicture());
        QCOMPARE(t.w.MapPictureName(), QStringLiteral("plan.jpg")); // kept for the next save
        QCOMPARE(t.dialogs->errors.size(), 1);
        QVERIFY(t.dialogs->errors.constFirst().contains(t.path("plan.jpg")));
        QCOMPARE(t.w.unitCount(), 1);
        QCOMPARE(t.w.cmbTag01->currentText(), QStringLiteral("T1"));

        // The counterpart: the same image stored as a real JPEG is accepted, so the refusal above
        // was due to the format and not to the image.
        QVERIFY(QImage(png).save(t.path("real.jpg"), "JPEG"));
        writeFile(t.path("l2.ini"), "[KORVI]\nPicture=real.jpg\n");
        t.load(t.path("l2.ini"));
        QCOMPARE(t.w.MapPictureName(), QStringLiteral("real.jpg"));
        QCOMPARE(t.w.imgMap->picture().size(), QSize(8, 8));
    }

    void saveNameRule_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("plan") << "plan"
                              << "plan.ini";
        QTest::newRow("plan.INI") << "plan.INI"
                                  << "plan.INI";
        QTest::newRow("plan.ini") << "plan.ini"
                                  << "plan.ini";
        // The name ends in "ini" without a dot and still gets no extension, so the rule looks at
        // the last three letters only, in either case.
        QTest::newRow("mini") << "mini"
                              << "mini";
        // A different extension is kept and .ini is added after it, not put in its place.
        QTest::newRow("plan.txt") << "plan.txt"
                                  << "plan.txt.ini";
        QTest::newRow("blanks") << " plan "
                                << "plan.ini";
    }
    void saveNameRule()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QCOMPARE(korvi::layoutSavePath(typed), written);
    }

    void saveRoundTripKeepsForeignContent()
    {
        Window t;
        // Holds what a save must leave alone: a comment, an unknown section, a device section
        // numbered beyond the slots it rewrites, and a tag list. Picture and [KORVI002] are there
        // to be cleared.
        const QByteArray before = "; site notes\r\n[Site]\r\nOwner=ACME\r\n[KORVI]\r\nPicture=old.jpg\r\n"
                                  "[KORVI002]\r\nName=Old\r\nCommunication=9\r\n"
                                  "[KORVI101]\r\nName=Beyond\r\nCommunication=1\r\n"
                                  "[TAG01]\r\n01=KEEP\r\n";
        writeFile(t.path("site.ini"), before);
        t.w.btn_NewClick(); // NEW enters edit mode
        t.addDevice(1, device(QStringLiteral("Door"), 1, 2, 60, 70));
        // Slot 2 stays empty on purpose, so the save meets an old section that has no device any
        // more.
        t.addDevice(3, device(QStringLiteral("Gate"), 2, 1, 80, 90));
        t.dialogs->answers.append(t.path("site.ini"));
        t.dialogs->replies = {true}; // it is not the layout on screen: replace it
        t.w.btn_SaveClick();

        QCOMPARE(t.dialogs->questions.size(), 1);
        QVERIFY(t.dialogs->errors.isEmpty());
        QVERIFY(!t.w.editMode());
        const QByteArray after = readFile(t.path("site.ini"));
        QVERIFY(after.startsWith("; site notes\r\n[Site]\r\nOwner=ACME\r\n[KORVI]\r\n"));
        QVERIFY(!after.contains("Picture=")); // no picture on show: the key goes
        QVERIFY(after.contains(
            "[KORVI001]\r\nName=Door\r\nCommunication=127.0.0.3:4001\r\nTop=70\r\nLeft=60\r\nType=1\r\n"));
        // The two headers being adjacent also shows that the new section for slot 3 is not
        // inserted between them by number.
        QVERIFY(after.contains("[KORVI002]\r\n[KORVI101]")); // slot 2 empty: its keys deleted, header kept
        QVERIFY(
            after.contains("[KORVI003]\r\nName=Gate\r\nCommunication=4\r\nTop=90\r\nLeft=80\r\nType=2\r\n"));
        QVERIFY(after.contains("[KORVI101]\r\nName=Beyond\r\nCommunication=1\r\n[TAG01]\r\n01=KEEP\r\n"));

        // The reload renumbers without gaps and brings the file's tag list.
        QCOMPARE(t.w.unitCount(), 2);
        QCOMPARE(t.w.unit(2)->Device.DeviceName, QStringLiteral("Gate"));
        QCOMPARE(t.w.unit(2)->Device.ComPortNo, 4);
        QCOMPARE(t.w.cmbTag01->currentText(), QStringLiteral("KEEP"));
        QCOMPARE(t.w.currentFile(), t.path("site.ini"));
        QVERIFY(t.w.btn_Edit->isEnabled() && t.w.btnStart->isEnabled());
    }

    void saveFailureKeepsEdits()
    {
        Window t;
        // A plain file where a folder is needed makes the write fail for root as well, which file
        // permissions would not.
        writeFile(t.path("afile"), "not a folder");
        t.w.btn_NewClick(); // NEW enters edit mode
        t.addDevice(1, device(QStringLiteral("Door"), 1, 2, 60, 70));
        const QString target = t.path("afile/plan.ini"); // its folder is a file: no one can write there
        t.dialogs->answers.append(target);
        t.w.btn_SaveClick();

        QCOMPARE(t.dialogs->errors.size(), 1);
        QVERIFY(t.dialogs->errors.constFirst().contains(QStringLiteral("plan.ini")));
        QVERIFY(t.w.editMode()); // still editing, nothing reloaded
        QCOMPARE(t.w.unitCount(), 1);
        QVERIFY(t.w.unit(1));
        // A failed save must not adopt the chosen name, or later changes would be aimed at a file
        // that was never written.
        QVERIFY(t.w.currentFile().isEmpty());
        QVERIFY(t.w.pnl01->isEnabled() && t.w.pnl02->isEnabled());
    }

    void saveWithoutDevicesOrCancelled()
    {
        Window t;
        t.w.btn_NewClick();
        t.w.btn_SaveClick(); // no device: no dialog
        QVERIFY(t.dialogs->calls.isEmpty());
        QVERIFY(!t.w.editMode());
        QVERIFY(!t.w.btnStart->isEnabled());

        t.w.btn_NewClick(); // back to editing the still empty layout
        t.addDevice(1, device(QStringLiteral("Door"), 1, 2, 60, 70));
        // Cancelling ends edit mode but keeps the device on the map, so Start is available
        // although nothing was saved.
        t.w.btn_SaveClick(); // cancelled
        QCOMPARE(t.dialogs->calls.size(), 1);
        QVERIFY(!t.w.editMode());
        QCOMPARE(t.w.unitCount(), 1);
        QVERIFY(t.w.btnStart->isEnabled());
        QVERIFY(!t.w.btn_Edit->isEnabled());
    }

    void big5SurvivesLoadSaveAndTagChange()
    {
        // Set only while the window is constructed, which is when the code page is chosen, and
        // removed right after so that later tests get the default.
        qputenv("KORVI_CODEPAGE", "CP950");
        Window t;
        qunsetenv("KORVI_CODEPAGE");
        // "許功蓋": Big5 second bytes 0x5C (backslash) and 0x5C/0x40; a name that decodes differently as
        // bytes.
        const QByteArray name = QByteArray::fromHex("b35cb35c");
        const QByteArray file = QByteArray("; \xa4\xa4\xa4\xe5 comment\r\n[Foreign]\r\nKey=\xb3\x5c\r\n"
                                           "[KORVI001]\r\nName=") +
                                name +
                                "\r\nCommunication=3\r\nTop=30\r\nLeft=40\r\nType=1\r\n"
                                "[KORVI002]\r\nName=B\r\nCommunication=5\r\n";
        writeFile(t.path("big5.ini"), file);
        t.load(t.path("big5.ini"));
        QCOMPARE(t.w.unitCount(), 2);
        QCOMPARE(t.w.unit(1)->Device.DeviceName, t.w.layoutCodePage().decode(name));

        // Saving over the layout on screen asks no question, so no reply is scripted.
        t.w.btn_EditClick();
        t.dialogs->answers.append(t.path("big5.ini"));
        t.w.btn_SaveClick();
        QVERIFY(t.dialogs->errors.isEmpty());
        QByteArray saved = readFile(t.path("big5.ini"));
        // The comparison stops before [KORVI002] because that section lacks Top, Left and Type,
        // which the save adds. All bytes ahead of it must come back identical, including the Big5
        // text in the comment and the foreign section.
        QVERIFY(
            saved.startsWith(file.left(file.indexOf("[KORVI002]")))); // untouched and rewritten-equal lines

        t.w.cmbTag01->setEditText(QStringLiteral("NEWTAG"));
        // Adding a tag writes to the file at once, without Save. The file has no [TAG01] yet, so
        // the section is appended at the end with the file's CRLF line ends.
        t.w.btnAddTag01Click();
        saved = readFile(t.path("big5.ini"));
        QVERIFY(saved.startsWith(file.left(file.indexOf("[KORVI002]"))));
        QVERIFY(saved.endsWith("[TAG01]\r\n01=NEWTAG\r\n"));
    }

    // Every change of a list, made with the keyboard and mouse, rewrites its section and only that.
    void tagListsFollowTheFile()
    {
        namespace ui = userinput;
        Window t;
        // Uses bare LF line ends, which each rewrite below must keep.
        writeFile(t.path("t.ini"), "[TAG01]\n01=A1\n[TAG02]\n01=B1\n02=B2\n");
        t.load(t.path("t.ini"));
        TfrmMain &w = t.w;
        QVERIFY(ui::activate(&w));

        // "+" with a text differing only in letter case picks the entry; blanks are trimmed.
        ui::replaceText(w.cmbTag02, QStringLiteral("b1 "));
        ui::click(w.btnAddTag02);
        QCOMPARE(t.items(w.cmbTag02), QStringList({"B1", "B2"}));
        // The stored spelling B1 is shown, not the typed b1.
        QCOMPARE(w.cmbTag02->currentText(), QStringLiteral("B1"));

        ui::replaceText(w.cmbTag01, QStringLiteral("A2 "));
        ui::click(w.btnAddTag01);
        QCOMPARE(t.items(w.cmbTag01), QStringList({"A1", "A2"}));
        QCOMPARE(readFile(t.path("t.ini")), QByteArray("[TAG01]\n01=A1\n02=A2\n[TAG02]\n01=B1\n02=B2\n"));

        // A full stop removes the entry equal to the text and is not typed.
        ui::replaceText(w.cmbTag02, QStringLiteral("B2"));
        ui::key(w.cmbTag02, Qt::Key_Period);
        // The text stays in the field although its entry has gone, unlike removal with Delete
        // further down, which shows a remaining entry.
        QCOMPARE(w.cmbTag02->currentText(), QStringLiteral("B2"));
        QCOMPARE(t.items(w.cmbTag02), QStringList({"B1"}));
        QCOMPARE(readFile(t.path("t.ini")), QByteArray("[TAG01]\n01=A1\n02=A2\n[TAG02]\n01=B1\n"));

        // Delete with the whole text selected removes the entry and shows the first one left.
        ui::click(w.cmbTag01);
        // The whole text must be selected first, since that is what makes Delete remove the entry
        // and not just a character.
        ui::key(w.cmbTag01, Qt::Key_A, Qt::ControlModifier);
        ui::key(w.cmbTag01, Qt::Key_Delete);
        QCOMPARE(t.items(w.cmbTag01), QStringList({"A1"}));
        QCOMPARE(w.cmbTag01->currentText(), QStringLiteral("A1"));

        // Enter adds a new text; pressed again it only picks the entry.
        ui::replaceText(w.cmbTag01, QStringLiteral("A9"));
        ui::key(w.cmbTag01, Qt::Key_Return);
        QCOMPARE(t.items(w.cmbTag01), QStringList({"A1", "A9"}));
        ui::key(w.cmbTag01, Qt::Key_Return);
        QCOMPARE(t.items(w.cmbTag01), QStringList({"A1", "A9"}));
        ui::replaceText(w.cmbTag02, QStringLiteral("B7"));
        // Qt reports the keypad's Enter as a different key from Return, so both are tried.
        ui::key(w.cmbTag02, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(t.items(w.cmbTag02), QStringList({"B1", "B7"}));
        // Entries are renumbered when a section is rewritten: A9 takes 02, the number A2 had
        // before it was removed.
        QCOMPARE(readFile(t.path("t.ini")), QByteArray("[TAG01]\n01=A1\n02=A9\n[TAG02]\n01=B1\n02=B7\n"));
    }

    void hundredAndTwoEntries()
    {
        Window t;
        // An almost empty layout is enough: it gives the window a current file to write the tags
        // into.
        writeFile(t.path("t.ini"), "[KORVI]\n");
        t.load(t.path("t.ini"));
        for (int i = 1; i <= 102; ++i) {
            t.w.cmbTag01->setEditText(QStringLiteral("T%1").arg(i));
            t.w.btnAddTag01Click();
        }
        // The file is read directly because the window would show only part of it. Keys are padded
        // to two digits and grow to three when needed, so the first is 01 and the last is 102.
        korvi::IniDocument doc;
        QVERIFY(doc.load(t.path("t.ini")));
        QCOMPARE(doc.readString(u"TAG01", u"102"), QStringLiteral("T102"));
        QCOMPARE(doc.readString(u"TAG01", u"01"), QStringLiteral("T1"));
        t.load(t.path("t.ini"));
        // Writing has no limit of 100 but loading does: T101 and T102 stay in the file, and T100,
        // the last one read, becomes current.
        QCOMPARE(t.w.cmbTag01->count(), 100);
        QCOMPARE(t.w.cmbTag01->currentText(), QStringLiteral("T100"));
    }

    void tagChangesWithoutFileStayInMemory()
    {
        Window t;
        t.w.btn_NewClick();
        t.w.cmbTag01->setEditText(QStringLiteral("X"));
        t.w.btnAddTag01Click();
        // The list already holds one entry after NEW, so adding X makes two.
        QCOMPARE(t.w.cmbTag01->count(), 2);
        // The temporary folder is also the window's program folder, so an empty listing shows that
        // no layout was created there unasked.
        QCOMPARE(QDir(t.dir.path()).entryList(QDir::Files), QStringList());
        QVERIFY(t.w.pnlRun->isEnabled());
    }

    void commandLine()
    {
        Window t;
        writeFile(t.path("site.ini"), "[KORVI001]\nName=A\nCommunication=3\n");
        // Opens the layout without a dialog, with the same result as a load through the button.
        t.w.OpenLayoutAtStart(t.path("site.ini"));
        QCOMPARE(t.w.unitCount(), 1);
        QVERIFY(t.w.btnStart->isEnabled() && t.w.btn_Edit->isEnabled());

        // Runs the built program itself, since exit codes and console output cannot be seen from
        // inside this process. The same QProcess can start again once the first run has finished.
        QProcess p;
        p.start(QStringLiteral(KORVI_APP_PATH), {QStringLiteral("--version")});
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(p.readAllStandardOutput().startsWith("korvi-signal-test "));
        p.start(QStringLiteral(KORVI_APP_PATH), {QStringLiteral("--bogus")});
        QVERIFY(p.waitForFinished(20000));
        // An unknown option must fail with its own exit code and print the usage to standard
        // error, not standard output.
        QCOMPARE(p.exitCode(), 2);
        QVERIFY(p.readAllStandardError().contains("Usage:"));
    }
};

// Supplies main() with a QApplication, which the widgets need, and runs the private slots as
// tests; saveNameRule runs once for each row of its _data function. The moc file is included after
// it because the Q_OBJECT class is declared in a source file, not a header.
QTEST_MAIN(TstLayoutCommands)
#include "tst_layoutcommands.moc"
