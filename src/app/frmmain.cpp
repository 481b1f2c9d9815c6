#include "app/frmmain.h"

#include "app/colours.h"
#include "app/korviunit.h"
#include "app/mapcanvas.h"
#include "app/mapzoom.h"
#include "app/picturebox.h"
#include "app/textwidth.h"
#include "app/windowplacement.h"
#include "monitor/colourscale.h"
#include "monitor/runlinks.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QShortcut>
#include <QTcpSocket>
#include <QWheelEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// A wheel notch.
constexpr int kWheelNotch = 120;

QSettings userSettings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("korvi-signal-test"),
                     QStringLiteral("korvi-signal-test"));
}

// The settings key of a layout file's zoom: the file's absolute path, kept readable.
QString zoomKey(const QString &layoutPath)
{
    return QStringLiteral("MapZoom/") + QString::fromLatin1(QFileInfo(layoutPath).absoluteFilePath().toUtf8().toPercentEncoding());
}

template <class W> W *named(W *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

QFrame *plainPanel(QWidget *parent, const char *name)
{
    auto *f = named(new QFrame(parent), name);
    f->setFrameStyle(QFrame::NoFrame);
    return f;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption, int x, int y, int w, int h)
{
    auto *b = named(new QPushButton(caption, parent), name);
    b->setGeometry(x, y, w, h);
    b->setAutoDefault(false);
    return b;
}

QLabel *rightLabel(QWidget *parent, const char *name, const QString &caption, int x, int y, int w, int h)
{
    auto *l = named(new QLabel(caption, parent), name);
    l->setGeometry(x, y, w, h);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

QComboBox *makeTagCombo(QWidget *parent, const char *name, const QString &initial, int x, int y)
{
    auto *c = named(new QComboBox(parent), name);
    c->setEditable(true);
    // The tag handlers decide what enters the list; the combo box never inserts by itself.
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setDuplicatesEnabled(true);
    c->addItem(initial);
    c->setCurrentIndex(0);
    c->setGeometry(x, y, 146, 24);
    // The text is independent of the list: when editing ends (focus leaves, Enter), the combo box
    // would replace a text that equals an entry but for letter case with that entry, and a run
    // would then measure a tag the user did not type.
    QObject::disconnect(c->lineEdit(), SIGNAL(editingFinished()), c, nullptr);
    return c;
}

QString programFolder(const QString &dir)
{
    QString d = dir.isEmpty() ? QCoreApplication::applicationDirPath() : dir;
    if (!d.endsWith(u'/'))
        d += u'/';
    return d;
}

} // namespace

std::unique_ptr<korvi::MapWindow> korvi::createMainWindow(QWidget *parent, const QString &appDir)
{
    return std::make_unique<TfrmMain>(parent, appDir);
}

// The built-in pictures live in a static library, whose resources must be registered by hand.
static void initPictures()
{
    Q_INIT_RESOURCE(resources);
}

TfrmMain::TfrmMain(QWidget *parent, const QString &appDir)
    : korvi::MapWindow(parent), m_clock(std::make_unique<korvi::Clock>()),
      m_dialogs(std::make_unique<korvi::FileDialogs>())
{
    setObjectName(QStringLiteral("frmMain"));
    initPictures();
    buildControls();
    AppDir = programFolder(appDir);
    m_folders = korvi::AppFolders::forProgram(AppDir);
    QString codePageWarning;
    m_codePage = korvi::CodePage::fromEnvironment(&codePageWarning);
    if (!codePageWarning.isEmpty())
        qWarning("korvi-signal-test: %s", qPrintable(codePageWarning));
    KorviU.fill(nullptr);
    KpanelU.fill(nullptr);
    UnitCount = 0;
    showViewMode();
    EditMode = false;

    const QScreen *screen = QGuiApplication::primaryScreen();
    if (screen)
        placeOnScreen(screen->availableGeometry(), screen->geometry());
    else
        resize(korvi::kMainClientSize);

    fillFileList();
    connectHandlers();

    // The window paints every run of its session; it connects first, so it is the first
    // listener of each run beside the session's own trace and summary (of readings, the first
    // to take them in groups, after the listeners of single readings).
    m_session.setClock(m_clock.get());
    connect(&m_session, &korvi::RunSession::readingsDecoded, this, &TfrmMain::RunReadingsDecoded);
    connect(&m_session, &korvi::RunSession::boxChanged, this, &TfrmMain::RunBoxChanged);
    TakeLayoutSnapshot();
}

TfrmMain::~TfrmMain()
{
    // A run still going (the window destroyed without closing) ends first, so no event of it
    // reaches a half-destroyed window.
    disconnect(&m_session, &korvi::RunSession::readingsDecoded, this, nullptr);
    disconnect(&m_session, &korvi::RunSession::boxChanged, this, nullptr);
    m_session.stop();
    // Then everything the window owns as a child: what lives beside it (views, recording, the
    // survey) follows the session and the snapshot, which are members and go after this body.
    // One at a time: a child may delete others of them (the views close their windows).
    m_destroying = true;
    while (!children().isEmpty())
        delete children().constFirst();
}

void TfrmMain::setClock(std::unique_ptr<korvi::Clock> clock)
{
    m_clock = std::move(clock);
    m_session.setClock(m_clock.get());
}

QWidget *TfrmMain::mapCanvas() const
{
    return sclBase;
}

QAbstractScrollArea *TfrmMain::mapView() const
{
    return sclBaseView;
}

korvi::MapWindow::FloorPlan TfrmMain::floorPlan() const
{
    // In floor-plan pixels: the corner's canvas position unscaled.
    const double zoom = sclBase->zoom();
    auto planCorner = [zoom](QPoint canvas) {
        return zoom == 1.0 ? canvas : QPoint(int(std::lround(canvas.x() / zoom)), int(std::lround(canvas.y() / zoom)));
    };
    if (!imgMap->hasPicture())
        return {QImage(), QRect(planCorner(imgMap->pos()), m_blankPlanSize.isEmpty() ? imgMap->size() : m_blankPlanSize)};
    // The picture is drawn centred in the control, which normally has the picture's size.
    const QSize shown = imgMap->shownSize();
    const QPoint offset((imgMap->width() - shown.width()) / 2, (imgMap->height() - shown.height()) / 2);
    return {imgMap->picture(), QRect(planCorner(imgMap->pos() + offset), imgMap->picture().size())};
}

QRect TfrmMain::deviceArea(int slot) const
{
    const QWidget *w = deviceWidget(slot);
    return w ? QRect(UnitPos(w), w->size()) : QRect();
}

QPoint TfrmMain::planToMap(QPoint planPos) const
{
    return sclBase->toCanvas(planPos);
}

QPoint TfrmMain::mapToPlan(QPoint canvasPos) const
{
    return sclBase->toPlan(canvasPos);
}

void TfrmMain::placeOnMap(QWidget *w, QPoint planPos, QPoint offset)
{
    if (w && w->parentWidget() == sclBase)
        sclBase->place(w, planPos, offset);
}

QPoint TfrmMain::UnitPos(const QWidget *w) const
{
    return sclBase->planTopLeft(w);
}

void TfrmMain::StandUnit(QWidget *w, qint64 left, qint64 top)
{
    // Kept where the widget can stand at zoom 1, as a stored position always was.
    // Its top-left corner stands at the scaled position; its size stays.
    sclBase->place(w, QPoint(korvi::placeablePosition(left, w->width()), korvi::placeablePosition(top, w->height())));
}

QWidget *TfrmMain::floorPlanWidget() const
{
    return imgMap;
}

TKorviUnit *TfrmMain::unit(int slot) const
{
    return korvi::isValidSlot(slot) ? KorviU[size_t(slot)] : nullptr;
}

TKorviPanel *TfrmMain::statusPanel(int slot) const
{
    return korvi::isValidSlot(slot) ? KpanelU[size_t(slot)] : nullptr;
}

QWidget *TfrmMain::deviceWidget(int slot) const
{
    if (TKorviPanel *panel = Running || m_holdingRunMap ? statusPanel(slot) : nullptr)
        return panel;
    return unit(slot);
}

int TfrmMain::statusPanelSlot(const QWidget *widget) const
{
    // Only status panels (and their boxes) count: a direct child of the map that is one.
    const TKorviPanel *panel = nullptr;
    for (const QWidget *w = widget; w && w != sclBase && !panel; w = w->parentWidget()) {
        if (w->parentWidget() == sclBase)
            panel = qobject_cast<const TKorviPanel *>(w);
    }
    if (!panel)
        return 0;
    for (int slot = 1; slot <= korvi::kMaxSlot; ++slot) {
        if (KpanelU[size_t(slot)] == panel)
            return slot;
    }
    return 0;
}

void TfrmMain::TakeLayoutSnapshot()
{
    korvi::LayoutSnapshot snapshot;
    snapshot.file = CurFile;
    snapshot.codePage = m_codePage;
    snapshot.pictureName = MapPictureName();
    // In floor-plan pixels: the picture's own size, whatever the zoom (the control has it at 100 %).
    snapshot.pictureSize = floorPlan().area.size();
    snapshot.pixelsPerMetre = m_pixelsPerMetre;
    for (int slot = 1; slot <= korvi::kMaxSlot; ++slot) {
        if (const TKorviUnit *m = KorviU[size_t(slot)]) {
            snapshot.devices.append(m->Device);
            snapshot.devices.last().UnitNo = slot;
        }
    }
    for (int i = 0; i < cmbTag01->count(); ++i)
        snapshot.tags1.append(cmbTag01->itemText(i));
    for (int i = 0; i < cmbTag02->count(); ++i)
        snapshot.tags2.append(cmbTag02->itemText(i));
    snapshot.tag1 = cmbTag01->currentText();
    snapshot.tag2 = cmbTag02->currentText();
    m_snapshot = std::move(snapshot);
    emit layoutSnapshotChanged(m_snapshot);
}

void TfrmMain::setFileDialogs(std::unique_ptr<korvi::FileDialogs> dialogs)
{
    m_dialogs = std::move(dialogs);
}

void TfrmMain::placeOnScreen(const QRect &workArea, const QRect &screen)
{
    const korvi::WindowPlacement p = korvi::placeMainWindow(workArea, screen);
    // Full screen on a small work area is a window the size of the screen at its corner; either
    // way the window stands where the placement puts it.
    setFixedSize(p.geometry.size());
    move(p.geometry.topLeft());
}

void TfrmMain::buildControls()
{
    setWindowTitle(QStringLiteral("訊號測試工具"));
    QFont f(QStringLiteral("Sans Serif"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(13);
    setFont(f);

    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Left column: three groups stacked from the top.
    pnl01 = plainPanel(this, "pnl01");
    pnl01->setFixedWidth(234);
    root->addWidget(pnl01);
    auto *column = new QVBoxLayout(pnl01);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    pnl_VIEW = plainPanel(pnl01, "pnl_VIEW");
    pnl_VIEW->setFixedHeight(66);
    btn_New = button(pnl_VIEW, "btn_New", QStringLiteral("NEW"), 10, 8, 110, 25);
    btn_Edit = button(pnl_VIEW, "btn_Edit", QStringLiteral("EDIT"), 120, 8, 110, 25);
    btn_Edit->setEnabled(false);
    btn_Load = button(pnl_VIEW, "btn_Load", QStringLiteral("LOAD INI FILE"), 10, 40, 220, 25);
    column->addWidget(pnl_VIEW);

    pnl_EDIT = plainPanel(pnl01, "pnl_EDIT");
    pnl_EDIT->setFixedHeight(160);
    btn_ADD = button(pnl_EDIT, "btn_ADD", QStringLiteral("ADD "), 10, 8, 110, 25);
    btn_Delete = button(pnl_EDIT, "btn_Delete", QStringLiteral("DELETE"), 120, 8, 110, 25);
    btn_LOADPIC = button(pnl_EDIT, "btn_LOADPIC", QStringLiteral("LOAD MAP"), 10, 40, 192, 25);
    btnClear = named(new QToolButton(pnl_EDIT), "btnClear");
    btnClear->setGeometry(205, 40, 25, 25);
    btnClear->setIcon(QIcon(QStringLiteral(":/pictures/clear.png")));
    btnClear->setIconSize(QSize(16, 16));
    btnClear->setToolTip(QStringLiteral("Clear PIC"));
    btn_Save = button(pnl_EDIT, "btn_Save", QStringLiteral("Save"), 10, 72, 110, 25);
    btn_Cancel = button(pnl_EDIT, "btn_Cancel", QStringLiteral("Cancel"), 120, 72, 110, 25);
    Label1 = rightLabel(pnl_EDIT, "Label1", QStringLiteral("X："), 26, 104, 30, 24);
    edtX = named(new QLineEdit(pnl_EDIT), "edtX");
    edtX->setGeometry(60, 104, 170, 24);
    Label2 = rightLabel(pnl_EDIT, "Label2", QStringLiteral("Y："), 26, 136, 30, 24);
    edtY = named(new QLineEdit(pnl_EDIT), "edtY");
    edtY->setGeometry(60, 136, 170, 24);
    column->addWidget(pnl_EDIT);

    pnl_RUN = plainPanel(pnl01, "pnl_RUN");
    column->addWidget(pnl_RUN, 1);
    // Takes the column's free space while pnl_RUN is hidden (edit mode), so that pnl_EDIT stays
    // at the top instead of being centred in the column.
    column->addStretch(0);
    auto *runColumn = new QVBoxLayout(pnl_RUN);
    runColumn->setContentsMargins(0, 0, 0, 0);
    runColumn->setSpacing(0);
    Panel1 = plainPanel(pnl_RUN, "Panel1");
    Panel1->setFixedHeight(37);
    btnStart = button(Panel1, "btnStart", QStringLiteral("Start"), 10, 2, 220, 30);
    btnStart->setEnabled(false);
    runColumn->addWidget(Panel1);
    pnlRun = plainPanel(pnl_RUN, "pnlRun");
    runColumn->addWidget(pnlRun, 1);

    Label3 = rightLabel(pnlRun, "Label3", QStringLiteral("TAG 1："), 5, 1, 54, 24);
    cmbTag01 = makeTagCombo(pnlRun, "cmbTag01", QStringLiteral("2010072910309001"), 60, 1);
    btnAddTag01 = button(pnlRun, "btnAddTag01", QStringLiteral("+"), 206, 0, 24, 24);
    Label4 = rightLabel(pnlRun, "Label4", QStringLiteral("TAG 2："), 5, 33, 54, 24);
    cmbTag02 = makeTagCombo(pnlRun, "cmbTag02", QStringLiteral("2010072910309002"), 60, 33);
    btnAddTag02 = button(pnlRun, "btnAddTag02", QStringLiteral("+"), 206, 32, 24, 24);

    // Colour legend, highest band on top.
    QLabel **legend[8] = {&pnlColor01, &pnlColor02, &pnlColor03, &pnlColor04,
                          &pnlColor05, &pnlColor06, &pnlColor07, &pnlColor08};
    for (int i = 0; i < 8; ++i) {
        const korvi::SignalBand &band = korvi::kSignalBands[i];
        const QByteArray name = "pnlColor0" + QByteArray::number(i + 1);
        auto *panel = named(new QLabel(QString::fromLatin1(band.caption), pnlRun), name.constData());
        panel->setGeometry(60, 206 - 20 * i, 60, 20);
        panel->setAlignment(Qt::AlignCenter);
        panel->setAutoFillBackground(true);
        QPalette pal = panel->palette();
        pal.setColor(QPalette::Window, korvi::colourFromText(band.colourText));
        pal.setColor(QPalette::WindowText, band.whiteCaption ? QColor(Qt::white) : QColor(Qt::black));
        panel->setPalette(pal);
        *legend[i] = panel;
    }

    btn_SetupQL = button(pnlRun, "btn_SetupQL", QStringLiteral("Setup Reader (QL)"), 10, 236, 220, 30);
    btn_SetupRM800 =
        button(pnlRun, "btn_SetupRM800", QStringLiteral("Setup Reader (RM800)"), 10, 276, 220, 30);
    btn_SetupT5 = button(pnlRun, "btn_SetupT5", QStringLiteral("Setup TAG (T5)"), 10, 316, 220, 30);
    btn_SetupT7 = button(pnlRun, "btn_SetupT7", QStringLiteral("Setup TAG (T7)"), 10, 356, 220, 30);
    for (QPushButton *b : {btn_SetupQL, btn_SetupRM800, btn_SetupT5, btn_SetupT7}) {
        b->setToolTip(b->text());
        b->hide();
    }
    btn_Exit = button(pnlRun, "btn_Exit", QStringLiteral("Exit"), 10, 396, 220, 30);

    // Map side.
    pnl02 = named(new QFrame(this), "pnl02");
    pnl02->setFrameStyle(QFrame::Panel | QFrame::Raised);
    pnl02->setLineWidth(2);
    root->addWidget(pnl02, 1);
    auto *mapLayout = new QVBoxLayout(pnl02);
    mapLayout->setContentsMargins(2, 2, 2, 2);
    sclBaseView = named(new QScrollArea(pnl02), "sclBaseView");
    sclBaseView->setFrameStyle(QFrame::NoFrame);
    mapLayout->addWidget(sclBaseView);
    sclBase = named(new MapCanvas(sclBaseView), "sclBase");

    imgMap = named(new PictureBox(sclBase), "imgMap");
    imgMap->setAutoSize(true);
    imgMap->setCenter(true);
    imgMap->move(0, 0);
    imgMap->setPicture(QImage(QStringLiteral(":/pictures/floorplan.jpg")));

    lblUnitText = named(new QLabel(sclBase), "lblUnitText");
    lblUnitText->setGeometry(0, 0, 50, 18);
    lblUnitText->setAlignment(Qt::AlignCenter);
    lblUnitText->setAutoFillBackground(true);
    QPalette lp = lblUnitText->palette();
    lp.setColor(QPalette::Window, Qt::blue);
    lp.setColor(QPalette::WindowText, Qt::white);
    lblUnitText->setPalette(lp);
    lblUnitText->hide();

    imgKorvi1 = named(new PictureBox(pnl02), "imgKorvi1");
    imgKorvi2 = named(new PictureBox(pnl02), "imgKorvi2");
    for (PictureBox *t : {imgKorvi1, imgKorvi2}) {
        t->setGeometry(0, 0, 30, 33);
        t->setStretch(true);
        t->setCursor(Qt::PointingHandCursor);
        t->setToolTip(QStringLiteral("Device"));
        t->hide();
    }
    imgKorvi1->setPicture(QImage(QStringLiteral(":/pictures/marker-ql.png")));
    imgKorvi2->setPicture(QImage(QStringLiteral(":/pictures/marker-rm800.png")));

    FileListBox1 = named(new QListWidget(pnl02), "FileListBox1");
    FileListBox1->hide();

    ClientSocket1 = named(new QTcpSocket(this), "ClientSocket1");
}

void TfrmMain::connectHandlers()
{
    connect(btn_Exit, &QPushButton::clicked, this, &TfrmMain::btn_ExitClick);
    connect(btn_New, &QPushButton::clicked, this, &TfrmMain::btn_NewClick);
    connect(btn_Edit, &QPushButton::clicked, this, &TfrmMain::btn_EditClick);
    connect(btn_ADD, &QPushButton::clicked, this, &TfrmMain::btn_ADDClick);
    connect(btn_Delete, &QPushButton::clicked, this, &TfrmMain::btn_DeleteClick);
    connect(btn_Cancel, &QPushButton::clicked, this, &TfrmMain::btn_CancelClick);
    connect(btn_LOADPIC, &QPushButton::clicked, this, &TfrmMain::btn_LOADPICClick);
    connect(btnClear, &QToolButton::clicked, this, &TfrmMain::btnClearClick);
    connect(btn_Load, &QPushButton::clicked, this, &TfrmMain::btn_LoadClick);
    connect(btn_Save, &QPushButton::clicked, this, &TfrmMain::btn_SaveClick);
    connect(btnStart, &QPushButton::clicked, this, &TfrmMain::btnStartClick);
    connect(btnAddTag01, &QPushButton::clicked, this, &TfrmMain::btnAddTag01Click);
    connect(btnAddTag02, &QPushButton::clicked, this, &TfrmMain::btnAddTag02Click);
    connect(btn_SetupQL, &QPushButton::clicked, this, &TfrmMain::btn_SetupQLClick);
    connect(btn_SetupRM800, &QPushButton::clicked, this, &TfrmMain::btn_SetupRM800Click);
    connect(btn_SetupT5, &QPushButton::clicked, this, &TfrmMain::btn_SetupT5Click);
    connect(btn_SetupT7, &QPushButton::clicked, this, &TfrmMain::btn_SetupT7Click);
    connect(imgMap, &PictureBox::doubleClicked, this, &TfrmMain::imgMapDblClick);
    // Enter presses the focused button, as Space does.
    for (QAbstractButton *b : findChildren<QAbstractButton *>())
        b->installEventFilter(this);
    // Keys typed into the position fields and the tag lists reach their handlers first. An
    // editable combo box keeps the focus itself (its line edit is only its proxy) and hands keys
    // on to the line edit directly, so the filter sits on the combo box.
    for (QObject *o : {static_cast<QObject *>(edtX), static_cast<QObject *>(edtY),
                       static_cast<QObject *>(cmbTag01), static_cast<QObject *>(cmbTag02)})
        o->installEventFilter(this);
    sclBaseView->viewport()->installEventFilter(this);
    // Right-clicks on the map, its markers and status panels end up here.
    sclBase->installEventFilter(this);
    // Middle-button presses on the plan start a pan.
    imgMap->installEventFilter(this);

    // Zoom keys work in every mode, wherever the focus is in the window.
    auto shortcut = [this](const QKeySequence &keys, auto slot) {
        auto *s = new QShortcut(keys, this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, slot);
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Plus), [this] { ZoomIn(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Equal), [this] { ZoomIn(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus), [this] { ZoomOut(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_0), [this] { SetMapZoom(1.0); });
    connect(sclBase, &MapCanvas::zoomChanged, this, &TfrmMain::MapZoomChanged);
    // Ctrl + wheel zooms around the pointer; notches of a fine-grained wheel add up to steps.
    connect(sclBase, &MapCanvas::zoomWheel, this, [this](int delta, QPoint canvasPos) {
        m_wheelRest += delta;
        const int steps = m_wheelRest / kWheelNotch;
        m_wheelRest -= steps * kWheelNotch;
        if (steps != 0 && !DialogOpen)
            SetMapZoom(korvi::zoomStep(mapZoom(), steps, MinimumZoom()), canvasPos);
    });
}

// --- Zoom and pan ---

double TfrmMain::mapZoom() const
{
    return sclBase->zoom();
}

double TfrmMain::FitZoom() const
{
    // The plan, and every marker (which keeps its 32 pixels on screen and may stand beyond the
    // plan), inside the visible map as it is without scroll bars, which a fitted map needs none of.
    const QSize visible = sclBaseView->maximumViewportSize();
    if (visible.width() <= 0 || visible.height() <= 0)
        return 1.0;
    double fit = MapCanvas::kMaxZoom;
    const QSize blank = imgMap->hasPicture() ? QSize() : m_blankPlanSize;
    bool anything = imgMap->hasPicture() || !blank.isEmpty();
    if (anything) {
        const QSize pic = imgMap->hasPicture() ? imgMap->picture().size() : blank;
        fit = std::min({fit, double(visible.width()) / pic.width(), double(visible.height()) / pic.height()});
    }
    for (int slot = 1; slot <= korvi::kMaxSlot; ++slot) {
        const QWidget *w = deviceWidget(slot);
        if (!w)
            continue;
        anything = true;
        const QPoint p = UnitPos(w);
        if (p.x() > 0)
            fit = std::min(fit, double(visible.width() - w->width()) / p.x());
        if (p.y() > 0)
            fit = std::min(fit, double(visible.height() - w->height()) / p.y());
    }
    // An empty map has nothing to fit: it shows at its own size.
    return anything ? std::clamp(fit, MapCanvas::kMinZoom, MapCanvas::kMaxZoom) : 1.0;
}

double TfrmMain::MinimumZoom() const
{
    return std::min(1.0, FitZoom());
}

void TfrmMain::SetMapZoom(double zoom, QPoint keep)
{
    m_zoomIsFit = false;
    sclBase->setZoom(std::clamp(zoom, MinimumZoom(), MapCanvas::kMaxZoom), keep);
    RememberZoom();
}

void TfrmMain::ZoomIn(QPoint keep)
{
    if (!DialogOpen)
        SetMapZoom(korvi::zoomStep(mapZoom(), 1, MinimumZoom()), keep);
}

void TfrmMain::ZoomOut(QPoint keep)
{
    if (!DialogOpen)
        SetMapZoom(korvi::zoomStep(mapZoom(), -1, MinimumZoom()), keep);
}

void TfrmMain::FitPlan()
{
    sclBase->setZoom(FitZoom(), QPoint(0, 0));
    sclBaseView->horizontalScrollBar()->setValue(0);
    sclBaseView->verticalScrollBar()->setValue(0);
    m_zoomIsFit = true;
    RememberZoom();
}

void TfrmMain::MapZoomChanged()
{
    imgMap->setScale(sclBase->zoom());
    pnl02Resize();
    if (m_captionUnit)
        PlaceUnitCaption(m_captionUnit);
}

void TfrmMain::RememberZoom()
{
    if (CurFile.isEmpty() || m_restoringZoom)
        return;
    QSettings settings = userSettings();
    const double zoom = mapZoom();
    if (m_zoomIsFit)
        settings.setValue(zoomKey(CurFile), QStringLiteral("fit"));
    else if (zoom == 1.0)
        settings.remove(zoomKey(CurFile)); // a layout at 100 % needs no entry
    else
        settings.setValue(zoomKey(CurFile), zoom);
    settings.sync();
    // Only the view is lost when the settings cannot be written; say so once, not at every step.
    static bool told = false;
    if (settings.status() != QSettings::NoError && !told) {
        told = true;
        qWarning("korvi-signal-test: the zoom of the layout cannot be kept in %s (it cannot be written)",
                 qPrintable(settings.fileName()));
    }
}

void TfrmMain::RestoreZoom()
{
    // A layout never zoomed opens at 100 %; a value nobody could have set counts as none.
    m_restoringZoom = true;
    const QVariant stored = CurFile.isEmpty() ? QVariant() : userSettings().value(zoomKey(CurFile));
    bool number = false;
    const double zoom = stored.toDouble(&number);
    if (stored.toString() == QLatin1String("fit")) {
        FitPlan();
    } else {
        m_zoomIsFit = false;
        sclBase->setZoom(number && std::isfinite(zoom) ? std::clamp(zoom, MinimumZoom(), MapCanvas::kMaxZoom) : 1.0);
    }
    m_restoringZoom = false;
}

bool TfrmMain::PanMap(QEvent *event)
{
    // Dragging with the middle button moves the view; the scroll bars follow.
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::MiddleButton)
            return false;
        m_panning = true;
        m_panFrom = mouse->globalPosition().toPoint();
        sclBaseView->viewport()->setCursor(Qt::ClosedHandCursor);
        return true;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!m_panning)
            return false;
        if (!(mouse->buttons() & Qt::MiddleButton)) {
            m_panning = false;
            sclBaseView->viewport()->unsetCursor();
            return false;
        }
        const QPoint now = mouse->globalPosition().toPoint();
        const QPoint step = now - m_panFrom;
        m_panFrom = now;
        QScrollBar *h = sclBaseView->horizontalScrollBar();
        QScrollBar *v = sclBaseView->verticalScrollBar();
        h->setValue(h->value() - step.x());
        v->setValue(v->value() - step.y());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!m_panning || mouse->button() != Qt::MiddleButton)
            return false;
        m_panning = false;
        sclBaseView->viewport()->unsetCursor();
        return true;
    }
    default:
        return false;
    }
}

