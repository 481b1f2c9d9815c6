/*
 * Lets the user draw, move, edit and delete a layout's zones on the map, and write a hand-over
 * certificate from the layout file. The tool holds one set of zones in memory, which the overlay
 * on the canvas paints and the dialog lists. An edit works on a copy of that set, and store() puts
 * the copy in its place only once the layout file has taken it. While a zone is drawn or moved, an
 * event filter turns left presses on the plan into plan positions and hands them to planClicked(),
 * whose meaning depends on the current mode. Loading a layout, closing the dialog or starting
 * another draw or move goes through cancelPicking(), which brings the mode, corners, shortcuts and
 * prompt back to rest together.
 */
#include "survey/zonetool.h"

#include "app/filedialogs.h"
#include "app/languagemenu.h"
#include "app/mapwindow.h"
#include "core/clock.h"
#include "layout/inidocument.h"
#include "layout/layoutsnapshot.h"
#include "record/mapnote.h"
#include "survey/certifycommand.h"
#include "survey/zonepicture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace korvi {

// The zones drawn over the map canvas, and the corners of a zone being drawn. It lets every
// press through to the plan below.
class ZoneOverlay : public QWidget
{
public:
    ZoneOverlay(MapWindow &window, const ZoneSet &zones, const QList<QPoint> &corners)
        : QWidget(window.mapCanvas()), m_window(window), m_zones(zones), m_corners(corners)
    {
        setObjectName(QStringLiteral("zoneOverlay"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        resize(parentWidget()->size());
        // The overlay is not in a layout of the canvas, so it has to watch the canvas's resize
        // events to keep covering it.
        parentWidget()->installEventFilter(this);
        show();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            resize(parentWidget()->size()); // a zoom resizes the canvas
        return QWidget::eventFilter(watched, event);
    }

    // Paints in plan pixels: the painter is set up so that a plan point lands where the map shows
    // it. Widths and radii meant in screen pixels are therefore divided by the zoom.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QPoint origin = m_window.planToMap(QPoint(0, 0));
        // planToMap() gives whole pixels, so the zoom is measured over a long distance to keep the
        // rounding small: if x = 100000 lands 50000 pixels right of the origin, the zoom is 0.5,
        // and a pixel of rounding changes it by only 0.00001.
        const double zoom = (m_window.planToMap(QPoint(100000, 0)).x() - origin.x()) / 100000.0;
        // The origin is in canvas pixels, so it must be applied before the scale. With origin
        // 20,10 and zoom 0.5, the plan point 40,40 is drawn at 40,30.
        p.translate(origin);
        p.scale(zoom, zoom);
        paintZoneOutlines(p, m_zones.zones, zoom);
        if (!m_corners.isEmpty()) {
            p.setRenderHint(QPainter::Antialiasing, true);
            // At zoom 0.5 the pen is 4 plan pixels wide, which the scale brings back to 2 on the
            // screen.
            p.setPen(QPen(QColor(200, 0, 0), 2 / zoom, Qt::DashLine));
            // An open line: the side from the last corner back to the first is not drawn while the
            // zone is unfinished.
            p.drawPolyline(m_corners.data(), int(m_corners.size()));
            p.setBrush(QColor(200, 0, 0));
            for (const QPoint &c : m_corners)
                p.drawEllipse(QPointF(c), 4 / zoom, 4 / zoom);
        }
    }

private:
    MapWindow &m_window;
    // These refer to the tool's own members, so a change there shows at the next update() without
    // being passed on. The overlay must not outlive the tool.
    const ZoneSet &m_zones;
    const QList<QPoint> &m_corners;
};

namespace {

// A click this close (screen pixels) to the first corner closes the zone.
constexpr int kCloseDistance = 8;

// QSettings cannot be copied; returning the temporary directly works because C++17 builds it in
// the caller's place. Naming it in a local variable first would not compile.
QSettings userSettings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("korvi-signal-test"),
                     QStringLiteral("korvi-signal-test"));
}

