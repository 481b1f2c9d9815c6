#pragma once

#include <QLabel>
#include <QMap>

class QAbstractScrollArea;

namespace korvi {

// A small note in the lower right corner of the map's visible area, above the map and out of
// the way of the mouse: clicks go through to the map. Features beside the window each keep one
// line in it ("Recording to …", "Replay of … ended"); the note hides when it has no line.
class MapNote : public QLabel
{
    Q_OBJECT
public:
    // The note of `map` (the window's map scroll area), created on first use; owned by `map`.
    static MapNote *on(QAbstractScrollArea *map);

    // Sets the line of `owner`; an empty text takes it away.
    void setLine(const QString &owner, const QString &text);
    QString line(const QString &owner) const { return m_lines.value(owner); }

    static constexpr int kMargin = 6;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit MapNote(QAbstractScrollArea *map);
    void place();

    // The map's viewport, kept from the start: the filter compares against it without asking the
    // map, which may already be half destroyed when its children go.
    QWidget *m_viewport;
    QMap<QString, QString> m_lines;
};

} // namespace korvi
