#include "app/mapcanvas.h"

#include <QChildEvent>
#include <QScrollArea>
#include <QTimer>

#include <algorithm>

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
