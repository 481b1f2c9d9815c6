// Where each group of controls stands in each mode of the window, read off a grab of the window:
// at start, in view mode with a layout, in edit mode and in run mode.
#include "support/userinput.h"

#include "app/frmmain.h"
#include "app/korviunit.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace ui = userinput;

namespace {

struct Placed
{
    const char *name;
    QRect rect; // in window coordinates
};

// The left column of view mode (also of run mode): NEW, EDIT and
// LOAD INI FILE at the top, the run area below them.
const Placed kViewColumn[] = {
    {"pnl_VIEW", {0, 0, 234, 66}},     {"btn_New", {10, 8, 110, 25}},       {"btn_Edit", {120, 8, 110, 25}},
    {"btn_Load", {10, 40, 220, 25}},   {"pnl_RUN", {0, 66, 234, 500}},      {"Panel1", {0, 66, 234, 37}},
    {"btnStart", {10, 68, 220, 30}},   {"pnlRun", {0, 103, 234, 463}},      {"Label3", {5, 104, 54, 24}},
    {"cmbTag01", {60, 104, 146, 24}},  {"btnAddTag01", {206, 103, 24, 24}}, {"Label4", {5, 136, 54, 24}},
    {"cmbTag02", {60, 136, 146, 24}},  {"btnAddTag02", {206, 135, 24, 24}}, {"pnlColor08", {60, 169, 60, 20}},
    {"pnlColor01", {60, 309, 60, 20}}, {"btn_Exit", {10, 499, 220, 30}},
};
// The left column of edit mode: the edit face alone, at the top.
const Placed kEditColumn[] = {
    {"pnl_EDIT", {0, 0, 234, 160}},     {"btn_ADD", {10, 8, 110, 25}},   {"btn_Delete", {120, 8, 110, 25}},
    {"btn_LOADPIC", {10, 40, 192, 25}}, {"btnClear", {205, 40, 25, 25}}, {"btn_Save", {10, 72, 110, 25}},
    {"btn_Cancel", {120, 72, 110, 25}}, {"Label1", {26, 104, 30, 24}},   {"edtX", {60, 104, 170, 24}},
    {"Label2", {26, 136, 30, 24}},      {"edtY", {60, 136, 170, 24}},
};
// The map side fills the rest; the map's origin lies inside its 4-pixel border.
const QRect kMapSide(234, 0, 958, 566);
const QPoint kMapOrigin(238, 4);

// `c` stands at `rect` of the window and the window's picture there is the control's own.
void checkShownAt(QWidget &window, const QImage &shot, QWidget *c, const QRect &rect)
{
    QVERIFY(c);
    const QByteArray name = c->objectName().toLatin1();
    QVERIFY2(c->isVisible(), name.constData());
    QCOMPARE(QRect(c->mapTo(&window, QPoint(0, 0)), c->size()), rect);
    const QImage own = c->grab().toImage().convertToFormat(shot.format());
    QVERIFY2(shot.copy(rect) == own, name.constData());
}

void checkColumn(QWidget &window, const QImage &shot, const Placed *begin, const Placed *end)
{
    for (const Placed *p = begin; p != end; ++p) {
        checkShownAt(window, shot, window.findChild<QWidget *>(QLatin1String(p->name)), p->rect);
        if (QTest::currentTestFailed())
            return;
    }
}

void checkHidden(QWidget &window, std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        auto *c = window.findChild<QWidget *>(QLatin1String(name));
        QVERIFY2(c && !c->isVisible(), name);
    }
}

QImage grabOf(QWidget &w)
{
    return w.grab().toImage();
}

// A layout of two readers whose links point at a TCP server on this machine.
QString writeLayout(const QTemporaryDir &dir, quint16 port)
{
    const QByteArray text = "[KORVI]\r\n"
                            "[KORVI001]\r\nName=Hall\r\nCommunication=127.0.0.1:" +
                            QByteArray::number(port) +
                            "\r\nTop=60\r\nLeft=80\r\nType=1\r\n"
                            "[KORVI002]\r\nName=Gate\r\nCommunication=127.0.0.1:" +
                            QByteArray::number(port) +
                            "\r\nTop=200\r\nLeft=300\r\nType=2\r\n"
                            "[TAG01]\r\n01=2010072910309001\r\n[TAG02]\r\n01=2010072910309002\r\n";
    QFile f(dir.filePath(QStringLiteral("site.ini")));
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        return {};
    return f.fileName();
}

