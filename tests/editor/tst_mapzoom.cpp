// Zoom and pan of the map: a view only. Every position the layout keeps stays in floor-plan
// pixels, and the mouse lands on the right plan pixel at any zoom. Input goes through the window
// as a user gives it: Ctrl + wheel, Ctrl + plus / minus / 0, clicks and the map's menu.
#include "editorharness.h"

#include "app/picturebox.h"
#include "views/mappicture.h"

#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>

namespace ui = userinput;

namespace {

// Ctrl + minus or plus until the zoom is `target`; false when it never gets there.
bool zoomTo(TfrmMain &w, double target)
{
    for (int i = 0; i < 20 && !qFuzzyCompare(w.mapZoom(), target); ++i)
        ui::key(w.sclBase, w.mapZoom() < target ? Qt::Key_Plus : Qt::Key_Minus, Qt::ControlModifier);
    return qFuzzyCompare(w.mapZoom(), target);
}

// The entry `name` of the map menu that a right-click on the plan at `local` opens.
QAction *mapMenuEntry(TfrmMain &w, QPoint local, const char *name)
{
    ui::click(w.imgMap, local, Qt::RightButton);
    QCoreApplication::processEvents();
    auto *menu = w.findChild<QMenu *>(QStringLiteral("mapMenu"));
    return menu ? menu->findChild<QAction *>(QLatin1String(name)) : nullptr;
}

// Clicks a menu entry where it is shown, as the user does.
void clickMenuEntry(QAction *action)
{
    auto *menu = qobject_cast<QMenu *>(action->parent());
    QVERIFY(menu && QTest::qWaitForWindowExposed(menu));
    ui::click(menu, menu->actionGeometry(action).center());
}

// A small, valid JPEG of `size` pixels: one colour compresses to almost nothing.
bool writeLargeJpeg(const QString &path, QSize size)
{
    QImage image(size, QImage::Format_Grayscale8);
    image.fill(180);
    QImageWriter writer(path, "jpeg");
    writer.setQuality(1);
    return writer.write(image);
}

// The header of a 24-bit BMP of `size` pixels, without the pixels: enough for a reader to learn
// the size, which must be all that is read of a picture too large to open.
QByteArray bmpHeader(QSize size)
{
    QByteArray h(54, '\0');
    auto put32 = [&h](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            h[at + i] = char((v >> (8 * i)) & 0xff);
    };
    const quint32 row = (quint32(size.width()) * 3 + 3) & ~3u;
    h[0] = 'B';
    h[1] = 'M';
    put32(2, 54 + row * quint32(size.height()));
    put32(10, 54);
    put32(14, 40);
    put32(18, quint32(size.width()));
    put32(22, quint32(size.height()));
    h[26] = 1;
    h[28] = 24;
    return h;
}

} // namespace

