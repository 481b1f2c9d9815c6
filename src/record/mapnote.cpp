/*
 * Shows a small label over a scroll area's viewport, with one line of text per owner. setLine()
 * changes the map of lines and then either hides the label or has place() build its text, size and
 * position again. The event filter calls place() too when the viewport moves or resizes, so the
 * label stays in its corner.
 */
#include "record/mapnote.h"

#include <QAbstractScrollArea>
#include <QEvent>

namespace korvi {

MapNote *MapNote::on(QAbstractScrollArea *map)
{
    if (auto *note = map->findChild<MapNote *>(QString(), Qt::FindDirectChildrenOnly))
        return note;
    return new MapNote(map);
}

MapNote::MapNote(QAbstractScrollArea *map) : QLabel(map), m_viewport(map->viewport())
{
    setObjectName(QStringLiteral("mapNote"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setTextFormat(Qt::PlainText);
    setStyleSheet(
        QStringLiteral("QLabel { background: rgba(32, 32, 32, 200); color: white; padding: 3px 6px; "
                       "border-radius: 3px; }"));
    m_viewport->installEventFilter(this);
    hide();
}

void MapNote::setLine(const QString &owner, const QString &text)
{
    if (text.isEmpty())
        m_lines.remove(owner);
    else
        m_lines.insert(owner, text);
    if (m_lines.isEmpty()) {
        hide();
        return;
    }
    place();
    show();
    // The label and the viewport are siblings, so it has to be on top to be seen.
    raise();
}

bool MapNote::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_viewport && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        place();
    return QLabel::eventFilter(watched, event);
}

void MapNote::place()
{
    // Within the visible part of the map, never wider than it: a long file name is cut in the
    // middle rather than covering the scroll bars.
    const QRect area = m_viewport->geometry();
    // A viewport 300 wide gives 288 here and elides lines to 272; the 16 leaves room for the
    // stylesheet's side padding. The floor of 40 keeps both widths positive in a tiny viewport.
    const int widest = qMax(40, area.width() - 2 * kMargin);
    QStringList lines;
    for (const QString &l : std::as_const(m_lines))
        lines << fontMetrics().elidedText(l, Qt::ElideMiddle, widest - 16);
    setText(lines.join(u'\n'));
    adjustSize();
    resize(qMin(width(), widest), height());
    move(area.right() + 1 - kMargin - width(), area.bottom() + 1 - kMargin - height());
}

} // namespace korvi