const QString kSurveyorKey = QStringLiteral("SurveyReport/Surveyor");
const QString kCustomerKey = QStringLiteral("SurveyReport/Customer");

} // namespace

// Hooks the tool into the window: overlay, menu entries, event filters, two shortcuts and the
// signals that reset it. The window is its parent and so deletes it.
ZoneTool::ZoneTool(MapWindow &window) : QObject(&window), m_window(window)
{
    m_overlay = new ZoneOverlay(window, m_zones, m_corners);
    m_window.addMapMenuProvider([this](QMenu *menu, const QPoint &, int) { addMenuEntries(menu); });
    m_window.floorPlanWidget()->installEventFilter(this);
    m_window.mapCanvas()->installEventFilter(this);
    m_cancel = new QShortcut(QKeySequence(Qt::Key_Escape), &m_window);
    m_cancel->setContext(Qt::WindowShortcut);
    // Both shortcuts are on only while picking, so that Escape and Return keep their usual effect
    // in the window at other times. Escape serves drawing and moving, Return only drawing.
    m_cancel->setEnabled(false);
    connect(m_cancel, &QShortcut::activated, this, &ZoneTool::cancelPicking);
    m_close = new QShortcut(QKeySequence(Qt::Key_Return), &m_window);
    m_close->setContext(Qt::WindowShortcut);
    m_close->setEnabled(false);
    connect(m_close, &QShortcut::activated, this, &ZoneTool::finishDrawing);
    connect(&m_window, &MapWindow::layoutLoaded, this, &ZoneTool::reload);
    // Zones are edited outside a run: at its start, the plan's clicks are the survey's again.
    connect(&m_window, &MapWindow::layoutSnapshotChanged, this, [this] {
        if (m_window.showsRun() && m_dialog)
            m_dialog->close();
    });
    // Takes up the layout that is already open. It must come after the shortcuts are made, because
    // reload() starts with cancelPicking(), which disables them.
    reload();
}

ZoneTool::~ZoneTool()
{
    // The overlay is the canvas's child but reads m_zones and m_corners by reference, so it has to
    // go before those members do.
    delete m_overlay.data();
}

void ZoneTool::addMenuEntries(QMenu *menu)
{
    // Zones belong to the layout, not to a run.
    if (m_window.showsRun())
        return;
    menu->addAction(tr("Zones…"), this, &ZoneTool::openZones);
    menu->addAction(tr("Hand-over certificate…"), this, &ZoneTool::writeCertificate);
}

void ZoneTool::reload()
{
    // Corners picked so far are pixels of the previous plan and mean nothing on the new one.
    cancelPicking();
    const LayoutSnapshot &layout = m_window.layoutSnapshot();
    QString error;
    m_zones = loadZones(layout.file, layout.codePage, &error);
    if (!m_zones.problems.isEmpty())
        m_window.dialogs().showError(&m_window, tr("Some zones of %1 cannot be read and are left as they are in "
                                                   "the file:\n\n%2")
                                                    .arg(QDir::toNativeSeparators(layout.file),
                                                         m_zones.problems.join(u'\n')));
    if (m_overlay)
        m_overlay->update();
    // The rows of the old list say nothing about the new set, so the selection goes back to the
    // default requirement.
    if (m_dialog)
        refreshList(0);
}

// The one way edits reach the file. `changed` is a full copy of m_zones with one edit made, so it
// also carries the damaged keys that writeZones() must leave alone. On failure the user is told,
// m_zones stays as it was, and the caller must not refresh as if the edit had been made.
bool ZoneTool::store(ZoneSet changed)
{
    QString error;
    bool written = false;
    // Two things can fail: editing the file, and writeZones() refusing the set, for instance for a
    // name the code page cannot hold. `written` starts as false, so an edit that never ran counts
    // as failed too.
    const bool saved = m_window.editLayoutFile(
        [&](IniDocument &document) { written = writeZones(document, changed, &error); }, &error);
    if (!saved || !written) {
        m_window.dialogs().showError(m_dialog ? static_cast<QWidget *>(m_dialog) : &m_window,
                                     tr("The zones were not written.\n\n%1").arg(error));
        return false;
    }
    // Taken after the write, so that it includes the keys writeZones() gave to new zones. With a
    // key still 0, the next store() would treat the zone as new again.
    m_zones = changed;
    if (m_overlay)
        m_overlay->update();
    return true;
}

