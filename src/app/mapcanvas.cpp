#include "app/mapcanvas.h"

#include "core/devicerecord.h"

#include <QChildEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVariant>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Where a placed widget's plan point and screen offset are kept: on the widget itself, so they
// go with it when it is deleted.
constexpr char kPlanPoint[] = "korviPlanPoint";
constexpr char kPlanOffset[] = "korviPlanOffset";

qint32 scaled(qint32 plan, double zoom, qint32 extent)
{
    // The first canvas pixel that shows the plan pixel (see toPlan()), so that a canvas pixel
    // taken to the plan and back is the same pixel. 64-bit arithmetic and the bounds a placed
    // widget has at zoom 1.
    return korvi::placeablePosition(qint64(std::ceil(double(plan) * zoom - 0.5)), extent);
}

} // namespace

MapCanvas::MapCanvas(QScrollArea *view) : QWidget(nullptr), m_view(view)
{
    m_view->setWidget(this); // the scroll area owns the canvas
    m_view->setWidgetResizable(false);
    m_view->viewport()->installEventFilter(this);
}

QSize MapCanvas::visibleSize() const
{
    return m_view->viewport()->size();
}

void MapCanvas::updateExtent()
{
    m_updatePending = false;
    // Far edges are summed in 64 bits: a child placed near the end of the 32-bit range must not
    // wrap around to a negative size, which would leave the whole map blank. The canvas grows
    // up to the largest size a widget can have.
    qint64 right = visibleSize().width();
    qint64 bottom = visibleSize().height();
    for (QObject *o : children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (w && !w->isHidden()) {
            right = std::max(right, qint64(w->x()) + w->width());
            bottom = std::max(bottom, qint64(w->y()) + w->height());
        }
    }
    const QSize extent(int(std::min<qint64>(right, QWIDGETSIZE_MAX)),
                       int(std::min<qint64>(bottom, QWIDGETSIZE_MAX)));
    if (extent != size())
        resize(extent);
}

QPoint MapCanvas::toCanvas(QPoint plan) const
{
    if (m_zoom == 1.0)
        return plan;
    return QPoint(scaled(plan.x(), m_zoom, 0), scaled(plan.y(), m_zoom, 0));
}

QSize MapCanvas::toCanvas(QSize planSize) const
{
    if (m_zoom == 1.0)
        return planSize;
    return QSize(std::max(0, scaled(planSize.width(), m_zoom, 0)), std::max(0, scaled(planSize.height(), m_zoom, 0)));
}

QPoint MapCanvas::toPlan(QPoint canvas) const
{
    if (m_zoom == 1.0)
        return canvas;
    // A canvas pixel shows the plan pixel under its centre.
    auto back = [this](int c) {
        return korvi::placeablePosition(qint64(std::floor((double(c) + 0.5) / m_zoom)), 0);
    };
    return QPoint(back(canvas.x()), back(canvas.y()));
}

void MapCanvas::place(QWidget *w, QPoint plan, QPoint offset)
{
    w->setProperty(kPlanPoint, plan);
    w->setProperty(kPlanOffset, offset);
    standAtPlace(w);
}

QPoint MapCanvas::planPoint(const QWidget *w) const
{
    const QVariant v = w->property(kPlanPoint);
    return v.isValid() ? v.toPoint() : toPlan(w->pos());
}

QPoint MapCanvas::planTopLeft(const QWidget *w) const
{
    const QVariant v = w->property(kPlanPoint);
    if (!v.isValid())
        return toPlan(w->pos());
    const QPoint p = v.toPoint() + w->property(kPlanOffset).toPoint();
    return QPoint(korvi::placeablePosition(p.x(), w->width()), korvi::placeablePosition(p.y(), w->height()));
}

void MapCanvas::standAtPlace(QWidget *w) const
{
    const QVariant v = w->property(kPlanPoint);
    if (!v.isValid())
        return;
    const QPoint plan = v.toPoint();
    const QPoint offset = w->property(kPlanOffset).toPoint();
    w->move(korvi::placeablePosition(qint64(scaled(plan.x(), m_zoom, 0)) + offset.x(), w->width()),
            korvi::placeablePosition(qint64(scaled(plan.y(), m_zoom, 0)) + offset.y(), w->height()));
}

void MapCanvas::setZoom(double zoom, QPoint keep)
{
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    if (zoom == m_zoom)
        return;
    QScrollBar *h = m_view->horizontalScrollBar();
    QScrollBar *v = m_view->verticalScrollBar();
    const QSize visible = visibleSize();
    if (keep == QPoint(-1, -1))
        keep = QPoint(h->value() + visible.width() / 2, v->value() + visible.height() / 2);
    // Where `keep` stands in the viewport, and which plan point (in fractions) it shows.
    const QPoint inView(keep.x() - h->value(), keep.y() - v->value());
    const double planX = keep.x() / m_zoom, planY = keep.y() / m_zoom;

    m_zoom = zoom;
    for (QObject *o : children()) {
        if (auto *w = qobject_cast<QWidget *>(o))
            standAtPlace(w);
    }
    emit zoomChanged(m_zoom);
    // The extent first, so the scroll bars can reach the new position.
    updateExtent();
    h->setValue(int(std::lround(planX * m_zoom)) - inView.x());
    v->setValue(int(std::lround(planY * m_zoom)) - inView.y());
}

void MapCanvas::scheduleUpdate()
{
    // Many children move at once during a load or a drag; recompute once per event-loop turn.
    if (m_updatePending)
        return;
    m_updatePending = true;
    QTimer::singleShot(0, this, &MapCanvas::updateExtent);
}

void MapCanvas::childEvent(QChildEvent *event)
{
    if (event->added() && event->child()->isWidgetType())
        event->child()->installEventFilter(this);
    if (event->added() || event->removed())
        scheduleUpdate();
    QWidget::childEvent(event);
}

bool MapCanvas::takeZoomWheel(QWidget *receiver, QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier))
        return false; // the plain wheel scrolls
    emit zoomWheel(event->angleDelta().y(), receiver->mapTo(this, event->position().toPoint()));
    event->accept();
    return true;
}

void MapCanvas::wheelEvent(QWheelEvent *event)
{
    if (!takeZoomWheel(this, event))
        QWidget::wheelEvent(event);
}

bool MapCanvas::eventFilter(QObject *watched, QEvent *event)
{
    // A wheel turned over a marker, a panel or the plan reaches that widget first.
    if (event->type() == QEvent::Wheel && watched->isWidgetType() &&
        (watched == m_view->viewport() || watched->parent() == this))
        return takeZoomWheel(static_cast<QWidget *>(watched), static_cast<QWheelEvent *>(event));
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        if (watched == m_view->viewport() || watched->parent() == this)
            scheduleUpdate();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
