/*
 * Turns two clicks on the floor plan and a typed distance into a plan scale, with an event filter
 * driving a small state machine. beginPicking() switches it on, eventFilter() takes each left
 * press on the plan, and pointChosen() keeps the first point, then on the second asks for the
 * metres and hands the scale to the window. Picking ends only through cancelPicking(), so the
 * flags, the Esc shortcut, the note and the mark are reset together.
 */
#include "survey/planscaletool.h"

#include "app/filedialogs.h"
#include "app/mapwindow.h"
#include "layout/layoutsnapshot.h"
#include "record/mapnote.h"
#include "survey/planscale.h"

#include <QLabel>
#include <QLineF>
#include <QMenu>
#include <QMouseEvent>
#include <QShortcut>

namespace korvi {

namespace {

// Odd, so the mark has a middle pixel: 11 / 2 = 5 pixels lie on each side of it.
constexpr int kMarkSize = 11;

} // namespace

PlanScaleTool::PlanScaleTool(MapWindow &window) : QObject(&window), m_window(window)
{
    m_window.addMapMenuProvider([this](QMenu *menu, const QPoint &, int) { addMenuEntries(menu); });
    m_window.floorPlanWidget()->installEventFilter(this);
    m_window.mapCanvas()->installEventFilter(this);
    m_cancel = new QShortcut(QKeySequence(Qt::Key_Escape), &m_window);
    m_cancel->setContext(Qt::WindowShortcut);
    // Enabled only while points are chosen; otherwise it would take Esc from the rest of the
    // window.
    m_cancel->setEnabled(false);
    connect(m_cancel, &QShortcut::activated, this, &PlanScaleTool::cancelPicking);
    // Points of one layout's plan do not measure another's.
    connect(&m_window, &MapWindow::layoutLoaded, this, &PlanScaleTool::cancelPicking);
}

void PlanScaleTool::addMenuEntries(QMenu *menu)
{
    const LayoutSnapshot &layout = m_window.layoutSnapshot();
    menu->addAction(tr("Set plan scale…"), this, &PlanScaleTool::beginPicking);
    QAction *clear =
        menu->addAction(layout.hasPlanScale() ? tr("Clear plan scale (%1 pixels per metre)")
                                                    .arg(formatPixelsPerMetre(layout.pixelsPerMetre))
                                              : tr("Clear plan scale"),
                        this, &PlanScaleTool::clearScale);
    clear->setEnabled(layout.hasPlanScale());
}

void PlanScaleTool::beginPicking()
{
    // Checked before the first click, so nobody picks two points for a scale that has no file to
    // go to.
    if (m_window.layoutSnapshot().file.isEmpty()) {
        m_window.dialogs().showError(
            &m_window, tr("Save the layout first: the plan scale is kept in the layout file."));
        return;
    }
    m_picking = true;
    // Choosing the menu entry again halfway starts over: the first point is dropped with its mark.
    // The QPointer is null once the label is gone, and deleting null does nothing.
    m_hasFirst = false;
    delete m_mark.data();
    m_cancel->setEnabled(true);
    showPrompt(
        tr("Plan scale: click the first of two points a known distance apart. Esc cancels."));
}

// Also runs when nothing is being picked, as after a layout is loaded, so each step must be
// harmless when repeated.
void PlanScaleTool::cancelPicking()
{
    m_picking = false;
    m_hasFirst = false;
    m_cancel->setEnabled(false);
    showPrompt(QString());
    delete m_mark.data();
}

void PlanScaleTool::clearScale()
{
    const LayoutSnapshot &layout = m_window.layoutSnapshot();
    if (!layout.hasPlanScale())
        return;
    if (!m_window.dialogs().askQuestion(
            &m_window,
            tr("Clear the plan scale of %1 (%2 pixels per metre)?")
                .arg(layout.fileName(), formatPixelsPerMetre(layout.pixelsPerMetre)),
            tr("Clear"), tr("Keep")))
        return;
    QString error;
    // A scale of 0 stands for none.
    if (!m_window.setPlanScale(0, &error))
        m_window.dialogs().showError(&m_window,
                                     tr("The plan scale was not cleared.\n\n%1").arg(error));
}

bool PlanScaleTool::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_picking)
        return QObject::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    // Other events, such as moves and the wheel, keep their usual effect during picking.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick)
        return QObject::eventFilter(watched, event);
    QWidget *plan = m_window.floorPlanWidget();
    QWidget *canvas = m_window.mapCanvas();
    // The cast relies on the type check above: these three types are all mouse events.
    auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint pos = mouse->position().toPoint();
    // The floor plan, or without a picture the bare canvas; presses on markers and panels are
    // theirs.
    const bool onPlan = watched == plan;
    // childAt() is null only where no child widget lies under the pointer. With a picture loaded,
    // the canvas around the plan does not count as plan.
    const bool onBareCanvas =
        watched == canvas && m_window.floorPlan().picture.isNull() && !canvas->childAt(pos);
    if (!onPlan && !onBareCanvas)
        return QObject::eventFilter(watched, event);
    // While points are chosen, a press on the plan does nothing else (no survey point).
    if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton)
        pointChosen(m_window.mapToPlan(onPlan ? plan->mapTo(canvas, pos) : pos));
    // Releases, double clicks and other buttons on the plan are swallowed too. The second press of
    // a double click arrives as MouseButtonDblClick, so it does not choose a point.
    return true;
}