// Builds the zones dialog, or raises the one already open. It does not block the main window,
// because corners are clicked on the plan while it is open.
void ZoneTool::openZones()
{
    if (m_window.layoutSnapshot().file.isEmpty()) {
        m_window.dialogs().showError(&m_window, tr("Save the layout first: zones are kept in the layout file."));
        return;
    }
    if (m_dialog) {
        m_dialog->raise();
        m_dialog->activateWindow();
        return;
    }
    auto *d = new QDialog(&m_window, Qt::Tool);
    d->setObjectName(QStringLiteral("zonesDialog"));
    d->setWindowTitle(tr("Zones"));
    // Closing deletes the dialog with all its fields, so the member pointers to them are valid
    // only while it exists. The other methods test m_list for this before they touch a field.
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(d);
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("zoneList"));
    layout->addWidget(m_list);
    auto *form = new QFormLayout;
    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("zoneName"));
    form->addRow(tr("Name:"), m_name);
    m_own = new QCheckBox(tr("Own requirement (else the default)"));
    m_own->setObjectName(QStringLiteral("zoneOwn"));
    form->addRow(m_own);
    m_band = new QSpinBox;
    m_band->setObjectName(QStringLiteral("zoneBand"));
    m_band->setRange(1, 8);
    form->addRow(tr("Band at least (1–8):"), m_band);
    m_share = new QDoubleSpinBox;
    m_share->setObjectName(QStringLiteral("zoneShare"));
    m_share->setRange(1, 100);
    m_share->setDecimals(1);
    m_share->setSuffix(QStringLiteral(" %"));
    form->addRow(tr("Share of the area:"), m_share);
    m_readers = new QSpinBox;
    m_readers->setObjectName(QStringLiteral("zoneReaders"));
    m_readers->setRange(1, 100);
    form->addRow(tr("Readers at that band:"), m_readers);
    m_p90 = new QDoubleSpinBox;
    m_p90->setObjectName(QStringLiteral("zoneP90"));
    m_p90->setRange(0, 1000);
    m_p90->setDecimals(2);
    // The special text stands in for the minimum, so 0 reads as "none"; apply() likewise takes 0
    // as no limit.
    m_p90->setSpecialValueText(tr("none"));
    m_p90->setSuffix(QStringLiteral(" m"));
    form->addRow(tr("Positioning p90 at most:"), m_p90);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    const auto button = [&](const QString &text, const char *name, void (ZoneTool::*slot)()) {
        auto *b = new QPushButton(text);
        b->setObjectName(QLatin1String(name));
        // Push buttons in a dialog are auto-default otherwise, and Enter typed in the name field
        // would press one of them.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
        return b;
    };
    button(tr("Draw zone"), "zoneDraw", &ZoneTool::beginDrawing);
    button(tr("Apply"), "zoneApply", &ZoneTool::apply);
    m_move = button(tr("Move"), "zoneMove", &ZoneTool::beginMoving);
    m_delete = button(tr("Delete"), "zoneDelete", &ZoneTool::removeSelected);
    layout->addLayout(buttons);
    connect(m_list, &QListWidget::currentRowChanged, this, &ZoneTool::showSelected);
    // The fields follow the check box only for a zone. For the default requirement the box is
    // unchecked, yet the fields must stay open to editing.
    connect(m_own, &QCheckBox::toggled, this, [this](bool own) {
        if (selectedZone() >= 0)
            for (QWidget *w : {static_cast<QWidget *>(m_band), static_cast<QWidget *>(m_share),
                               static_cast<QWidget *>(m_readers), static_cast<QWidget *>(m_p90)})
                w->setEnabled(own);
    });
    // Without its dialog a move has no selected zone, so picking ends with it. Clearing m_list
    // marks the other field pointers as gone too.
    connect(d, &QObject::destroyed, this, [this] {
        cancelPicking();
        m_list = nullptr;
    });
    m_dialog = d;
    // Starts on the first zone if there is one, else on the default requirement. It has to follow
    // the creation of the buttons, since showSelected() enables or disables Move and Delete.
    refreshList(m_zones.zones.isEmpty() ? 0 : 1);
    d->show();
}

