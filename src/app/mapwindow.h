#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>

class QAbstractScrollArea;
class QMenu;

namespace korvi {

class AppFolders;
class Clock;
class FileDialogs;
class IniDocument;
class RunSession;
struct LayoutSnapshot;

// What code beside the main window may use of it: the run session, the layout as a snapshot,
// the map (to draw it, to place menus and tooltips on it), its right-click menu, the clock and
// the file dialogs. Recording, the views, the survey, the picture program and the benchmarks
// work through this and never through the window's own fields; the window (TfrmMain) is the one
// implementation.
class MapWindow : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

    // The run going on or last run, with its trace and summary. Start and Stop go through it.
    virtual RunSession &session() = 0;
    // The layout as it was last loaded, saved, begun or started; see layoutSnapshotChanged().
    virtual const LayoutSnapshot &layoutSnapshot() const = 0;

    virtual const Clock &clock() const = 0;
    virtual FileDialogs &dialogs() = 0;
    virtual const AppFolders &folders() const = 0;

    // The map canvas: markers, status panels and the caption label are its children. The map can
    // be zoomed, so the canvas shows the floor plan scaled: positions handed out and taken by
    // this interface (floorPlan(), deviceArea(), slotAtMapPos(), the map menu's position) are
    // floor-plan pixels, the same as the layout's positions, whatever the zoom. planToMap() and
    // mapToPlan() convert to and from the canvas's own coordinates; at zoom 1 they are the same.
    virtual QWidget *mapCanvas() const = 0;
    virtual QPoint planToMap(QPoint planPos) const = 0;
    virtual QPoint mapToPlan(QPoint canvasPos) const = 0;
    // Stands `w`, a child of the map canvas, with its floor-plan point `planPos` at the zoomed
    // position moved by `offset` screen pixels, now and at every later zoom.
    virtual void placeOnMap(QWidget *w, QPoint planPos, QPoint offset = QPoint()) = 0;
    // The scroll area that shows the map canvas: notes that stay in a corner of the visible part
    // of the map (what is recorded or replayed) are placed on it.
    virtual QAbstractScrollArea *mapView() const = 0;
    // The floor plan as the map shows it: the picture (null without one) and where it stands in
    // floor-plan pixels (without a picture, the empty map's area).
    struct FloorPlan
    {
        QImage picture;
        QRect area;
    };
    virtual FloorPlan floorPlan() const = 0;
    // The control that shows the floor plan: presses on the plan itself (not on a marker or a
    // status panel) reach it.
    virtual QWidget *floorPlanWidget() const = 0;
    // The widget that stands for `slot` on the map: its status panel while the run display is up,
    // else its marker; nullptr for an empty or invalid slot.
    virtual QWidget *deviceWidget(int slot) const = 0;
    // Where the widget of `slot` stands in floor-plan pixels: its top-left corner as the layout
    // places it and its own size (markers and status panels keep their screen size at any zoom).
    // Empty for an empty or invalid slot.
    virtual QRect deviceArea(int slot) const = 0;
    // The slot of the status panel `widget` is or lies in; 0 for none.
    virtual int statusPanelSlot(const QWidget *widget) const = 0;
    // True while the window shows a run (between Start and Stop).
    virtual bool showsRun() const = 0;

    // The map's right-click menu. When the user right-clicks the map outside edit mode, every
    // provider is asked in the order added, with the floor-plan position clicked and the slot of
    // the marker or status panel under the mouse (0 for none). The window's own zoom entries
    // follow the providers' entries.
    using MapMenuProvider = std::function<void(QMenu *menu, const QPoint &mapPos, int slot)>;
    virtual void addMapMenuProvider(MapMenuProvider provider) = 0;
    // Slot of the marker or status panel at the floor-plan position `mapPos`, 0 for none.
    virtual int slotAtMapPos(const QPoint &mapPos) const = 0;

