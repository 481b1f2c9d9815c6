// The signal colour scale, colour texts, window placement and caption widths: plain data.
#include "monitor/colourscale.h"
#include "app/textwidth.h"
#include "app/windowplacement.h"

#include <QTest>

using namespace korvi;

class TstColourScale : public QObject
{
    Q_OBJECT
private slots:
    // The rows sit at band edges: 100 is still red and 101 already orange, and the colour changes
    // likewise at 120/121, 160/161 and 220/221. In these rows the caption turns white between 160
    // and 161 and stays white up to 255, light blue included.
    void bandEdges_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<bool>("whiteCaption");
        QTest::newRow("0") << 0 << "0x0000ff" << false;
        QTest::newRow("100 red") << 100 << "0x0000ff" << false;
        QTest::newRow("101 orange") << 101 << "0x00a5ff" << false;
        QTest::newRow("120 orange") << 120 << "0x00a5ff" << false;
        QTest::newRow("121 yellow") << 121 << "0x00ffff" << false;
        QTest::newRow("160 light green") << 160 << "0x90ee90" << false;
        QTest::newRow("161 dark green") << 161 << "0x006400" << true;
        QTest::newRow("200 light blue") << 200 << "0xe6d8ad" << true;
        QTest::newRow("220 navy") << 220 << "0x800000" << true;
        QTest::newRow("221 purple") << 221 << "0x800080" << true;
        QTest::newRow("255 purple") << 255 << "0x800080" << true;
    }
    void bandEdges()
    {
        QFETCH(int, value);
        QFETCH(QString, colour);
        QFETCH(bool, whiteCaption);
        // The index goes straight into the table, so signalBandIndex must return a valid one for
        // every row's value.
        const SignalBand &band = kSignalBands[signalBandIndex(value)];
        QCOMPARE(QString::fromLatin1(band.colourText), colour);
        QCOMPARE(band.whiteCaption, whiteCaption);
    }

    void colourTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint32>("rgb");
        // Colour references keep red in the low byte.
        QTest::newRow("red") << "0x0000ff" << 0xff0000u;
        QTest::newRow("orange") << "0x00a5ff" << 0xffa500u;
        // The low byte ad is red, d8 green and e6 blue, which gives 0xadd8e6. Grey, with three
        // equal bytes, would pass even with red and blue swapped.
        QTest::newRow("light blue") << "0xe6d8ad" << 0xadd8e6u;
        QTest::newRow("navy") << "0x800000" << 0x000080u;
        QTest::newRow("grey") << "0x808080" << 0x808080u;
        QTest::newRow("upper-case prefix") << "0X0000FF" << 0xff0000u;
    }
    void colourTexts()
    {
        QFETCH(QString, text);
        QFETCH(quint32, rgb);
        const auto ref = parseColourRef(text);
        // Stops the test before an empty result is dereferenced.
        QVERIFY(ref);
        QCOMPARE(colourRefToRgb(*ref), rgb);
    }
    void badColourTexts()
    {
        QVERIFY(!parseColourRef(u"0xgg"));
        QVERIFY(!parseColourRef(u""));
        // One more than 0xffffff, the largest value three colour bytes can hold.
        QVERIFY(!parseColourRef(u"0x1000000"));
    }

    void placement_data()
    {
        QTest::addColumn<QRect>("workArea");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<bool>("fullScreen");
        QTest::addColumn<QRect>("geometry");
        const QRect big(0, 0, 1920, 1080);
        // The work area decides and the screen gives the size: 1200 wide or 600 high is still full
        // screen, over the whole screen rectangle.
        QTest::newRow("1200 wide") << QRect(0, 0, 1200, 1000) << QRect(0, 0, 1200, 1040) << true
                                   << QRect(0, 0, 1200, 1040);
        QTest::newRow("600 high") << QRect(0, 0, 1900, 600) << QRect(0, 0, 1920, 640) << true
                                  << QRect(0, 0, 1920, 640);
        // One pixel above both limits gives a window. Half of the leftover space is rounded up:
        // (1201 - 1192) / 2 = 4.5 becomes 5 and (601 - 566) / 2 = 17.5 becomes 18.
        QTest::newRow("1201 x 601 centred")
            << QRect(0, 0, 1201, 601) << QRect(0, 0, 1201, 641) << false << QRect(5, 18, 1192, 566);
        // Centring is in the work area, not on the screen: y is 40 + (1040 - 566) / 2 = 277.
        QTest::newRow("large screen, panel on top")
            << QRect(0, 40, 1920, 1040) << big << false << QRect(364, 277, 1192, 566);
    }
    void placement()
    {
        QFETCH(QRect, workArea);
        QFETCH(QRect, screen);
        QFETCH(bool, fullScreen);
        QFETCH(QRect, geometry);
        const WindowPlacement p = placeMainWindow(workArea, screen);
        QCOMPARE(p.fullScreen, fullScreen);
        QCOMPARE(p.geometry, geometry);
    }

    void displayCells_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cells");
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("ascii") << "Korvi #01" << 9;
        QTest::newRow("chinese") << QString::fromUtf8("讀取器一") << 8;
        // A Chinese character takes two cells and the others one: 1 + 2 + 1 + 1 = 5.
        QTest::newRow("mixed") << QString::fromUtf8("A區 3") << 5;
        QTest::newRow("full-width colon") << QString::fromUtf8("X：") << 3;
        // One character stored as two UTF-16 units; it must count as 2 cells in all, not 2 for
        // each unit.
        QTest::newRow("supplementary ideograph") << QString::fromUtf8("\xF0\xA0\x80\x80") << 2;
        QTest::newRow("latin accents") << QString::fromUtf8("Café") << 4;
    }
    void displayCells()
    {
        QFETCH(QString, text);
        QFETCH(int, cells);
        QCOMPARE(korvi::displayCells(text), cells);
    }
};

// The tests work on plain values and make no window, so they run without a display.
QTEST_GUILESS_MAIN(TstColourScale)
#include "tst_colourscale.moc"