// Rebuilds the list from m_zones and selects row `select`. Row 0 is the default requirement and
// row i + 1 is the zone at index i; callers pass rows, not zone indexes.
void ZoneTool::refreshList(int select)
{
    if (!m_list)
        return;
    // Clearing and filling would otherwise set off showSelected() on a half-built list. As the
    // signal is blocked, it is called by hand once at the end.
    const QSignalBlocker blocker(m_list);
    m_list->clear();
    m_list->addItem(tr("Default requirement: %1").arg(m_zones.defaults.describe()));
    for (const Zone &z : m_zones.zones)
        m_list->addItem(z.requirement ? tr("%1 — %2").arg(z.name, z.requirement->describe())
                                      : tr("%1 — default requirement").arg(z.name));
    // A row past the end falls back to the last one: 3 becomes 2 when the list holds the default
    // and two zones.
    m_list->setCurrentRow(std::clamp(select, 0, int(m_list->count()) - 1));
    showSelected();
}

// The index in m_zones.zones of the selected row, or -1 for the default requirement, no selection
// or no dialog. With two zones, row 2 gives 1 and row 3 gives -1; the upper check matters while
// m_zones has changed but the list has not been rebuilt yet.
int ZoneTool::selectedZone() const
{
    const int row = m_list ? m_list->currentRow() : -1;
    return row >= 1 && row <= m_zones.zones.size() ? row - 1 : -1;
}

void ZoneTool::showSelected()
{
    if (!m_list)
        return;
    const int index = selectedZone();
    const bool zone = index >= 0;
    // A zone without a requirement of its own shows the default's values, greyed out, so the user
    // sees what applies to it.
    const ZoneRequirement r = zone ? m_zones.requirementOf(m_zones.zones[index]) : m_zones.defaults;
    // With the default requirement chosen, the name is that of the next zone drawn.
    m_name->setText(zone ? m_zones.zones[index].name : QString());
    m_own->setEnabled(zone);
    m_own->setChecked(zone && m_zones.zones[index].requirement.has_value());
    m_band->setValue(r.band);
    m_share->setValue(r.share);
    m_readers->setValue(r.readers);
    m_p90->setValue(r.positioningP90.value_or(0));
    // Set here as well as in the check box's handler, because toggled() is not emitted when the
    // box keeps its state, as between two zones that both have their own requirement.
    for (QWidget *w : {static_cast<QWidget *>(m_band), static_cast<QWidget *>(m_share),
                       static_cast<QWidget *>(m_readers), static_cast<QWidget *>(m_p90)})
        w->setEnabled(!zone || m_own->isChecked());
    m_move->setEnabled(zone);
    m_delete->setEnabled(zone);
}

// Reads the fields into the selected zone or, with row 0 selected, into the default requirement.
// If the store fails, the list is not refreshed and the fields keep what was typed.
void ZoneTool::apply()
{
    if (!m_list)
        return;
    ZoneRequirement r;
    r.band = m_band->value();
    r.share = m_share->value();
    r.readers = m_readers->value();
    if (m_p90->value() > 0)
        r.positioningP90 = m_p90->value();
    ZoneSet changed = m_zones;
    const int index = selectedZone();
    if (index < 0) {
        changed.defaults = r;
        // The defaults are now set anew, so writeZones() may replace keys it could not read
        // before.
        changed.defaultsUnreadable = false;
    } else {
        Zone &z = changed.zones[index];
        z.name = m_name->text().trimmed();
        // Unticking the box drops the zone's own values; from then on it follows each change of
        // the default.
        z.requirement = m_own->isChecked() ? std::optional(r) : std::nullopt;
    }
    if (store(changed))
        refreshList(m_list->currentRow());
}

