#pragma once

#include <QWidget>

class QScrollArea;

// The surface of the map: holds the floor plan, the markers, the status panels and the caption
// label at absolute positions. It grows with its content, so the scroll area around it shows
// scroll bars when the content is larger than the visible part.
class MapCanvas : public QWidget
{
    Q_OBJECT
public:
    explicit MapCanvas(QScrollArea *view);

    // Size of the visible part of the map (the scroll area's viewport).
    QSize visibleSize() const;
    QScrollArea *view() const { return m_view; }

    // Recomputes the scrollable extent from the children's geometry.
    void updateExtent();

protected:
    void childEvent(QChildEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QScrollArea *m_view;
    bool m_updatePending = false;
    void scheduleUpdate();
};
