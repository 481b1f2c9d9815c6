#pragma once

#include "app/appfolders.h"
#include "app/filedialogs.h"
#include "app/mapwindow.h"
#include "core/clock.h"
#include "core/devicerecord.h"
#include "layout/codepage.h"
#include "layout/filefingerprint.h"
#include "layout/layoutsnapshot.h"
#include "monitor/runevents.h"
#include "session/runsession.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QComboBox;
namespace korvi {
class IniDocument;
}
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QScrollArea;
class QTcpSocket;
class QToolButton;
class MapCanvas;
class PictureBox;
class TKorviPanel;
class TKorviUnit;
class TfrmParameter;

namespace korvi {
class RunEngine;
class RunLinks;
} // namespace korvi
class QTimer;

// The main window: the command column on the left, the map on the right. It owns every
// control, the device table and all state. Its handlers do the widget part of each command
// and leave the rest to the widget-free library. A run goes through its korvi::RunSession; code
// beside the window reaches it through korvi::MapWindow and reads the layout from the
// korvi::LayoutSnapshot it hands out, never from the fields here.
//
// The class spans several source files, one per subsystem: construction and closing here,
// edit commands and the parameter dialog in editor/, layout files in layout/, the run display
// in frmmain_monitor.cpp (the run itself is korvi::RunEngine), tag lists in tags/, setup tools
// in tools/.
class TfrmMain : public korvi::MapWindow
{
    Q_OBJECT
public:
    // `appDir` overrides the program folder (tests use a temporary one); empty = the folder of
    // the executable.
    explicit TfrmMain(QWidget *parent = nullptr, const QString &appDir = QString());
    ~TfrmMain() override;

    // Seams for tests.
    void setClock(std::unique_ptr<korvi::Clock> clock);
    const korvi::Clock &clock() const override { return *m_clock; }
    void setFileDialogs(std::unique_ptr<korvi::FileDialogs> dialogs) override;
    korvi::FileDialogs &dialogs() override { return *m_dialogs; }
    // Where layouts, picture copies and setup tools go, decided once from `AppDir`.
    const korvi::AppFolders &folders() const override { return m_folders; }
    const korvi::CodePage &layoutCodePage() const { return m_codePage; }

    // --- For code beside the window (korvi::MapWindow) ---
    korvi::RunSession &session() override { return m_session; }
    const korvi::LayoutSnapshot &layoutSnapshot() const override { return m_snapshot; }
    QWidget *mapCanvas() const override;
    QAbstractScrollArea *mapView() const override;
    FloorPlan floorPlan() const override;
    QWidget *floorPlanWidget() const override;
    QWidget *deviceWidget(int slot) const override;
    QRect deviceArea(int slot) const override;
    QPoint planToMap(QPoint planPos) const override;
    QPoint mapToPlan(QPoint canvasPos) const override;
    void placeOnMap(QWidget *w, QPoint planPos, QPoint offset = QPoint()) override;
    int statusPanelSlot(const QWidget *widget) const override;
    bool showsRun() const override { return Running; }
    void setRunTagText(int listNumber, const QString &text) override;
    bool setPlanScale(double pixelsPerMetre, QString *error) override;
    bool editLayoutFile(const std::function<void(korvi::IniDocument &)> &edit, QString *error) override;
    bool addReaderForEdit(QPoint markerTopLeft, QString *error) override;
    void showFloorPlan(const QImage &picture, QSize blankSize) override;

    // --- The window's state, read-only, for tests ---
    // Program folder with one trailing '/' (`AppDir`), and the current layout file (`CurFile`).
    const QString &appDir() const { return AppDir; }
    const QString &currentFile() const { return CurFile; }
    // The marker of `slot` (`KorviU`), its status panel while a run lasts (`KpanelU`); nullptr
    // for an empty or invalid slot.
    TKorviUnit *unit(int slot) const;
    TKorviPanel *statusPanel(int slot) const;
    int unitCount() const { return UnitCount; }
    int selectedUnit() const { return SelectedUnit; }
    bool editMode() const { return EditMode; }
    bool dialogOpen() const { return DialogOpen; }
    // The drag fields, as the marker handlers last left them.
    struct DragFields
    {
        int DragLeft = 0;
        int DragTop = 0;
        int GrabX = 0;
        int GrabY = 0;
        int MoveTop = 0;
        int MoveLeft = 0;
    };
    DragFields dragFields() const { return {DragLeft, DragTop, GrabX, GrabY, MoveTop, MoveLeft}; }