void ZoneTool::beginDrawing()
{
    // Drops a drawing or move under way, so that the new one starts without corners. It must come
    // first, since it also sets the mode to None and turns the shortcuts off.
    cancelPicking();
    m_mode = Mode::Drawing;
    m_cancel->setEnabled(true);
    m_close->setEnabled(true);
    showPrompt(tr("Zone: click its corners on the plan, then the first corner again (or Enter). Esc cancels."));
}

void ZoneTool::beginMoving()
{
    if (selectedZone() < 0)
        return;
    cancelPicking();
    m_mode = Mode::MovingFrom;
    m_cancel->setEnabled(true);
    showPrompt(tr("Move zone \"%1\": click a point of it, then where that point goes. Esc cancels.")
                   .arg(m_zones.zones[selectedZone()].name));
}

void ZoneTool::removeSelected()
{
    const int index = selectedZone();
    if (index < 0)
        return;
    if (!m_window.dialogs().askQuestion(m_dialog, tr("Delete the zone \"%1\"?").arg(m_zones.zones[index].name),
                                        tr("Delete"), tr("Keep")))
        return;
    ZoneSet changed = m_zones;
    changed.zones.removeAt(index);
    // The deleted zone was in row index + 1, so this selects the row above it: the previous zone,
    // or the default requirement when the first zone was deleted.
    if (store(changed))
        refreshList(index);
}

// Ends any drawing or move without changing a zone. Calling it when nothing is being picked does
// no harm, so other methods use it as their first step.
void ZoneTool::cancelPicking()
{
    m_mode = Mode::None;
    m_corners.clear();
    m_cancel->setEnabled(false);
    m_close->setEnabled(false);
    showPrompt(QString());
    if (m_overlay)
        m_overlay->update();
}

// Turns the picked corners into a zone and stores it. Reached by Return and by a click close to
// the first corner; with fewer than three corners the drawing goes on and keeps those it has.
void ZoneTool::finishDrawing()
{
    if (m_mode != Mode::Drawing)
        return;
    if (m_corners.size() < 3) {
        showPrompt(tr("Zone: a zone needs at least three corners; click more. Esc cancels."));
        return;
    }
    Zone zone;
    // Copied before cancelPicking() empties m_corners.
    zone.corners = m_corners;
    // The name typed while no zone was chosen, else "Zone N".
    QString name;
    if (m_name && m_list && selectedZone() < 0)
        name = m_name->text().trimmed();
    // Starts one past the number of zones and goes on until the name is free. With "Zone 1" and
    // "Zone 3" present, n starts at 3, which is taken, and "Zone 4" is used. A typed name skips
    // the loop.
    for (int n = int(m_zones.zones.size()) + 1; name.isEmpty(); ++n) {
        const QString proposed = tr("Zone %1").arg(n);
        if (std::none_of(m_zones.zones.cbegin(), m_zones.zones.cend(), [&](const Zone &z) { return z.name == proposed; }))
            name = proposed;
    }
    zone.name = name;
    cancelPicking();
    ZoneSet changed = m_zones;
    changed.zones << zone;
    // store() has already put the new zone into m_zones, so the size is the row of the last zone,
    // the one just added.
    if (store(changed))
        refreshList(int(m_zones.zones.size()));
}