struct Window
{
    QTemporaryDir dir;
    TfrmMain w{nullptr, dir.path()};
    Window() { w.placeOnScreen(QRect(0, 0, 1920, 1040), QRect(0, 0, 1920, 1080)); }
};

} // namespace

class TstModes : public QObject
{
    Q_OBJECT
private slots:
    void start()
    {
        Window t;
        QVERIFY(ui::activate(&t.w));
        const QImage shot = grabOf(t.w);
        QCOMPARE(shot.size(), QSize(1192, 566));
        checkColumn(t.w, shot, std::begin(kViewColumn), std::end(kViewColumn));
        checkShownAt(t.w, shot, t.w.pnl02, kMapSide);
        checkHidden(t.w, {"pnl_EDIT", "lblUnitText"});
    }

    void viewWithLayout()
    {
        Window t;
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const QString ini = writeLayout(t.dir, server.serverPort());
        QVERIFY(!ini.isEmpty());
        t.w.OpenLayoutAtStart(ini); // as given on the command line
        QVERIFY(ui::activate(&t.w));
        const QImage shot = grabOf(t.w);
        checkColumn(t.w, shot, std::begin(kViewColumn), std::end(kViewColumn));
        // The markers stand at their positions on the map, the caption above the first.
        checkShownAt(t.w, shot, t.w.unit(1), QRect(kMapOrigin + QPoint(80, 60), QSize(32, 32)));
        checkShownAt(t.w, shot, t.w.unit(2), QRect(kMapOrigin + QPoint(300, 200), QSize(32, 32)));
        checkShownAt(t.w, shot, t.w.lblUnitText, QRect(kMapOrigin + QPoint(96 - 20, 60 - 20), QSize(40, 18)));
        checkHidden(t.w, {"pnl_EDIT"});
    }

    void edit()
    {
        Window t;
        QVERIFY(ui::activate(&t.w));
        ui::click(t.w.btn_New);
        ui::click(t.w.btn_ADD);
        const QImage shot = grabOf(t.w);
        checkColumn(t.w, shot, std::begin(kEditColumn), std::end(kEditColumn));
        checkShownAt(t.w, shot, t.w.unit(1), QRect(kMapOrigin + QPoint(20, 20), QSize(32, 32)));
        checkHidden(t.w, {"pnl_VIEW", "pnl_RUN"});
    }

    void run()
    {
        Window t;
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const QString ini = writeLayout(t.dir, server.serverPort());
        QVERIFY(!ini.isEmpty());
        t.w.OpenLayoutAtStart(ini);
        QVERIFY(ui::activate(&t.w));
        ui::click(t.w.btnStart);
        QVERIFY(t.w.isRunning());
        QTRY_VERIFY(server.hasPendingConnections());

        const QImage shot = grabOf(t.w);
        checkColumn(t.w, shot, std::begin(kViewColumn), std::end(kViewColumn));
        QCOMPARE(t.w.btnStart->text(), QStringLiteral("Stop"));
        QVERIFY(t.w.btnStart->isEnabled());
        QVERIFY(!t.w.pnl_VIEW->isEnabled() && !t.w.pnlRun->isEnabled());
        // Status panels stand in the markers' places.
        checkShownAt(t.w, shot, t.w.statusPanel(1), QRect(kMapOrigin + QPoint(80, 60), QSize(40, 40)));
        checkShownAt(t.w, shot, t.w.statusPanel(2), QRect(kMapOrigin + QPoint(300, 200), QSize(40, 40)));
        checkHidden(t.w, {"pnl_EDIT", "lblUnitText"});
        QVERIFY(!t.w.unit(1)->isVisible() && !t.w.unit(2)->isVisible());

        ui::click(t.w.btnStart);
        QVERIFY(!t.w.isRunning());
        QVERIFY(t.w.unit(1)->isVisible());
    }
};

QTEST_MAIN(TstModes)
#include "tst_modes.moc"
