// The main window at start, its legend, the caption label rule and the marker set-up.
#include "app/frmmain.h"
#include "app/korviunit.h"
#include "app/mapcanvas.h"
#include "app/picturebox.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

// Checks the freshly built main window against fixed geometry, captions and colours, then the two
// placement rules used on the map: where a caption sits above a marker and how a layout record
// becomes a marker. Each test, and each data row, builds its own TfrmMain, so no state passes
// between them. Tests that read visibility or pixels place the window, show it and wait for
// exposure first, while the placement tests call its methods on a window that is never shown.
class TstMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void startState()
    {
        TfrmMain w;
        // The work area and the screen are passed in, so the expected 1192x566 does not depend on
        // the machine that runs the test.
        w.placeOnScreen(QRect(0, 0, 1920, 1040), QRect(0, 0, 1920, 1080));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        QCOMPARE(w.windowTitle(), QStringLiteral("訊號測試工具"));
        QCOMPARE(w.size(), QSize(1192, 566));
        // Exactly one trailing slash, so a file name can be appended to the folder as it is.
        QVERIFY(w.appDir().endsWith(u'/') && !w.appDir().endsWith(QStringLiteral("//")));
        QVERIFY(w.currentFile().isEmpty());
        QCOMPARE(w.unitCount(), 0);
        // 0 can stand for no selection because CreateUnit refuses slot 0.
        QCOMPARE(w.selectedUnit(), 0);
        QVERIFY(!w.editMode() && !w.dialogOpen() && !w.isRunning());
        for (int slot = 0; slot < korvi::kSlotTableSize; ++slot)
            QVERIFY(!w.unit(slot));

        // Only NEW, LOAD INI FILE, the tag lists with their "+" buttons and Exit can be used.
        const QStringList usable{"btn_New",  "btn_Load",    "cmbTag01", "btnAddTag01",
                                 "cmbTag02", "btnAddTag02", "btn_Exit"};
        const QStringList unusable{"btn_Edit",    "btnStart",   "btn_ADD",     "btn_Delete",
                                   "btn_LOADPIC", "btnClear",   "btn_Save",    "btn_Cancel",
                                   "edtX",        "edtY",       "btn_SetupQL", "btn_SetupRM800",
                                   "btn_SetupT5", "btn_SetupT7"};
        for (const QString &name : usable) {
            auto *c = w.findChild<QWidget *>(name);
            // isVisible() is true only when all the parents are shown too, so this also proves
            // that the panels around these controls are open.
            QVERIFY2(c && c->isVisible() && c->isEnabled(), qPrintable(name));
        }
        for (const QString &name : unusable) {
            auto *c = w.findChild<QWidget *>(name);
            // Hidden or disabled is enough: EDIT and Start are on view but disabled, while ADD and
            // Save are out of reach because their panel is hidden.
            QVERIFY2(c && !(c->isVisible() && c->isEnabled()), qPrintable(name));
        }
        QVERIFY(!w.lblUnitText->isVisible());
        QCOMPARE(w.cmbTag01->currentText(), QStringLiteral("2010072910309001"));
        QCOMPARE(w.cmbTag02->currentText(), QStringLiteral("2010072910309002"));
        QCOMPARE(w.cmbTag01->count(), 1);
        QCOMPARE(w.btnClear->toolTip(), QStringLiteral("Clear PIC"));
        // The trailing space is part of the caption and the comparison is exact.
        QCOMPARE(w.btn_ADD->text(), QStringLiteral("ADD "));

        // The built-in floor plan, shown at its own size, with no picture name.
        QCOMPARE(w.imgMap->picture().size(), QSize(788, 572));
        // The control takes the picture's size, not the room it has: 572 pixels is taller than the
        // 566-pixel window.
        QCOMPARE(w.imgMap->size(), QSize(788, 572));
        QVERIFY(w.MapPictureName().isEmpty());
        QCOMPARE(w.imgKorvi1->picture().size(), QSize(226, 226));
        QCOMPARE(w.imgKorvi2->picture().size(), QSize(32, 32));
    }

    // Tops count upwards from the weakest band in steps of 20, the height of a panel, so the
    // legend has no gaps: band 01 at 206, band 02 at 206 - 20 = 186, and band 08 at 206 - 7 * 20 =
    // 66.
    void legendColours_data()
    {
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<int>("top");
        QTest::newRow("01") << "pnlColor01"
                            << "<=100" << QColor(255, 0, 0) << 206;
        QTest::newRow("02") << "pnlColor02"
                            << "101~120" << QColor(255, 165, 0) << 186;
        QTest::newRow("03") << "pnlColor03"
                            << "121~140" << QColor(255, 255, 0) << 166;
        QTest::newRow("04") << "pnlColor04"
                            << "141~160" << QColor(144, 238, 144) << 146;
        QTest::newRow("05") << "pnlColor05"
                            << "161~180" << QColor(0, 100, 0) << 126;
        QTest::newRow("06") << "pnlColor06"
                            << "181~200" << QColor(173, 216, 230) << 106;
        QTest::newRow("07") << "pnlColor07"
                            << "201~220" << QColor(0, 0, 128) << 86;
        QTest::newRow("08") << "pnlColor08"
                            << ">220" << QColor(128, 0, 128) << 66;
    }
    void legendColours()
    {
        QFETCH(QString, panel);
        QFETCH(QString, caption);
        QFETCH(QColor, colour);
        QFETCH(int, top);
        TfrmMain w;
        w.placeOnScreen(QRect(0, 0, 1920, 1040), QRect(0, 0, 1920, 1080));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *p = w.findChild<QLabel *>(panel);
        QVERIFY(p);
        QCOMPARE(p->text(), caption);
        // The geometry is relative to the parent panel, so the point sampled below has to be
        // mapped to the window first.
        QCOMPARE(p->geometry(), QRect(60, top, 60, 20));
        // Read the colour off the screen: a corner of the panel, away from its caption.
        const QImage shot = w.grab().toImage();
        const QPoint corner = p->mapTo(&w, QPoint(3, 3));
        QCOMPARE(QColor(shot.pixel(corner)), colour);
    }

    // When the window does not get its normal size it takes the whole screen, 1200x1040, and not
    // the 1200x1000 work area.
    void fullScreenOnSmallWorkArea()
    {
        TfrmMain w;
        w.placeOnScreen(QRect(0, 0, 1200, 1000), QRect(0, 0, 1200, 1040));
        QCOMPARE(w.pos(), QPoint(0, 0));
        QCOMPARE(w.size(), QSize(1200, 1040));
    }

    // The label is centred on the 32-pixel marker: left = markerLeft + 16 - labelWidth / 2 in
    // whole numbers. Width 70 gives 20 + 16 - 35 = 1, and 71 gives the same because its half is
    // cut to 35. Width 100 gives -14, which is not clamped to the map's edge.
    void captionPlacement_data()
    {
        QTest::addColumn<int>("markerLeft");
        QTest::addColumn<int>("labelWidth");
        QTest::addColumn<int>("labelLeft");
        QTest::newRow("70 wide") << 20 << 70 << 1;
        QTest::newRow("71 wide") << 20 << 71 << 1;
        QTest::newRow("100 wide") << 20 << 100 << -14;
        QTest::newRow("empty name") << 100 << 0 << 116;
    }
    void captionPlacement()
    {
        QFETCH(int, markerLeft);
        QFETCH(int, labelWidth);
        QFETCH(int, labelLeft);
        TfrmMain w;
        korvi::DeviceRecord d;
        d.DeviceType = 1;
        d.SavedLeft = markerLeft;
        d.SavedTop = 50;
        TKorviUnit *m = w.CreateUnit(7, d);
        QVERIFY(m);
        // The width is forced here so that the result depends on the placement rule alone and not
        // on a text or font.
        w.lblUnitText->resize(labelWidth, 18);
        w.PlaceUnitCaption(m);
        // The label's bottom stays 2 pixels above the marker: 50 - 18 - 2 = 30.
        QCOMPARE(w.lblUnitText->pos(), QPoint(labelLeft, 50 - 18 - 2));
    }

    // The width follows from the characters, not from font metrics: eight narrow ones give 8 * 10
    // = 80, five Chinese ones 5 * 20 = 100, and an empty name gives 0.
    void captionWidth()
    {
        QCOMPARE(TfrmMain::CaptionWidth(QStringLiteral("Korvi #1")), 80);
        QCOMPARE(TfrmMain::CaptionWidth(QString::fromUtf8("大廳讀取器")), 100);
        QCOMPARE(TfrmMain::CaptionWidth(QString()), 0);
    }

    // Only type 1 gets the first picture; any other value here, known or not, falls back to the
    // second.
    void markerSetup_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("qlPicture");
        QTest::newRow("QL") << 1 << true;
        QTest::newRow("RM800") << 2 << false;
        QTest::newRow("type 0") << 0 << false;
        QTest::newRow("type 3") << 3 << false;
    }
    void markerSetup()
    {
        QFETCH(int, type);
        QFETCH(bool, qlPicture);
        TfrmMain w;
        korvi::DeviceRecord d;
        d.DeviceName = QStringLiteral("Hall");
        d.DeviceType = type;
        d.Manner = 2;
        d.IPAddress = QStringLiteral("10.0.0.5");
        d.PortNo = 4001;
        d.ComPortNo = 3;
        d.SavedLeft = 120;
        d.SavedTop = 80;
        // Slot 100 is the highest one accepted, so this row also covers the upper limit.
        TKorviUnit *m = w.CreateUnit(100, d);
        QVERIFY(m);
        QCOMPARE(w.unit(100), m);
        QCOMPARE(m->Tag, 100);
        QCOMPARE(m->Device.UnitNo, 100);
        QCOMPARE(m->Device.DeviceType, type); // kept as stored, whatever picture it shows
        QCOMPARE(m->geometry(), QRect(120, 80, 32, 32));
        QCOMPARE(m->Device.SavedLeft, 120);
        QCOMPARE(m->Device.SavedTop, 80);
        QCOMPARE(m->toolTip(), QStringLiteral("Hall"));
        // Being a child of sclBase, the marker is placed in map coordinates and is deleted along
        // with that widget.
        QCOMPARE(m->parentWidget(), static_cast<QWidget *>(w.sclBase));
        const QImage expected = qlPicture ? w.imgKorvi1->picture() : w.imgKorvi2->picture();
        // picture() gives back the source image unscaled, so the 226x226 picture compares equal
        // although the marker is 32x32.
        QCOMPARE(m->picture(), expected);

        // Slots run from 1 to 100. A number outside that range yields null and leaves the table as
        // it was, so callers must test the result.
        QVERIFY(!w.CreateUnit(0, d));
        QVERIFY(!w.CreateUnit(101, d));
        QVERIFY(!w.unit(0));
    }
};

QTEST_MAIN(TstMainWindow)
#include "tst_mainwindow.moc"