// Watches the plan widget and the canvas. Outside picking everything passes; during it, presses,
// releases and double clicks on the plan are swallowed, whatever the button, and other events such
// as mouse moves still get through.
bool ZoneTool::eventFilter(QObject *watched, QEvent *event)
{
    if (m_mode == Mode::None)
        return QObject::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    // The second press of a double click arrives as MouseButtonDblClick. It is swallowed without
    // calling planClicked(), so a double click adds one corner, not two. The cast to QMouseEvent
    // below relies on this check.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return QObject::eventFilter(watched, event);
    QWidget *plan = m_window.floorPlanWidget();
    QWidget *canvas = m_window.mapCanvas();
    auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint pos = mouse->position().toPoint();
    const bool onPlan = watched == plan;
    // Without a plan picture, clicks on the canvas itself count as clicks on the plan, unless
    // another child widget than the overlay lies at that spot.
    const bool onBareCanvas = watched == canvas && m_window.floorPlan().picture.isNull() &&
                              (!canvas->childAt(pos) || canvas->childAt(pos) == m_overlay);
    if (!onPlan && !onBareCanvas)
        return QObject::eventFilter(watched, event);
    // While a zone is drawn or moved, a press on the plan does nothing else.
    if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton)
        planClicked(m_window.mapToPlan(onPlan ? plan->mapTo(canvas, pos) : pos));
    return true;
}

// Takes one left click, in plan pixels, one step further in the current mode. Drawing adds a
// corner or closes the zone; moving takes two clicks, the first noting a point and the second
// shifting the zone.
void ZoneTool::planClicked(QPoint planPos)
{
    switch (m_mode) {
    case Mode::None:
        return;
    case Mode::Drawing: {
        if (m_corners.size() >= 3) {
            const QPoint first = m_window.planToMap(m_corners.first());
            // Measured on the map rather than the plan, so the catching distance feels the same at
            // every zoom. The distance is |dx| + |dy|: an offset of 5,3 makes 8 and closes the
            // zone, 5,4 makes 9 and adds a corner.
            if ((first - m_window.planToMap(planPos)).manhattanLength() <= kCloseDistance) {
                finishDrawing();
                return;
            }
        }
        m_corners << planPos;
        if (m_overlay)
            m_overlay->update();
        showPrompt(tr("Zone: %1 corners; click the next, or the first again (or Enter) to close it. Esc cancels.")
                       .arg(m_corners.size()));
        return;
    }
    case Mode::MovingFrom:
        m_moveFrom = planPos;
        m_mode = Mode::MovingTo;
        showPrompt(tr("Move zone: now click where that point goes. Esc cancels."));
        return;
    case Mode::MovingTo: {
        const int index = selectedZone();
        // Only the difference of the two clicks counts. From 100,100 to 130,90 it is 30,-10, so a
        // corner at 40,40 goes to 70,30 and the shape is kept.
        const QPoint by = planPos - m_moveFrom;
        cancelPicking();
        if (index < 0)
            return;
        ZoneSet changed = m_zones;
        for (QPoint &c : changed.zones[index].corners)
            c += by;
        if (store(changed))
            refreshList(index + 1);
        return;
    }
    }
}

void ZoneTool::showPrompt(const QString &text)
{
    MapNote::on(m_window.mapView())->setLine(QStringLiteral("zones"), text);
}