    // --- For programs that drive the window (the picture program, the benchmarks) ---
    // Replaces the file dialogs and message boxes, for a window no user answers.
    virtual void setFileDialogs(std::unique_ptr<FileDialogs> dialogs) = 0;
    // Places the window for the given work area and screen (full screen when the work area is small).
    virtual void placeOnScreen(const QRect &workArea, const QRect &screen) = 0;
    // Starts a run of the layout on the map in the steps the Start button takes (it takes these):
    // the tag texts trimmed, the snapshot made anew, the status panels up, then the session's
    // start. The kind of run is the session's source factory: the live readers when none is set,
    // a replay (installReplay), a watched site (installWatch). False, and the map as it was, when
    // a run is shown already, the layout has no reader, TAG 1 is empty or no source was made.
    virtual bool startRun() = 0;
    // Ends the run shown in the steps the Stop button takes; nothing without one.
    virtual void stopRun() = 0;
    // Ends the run as Stop does, but the status panels stay on the map as the run left them
    // (boxes, colours, staleness) until Start, another layout or edit mode: the end of a replay.
    virtual void endRunHoldingMap() = 0;
    // True while the map holds the panels of an ended run (see endRunHoldingMap()).
    virtual bool holdsRunMap() const = 0;
    // Puts `text` into the tag field of list 1 or 2 of the run controls, as if typed there (a
    // replay shows the tag its recording measured).
    virtual void setRunTagText(int listNumber, const QString &text) = 0;
    // Opens a layout as LOAD INI FILE does with that file chosen (for a file named on the command
    // line, and for programs that drive the window).
    virtual void OpenLayoutAtStart(const QString &path) = 0;
    // Shows `layout` as the layout on screen, as a load shows a file's, for a layout that comes
    // from elsewhere than a file (a watched site's): its devices in their slots (UnitNo), its tag
    // lists with the last entry of each chosen, its picture name and plan scale; the map blank
    // until showFloorPlan() gives it a picture. No file is read or written, the layout has none
    // (the snapshot's file is empty), so EDIT stays off. A run shown is stopped first; the
    // snapshot is made anew and layoutLoaded() told.
    virtual void showLayout(const LayoutSnapshot &layout) = 0;
    // Turns off NEW, EDIT, LOAD, Start and the ADD of both tag lists, for a window whose layout
    // and run come from elsewhere (a watch of a site on a broker), which starts its runs itself.
    // Opening a layout turns Start and EDIT on again, so call this after each.
    virtual void disableLayoutCommands() = 0;
    // Sets the plan scale of the layout (picture pixels per metre; 0 clears it): writes the one
    // key into the layout file at once, every other byte of the file as it was, and makes the
    // snapshot anew. Refused, with the reason in *error, for a layout without a file, a file
    // changed on disk since this window read it, and a file that cannot be written.
    virtual bool setPlanScale(double pixelsPerMetre, QString *error) = 0;
    // Changes the layout file at once with `edit` (keys of a section of its own, such as the
    // reference tags), every other byte of the file as it was; the snapshot stays as it is.
    // Refused as setPlanScale() is, with the reason in *error.
    virtual bool editLayoutFile(const std::function<void(IniDocument &)> &edit, QString *error) = 0;
    // Adds a reader with its marker's top left corner at `markerTopLeft` as EDIT and then ADD
    // would, with its position typed into X and Y: the window is left in edit mode, so the new
    // reader is written to the layout only by Save (Cancel drops it). Refused, with the reason in
    // *error, during a run, for a layout without a file and for a full table.
    virtual bool addReaderForEdit(QPoint markerTopLeft, QString *error) = 0;
    // Shows `picture` as the floor plan of the layout on screen, in place of what its file gave
    // (for a plan that comes from elsewhere than a file: a watched site's, decoded beside the
    // window). A null picture leaves the map blank at `blankSize` floor-plan pixels, or at the
    // empty map's own size when that is empty. The picture name is the layout's; the zoom stays;
    // a run going on goes on. Opening a layout again shows its file's plan.
    virtual void showFloorPlan(const QImage &picture, QSize blankSize) = 0;

signals:
    // The layout snapshot was made anew: after a load (and the reload after Save and Cancel),
    // after NEW and at the start of a run.
    void layoutSnapshotChanged(const korvi::LayoutSnapshot &snapshot);
    // LoadLayout has rebuilt the map and the device table from the layout file, so files kept
    // beside the layout can be read with it.
    void layoutLoaded();
    // A reading of TAG 1 or TAG 2 (`box` 1 or 2) arrived for the device in `slot`; its box shows
    // it from the next screen frame on, unless a newer one replaces it first. For tools that watch
    // a run, such as the benchmark.
    void readingShown(int slot, int box, int value);
};

// The main window of the program; `appDir` overrides the program folder (empty: the folder of
// the executable).
std::unique_ptr<MapWindow> createMainWindow(QWidget *parent = nullptr, const QString &appDir = QString());

} // namespace korvi
