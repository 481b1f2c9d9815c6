/*
 * Chooses between a full-screen window and a fixed-size one centred in the work area.
 */
#include "app/windowplacement.h"

namespace korvi {

WindowPlacement placeMainWindow(const QRect &workArea, const QRect &screen)
{
    WindowPlacement p;
    // A work area exactly 1200 wide already goes full screen.
    if (workArea.width() <= kMainOuterSize.width() || workArea.height() <= kMainOuterSize.height()) {
        p.fullScreen = true;
        p.geometry = QRect(QPoint(0, 0), screen.size());
        return p;
    }
    QRect r(QPoint(0, 0), kMainClientSize);
    r.moveCenter(workArea.center());
    p.geometry = r;
    return p;
}

} // namespace korvi
