// The views through the user's hands: right-click on the map, the menu's entries, and the
// windows and files they lead to.

#include "viewsfixture.h"

#include "app/colours.h"
#include "app/colourscale.h"
#include "views/historywindow.h"
#include "views/mappicture.h"
#include "views/readertable.h"

#include <QComboBox>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

using namespace viewstest;

namespace {

// A reader's TCP server on 127.0.0.1 that answers every connection with the given reports.
class ReportingServer
{
public:
    explicit ReportingServer(QByteArray reports) : m_reports(std::move(reports))
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *c = m_server.nextPendingConnection())
                c->write(m_reports);
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    QString link() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()); }

private:
    QTcpServer m_server;
    QByteArray m_reports;
};

QByteArray qlReport(const QString &tag, int value)
{
    return "\x02R001" + tag.toLatin1() + QByteArray::number(value, 16).toUpper().rightJustified(2, '0') +
           '\r';
}

// A port on 127.0.0.1 that refuses connections: one that was just free.
QString refusedLink()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return QStringLiteral("127.0.0.1:%1").arg(probe.serverPort());
}

QColor band(int value)
{
    return korvi::colourFromText(korvi::kSignalBands[size_t(korvi::signalBandIndex(value))].colourText);
}

// A PDF whose cross-reference table points at its objects, with one page of the given size in
// points: what a viewer needs to open it.
void verifyPdf(const QString &path, QSize pageSize)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    QVERIFY(pdf.startsWith("%PDF-1."));
    QVERIFY(pdf.trimmed().endsWith("%%EOF"));
    const qsizetype startxref = pdf.lastIndexOf("startxref");
    QVERIFY(startxref > 0);
    const qsizetype xref = pdf.mid(startxref + 9).trimmed().split('\n').first().trimmed().toLongLong();
    QVERIFY(pdf.mid(xref, 4) == "xref");
    const QList<QByteArray> lines = pdf.mid(xref).split('\n');
    const QList<QByteArray> range = lines.value(1).trimmed().split(' ');
    const int count = range.value(1).toInt();
    QVERIFY(count > 3);
    for (int i = 1; i < count; ++i) {
        const QByteArray entry = lines.value(2 + i).trimmed();
        if (!entry.endsWith('n'))
            continue;
        const qsizetype offset = entry.left(10).toLongLong();
        QVERIFY2(pdf.mid(offset).startsWith(QByteArray::number(i) + " 0 obj"), entry.constData());
    }
    QCOMPARE(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "), 1);
    const QRegularExpressionMatch box =
        QRegularExpression(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]"))
            .match(QString::fromLatin1(pdf));
    QVERIFY(box.hasMatch());
    QCOMPARE(qRound(box.captured(1).toDouble()), pageSize.width());
    QCOMPARE(qRound(box.captured(2).toDouble()), pageSize.height());
}

} // namespace

class TestRunViews : public QObject
{
    Q_OBJECT

private slots:
    // The menu offers the table and the picture anywhere, the history over a device, and does not
    // open in edit mode, where the right button arms markers.
    void mapMenu()
    {
        QTemporaryDir dir;
        const QString layout =
            writeLayout(dir, "site.ini", {700, 500},
                        {{"Kitchen", refusedLink(), {100, 120}}, {"Hall", "3", {300, 200}, 2}});
        ViewsWindow w;
        QVERIFY(w.open(layout));

        QMenu *menu = w.rightClick({500, 400});
        QVERIFY(menu);
        QCOMPARE(ViewsWindow::entries(menu), (QStringList{"Reader table", "Save map picture…"}));
        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY(!QApplication::activePopupWidget());

        menu = w.rightClick({116, 136});
        QVERIFY(menu);
        QCOMPARE(ViewsWindow::entries(menu),
                 (QStringList{"Reader table", "Signal history of Kitchen", "Save map picture…"}));
        QVERIFY(ViewsWindow::choose(menu, "Signal history of Kitchen"));
        QTRY_VERIFY(w.views->signalHistory(1) && w.views->signalHistory(1)->isVisible());
        QCOMPARE(w.views->signalHistory(1)->windowTitle(), QStringLiteral("Signal history of Kitchen"));

        QVERIFY(ViewsWindow::choose(w.rightClick({500, 400}), "Reader table"));
        QTRY_VERIFY(w.views->readerTable() && w.views->readerTable()->isVisible());
        QCOMPARE(w.views->readerTable()->model()->rowCount(), 0); // no run yet

        QTest::mouseClick(w.window->windowHandle(), Qt::LeftButton, {},
                          w.window->btn_Edit->mapTo(w.window.get(), w.window->btn_Edit->rect().center()));
        QVERIFY(w.window->EditMode);
        QVERIFY(!w.rightClick({500, 400}));
    }

