#pragma once

#include <QPoint>
#include <QWidget>

class QScrollArea;

// The surface of the map: holds the floor plan, the markers, the status panels and the caption
// label at absolute positions. It grows with its content, so the scroll area around it shows
// scroll bars when the content is larger than the visible part.
//
// The map can be zoomed. Positions in the layout (markers, status panels, survey points) are
// floor-plan pixels; the canvas shows them at the zoom, while the widgets standing on it keep
// their on-screen size. This class is the one place that converts between the two: a widget
// placed with place() stands with its plan point at the zoomed position (plus a fixed offset
// in screen pixels) and follows every change of zoom. At zoom 1 plan and canvas coincide.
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

    // --- Zoom ---
    double zoom() const { return m_zoom; }
    // Sets the zoom (clamped to kMinZoom..kMaxZoom) and moves every placed widget to its new
    // position; the plan point under `keep` (canvas coordinates, default: the centre of the
    // visible part) stays under the same spot of the viewport.
    void setZoom(double zoom, QPoint keep = QPoint(-1, -1));
    static constexpr double kMinZoom = 0.01;
    static constexpr double kMaxZoom = 4.0;

    // Plan pixel -> canvas pixel (rounded, kept within the range a widget can stand at).
    QPoint toCanvas(QPoint plan) const;
    // Canvas pixel -> the plan pixel it shows.
    QPoint toPlan(QPoint canvas) const;
    QSize toCanvas(QSize planSize) const;

    // Stands `w` (a child of the canvas) with its plan point `plan` at the zoomed position, moved
    // by `offset` screen pixels, now and after every change of zoom.
    void place(QWidget *w, QPoint plan, QPoint offset = QPoint());
    // The plan point `w` was placed at; for a widget never placed, its position read back.
    QPoint planPoint(const QWidget *w) const;
    // The plan position of `w`'s top-left corner: its plan point plus its offset unscaled, which
    // is its position at zoom 1.
    QPoint planTopLeft(const QWidget *w) const;

signals:
    // The zoom changed; placed widgets already stand at their new positions.
    void zoomChanged(double zoom);
    // Ctrl + wheel over the map (the canvas, anything on it, or the empty view around it):
    // `angleDelta` as the wheel gives it (120 a notch), `canvasPos` where the pointer is.
    void zoomWheel(int angleDelta, QPoint canvasPos);

protected:
    void childEvent(QChildEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QScrollArea *m_view;
    bool m_updatePending = false;
    double m_zoom = 1.0;
    void scheduleUpdate();
    void standAtPlace(QWidget *w) const;
    bool takeZoomWheel(QWidget *receiver, QWheelEvent *event);
};