void PlanScaleTool::pointChosen(QPoint planPos)
{
    if (!m_hasFirst) {
        m_first = planPos;
        m_hasFirst = true;
        delete m_mark.data();
        auto *mark = new QLabel(m_window.mapCanvas());
        mark->setObjectName(QStringLiteral("planScaleMark"));
        mark->setFixedSize(kMarkSize, kMarkSize);
        mark->setStyleSheet(QStringLiteral("QLabel { background: #ffd000; border: 2px solid black; "
                                           "border-radius: %1px; }")
                                .arg(kMarkSize / 2));
        // The mark must not take the second click when both points are close.
        mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Centred on the chosen plan pixel at any zoom.
        m_window.placeOnMap(mark, planPos, -QPoint(kMarkSize / 2, kMarkSize / 2));
        // A child added to a visible parent stays hidden until shown; raising puts it above the
        // plan.
        mark->show();
        mark->raise();
        m_mark = mark;
        showPrompt(tr("Plan scale: now click the second point. Esc cancels."));
        return;
    }
    const QPoint first = m_first;
    // Picking ends before any dialog opens, so neither the filter nor Esc acts on it meanwhile.
    // The first point is copied out beforehand, so the rest does not depend on the tool's state.
    cancelPicking();
    const double pixels = QLineF(first, planPos).length();
    // From (10,10), a click at (11,11) is 1.41 pixels away and refused, while (12,10) is 2 away
    // and accepted.
    if (pixels < 2) {
        m_window.dialogs().showError(
            &m_window,
            tr("Both clicks were at the same place. Choose \"Set plan scale…\" again and "
                           "click two points some distance apart, e.g. the ends of a wall."));
        return;
    }
    const std::optional<double> metres = m_window.dialogs().askNumber(
        &m_window,
        tr("Distance between the two points in metres (%1 pixels on the plan):")
            .arg(qRound(pixels)),
        1.0, 0.01, 100000, 2);
    if (!metres)
        return;
    // 200 pixels for 5 m give 40 pixels per metre; 300 pixels for 100000 m give 0.003, below the
    // minimum, so nothing. setPlanScale() is then not called, which is why the error text is
    // filled in beforehand.
    const std::optional<double> scale = pixelsPerMetreBetween(first, planPos, *metres);
    QString error =
        tr("%1 pixels for %2 m is no usable plan scale.").arg(qRound(pixels)).arg(*metres);
    if (!scale || !m_window.setPlanScale(*scale, &error))
        m_window.dialogs().showError(&m_window,
                                     tr("The plan scale was not set.\n\n%1").arg(error));
}

void PlanScaleTool::showPrompt(const QString &text)
{
    // The map's note, in the corner of the visible map: clicks go through it to the plan.
    MapNote::on(m_window.mapView())->setLine(QStringLiteral("planScale"), text);
}

} // namespace korvi