    // Places a window for the given work area and screen (full screen when the work area is small).
    void placeOnScreen(const QRect &workArea, const QRect &screen) override;

    // Shared helpers of the device table.
    // A marker's or status panel's position in floor-plan pixels (Left and Top), whatever the zoom.
    QPoint UnitPos(const QWidget *w) const;
    // Stands a marker or status panel at Left, Top in floor-plan pixels.
    void StandUnit(QWidget *w, qint64 left, qint64 top);
    void PlaceUnitCaption(TKorviUnit *m);
    void ClearAllSelections();
    // The X and Y fields show the selected device's position, or nothing without a selection.
    // Called wherever the selection changes, so Enter in a field moves the device it names.
    void ShowSelectedPosition();
    // Standard marker set-up: creates the marker of `slot` from `values` (name, type, link,
    // position) and attaches the marker handlers. Returns the marker, or nullptr for a bad slot.
    TKorviUnit *CreateUnit(int slot, const korvi::DeviceRecord &values);
    // The loader's creation of a device: the standard set-up, the marker raised above the map,
    // and the device counted in `UnitCount`.
    TKorviUnit *PlaceUnit(int slot, const korvi::DeviceRecord &values);
    // Gives a marker the picture of its device type.
    void SetUnitPicture(TKorviUnit *m);
    // Frees every status panel and every marker and empties both tables.
    void ClearDeviceTables();
    // Width of the caption label for a device name: 10 pixels per character cell.
    static int CaptionWidth(const QString &name);
    // The map picture name (file name of the floor plan on show; empty for none or the built-in plan).
    QString MapPictureName() const;
    void SetMapPictureName(const QString &name);
    // Size of the visible map less 4 pixels each way: the size the empty map takes.
    QSize EmptyMapSize() const;

    bool isRunning() const { return Running; }

    // --- Layout files ---
    void LoadLayout(const QString &path);
    void showLayout(const korvi::LayoutSnapshot &layout) override;
    // The map blank, no device, no tag list: what a load begins with.
    void ClearLayout();
    // The end of a load: the last tag of each list chosen, the first device selected, the zoom of
    // the layout, the snapshot made anew and layoutLoaded told.
    void ShowLoadedLayout();
    // Opens a layout named on the command line, as LOAD INI FILE does with that file chosen.
    void OpenLayoutAtStart(const QString &path) override;
    void disableLayoutCommands() override;
    // Writes the picture name and the device table; false with a reason when the file cannot be written.
    bool WriteLayout(const QString &path, QString *error = nullptr);
    // The plan scale into a layout being written: kept, written or taken out (sameFile: the
    // document is the layout file this window loaded).
    void WritePlanScale(korvi::IniDocument &document, bool sameFile) const;
    bool SaveTagList(int listNumber, QComboBox *combo);
    // The devices of the table by slot, as the layout writer takes them.
    std::array<const korvi::DeviceRecord *, korvi::kSlotTableSize> DeviceTable() const;
    // Save's questions: true to go on. Device names the code page cannot hold are named with
    // their characters; a chosen file that exists and is not the layout on screen is replaced
    // only when the user agrees.
    bool ConfirmDeviceNames();
    bool ConfirmReplace(const QString &path);

    // --- Monitoring ---
    // Start runs the layout's devices through the session (the live engine unless the session was
    // given another source, such as a replay); the window paints the run's events.
    // Run display: status panels in place of the markers at Start, markers back at Stop.
    void OpenStatusPanels();
    void CloseStatusPanels();
    // Listeners of the run's events.
    void RunReadingDecoded(const korvi::Reading &event);
    void RunReadingsDecoded(korvi::ReadingBatch readings);
    void RunBoxChanged(const korvi::BoxChange &event);
    // Puts what changed since the last screen frame into the status boxes.
    void PaintBoxes();
    // The live engine and its links while a run of one lasts, else nullptr.
    korvi::RunEngine *runEngine() const;
    korvi::RunLinks *runLinks() const;

    // --- Setup tools ---
    void RunSetupTool(const QString &name);

    // --- Zoom of the map: a view only; every position kept stays in floor-plan pixels ---
    double mapZoom() const;
    // The zoom at which the plan and every marker fit the visible map.
    double FitZoom() const;
    // The smallest zoom offered: fit, or 100 % for a plan smaller than the map.
    double MinimumZoom() const;
    // Sets the zoom; `keep` (canvas coordinates) stays under the same spot of the view.
    void SetMapZoom(double zoom, QPoint keep = QPoint(-1, -1));
    void ZoomIn(QPoint keep = QPoint(-1, -1));
    void ZoomOut(QPoint keep = QPoint(-1, -1));
    void FitPlan();

