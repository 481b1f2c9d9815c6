// A status box paints kept pictures of its looks: each look must be, pixel for pixel, what a
// plain label with the box's colours in its palette paints, also after the box went through other
// looks and when a look comes from what was kept.
#include "app/colours.h"
#include "app/korviunit.h"
#include "monitor/colourscale.h"

#include <QAccessible>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QTest>

namespace {

struct Look
{
    const char *colourText;
    bool whiteCaption;
    QString text;
    bool enabled = true;
};

// The label a status box stands for, as it was built before boxes kept their looks.
QImage labelImage(const TStatusBox &box, const Look &look)
{
    QLabel label;
    label.setAlignment(Qt::AlignCenter);
    label.setAutoFillBackground(true);
    label.setFrameStyle(QFrame::Panel | QFrame::Raised);
    label.setLineWidth(1);
    label.setFont(box.font());
    QPalette pal = label.palette();
    pal.setColor(QPalette::Window, korvi::colourFromText(look.colourText));
    pal.setColor(QPalette::WindowText, look.whiteCaption ? Qt::white : Qt::black);
    label.setPalette(pal);
    label.setText(look.text);
    label.setEnabled(look.enabled);
    label.setFixedSize(box.size());
    return label.grab().toImage();
}

} // namespace

class TstStatusBox : public QObject
{
    Q_OBJECT
private slots:
    // A box repainted under a panel that overlaps it (readers placed close together) stays under
    // it: the part of the panel above is painted again over it.
    void boxUnderAnotherPanelStaysUnder()
    {
        QWidget map;
        map.resize(100, 80);
        auto *lower = new TKorviPanel(&map);
        lower->setGeometry(0, 0, 40, 40);
        auto *upper = new TKorviPanel(&map);
        upper->setGeometry(20, 10, 40, 40);
        for (TKorviPanel *p : {lower, upper}) {
            p->layout()->activate();
            for (TStatusBox *box : {p->pnl01, p->pnl02})
                box->setColourText(korvi::kWhiteText);
        }
        upper->pnl01->setColourText(korvi::kSignalBands[7].colourText);
        map.show();
        QVERIFY(QTest::qWaitForWindowExposed(&map));
        // The upper panel's boxes (its frame leaves a pixel between them and itself, where what is
        // under the panel shows).
        const QRect upperBoxes = upper->pnl01->geometry().united(upper->pnl02->geometry()).translated(upper->pos());
        // What the window shows, as the screen has it: a fresh render of the widgets would not show a
        // fault in what was repainted.
        const auto shown = [&map](const QRect &r) {
            return map.screen()->grabWindow(map.winId(), r.x(), r.y(), r.width(), r.height()).toImage();
        };
        const QImage upperLook = shown(upperBoxes);
        QCOMPARE(QColor(upperLook.pixel(10, 10)).rgb(), upper->pnl01->boxColour().rgb());

        lower->pnl01->setLook(korvi::colourFromText(korvi::kSignalBands[0].colourText), Qt::black,
                              QStringLiteral("7"));
        QVERIFY(QTest::qWaitFor([&] {
            return shown(QRect(5, 5, 1, 1)).pixel(0, 0) == lower->pnl01->boxColour().rgb();
        }, 2000));
        QCOMPARE(shown(upperBoxes), upperLook);
    }

    void looksAsTheLabelWould()
    {
        TKorviPanel panel;
        panel.resize(40, 40);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        TStatusBox &box = *panel.pnl01;
        // The box a run colours: all of a look at once.
        TKorviPanel runPanel;
        runPanel.resize(40, 40);
        runPanel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&runPanel));
        TStatusBox &runBox = *runPanel.pnl01;
        const QList<Look> looks{
            {korvi::kWhiteText, false, QString()},
            {korvi::kGreyText, false, QString()},
            {korvi::kSignalBands[0].colourText, false, QStringLiteral("7")},
            {korvi::kSignalBands[0].colourText, false, QStringLiteral("100")},
            // Only the caption colour changes.
            {korvi::kSignalBands[0].colourText, true, QStringLiteral("100")},
            {korvi::kSignalBands[4].colourText, true, QStringLiteral("170")},
            {korvi::kSignalBands[7].colourText, true, QStringLiteral("255")},
            {korvi::kSignalBands[3].colourText, false, QStringLiteral("150"), false},
            // Looks seen before, now from what the boxes kept.
            {korvi::kSignalBands[0].colourText, false, QStringLiteral("7")},
            {korvi::kGreyText, false, QString()},
        };
        for (const Look &look : looks) {
            box.setEnabled(look.enabled);
            box.setColourText(look.colourText);
            box.setCaptionColour(look.whiteCaption ? Qt::white : Qt::black);
            box.setText(look.text);
            QCOMPARE(box.boxColour(), korvi::colourFromText(look.colourText));
            const QImage shown = box.grab().toImage();
            QVERIFY2(shown == labelImage(box, look),
                     qPrintable(QStringLiteral("%1 %2").arg(look.colourText, look.text)));
            // Painted within its panel, as the map paints it, it looks the same.
            QCOMPARE(panel.grab(box.geometry()).toImage(), shown);
            runBox.setEnabled(look.enabled);
            runBox.setLook(korvi::colourFromText(look.colourText), look.whiteCaption ? Qt::white : Qt::black,
                           look.text);
            QCOMPARE(runBox.grab().toImage(), shown);
            // Assistive tools read the caption, as of a label.
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(&runBox);
            QVERIFY(a);
            QCOMPARE(a->text(QAccessible::Name), look.text);
            QCOMPARE(a->role(), QAccessible::StaticText);
        }
    }
};

QTEST_MAIN(TstStatusBox)
#include "tst_statusbox.moc"