class TstMapZoom : public QObject
{
    Q_OBJECT
private slots:
    // ADD and a drag put the device at the expected plan position at every zoom, and the marker
    // stands at that position scaled, with its own size.
    void addAndDragLandOnPlanPixels_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::newRow("25 %") << 0.25;
        QTest::newRow("100 %") << 1.0;
        QTest::newRow("300 %") << 3.0;
    }
    void addAndDragLandOnPlanPixels()
    {
        QFETCH(double, zoom);
        EditorFixture f;
        TfrmMain &w = *f.w;
        QVERIFY(!f.newLayoutWithPlan(QStringLiteral("hall.jpg"), QSize(4000, 3000), "jpeg").isEmpty());
        QVERIFY(f.dialogs->errors.isEmpty());
        QVERIFY(zoomTo(w, zoom));
        QCOMPARE(w.imgMap->size(), QSize(qRound(4000 * zoom), qRound(3000 * zoom)));

        w.sclBaseView->horizontalScrollBar()->setValue(0);
        w.sclBaseView->verticalScrollBar()->setValue(0);
        ui::click(w.btn_ADD);
        TKorviUnit *m = w.unit(1);
        QVERIFY(m);
        QCOMPARE(m->Device.SavedLeft, 20);
        QCOMPARE(w.edtX->text(), QStringLiteral("20"));
        QCOMPARE(m->size(), QSize(32, 32));
        QCOMPARE(m->pos(), QPoint(qRound(20 * zoom), qRound(20 * zoom)));

        // Grab the centre, move 90 x 60 screen pixels, let go: the centre follows the pointer,
        // which is 90 / zoom plan pixels.
        const QPoint from = centreOf(m);
        pressAt(m, from);
        moveTo(m, from + QPoint(90, 60));
        releaseAt(m, from + QPoint(90, 60));
        const QPoint expected(20 + qRound(90 / zoom), 20 + qRound(60 / zoom));
        QCOMPARE(QPoint(m->Device.SavedLeft, m->Device.SavedTop), expected);
        QCOMPARE(w.edtX->text(), QString::number(expected.x()));
        QCOMPARE(w.edtY->text(), QString::number(expected.y()));
        QCOMPARE(m->pos(), w.sclBase->toCanvas(expected));
        QCOMPARE(w.deviceArea(1), QRect(expected, QSize(32, 32)));
        // The caption label stays above the marker on screen.
        QCOMPARE(w.lblUnitText->y(), m->y() - w.lblUnitText->height() - 2);

        // Back at 100 % the marker stands at its plan position itself.
        ui::key(w.sclBase, Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(w.mapZoom(), 1.0);
        QCOMPARE(m->pos(), expected);
        QCOMPARE(w.imgMap->size(), QSize(4000, 3000));
    }

    // Ctrl + wheel zooms around the pointer: the plan pixel under it stays under it. Beyond 400 %
    // and below fit the wheel does nothing more.
    void wheelZoomsAroundThePointer()
    {
        EditorFixture f;
        TfrmMain &w = *f.w;
        QVERIFY(!f.newLayoutWithPlan(QStringLiteral("hall.jpg"), QSize(3000, 2000), "jpeg").isEmpty());
        const QPoint local(300, 200); // in the viewport
        const QPoint planBefore = w.mapToPlan(w.sclBase->mapFrom(w.sclBaseView->viewport(), local));

        const QWidget *viewport = w.sclBaseView->viewport();
        ui::wheel(viewport, 120, local, Qt::ControlModifier);
        QCOMPARE(w.mapZoom(), 1.25);
        ui::wheel(viewport, 240, local, Qt::ControlModifier);
        QCOMPARE(w.mapZoom(), 2.0);
        const QPoint planAfter = w.mapToPlan(w.sclBase->mapFrom(w.sclBaseView->viewport(), local));
        QVERIFY2((planAfter - planBefore).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("%1,%2 -> %3,%4")
                                .arg(planBefore.x())
                                .arg(planBefore.y())
                                .arg(planAfter.x())
                                .arg(planAfter.y())));

        // Dragging with the middle button pans: the plan follows the pointer.
        QScrollBar *h = w.sclBaseView->horizontalScrollBar();
        QScrollBar *v = w.sclBaseView->verticalScrollBar();
        const QPoint h0(h->value(), v->value());
        const QPoint grab = w.sclBase->mapFrom(viewport, local);
        ui::press(w.imgMap, grab, Qt::MiddleButton);
        // Positions on the view, which stays where it is while the plan moves under it.
        ui::move(viewport, local - QPoint(60, 40));
        ui::move(viewport, local - QPoint(100, 60));
        ui::release(viewport, local - QPoint(100, 60), Qt::MiddleButton);
        QCOMPARE(QPoint(h->value(), v->value()), h0 + QPoint(100, 60));
        QCOMPARE(w.mapZoom(), 2.0);

        ui::wheel(viewport, 1200, local, Qt::ControlModifier);
        QCOMPARE(w.mapZoom(), 4.0);
        ui::wheel(viewport, -2400, local, Qt::ControlModifier);
        QCOMPARE(w.mapZoom(), w.FitZoom());
        QTRY_VERIFY(w.imgMap->width() <= viewport->width() && w.imgMap->height() <= viewport->height());

        // Without Ctrl the wheel leaves the zoom alone (it scrolls).
        ui::key(w.sclBase, Qt::Key_0, Qt::ControlModifier);
        ui::wheel(viewport, -120, local);
        QCOMPARE(w.mapZoom(), 1.0);
    }

    // "Fit plan" on the map menu shows the whole plan and every marker, also one placed beyond
    // the plan; in edit mode the menu has just the zoom entries, and only beside the markers.
    void fitShowsEveryMarker()
    {
        EditorFixture f;
        TfrmMain &w = *f.w;
        QVERIFY(!f.newLayoutWithPlan(QStringLiteral("hall.jpg"), QSize(4000, 3000), "jpeg").isEmpty());
        const QList<QPoint> places{{3950, 2950}, {5200, 100}, {100, 3600}};
        for (const QPoint &p : places) {
            ui::click(w.btn_ADD);
            ui::replaceText(w.edtX, QString::number(p.x()));
            ui::key(w.edtX, Qt::Key_Return);
            ui::replaceText(w.edtY, QString::number(p.y()));
            ui::key(w.edtY, Qt::Key_Return);
        }
        QAction *fit = mapMenuEntry(w, QPoint(50, 50), "fitPlanAction");
        QVERIFY(fit);
        clickMenuEntry(fit);
        QVERIFY(w.mapZoom() < 0.2);
        const QRect visible(QPoint(0, 0), w.sclBaseView->viewport()->size());
        for (int slot = 1; slot <= places.size(); ++slot) {
            const TKorviUnit *m = w.unit(slot);
            const QRect shown(m->mapTo(w.sclBaseView->viewport(), QPoint(0, 0)), m->size());
            QVERIFY2(visible.contains(shown), qPrintable(QStringLiteral("slot %1").arg(slot)));
            // Positions stay what was typed.
            QCOMPARE(QPoint(m->Device.SavedLeft, m->Device.SavedTop), places[slot - 1]);
        }
        const QRect plan(w.imgMap->mapTo(w.sclBaseView->viewport(), QPoint(0, 0)), w.imgMap->size());
        QVERIFY(visible.contains(plan));
    }

    // The zoom is kept per layout file in the user's settings, never in the layout; NEW and a
    // layout never zoomed start at 100 %.
    void zoomRememberedPerLayoutAndResetByNew()
    {
        EditorFixture f;
        TfrmMain &w = *f.w;
        QVERIFY(!f.newLayoutWithPlan(QStringLiteral("hall.jpg"), QSize(3000, 2000), "jpeg").isEmpty());
        ui::click(w.btn_ADD);
        const QString zoomed = f.tempDir.filePath(QStringLiteral("zoomed.ini"));
        f.dialogs->saveAnswer = zoomed;
        ui::click(w.btn_Save);
        QCOMPARE(w.currentFile(), zoomed);
        const QByteArray layoutBytes = readBytes(zoomed);
        QVERIFY(zoomTo(w, 3.0));
        QCOMPARE(readBytes(zoomed), layoutBytes); // the layout file is not touched

        ui::click(w.btn_New);
        QCOMPARE(w.mapZoom(), 1.0);
        const QString other = f.tempDir.filePath(QStringLiteral("other.jpg"));
        QVERIFY(writePicture(other, QSize(3000, 2000), "jpeg"));
        f.dialogs->pictureAnswer = other;
        ui::click(w.btn_LOADPIC);
        ui::click(w.btn_ADD);
        const QString plain = f.tempDir.filePath(QStringLiteral("plain.ini"));
        f.dialogs->saveAnswer = plain;
        ui::click(w.btn_Save);
        QCOMPARE(w.mapZoom(), 1.0);

        f.dialogs->openAnswer = zoomed;
        ui::click(w.btn_Load);
        QCOMPARE(w.mapZoom(), 3.0);
        f.dialogs->openAnswer = plain;
        ui::click(w.btn_Load);
        QCOMPARE(w.mapZoom(), 1.0);

        // A window opened later finds the zoom of each layout again.
        EditorFixture g(f.tempDir.path());
        g.dialogs->openAnswer = zoomed;
        ui::click(g.w->btn_Load);
        QCOMPARE(g.w->mapZoom(), 3.0);
    }

    // A zoom value someone typed into the settings file by hand opens within the zoom's range,
    // or at 100 % when it is no number.
    void handEditedZoomSetting_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<double>("opens");
        QTest::newRow("word") << "abc" << 1.0;
        QTest::newRow("empty") << "" << 1.0;
        QTest::newRow("huge") << "1e9" << 4.0;
        QTest::newRow("negative") << "-3" << -1.0; // fit
        QTest::newRow("in range") << "2" << 2.0;
    }
    void handEditedZoomSetting()
    {
        QFETCH(QString, stored);
        QFETCH(double, opens);
        EditorFixture f;
        TfrmMain &w = *f.w;
        QVERIFY(!f.newLayoutWithPlan(QStringLiteral("hall.jpg"), QSize(3000, 2000), "jpeg").isEmpty());
        ui::click(w.btn_ADD);
        const QString layout = f.tempDir.filePath(QStringLiteral("site.ini"));
        f.dialogs->saveAnswer = layout;
        ui::click(w.btn_Save);
        auto zoomKeys = [] {
            QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("korvi-signal-test"),
                               QStringLiteral("korvi-signal-test"));
            settings.beginGroup(QStringLiteral("MapZoom"));
            const QStringList keys = settings.childKeys();
            return QSet<QString>(keys.begin(), keys.end());
        };
        const QSet<QString> before = zoomKeys();
        QVERIFY(zoomTo(w, 3.0));
        const QSet<QString> added = zoomKeys() - before; // this layout's entry
        QCOMPARE(added.size(), 1);
        {
            QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("korvi-signal-test"),
                               QStringLiteral("korvi-signal-test"));
            settings.setValue(QStringLiteral("MapZoom/") + *added.begin(), stored);
        }
        f.dialogs->openAnswer = layout;
        ui::click(w.btn_Load);
        QCOMPARE(w.mapZoom(), opens < 0 ? w.MinimumZoom() : opens);
    }

    // Code beside the window works in plan pixels at any zoom: the slot at a plan position and
    // the floor plan's area.
    void besideTheWindowPositionsArePlanPixels()
    {
        EditorFixture f;
        TfrmMain &w = *f.w;
        QVERIFY(!f.newLayoutWithPlan(QStringLiteral("hall.jpg"), QSize(3000, 2000), "jpeg").isEmpty());
        ui::click(w.btn_ADD);
        ui::replaceText(w.edtX, QStringLiteral("400"));
        ui::key(w.edtX, Qt::Key_Return);
        ui::replaceText(w.edtY, QStringLiteral("300"));
        ui::key(w.edtY, Qt::Key_Return);
        QVERIFY(zoomTo(w, 0.5));
        QCOMPARE(w.unit(1)->pos(), QPoint(200, 150));
        QCOMPARE(w.slotAtMapPos(QPoint(410, 310)), 1);
        QCOMPARE(w.slotAtMapPos(QPoint(200, 150)), 0);
        QCOMPARE(w.floorPlan().area, QRect(0, 0, 3000, 2000));

        // The map picture is of the plan in its own pixels: the same at any zoom.
        const korvi::MapPictureInfo info{QStringLiteral("site.ini"), QStringLiteral("1"), QString(),
                                         QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))};
        const QImage atHalf = korvi::MapPicture(w, info).toImage();
        ui::key(w.sclBase, Qt::Key_0, Qt::ControlModifier);
        const QImage atFull = korvi::MapPicture(w, info).toImage();
        QCOMPARE(atHalf.size(), QSize(3000, 2000));
        QVERIFY(atHalf == atFull);
    }

    // A plan of 10,000 x 8,000 pixels opens; one beyond what the program holds is refused with a
    // message that names its size and the limit, and the plan on show stays.
    void largePlans()
    {
        EditorFixture f;
        TfrmMain &w = *f.w;
        ui::click(w.btn_New);
        const QString large = f.tempDir.filePath(QStringLiteral("scan.jpg"));
        QVERIFY(writeLargeJpeg(large, QSize(10000, 8000)));
        f.dialogs->pictureAnswer = large;
        ui::click(w.btn_LOADPIC);
        QVERIFY2(f.dialogs->errors.isEmpty(), qPrintable(f.dialogs->errors.join(u'\n')));
        QCOMPARE(w.imgMap->picture().size(), QSize(10000, 8000));
        QCOMPARE(w.MapPictureName(), QStringLiteral("scan.jpg"));
        // Fitted, the whole plan is painted.
        ui::key(w.sclBase, Qt::Key_Minus, Qt::ControlModifier);
        for (int i = 0; i < 10; ++i)
            ui::key(w.sclBase, Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(w.mapZoom(), w.FitZoom());
        const QImage shot = w.sclBaseView->viewport()->grab().toImage();
        QCOMPARE(QColor(shot.pixel(10, 10)), QColor(shot.pixel(w.imgMap->width() - 5, w.imgMap->height() - 5)));
        QVERIFY(std::abs(qGray(shot.pixel(10, 10)) - qGray(w.imgMap->picture().pixel(5000, 4000))) <= 2);

        const QString tooLarge = f.tempDir.filePath(QStringLiteral("huge.bmp"));
        QVERIFY(writeText(tooLarge, bmpHeader(QSize(30000, 20000))));
        f.dialogs->pictureAnswer = tooLarge;
        ui::click(w.btn_LOADPIC);
        QCOMPARE(f.dialogs->errors.size(), 1);
        QVERIFY2(f.dialogs->errors[0].contains(QStringLiteral("30000 x 20000")) &&
                     f.dialogs->errors[0].contains(QStringLiteral("20000 x 15000")),
                 qPrintable(f.dialogs->errors[0]));
        QCOMPARE(w.imgMap->picture().size(), QSize(10000, 8000));
    }
};

QTEST_MAIN(TstMapZoom)
#include "tst_mapzoom.moc"
