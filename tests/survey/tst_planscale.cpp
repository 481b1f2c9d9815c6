// The plan scale: the layout key's text both ways, the scale from two clicks, and the bar drawn
// on pictures of the plan.
#include "survey/planscale.h"

#include <QImage>
#include <QPainter>
#include <QTest>

using namespace korvi;

// Checks plain functions by their return values and the bar by counting dark pixels in a small
// image held in memory, so no window or file is needed. Qt Test runs the private slots, feeding
// the parser test one table row at a time. The tests share no state, so their order does not
// matter.
class TstPlanScale : public QObject
{
    Q_OBJECT
private slots:
    void parsesOnlyPlainDecimals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected"); // 0: no scale
        QTest::newRow("whole") << "40" << 40.0;
        QTest::newRow("decimal, blanks") << "  12.5 " << 12.5;
        QTest::newRow("leading point") << ".5" << 0.5;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("comma") << "12,5" << 0.0;
        QTest::newRow("unit") << "12 px" << 0.0;
        QTest::newRow("exponent") << "1e3" << 0.0;
        QTest::newRow("negative") << "-4" << 0.0;
        QTest::newRow("zero") << "0" << 0.0;
        QTest::newRow("nan") << "nan" << 0.0;
        QTest::newRow("two points") << "1.2.3" << 0.0;
        QTest::newRow("too large") << "1000001" << 0.0;
        QTest::newRow("too small") << "0.001" << 0.0;
    }
    void parsesOnlyPlainDecimals()
    {
        QFETCH(QString, text);
        QFETCH(double, expected);
        // A refused text comes back empty and value_or turns it into 0, the figure the table uses
        // for "no scale".
        QCOMPARE(parsePixelsPerMetre(text).value_or(0), expected);
    }

    void formattedValueReadsBackAsTheScaleInUse()
    {
        // 999999.5 lies just inside the upper limit and would print as 1e+06 with six significant
        // digits, a form the parser refuses.
        for (const double v : {40.0, 12.5, 0.01, 33.333333333, 999999.5}) {
            const QString text = formatPixelsPerMetre(v);
            // A final 0 is wrong only after a point: "40" has to pass, "12.50" must not.
            QVERIFY2(!text.contains(u'e') && !(text.contains(u'.') && text.endsWith(u'0')), qPrintable(text));
            QVERIFY(qAbs(parsePixelsPerMetre(text).value_or(0) - v) < 1e-6);
        }
        // Two clicks 300 px apart for 7.5 m; the same point twice or no distance is no scale.
        QCOMPARE(pixelsPerMetreBetween({10, 10}, {190, 250}, 7.5).value_or(0), 40.0);
        QVERIFY(!pixelsPerMetreBetween({10, 10}, {10, 10}, 5));
        QVERIFY(!pixelsPerMetreBetween({10, 10}, {20, 10}, 0));
        // NaN compares false with everything, so a test for distances of zero or less would not
        // catch it.
        QVERIFY(!pixelsPerMetreBetween({10, 10}, {20, 10}, qQNaN()));
    }

    void barIsARoundLengthThatFits()
    {
        QCOMPARE(scaleBarMetres(40, 250), 5.0); // 6.25 m of room
        QCOMPARE(scaleBarMetres(40, 200), 5.0); // exactly 5 m
        // 199 / 40 is 4.975 m, just short of 5, so the length drops to the next round step, 2.
        QCOMPARE(scaleBarMetres(40, 199), 2.0);
        QCOMPARE(scaleBarMetres(2, 250), 100.0); // 125 m of room
        QCOMPARE(scaleBarMetres(1000, 30), 0.02);
        QCOMPARE(scaleBarMetres(40, 0), 0.0);
        QCOMPARE(scaleBarCaption(5), QStringLiteral("5 m"));
        QCOMPARE(scaleBarCaption(0.5), QStringLiteral("0.5 m"));
        QCOMPARE(scaleBarCaption(0.02), QStringLiteral("2 cm"));
        QCOMPARE(scaleBarCaption(2000), QStringLiteral("2 km"));
    }

    void barIsDrawnInTheLowerLeftCornerOfThePlan()
    {
        // The plan is inset from the image's edges, so a bar placed by the image instead of the
        // given rectangle would be noticed.
        const auto draw = [](double ppm) {
            QImage image(400, 300, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            drawScaleBar(painter, QRect(50, 20, 300, 260), ppm);
            painter.end();
            return image;
        };
        const auto darkIn = [](const QImage &image, QRect r) {
            int dark = 0;
            // QRect's bottom() and right() are the last row and column inside it, hence <=.
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    dark += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
            return dark;
        };
        // 40 px/m: 75 px of room gives a 1 m bar, 40 px long.
        const QImage withScale = draw(40);
        QVERIFY(darkIn(withScale, QRect(50, 200, 100, 80)) > 40);
        QCOMPARE(darkIn(withScale, QRect(0, 0, 400, 200)), 0);
        QCOMPARE(darkIn(withScale, QRect(0, 0, 50, 300)), 0);
        // No scale: nothing at all.
        QCOMPARE(darkIn(draw(0), QRect(0, 0, 400, 300)), 0);
    }
};

QTEST_MAIN(TstPlanScale)
#include "tst_planscale.moc"