    // --- The map's right-click menu (see korvi::MapWindow) ---
    void addMapMenuProvider(MapMenuProvider provider) override;
    int slotAtMapPos(const QPoint &planPos) const override;

    // Controls: the left column.
    QFrame *pnl01 = nullptr;
    QFrame *pnl_VIEW = nullptr;
    QPushButton *btn_New = nullptr;
    QPushButton *btn_Edit = nullptr;
    QPushButton *btn_Load = nullptr;
    QFrame *pnl_EDIT = nullptr;
    QPushButton *btn_ADD = nullptr;
    QPushButton *btn_Delete = nullptr;
    QPushButton *btn_LOADPIC = nullptr;
    QToolButton *btnClear = nullptr;
    QPushButton *btn_Save = nullptr;
    QPushButton *btn_Cancel = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *edtX = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *edtY = nullptr;
    QFrame *pnl_RUN = nullptr;
    QFrame *Panel1 = nullptr;
    QPushButton *btnStart = nullptr;
    QFrame *pnlRun = nullptr;
    QLabel *Label3 = nullptr;
    QComboBox *cmbTag01 = nullptr;
    QPushButton *btnAddTag01 = nullptr;
    QLabel *Label4 = nullptr;
    QComboBox *cmbTag02 = nullptr;
    QPushButton *btnAddTag02 = nullptr;
    QLabel *pnlColor01 = nullptr;
    QLabel *pnlColor02 = nullptr;
    QLabel *pnlColor03 = nullptr;
    QLabel *pnlColor04 = nullptr;
    QLabel *pnlColor05 = nullptr;
    QLabel *pnlColor06 = nullptr;
    QLabel *pnlColor07 = nullptr;
    QLabel *pnlColor08 = nullptr;
    QPushButton *btn_SetupQL = nullptr;
    QPushButton *btn_SetupRM800 = nullptr;
    QPushButton *btn_SetupT5 = nullptr;
    QPushButton *btn_SetupT7 = nullptr;
    QPushButton *btn_Exit = nullptr;
    // The map side.
    QFrame *pnl02 = nullptr;
    QScrollArea *sclBaseView = nullptr;
    MapCanvas *sclBase = nullptr; // markers, status panels and the caption label live here
    PictureBox *imgMap = nullptr;
    QLabel *lblUnitText = nullptr;
    PictureBox *imgKorvi1 = nullptr;
    PictureBox *imgKorvi2 = nullptr;
    QListWidget *FileListBox1 = nullptr;
    QTcpSocket *ClientSocket1 = nullptr;
    TfrmParameter *frmParameter = nullptr;

public slots:
    // Application shell.
    void FormShow();
    void FormClose();
    void btn_ExitClick();
    void pnl02Resize();
    // Edit mode and device commands.
    void btn_NewClick();
    void btn_EditClick();
    void btn_ADDClick();
    void btn_DeleteClick();
    void btn_CancelClick();
    void edtXKeyPress(QChar key);
    void edtYKeyPress(QChar key);
    void imgMapDblClick();
    // Markers.
    void UnitMouseDown(QObject *Sender, Qt::MouseButton Button, int X, int Y);
    void UnitMouseMove(QObject *Sender, Qt::MouseButtons Shift, int X, int Y);
    void UnitMouseUp(QObject *Sender, Qt::MouseButton Button, int X, int Y);
    void UnitDblClick(QObject *Sender);
    void ApplyUnitParameter();
    // Map picture.
    void btn_LOADPICClick();
    void btnClearClick();
    // Layout files.
    void btn_LoadClick();
    void btn_SaveClick();
    // Monitoring.
    // Start, or Stop while a run is shown: startRun() or stopRun().
    void btnStartClick();
    bool startRun() override;
    void stopRun() override;
    void endRunHoldingMap() override;
    // True while the status panels of an ended run stay on the map (see endRunHoldingMap()).
    bool holdsRunMap() const override { return m_holdingRunMap; }
    // Tag lists. The key handlers return true when they consume the key.
    void btnAddTag01Click();
    void btnAddTag02Click();
    bool cmbTag01KeyPress(QChar key);
    bool cmbTag02KeyPress(QChar key);
    bool cmbTag01KeyDown(int key);
    bool cmbTag02KeyDown(int key);
    void cmbTag01KeyUp(int key);
    // Setup tools.
    void btn_SetupQLClick();
    void btn_SetupRM800Click();
    void btn_SetupT5Click();
    void btn_SetupT7Click();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void connectHandlers();
    void showViewMode();
    void showEditMode();
    QComboBox *tagCombo(int listNumber) const;
    // The entries of tag list 1 or 2, in list order.
    QStringList tagEntries(int listNumber) const;
    // Save's question for a layout on screen that someone else changed on disk after this
    // window read or wrote it: true to replace it anyway, false to go back to editing.
    bool ConfirmReplaceChanged(const QString &path);
    // A tag list change's question when someone else changed that list in the file since this
    // window read or wrote it: true to replace it, false to keep (and show) the file's list.
    bool ConfirmReplaceTagList(int listNumber);
    // Setup tools: fills the hidden file list with the program folder's executables.
    void fillFileList();

