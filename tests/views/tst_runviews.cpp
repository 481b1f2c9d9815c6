// The views through the user's hands: right-click on the map, the menu's entries, and the
// windows and files they lead to.

#include "support/processfigures.h"
#include "support/readersim.h"
#include "viewsfixture.h"

#include "app/colours.h"
#include "monitor/colourscale.h"
#include "views/historywindow.h"
#include "views/mappicture.h"
#include "views/readertable.h"

#include <QChart>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLineSeries>
#include <QRegularExpression>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QToolTip>

using namespace viewstest;
using korvi::ReaderTableModel;
using korvi::SignalHistoryWindow;

namespace {

// korvi-reader-sim on a scenario, with the log of every report it sends.
struct Simulator : ReaderSim
{
    bool start(const QByteArray &scenario, const QTemporaryDir &dir)
    {
        QFile file(dir.filePath("scenario.json"));
        if (!file.open(QIODevice::WriteOnly) || file.write(scenario) != scenario.size())
            return false;
        file.close();
        return ReaderSim::start(
            {"--scenario", file.fileName(), "--signal-sequence", "--report-log", reportLog(dir)});
    }
    static QString reportLog(const QTemporaryDir &dir) { return dir.filePath("reports.log"); }
    // The values reader `reader` sent of `tag`, in order.
    static QList<int> sent(const QTemporaryDir &dir, int reader, const QString &tag)
    {
        QFile log(reportLog(dir));
        QList<int> values;
        if (!log.open(QIODevice::ReadOnly))
            return values;
        for (const QByteArray &line : log.readAll().split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() >= 3 && f[0].toInt() == reader && f[1] == tag.toLatin1())
                values << f[2].toInt();
        }
        return values;
    }
};

using testsupport::descriptorChanges;
using testsupport::kUnderAddressSanitizer;
using testsupport::openFileDescriptorKinds;
using testsupport::residentKiB;
using testsupport::settleThreadPool;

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

