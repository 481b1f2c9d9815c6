#include "app/mapcanvas.h"

#include <QChildEvent>
#include <QScrollArea>
#include <QTimer>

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
    QRect extent(QPoint(0, 0), visibleSize());
    for (QObject *o : children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (w && !w->isHidden())
            extent = extent.united(QRect(QPoint(0, 0), w->geometry().bottomRight() + QPoint(1, 1)));
    }
    if (extent.size() != size())
        resize(extent.size());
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

bool MapCanvas::eventFilter(QObject *watched, QEvent *event)
{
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