    // The zoom of the current layout file, kept in the user's settings.
    void RememberZoom();
    void RestoreZoom();
    void MapZoomChanged();
    // Middle-button drag pans the map.
    bool PanMap(QEvent *event);
    int slotAtCanvasPos(const QPoint &canvasPos) const;

    // Makes the layout snapshot anew from the device table, the map and the tag lists, and hands
    // it out.
    void TakeLayoutSnapshot();

    // Program folder with one trailing '/', and the current layout file.
    QString AppDir;
    QString CurFile;

    // Device table: entry k (1..100) holds the marker of slot k; entry 0 never holds one.
    std::array<TKorviUnit *, korvi::kSlotTableSize> KorviU{};
    // Status panels of the devices while a run lasts.
    std::array<TKorviPanel *, korvi::kSlotTableSize> KpanelU{};

    int SelectedUnit = 0;
    int DragLeft = 0;
    int DragTop = 0;
    int GrabX = 0;
    int GrabY = 0;
    int MoveTop = 0;
    int MoveLeft = 0;
    int UnitCount = 0;
    bool EditMode = false;
    bool DialogOpen = false;
    bool Running = false; // the run flag: true while monitoring runs

    std::unique_ptr<korvi::Clock> m_clock;
    std::unique_ptr<korvi::FileDialogs> m_dialogs;
    korvi::AppFolders m_folders;
    korvi::CodePage m_codePage = korvi::CodePage::utf8(); // text encoding of layout files
    // The layout file as this window last read or wrote it, to notice another writer before a
    // save undoes its changes.
    korvi::FileFingerprint m_layoutOnDisk;
    // The two tag lists as this window last read or wrote them in that file.
    std::array<QStringList, 2> m_tagListsOnDisk;
    // The plan scale as the layout file gave it (0 for none) and the picture it was measured
    // on: a scale does not carry over to another plan.
    double m_pixelsPerMetre = 0;
    QString m_planScalePicture;
    // A plan shown without its picture (showFloorPlan): the blank map keeps this size in
    // floor-plan pixels at every zoom; empty for the empty map's own size.
    QSize m_blankPlanSize;
    // The run going on: its source, and what its boxes are to show at the next screen frame.
    void EndRun();
    void scheduleBoxPaint();
    bool m_holdingRunMap = false;
    struct PendingBox
    {
        bool dirty = false;
        int state = 0; // korvi::BoxState
        int value = 0;
        int band = 0;
    };
    korvi::RunSession m_session;
    korvi::LayoutSnapshot m_snapshot;
    std::array<std::array<PendingBox, 2>, korvi::kSlotTableSize> m_pendingBoxes{};
    std::vector<int> m_dirtyBoxes; // slot * 2 + box - 1 of every dirty entry
    QTimer *m_frameTimer = nullptr;
    QElapsedTimer m_lastFrame;
    int m_frameMs = 16;
    std::vector<MapMenuProvider> m_mapMenuProviders;
    // The marker the caption label names, to stand it above that marker again at another zoom.
    QPointer<TKorviUnit> m_captionUnit;
    bool m_zoomIsFit = false; // the user chose "Fit plan": the layout opens fitted next time
    bool m_restoringZoom = false;
    bool m_panning = false;
    int m_wheelRest = 0; // wheel turn not yet a whole zoom step
    QPoint m_panFrom;     // global position of the pointer at the last pan step
    bool m_shownOnce = false;
    bool m_closing = false;
    // Set while the destructor takes the children apart: their events no longer reach the
    // handlers, which would use controls already half destroyed.
    bool m_destroying = false;

    friend class TfrmParameter;
};