// The reader table as its user reads it: the rows in the order shown.
struct ReaderTableWindowCheck
{
    korvi::ReaderTableWindow *window;
    QTableView *view() const { return window->view(); }
    int rows() const { return view()->model()->rowCount(); }
    QModelIndex index(int row, int column) const { return view()->model()->index(row, column); }
    QString text(int row, int column) const { return index(row, column).data().toString(); }
    // A click at `pos` of `widget`, given to the table's window there.
    void click(QWidget *widget, QPoint pos) const
    {
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window, pos));
    }
};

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
        QCOMPARE(ViewsWindow::entries(menu),
                 (QStringList{"Reader table", "Save map picture…", "", "Fit plan", "Zoom 100 %"}));
        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY(!QApplication::activePopupWidget());

        menu = w.rightClick({116, 136});
        QVERIFY(menu);
        QCOMPARE(ViewsWindow::entries(menu),
                 (QStringList{"Reader table", "Signal history of Kitchen", "Save map picture…", "",
                              "Fit plan", "Zoom 100 %"}));
        QVERIFY(ViewsWindow::choose(menu, "Signal history of Kitchen"));
        QTRY_VERIFY(w.views->signalHistory(1) && w.views->signalHistory(1)->isVisible());
        QCOMPARE(w.views->signalHistory(1)->windowTitle(), QStringLiteral("Signal history of Kitchen"));

        QVERIFY(ViewsWindow::choose(w.rightClick({500, 400}), "Reader table"));
        QTRY_VERIFY(w.views->readerTable() && w.views->readerTable()->isVisible());
        QCOMPARE(w.views->readerTable()->model()->rowCount(), 0); // no run yet

        QTest::mouseClick(w.window->windowHandle(), Qt::LeftButton, {},
                          w.window->btn_Edit->mapTo(w.window.get(), w.window->btn_Edit->rect().center()));
        QVERIFY(w.window->editMode());
        // In edit mode only the map's zoom entries are offered.
        menu = w.rightClick({500, 400});
        QVERIFY(menu);
        QCOMPARE(ViewsWindow::entries(menu), (QStringList{"Fit plan", "Zoom 100 %"}));
        QTest::keyClick(menu, Qt::Key_Escape);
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
        QVERIFY(w.window->isRunning());
        QTRY_COMPARE(w.window->statusPanel(1)->pnl02->text(), QStringLiteral("100"));
        QTRY_COMPARE(w.window->statusPanel(2)->pnl02->text(), QStringLiteral("230"));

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
        QVERIFY(!w.window->isRunning());
    }

    // A run against the simulator with a working reader, one that drops its connection and a
    // refused one: the tooltip, the table's rows (live, then kept after Stop), its sorting and
    // copying, and the history's line against what the simulator sent.
    void viewsFollowARun()
    {
        QTemporaryDir dir;
        const QByteArray scenario = R"({"seed": 3, "readers": [
            {"name": "Living room", "model": "QL", "tcp": 0, "tags": [
                {"id": "2010072910309001", "rate": 1, "fixed": 150},
                {"id": "2010072910309002", "rate": 1, "fixed": 150}]},
            {"name": "Porch", "model": "RM800", "tcp": 0, "faults": {"drop_every": 1.5}, "tags": [
                {"id": "2010072910309001", "rate": 5, "fixed": 150}]}]})";
        Simulator sim;
        QVERIFY(sim.start(scenario, dir));
        const QString layout = writeLayout(dir, "flat.ini", {800, 560},
                                           {{"Living room", sim.link(1), {100, 120}},
                                            {"Porch", sim.link(2), {300, 120}, 2},
                                            {"Garage", refusedLink(), {500, 120}}});
        ViewsWindow w;
        QVERIFY(w.open(layout));
        QVERIFY(ViewsWindow::choose(w.rightClick({200, 400}), "Reader table"));
        QTRY_VERIFY(w.views->readerTable());
        ReaderTableWindowCheck table{w.views->readerTable()};
        w.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.window.get()));

        w.clickStart();
        QVERIFY(w.window->isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!w.window->statusPanel(1)->pnl02->text().isEmpty(), 5000);
        QMenu *menu = w.rightClick({110, 130});
        QVERIFY(ViewsWindow::choose(menu, "Signal history of Living room"));
        QTRY_VERIFY(w.views->signalHistory(1));

        // The tooltip of a status panel, shown by resting the mouse on it.
        w.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
        QTest::mouseMove(w.window->windowHandle(), w.onWindow({100 + 20, 120 + 30}));
        QTRY_VERIFY(QToolTip::isVisible());
        const QStringList tip = QToolTip::text().split(u'\n');
        QCOMPARE(tip.value(0), QStringLiteral("Living room"));
        QCOMPARE(tip.value(1), sim.link(1) + QStringLiteral(" · connected"));
        QVERIFY2(
            QRegularExpression(QStringLiteral("^TAG 1: \\d+, \\d+ s ago$")).match(tip.value(2)).hasMatch(),
            qPrintable(tip.value(2)));
        QTest::mouseMove(w.window->windowHandle(), w.onWindow({500 + 20, 120 + 30}));
        QTRY_COMPARE(QToolTip::text(),
                     QStringLiteral("Garage\n%1 · refused\nTAG 1: not heard\nTAG 2: not heard")
                         .arg(w.views->summary().figures(3).link));

        // Live rows, then Stop after the dropped reader went away.
        QTRY_COMPARE_WITH_TIMEOUT(table.text(1, ReaderTableModel::LinkState),
                                  QStringLiteral("closed by the reader"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(Simulator::sent(dir, 1, kTag1).size() >= 4, 8000);
        w.clickStart();
        QVERIFY(!w.window->isRunning());
        QTest::qWait(1500); // the table refreshes once a second: it must keep the run's figures
        QCOMPARE(table.rows(), 3);
        QCOMPARE(table.text(0, ReaderTableModel::LinkState), QStringLiteral("connected"));
        QCOMPARE(table.text(1, ReaderTableModel::Name), QStringLiteral("Porch"));
        QCOMPARE(table.text(1, ReaderTableModel::Model), QStringLiteral("RM800"));
        QCOMPARE(table.text(2, ReaderTableModel::LinkState), QStringLiteral("refused"));
        QCOMPARE(table.text(2, ReaderTableModel::Reports), QStringLiteral("0"));
        QVERIFY(table.text(1, ReaderTableModel::Reports).toInt() > 0);

        // The history holds every value sent (one report a second per tag), but for one that
        // may have been on its way at Stop.
        const QList<int> sent1 = Simulator::sent(dir, 1, kTag1);
        const QList<int> sent2 = Simulator::sent(dir, 1, kTag2);
        SignalHistoryWindow *history = w.views->signalHistory(1);
        history->refresh();
        QList<int> drawn;
        for (const QList<QPointF> &segment : history->segments(1))
            for (const QPointF &p : segment)
                drawn << int(p.y());
        QVERIFY2(drawn.size() >= sent1.size() - 1,
                 qPrintable(QStringLiteral("%1 of %2").arg(drawn.size()).arg(sent1.size())));
        QCOMPARE(drawn, sent1.mid(0, drawn.size()));

        const int reports = table.text(0, ReaderTableModel::Reports).toInt();
        QVERIFY(reports >= sent1.size() + sent2.size() - 2 && reports <= sent1.size() + sent2.size());
        QCOMPARE(table.text(0, ReaderTableModel::Tag1Last), QString::number(drawn.last()));
        QCOMPARE(table.text(0, ReaderTableModel::Tag1Max),
                 QString::number(*std::max_element(drawn.begin(), drawn.end())));
        QCOMPARE(table.index(0, ReaderTableModel::Tag1Last).data(Qt::BackgroundRole).value<QColor>(),
                 band(drawn.last()));

        // Sorting by a click on the "Reports" header: Garage, which sent nothing, comes first or last.
        QHeaderView *header = table.view()->horizontalHeader();
        table.click(header,
                    {header->sectionViewportPosition(ReaderTableModel::Reports) + 5, header->height() / 2});
        QCOMPARE(header->sortIndicatorSection(), int(ReaderTableModel::Reports));
        const int garage = header->sortIndicatorOrder() == Qt::AscendingOrder ? 0 : 2;
        QCOMPARE(table.text(garage, ReaderTableModel::Name), QStringLiteral("Garage"));

        // Copy: one click on the Garage row, Ctrl+C, tab-separated text with the header line.
        table.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(table.window));
        table.click(table.view()->viewport(),
                    table.view()->visualRect(table.index(garage, ReaderTableModel::Name)).center());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
        const QStringList lines = QApplication::clipboard()->text().split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0].startsWith(QStringLiteral("Slot\tName\tModel\tLink\tLink state\tReports")));
        QVERIFY(lines[1].startsWith(QStringLiteral("3\tGarage\tQL\t") + w.views->summary().figures(3).link +
                                    QStringLiteral("\trefused\t0\t")));
    }

    // Views opened and closed again and again during a run leave neither file descriptors nor
    // memory behind. What is counted is what the views leave: the first cycles open what stays
    // for the whole program (fonts, caches), and the threads Qt starts for painting and scaling
    // images, each with a descriptor of its own, come and go with the load of the machine, so
    // they are ended before each count.
    void viewsOpenedAndClosedLeakNothing()
    {
        QTemporaryDir dir;
        Simulator sim;
        QVERIFY(sim.start(R"({"readers": [{"name": "A", "model": "QL", "tcp": 0, "tags": [
                              {"id": "2010072910309001", "rate": 50, "fixed": 170}]}]})",
                          dir));
        const QString layout = writeLayout(dir, "a.ini", {800, 560}, {{"A", sim.link(1), {100, 120}}});
        ViewsWindow w;
        QVERIFY(w.open(layout));
        w.clickStart();
        QTRY_VERIFY_WITH_TIMEOUT(!w.window->statusPanel(1)->pnl01->text().isEmpty(), 5000);
        QMap<QString, int> fds;
        qint64 memory = 0;
        for (int cycle = 1; cycle <= 30; ++cycle) {
            QVERIFY(ViewsWindow::choose(w.rightClick({200, 400}), "Reader table"));
            QVERIFY(ViewsWindow::choose(w.rightClick({110, 130}), "Signal history of A"));
            QTRY_VERIFY(w.views->readerTable() && w.views->signalHistory(1));
            QTest::qWait(20);
            w.views->readerTable()->close();
            w.views->signalHistory(1)->close();
            QTRY_VERIFY(!w.views->readerTable() && !w.views->signalHistory(1));
            if (cycle == 5) {
                QVERIFY(settleThreadPool());
                fds = openFileDescriptorKinds();
                memory = residentKiB();
            }
        }
        QVERIFY(settleThreadPool());
        const QMap<QString, int> after = openFileDescriptorKinds();
        QVERIFY2(after == fds, qPrintable(descriptorChanges(fds, after)));
        if (!kUnderAddressSanitizer)
            QVERIFY2(residentKiB() - memory < 4096,
                     qPrintable(QStringLiteral("%1 KiB -> %2 KiB").arg(memory).arg(residentKiB())));
        QVERIFY(w.window->isRunning());
        w.clickStart();
    }
};

QTEST_MAIN(TestRunViews)
#include "tst_runviews.moc"
