// Draws the README's pictures of the run views from the live demo, under any platform (the
// script runs it offscreen): the simulator plays the demo scenario, the window runs the demo
// layout for a while, then each view is grabbed into a PNG.
//   korvi-view-pictures SOURCE_DIR SIMULATOR OUTPUT_DIR [SECONDS]

#include "app/demo.h"
#include "app/mapwindow.h"
#include "app/runfeatures.h"
#include "core/clock.h"
#include "layout/layoutsnapshot.h"
#include "views/historywindow.h"
#include "views/mappicture.h"
#include "views/readertable.h"
#include "views/runviews.h"
#include "views/statustip.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>
#include <cstdio>

namespace {

// Runs a nested event loop instead of sleeping, so the window, its timers and the run are served
// while the time passes.
void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool save(const QImage &image, const QString &path)
{
    // The format is given outright, so the file is a PNG whatever the path's ending. Paths of
    // written pictures go to stdout, failures to stderr.
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "korvi-view-pictures: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// The part of the main window around the map, with a popup (menu or tooltip) drawn where it
// stands on the screen: offscreen, popups are windows of their own.
QImage windowWith(korvi::MapWindow &window, QWidget *popup, QPoint popupAt)
{
    QImage image = window.grab().toImage();
    QPainter painter(&image);
    // mapFromGlobal() turns the popup's screen position into the window's own coordinates, which
    // are those of the grabbed image. What reaches beyond the image's edges is clipped.
    painter.drawPixmap(window.mapFromGlobal(popupAt), popup->grab());
    return image;
}

} // namespace

// Exits with 2 for missing arguments, and with 1 when the preparation fails or a picture cannot be
// written.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: korvi-view-pictures SOURCE_DIR SIMULATOR OUTPUT_DIR [SECONDS]\n");
        return 2;
    }
    const QString source = args[1];
    const QString out = args[3];
    // Text that is no number becomes 0, and the views are then drawn right after the run starts.
    const int seconds = args.size() > 4 ? args[4].toInt() : 40;
    QDir().mkpath(out);

    // The demo as scripts/demo.sh prepares it.
    QTemporaryDir work;
    QDir(work.path()).mkdir(QStringLiteral("serial"));
    QFile::copy(source + QStringLiteral("/resources/floorplan.jpg"),
                work.filePath(QStringLiteral("floorplan.jpg")));
    QFile in(source + QStringLiteral("/demo/demo-layout.ini"));
    if (!in.open(QIODevice::ReadOnly))
        return 1;
    QByteArray ini = in.readAll();
    // The layout is used from the temporary directory, so its relative picture name is made an
    // absolute path to the copy lying there.
    ini.replace("Picture=floorplan.jpg",
                "Picture=" + work.filePath(QStringLiteral("floorplan.jpg")).toUtf8());
    const QString layout = work.filePath(QStringLiteral("demo-layout.ini"));
    QFile outIni(layout);
    // A short write counts as a failure too, since half a layout might still load.
    if (!outIni.open(QIODevice::WriteOnly) || outIni.write(ini) != ini.size())
        return 1;
    // Writes out what QFile still buffers before the path is handed to takePorts() and the window.
    outIni.close();

    // On free ports, as the demo takes them.
    const QString scenario = work.filePath(QStringLiteral("scenario.json"));
    QFile::copy(source + QStringLiteral("/demo/scenario.json"), scenario);
    korvi::DemoPorts ports;
    QString error;
    if (!ports.askForFreePorts(scenario, &error)) {
        std::fprintf(stderr, "korvi-view-pictures: %s\n", qPrintable(error));
        return 1;
    }
    QProcess sim;
    // Only the simulator's stderr is passed through; its stdout stays a pipe, from which the READY
    // line is read below.
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(args[2], {QStringLiteral("--scenario"), scenario, QStringLiteral("--serial-dir"),
                        work.filePath(QStringLiteral("serial"))});
    QByteArray ready;
    // Waits up to ten seconds for the first output. On a failed start or a timeout `ready` stays
    // empty and the READY test fails.
    if (sim.waitForStarted() && sim.waitForReadyRead(10000))
        ready = sim.readLine();
    if (!ready.startsWith("READY")) {
        std::fprintf(stderr, "korvi-view-pictures: the simulator did not start\n");
        return 1;
    }
    if (!ports.takePorts(ready, scenario, layout, &error)) {
        std::fprintf(stderr, "korvi-view-pictures: %s\n", qPrintable(error));
        return 1;
    }
    // Set before the window is created, so that everything made from here on finds it in the
    // environment.
    qputenv("KORVI_SERIAL_DIR", work.filePath(QStringLiteral("serial")).toLocal8Bit());

    // Results are or-ed in, so one picture that cannot be written makes the exit status 1 while
    // the others are still drawn.
    int status = 0;
    {
        // The inner block destroys the window before the simulator is told to end. `views` belongs
        // to the window and must not be used after the block.
        const std::unique_ptr<korvi::MapWindow> created = korvi::createMainWindow();
        korvi::MapWindow &window = *created;
        korvi::RunFeatureOptions options;
        options.layout = layout;
        korvi::RunViews *views = korvi::addRunFeatures(window, std::move(options)).views;
        window.show();
        window.startRun();
        wait(seconds * 1000);

        int balcony = 0;
        for (const korvi::DeviceRecord &device : window.layoutSnapshot().devices) {
            // Looked up by name, so the slot number may change in the demo layout without a change
            // here.
            if (device.DeviceName == QLatin1String("Balcony"))
                balcony = device.UnitNo;
        }
        QWidget *balconyPanel = window.deviceWidget(balcony);
        if (!balconyPanel) {
            std::fprintf(stderr, "korvi-view-pictures: the demo layout has no reader \"Balcony\"\n");
            return 1;
        }
        const QRect panel = balconyPanel->geometry();
        // The same point is needed twice: in canvas coordinates for the right click and in screen
        // coordinates for the popups.
        const QPoint global = window.mapCanvas()->mapToGlobal(panel.center());

        // The tooltip of a status panel.
        QToolTip::showText(
            global, korvi::statusToolTip(views->summary().figures(balcony), window.clock().milliseconds()),
            balconyPanel);
        wait(300);
        QWidget *tip = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            // QToolTip gives no access to its widget, so the tip is found among the top-level
            // windows by Qt's internal class name.
            if (w->inherits("QTipLabel") && w->isVisible())
                tip = w;
        }
        if (tip)
            status |= save(windowWith(window, tip, tip->pos()), out + QStringLiteral("/status-tooltip.png"))
                          ? 0
                          : 1;
        QToolTip::hideText();

        // The map's right-click menu over a status panel.
        QContextMenuEvent click(QContextMenuEvent::Mouse, panel.center(), global);
        // sendEvent() calls the canvas's handler directly, as if the user had clicked there; the
        // wait after it gives the menu time to show.
        QApplication::sendEvent(window.mapCanvas(), &click);
        wait(200);
        if (QWidget *menu = QApplication::activePopupWidget()) {
            status |=
                save(windowWith(window, menu, menu->pos()), out + QStringLiteral("/map-menu.png")) ? 0 : 1;
            // An open popup takes the mouse and keyboard input, so it is closed before the other
            // views open.
            menu->close();
        }

        views->showReaderTable();
        views->showSignalHistory(balcony);
        wait(1500);
        // readerTable() and signalHistory() return nullptr for windows that are not open, so both
        // show calls must come first.
        views->readerTable()->resize(1250, 330);
        // Brings the history up to date just before its picture; the wait then lets the resized
        // table and the history lay out and paint.
        views->signalHistory(balcony)->refresh();
        wait(500);
        status |=
            save(views->readerTable()->grab().toImage(), out + QStringLiteral("/reader-table.png")) ? 0 : 1;
        status |=
            save(views->signalHistory(balcony)->grab().toImage(), out + QStringLiteral("/signal-history.png"))
                ? 0
                : 1;

        korvi::MapPictureInfo info{QFileInfo(layout).fileName(), window.layoutSnapshot().tag1,
                                   window.layoutSnapshot().tag2, window.clock().localTime()};
        status |=
            save(korvi::MapPicture(window, info).toImage(), out + QStringLiteral("/map-picture.png")) ? 0 : 1;
        // Stops the run while the simulator still answers, before the window goes.
        window.stopRun();
    }
    sim.terminate();
    // Gives the simulator five seconds to end by itself; QProcess's destructor kills it if it is
    // still running then.
    sim.waitForFinished(5000);
    return status;
}