// Asks for surveyor, customer and language, and leaves the rest to writeCertificateFor() once the
// dialog is accepted. A second call while the dialog is open only raises it.
void ZoneTool::writeCertificate()
{
    const LayoutSnapshot &layout = m_window.layoutSnapshot();
    if (layout.file.isEmpty()) {
        m_window.dialogs().showError(&m_window, tr("Save the layout first: the certificate is made from the layout "
                                                   "file and its survey."));
        return;
    }
    if (m_details) {
        m_details->raise();
        m_details->activateWindow();
        return;
    }
    // Who surveyed for whom: the survey report's, remembered for both.
    auto *dialog = new QDialog(&m_window);
    dialog->setObjectName(QStringLiteral("certificateDetails"));
    dialog->setWindowTitle(tr("Hand-over certificate"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const QSettings settings = userSettings();
    auto *surveyor = new QLineEdit(settings.value(kSurveyorKey).toString());
    surveyor->setObjectName(QStringLiteral("certificateSurveyor"));
    auto *customer = new QLineEdit(settings.value(kCustomerKey).toString());
    customer->setObjectName(QStringLiteral("certificateCustomer"));
    auto *form = new QFormLayout(dialog);
    form->addRow(tr("Surveyor:"), surveyor);
    form->addRow(tr("Customer:"), customer);
    // The certificate speaks the interface's language unless the customer reads the other.
    QComboBox *language = makeDocumentLanguageBox(QStringLiteral("certificateLanguage"));
    form->addRow(tr("Language:"), language);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("Write certificate…"));
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    connect(dialog, &QDialog::accepted, this, [this, surveyor, customer, language] {
        // Opened anew because `settings` above is gone by the time this runs: open() returns at
        // once and the user answers later.
        QSettings remembered = userSettings();
        remembered.setValue(kSurveyorKey, surveyor->text().trimmed());
        remembered.setValue(kCustomerKey, customer->text().trimmed());
        writeCertificateFor(surveyor->text().trimmed(), customer->text().trimmed(),
                            chosenLanguage(language));
    });
    m_details = dialog;
    dialog->open();
}

// Prepares the certificate, asks where to save it, then writes it. Preparing comes first, so that
// nobody is asked for a file name when no certificate can be made.
void ZoneTool::writeCertificateFor(const QString &surveyor, const QString &customer, UiLanguage language)
{
    const LayoutSnapshot &layout = m_window.layoutSnapshot();
    if (layout.file.isEmpty())
        return;
    QString error;
    std::optional<CertificateDocument> doc;
    {
        // The zones are judged in the certificate's words (a fix, the positioning figures).
        const LanguageScope certificateLanguage(language);
        doc = prepareCertificate(layout.file, QString(), layout.codePage, &error);
    }
    if (!doc) {
        m_window.dialogs().showError(&m_window, tr("No hand-over certificate can be made:\n\n%1").arg(error));
        return;
    }
    const QFileInfo layoutFile(layout.file);
    std::optional<QString> path;
    // Asks until a name is settled: a cancelled file dialog ends the loop with `path` unset, and a
    // declined replacement opens the file dialog again. For "hall.v2.ini" the proposed name is
    // "hall.v2-certificate.pdf".
    while (const auto answer = m_window.dialogs().saveFile(
               &m_window, layoutFile.absolutePath(), layoutFile.completeBaseName() + QStringLiteral("-certificate.pdf"),
               tr("PDF document (*.pdf)"))) {
        QString chosen = *answer;
        // Done before the check for an existing file, so that the check covers the name really
        // written. "hall" becomes "hall.pdf" and "hall.v2" becomes "hall.v2.pdf", while "hall.PDF"
        // stays as it is.
        if (QFileInfo(chosen).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0)
            chosen += QStringLiteral(".pdf");
        // As Save does: an existing file is replaced only when the user says so (No by default).
        if (!QFileInfo::exists(chosen) ||
            m_window.dialogs().askQuestion(&m_window,
                                           tr("%1\nalready exists.\n\nReplace it with the certificate?")
                                               .arg(QDir::toNativeSeparators(chosen)),
                                           tr("Replace"), tr("Don't replace"))) {
            path = chosen;
            break;
        }
    }
    if (!path)
        return;
    doc->surveyor = surveyor;
    doc->customer = customer;
    doc->date = m_window.clock().localTime();
    bool written;
    {
        const LanguageScope certificateLanguage(language);
        // The namespace is needed: inside the class, the plain name finds the member
        // writeCertificate(), which hides the free function.
        written = korvi::writeCertificate(*path, *doc, &error);
    }
    if (!written)
        m_window.dialogs().showError(&m_window, tr("The hand-over certificate was not written: %1").arg(error));
}

} // namespace korvi