    // Outside a run: the whole floor plan with the markers, their names and the information
    // block, under the proposed name in the layout's folder; and the same as a PDF.
    void mapPictureOutsideRun()
    {
        QTemporaryDir dir;
        const QSize plan(1400, 900); // larger than the visible map
        const QString layout =
            writeLayout(dir, "flat.ini", plan,
                        {{"Kitchen", refusedLink(), {100, 120}}, {"Far corner", "3", {1300, 800}}});
        ViewsWindow w;
        QVERIFY(w.open(layout));
        const QString png = dir.filePath("handover.png");
        w.dialogs->answers << png;
        QVERIFY(ViewsWindow::choose(w.rightClick({500, 400}), "Save map picture…"));
        QCOMPARE(w.dialogs->calls.size(), 1);
        QCOMPARE(w.dialogs->calls[0].kind, QStringLiteral("save"));
        QCOMPARE(QDir(w.dialogs->calls[0].folder), QDir(dir.path()));
        QCOMPARE(w.dialogs->calls[0].proposedName, QStringLiteral("flat-20261216-141503.png"));

        QImage image(png);
        QCOMPARE(image.size(), plan);
        // The marker scrolled out of view is there, with its name above it on blue.
        const QRect far(1300, 800, 32, 32);
        int markerPixels = 0;
        for (int y = far.top(); y <= far.bottom(); ++y)
            for (int x = far.left(); x <= far.right(); ++x)
                markerPixels += image.pixelColor(x, y) != kPlanColour ? 1 : 0;
        QVERIFY2(markerPixels > 100, qPrintable(QString::number(markerPixels)));
        QCOMPARE(image.pixelColor(far.center().x(), far.top() - 5), QColor(Qt::blue));
        QCOMPARE(image.pixelColor(116, 115), QColor(Qt::blue));
        QCOMPARE(image.pixelColor(700, 450), kPlanColour);
        // The information block shows the legend's purple and red.
        int purple = 0, red = 0;
        for (int y = 0; y < plan.height(); y += 2)
            for (int x = 0; x < plan.width(); x += 2) {
                purple += image.pixelColor(x, y) == band(255) ? 1 : 0;
                red += image.pixelColor(x, y) == band(0) ? 1 : 0;
            }
        QVERIFY(purple > 50 && red > 50);

        const QString pdf = dir.filePath("handover.pdf");
        w.dialogs->answers << pdf;
        QVERIFY(ViewsWindow::choose(w.rightClick({500, 400}), "Save map picture…"));
        verifyPdf(pdf, plan);

        // A folder that cannot be written: the user is told, nothing is left behind.
        w.dialogs->answers << dir.filePath("missing/plan.png");
        QVERIFY(ViewsWindow::choose(w.rightClick({500, 400}), "Save map picture…"));
        QCOMPARE(w.dialogs->errors.size(), 1);
        QVERIFY(w.dialogs->errors[0].contains("missing/plan.png"));
    }

    // In a run the picture shows every device's boxes as they are: values in band colours, a
    // device that never answered white.
    void mapPictureInRun()
    {
        ReportingServer kitchen(qlReport(kTag1, 180) + qlReport(kTag2, 100));
        ReportingServer hall(qlReport(kTag2, 230));
        QTemporaryDir dir;
        const QSize plan(800, 560);
        const QString layout = writeLayout(dir, "flat.ini", plan,
                                           {{"Kitchen", kitchen.link(), {100, 120}},
                                            {"Hall", hall.link(), {400, 300}},
                                            {"Garage", refusedLink(), {600, 100}}});
        ViewsWindow w;
        QVERIFY(w.open(layout));
        w.clickStart();
        QVERIFY(w.window->Running);
        QTRY_COMPARE(w.window->KpanelU[1]->pnl02->text(), QStringLiteral("100"));
        QTRY_COMPARE(w.window->KpanelU[2]->pnl02->text(), QStringLiteral("230"));

        const QString png = dir.filePath("run.png");
        w.dialogs->answers << png;
        QVERIFY(ViewsWindow::choose(w.rightClick({500, 50}), "Save map picture…"));
        QImage image(png);
        QCOMPARE(image.size(), plan);
        // Upper box: TAG 1, 20 high; lower box: TAG 2, the rest of the 40 x 40 panel.
        QCOMPARE(image.pixelColor(100 + 8, 120 + 5), band(180));
        QCOMPARE(image.pixelColor(100 + 8, 120 + 30), band(100));
        QCOMPARE(image.pixelColor(400 + 8, 300 + 5), korvi::colourFromText(korvi::kGreyText));
        QCOMPARE(image.pixelColor(400 + 8, 300 + 30), band(230));
        QCOMPARE(image.pixelColor(600 + 8, 100 + 5), QColor(Qt::white));
        QCOMPARE(image.pixelColor(600 + 8, 100 + 30), QColor(Qt::white));
        w.clickStart();
        QVERIFY(!w.window->Running);
    }
};

QTEST_MAIN(TestRunViews)
#include "tst_runviews.moc"
