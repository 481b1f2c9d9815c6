#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

class QLabel;
class QMenu;
class QShortcut;

namespace korvi {

class MapWindow;

// Setting the scale of the floor plan from the map's right-click menu: "Set plan scale…" asks
// for two clicks on the plan and the distance between them in metres, "Clear plan scale" takes
// the scale away. The window writes the scale into the layout file at once. While the two
// points are being chosen, the map's note says what to click, presses on the plan choose points
// and do nothing else, and Esc gives up.
class PlanScaleTool : public QObject
{
    Q_OBJECT
public:
    explicit PlanScaleTool(MapWindow &window); // owned by the window

    bool isPicking() const { return m_picking; }
    void beginPicking();
    void cancelPicking();
    void clearScale();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addMenuEntries(QMenu *menu);
    void pointChosen(QPoint planPos);
    void showPrompt(const QString &text);

    MapWindow &m_window;
    bool m_picking = false;
    bool m_hasFirst = false;
    QPoint m_first; // in floor plan pixels
    QShortcut *m_cancel = nullptr;
    QPointer<QLabel> m_mark;
};

} // namespace korvi