void TfrmMain::addMapMenuProvider(MapMenuProvider provider)
{
    m_mapMenuProviders.push_back(std::move(provider));
}

int TfrmMain::slotAtMapPos(const QPoint &planPos) const
{
    return slotAtCanvasPos(sclBase->toCanvas(planPos));
}

int TfrmMain::slotAtCanvasPos(const QPoint &mapPos) const
{
    for (int slot = 1; slot <= korvi::kMaxSlot; ++slot) {
        const QWidget *panel = KpanelU[size_t(slot)];
        if (panel && panel->isVisible() && panel->geometry().contains(mapPos))
            return slot;
        const QWidget *marker = KorviU[size_t(slot)];
        if (marker && marker->isVisible() && marker->geometry().contains(mapPos))
            return slot;
    }
    return 0;
}

bool TfrmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (m_destroying)
        return QWidget::eventFilter(watched, event);
    if (watched == sclBase && event->type() == QEvent::ContextMenu) {
        // Edit mode keeps the right button for arming markers: there the menu only opens beside
        // them, with nothing but the zoom entries.
        auto *menuEvent = static_cast<QContextMenuEvent *>(event);
        const QPoint canvasPos = menuEvent->pos();
        const int slot = slotAtCanvasPos(canvasPos);
        if (DialogOpen || (EditMode && slot != 0))
            return QWidget::eventFilter(watched, event);
        // A popup, not a nested event loop: the run goes on while the menu is open, and the
        // menu frees itself once it closes.
        auto *menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("mapMenu"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        if (!EditMode) {
            for (const MapMenuProvider &provider : m_mapMenuProviders)
                provider(menu, sclBase->toPlan(canvasPos), slot);
        }
        if (!menu->isEmpty())
            menu->addSeparator();
        QAction *fit = menu->addAction(tr("Fit plan"), this, &TfrmMain::FitPlan);
        fit->setObjectName(QStringLiteral("fitPlanAction"));
        QAction *actual = menu->addAction(tr("Zoom 100 %"), this, [this] { SetMapZoom(1.0); });
        actual->setObjectName(QStringLiteral("zoom100Action"));
        menu->popup(menuEvent->globalPos());
        return true;
    }
    if ((watched == sclBase || watched == imgMap || watched == sclBaseView->viewport()) && PanMap(event))
        return true;
    if (watched == sclBaseView->viewport()) {
        if (event->type() == QEvent::Resize)
            pnl02Resize();
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (auto *button = qobject_cast<QAbstractButton *>(watched)) {
        // A held key does not press the button again and again.
        if (enter && event->type() == QEvent::KeyPress && (key->modifiers() & ~Qt::KeypadModifier) == 0) {
            if (!key->isAutoRepeat() && button->isEnabled())
                button->click();
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::KeyRelease) {
        if (watched == cmbTag01)
            cmbTag01KeyUp(key->key());
        return QWidget::eventFilter(watched, event);
    }
    if (watched == edtX || watched == edtY) {
        // Every key is typed as usual; Enter acts and is passed on.
        if (enter)
            watched == edtX ? edtXKeyPress(QChar(13)) : edtYKeyPress(QChar(13));
        return QWidget::eventFilter(watched, event);
    }
    const bool list1 = watched == cmbTag01;
    if (list1 || watched == cmbTag02) {
        if (list1 ? cmbTag01KeyDown(key->key()) : cmbTag02KeyDown(key->key()))
            return true;
        QChar typed;
        if (enter)
            typed = QChar(13);
        else if (key->key() != Qt::Key_Delete && key->text().size() == 1)
            typed = key->text().at(0);
        if (!typed.isNull() && (list1 ? cmbTag01KeyPress(typed) : cmbTag02KeyPress(typed)))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmMain::showViewMode()
{
    pnl_EDIT->hide();
    pnl_VIEW->show();
    pnl_RUN->show();
}

void TfrmMain::showEditMode()
{
    if (m_holdingRunMap)
        CloseStatusPanels(); // the markers are edited, not an ended run's panels
    pnl_RUN->hide();
    pnl_VIEW->hide();
    pnl_EDIT->show();
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    FormShow();
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    FormClose();
    QWidget::closeEvent(event);
}

void TfrmMain::FormClose()
{
    // A run still going is stopped first, which closes every reader link.
    stopRun();
}

void TfrmMain::btn_ExitClick()
{
    stopRun();
    close();
}

void TfrmMain::pnl02Resize()
{
    const QSize s = EmptyMapSize();
    imgMap->resize(s);
    // With a picture the map takes the picture's size again, at the zoom; a plan shown blank
    // keeps its own size the same way.
    if (imgMap->hasPicture())
        imgMap->resize(imgMap->shownSize());
    else if (!m_blankPlanSize.isEmpty())
        imgMap->resize(sclBase->toCanvas(m_blankPlanSize));
}

void TfrmMain::showFloorPlan(const QImage &picture, QSize blankSize)
{
    m_blankPlanSize = picture.isNull() && !blankSize.isEmpty() ? blankSize : QSize();
    if (picture.isNull())
        imgMap->clearPicture();
    else
        imgMap->setPicture(picture);
    pnl02Resize();
    // A fitted map fits the new plan; any other zoom stays, within the plan's range.
    RestoreZoom();
    // Only the plan changed: a run going on keeps the rest of its snapshot.
    m_snapshot.pictureSize = floorPlan().area.size();
    emit layoutSnapshotChanged(m_snapshot);
}

QSize TfrmMain::EmptyMapSize() const
{
    const QSize v = sclBase->visibleSize();
    return QSize(v.width() - 4, v.height() - 4);
}

QString TfrmMain::MapPictureName() const
{
    return imgMap->Hint;
}

void TfrmMain::SetMapPictureName(const QString &name)
{
    imgMap->Hint = name;
}

int TfrmMain::CaptionWidth(const QString &name)
{
    return 10 * korvi::displayCells(name);
}

void TfrmMain::PlaceUnitCaption(TKorviUnit *m)
{
    if (!m)
        return;
    m_captionUnit = m;
    // Integer division truncating toward zero, as the label rule wants. The sums are made in
    // 64 bits, so a marker near the end of the 32-bit range does not throw the label around.
    const qint64 left = qint64(m->x()) + m->width() / 2 - lblUnitText->width() / 2;
    const qint64 top = qint64(m->y()) - lblUnitText->height() - 2;
    lblUnitText->move(korvi::placeablePosition(left, lblUnitText->width()),
                      korvi::placeablePosition(top, lblUnitText->height()));
}

void TfrmMain::ClearAllSelections()
{
    for (int s = 1; s <= korvi::kMaxSlot; ++s) {
        if (KorviU[s])
            KorviU[s]->Device.Selected = false;
    }
}

void TfrmMain::SetUnitPicture(TKorviUnit *m)
{
    if (!m)
        return;
    m->clearPicture();
    m->setPicture(m->Device.DeviceType == korvi::kTypeQL ? imgKorvi1->picture() : imgKorvi2->picture());
}

TKorviUnit *TfrmMain::CreateUnit(int slot, const korvi::DeviceRecord &values)
{
    if (!korvi::isValidSlot(slot))
        return nullptr;
    auto *m = new TKorviUnit(sclBase);
    m->setObjectName(QStringLiteral("Korvi%1").arg(slot));
    KorviU[slot] = m;
    m->Device.UnitNo = slot;
    m->Tag = slot;
    m->Device.Selected = false;
    m->Device.DeviceType = values.DeviceType;
    m->Device.DeviceName = values.DeviceName;
    m->setToolTip(values.DeviceName);
    m->Device.Manner = values.Manner;
    m->Device.IPAddress = values.IPAddress;
    m->Device.PortNo = values.PortNo;
    m->Device.ComPortNo = values.ComPortNo;
    // The stored position stays as given, also where the marker cannot stand (its far edge
    // beyond 32 bits).
    m->resize(32, 32);
    StandUnit(m, values.SavedLeft, values.SavedTop);
    m->setCursor(Qt::PointingHandCursor);
    m->setStretch(true);
    m->setMouseTracking(true); // moves without a button held clear the selections
    connect(m, &PictureBox::mouseDown, this,
            [this, m](Qt::MouseButton b, QPoint p) { UnitMouseDown(m, b, p.x(), p.y()); });
    connect(m, &PictureBox::mouseMove, this,
            [this, m](Qt::MouseButtons b, QPoint p) { UnitMouseMove(m, b, p.x(), p.y()); });
    connect(m, &PictureBox::mouseUp, this,
            [this, m](Qt::MouseButton b, QPoint p) { UnitMouseUp(m, b, p.x(), p.y()); });
    connect(m, &PictureBox::doubleClicked, this, [this, m] { UnitDblClick(m); });
    m->Device.SavedLeft = values.SavedLeft;
    m->Device.SavedTop = values.SavedTop;
    SetUnitPicture(m);
    m->show();
    return m;
}

TKorviUnit *TfrmMain::PlaceUnit(int slot, const korvi::DeviceRecord &values)
{
    TKorviUnit *m = CreateUnit(slot, values);
    if (m) {
        m->raise();
        ++UnitCount;
    }
    return m;
}

void TfrmMain::ClearDeviceTables()
{
    if (m_holdingRunMap)
        CloseStatusPanels();
    for (TKorviPanel *&p : KpanelU) {
        delete p;
        p = nullptr;
    }
    for (TKorviUnit *&m : KorviU) {
        delete m;
        m = nullptr;
    }
}
