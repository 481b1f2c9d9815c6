/*
 * Draws a marker on the map for each located tag and keeps it in step with the run. Switching on
 * goes through follow(), which makes a new TagLocating with a fresh Locator; its positionChanged
 * then leads to show(), which creates, moves or hides the marker of the tag's box. Switching off
 * deletes the TagLocating, and its connections end with it.
 */
#include "survey/locatecontrol.h"

#include "app/mapwindow.h"
#include "session/runsession.h"
#include "survey/surveycontroller.h"
#include "survey/taglocating.h"

#include <QAction>
#include <QDateTime>
#include <QMenu>
#include <QPainter>
#include <QWidget>

namespace korvi {

namespace {

// TAG 1 and TAG 2, as their status boxes stand: upper, lower.
const QColor kTagColours[] = {QColor(0x1f, 0x5f, 0xd0), QColor(0xc0, 0x30, 0xa0)};

// A dot in a circle of the estimate's uncertainty; clicks go through to the map below.
class TagMarker : public QWidget
{
public:
    // `box` must be 1 or 2, as paintEvent() uses it less one as the index into the two colours.
    TagMarker(int box, QWidget *parent) : QWidget(parent), m_box(box)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
        setObjectName(QStringLiteral("tagPosition%1").arg(box));
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c = kTagColours[m_box - 1];
        // Taken as QRectF for the true middle: a widget 18 pixels wide gives 9.0, where
        // QRect::center() would give 8.
        const QPointF centre = QRectF(rect()).center();
        const double r = width() / 2.0 - 1;
        QColor fill = c;
        fill.setAlpha(40);
        p.setPen(QPen(c, 1.5));
        p.setBrush(fill);
        p.drawEllipse(centre, r, r);
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(c);
        p.drawEllipse(centre, 5.0, 5.0);
    }

private:
    int m_box;
};

} // namespace

LocateControl::LocateControl(MapWindow &window, SurveyController *survey)
    : QObject(&window), m_window(window), m_survey(survey)
{
    m_window.addMapMenuProvider([this](QMenu *menu, const QPoint &, int) {
        QAction *show = menu->addAction(tr("Show tag positions"));
        show->setObjectName(QStringLiteral("actionShowTagPositions"));
        show->setCheckable(true);
        // Set before the connection is made, so filling the menu does not call setOn().
        show->setChecked(m_on);
        connect(show, &QAction::toggled, this, &LocateControl::setOn);
    });
}

LocateControl::~LocateControl()
{
    // The markers are children of the map canvas, not of this object, so they would outlive it.
    clearMarkers();
}

QWidget *LocateControl::marker(int box) const
{
    const QPointer<QWidget> m = m_markers.value(box);
    // A marker also counts as not shown while a window or widget above it is hidden.
    return m && m->isVisible() ? m.data() : nullptr;
}

void LocateControl::setOn(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    if (on) {
        follow(m_window.session().isRunning());
    } else {
        // Deleting it clears the QPointer, so locating() already returns nullptr when
        // locatingChanged() is emitted.
        delete m_locating.data();
        clearMarkers();
        emit locatingChanged();
    }
    emit onChanged(on);
}

std::shared_ptr<const Locator> LocateControl::makeLocator() const
{
    // A copy, so the size of the plan on show can replace the saved picture size; that size limits
    // where the locator searches.
    LayoutSnapshot layout = m_window.layoutSnapshot();
    const MapWindow::FloorPlan plan = m_window.floorPlan();
    if (!plan.picture.isNull())
        layout.pictureSize = plan.area.size();
    return std::make_shared<const Locator>(Locator::forSite(layout, m_survey ? m_survey->points() : QList<SurveyPoint>()));
}

void LocateControl::follow(bool running)
{
    // The old one goes first, and its connections with it, so a run is not located twice.
    delete m_locating.data();
    clearMarkers();
    auto *locating = new TagLocating(makeLocator(), this);
    m_locating = locating;
    connect(locating, &TagLocating::positionChanged, this, &LocateControl::show);
    // Each run is located on the site as it is at its Start (a survey taken, the layout saved).
    connect(&m_window.session(), &RunSession::runStarted, locating, [this, locating] {
        clearMarkers();
        locating->setLocator(makeLocator());
    });
    if (running) {
        // The run's start signal has already passed, so its tags and a start time are handed over
        // here.
        const LayoutSnapshot &layout = m_window.layoutSnapshot();
        locating->followSession(m_window.session(), layout.tag1, layout.tag2, QDateTime::currentMSecsSinceEpoch());
    } else {
        locating->followSession(m_window.session());
    }
    emit locatingChanged();
}

void LocateControl::show(const QByteArray &tag, const TagPosition &position)
{
    const int box = m_locating ? m_locating->boxOf(tag) : 0;
    if (box == 0)
        return;
    emit positionShown(box, position);
    // Taken after positionShown() is emitted, so a slot that changes m_markers cannot leave this
    // reference dangling. A box seen for the first time gets a null entry.
    QPointer<QWidget> &marker = m_markers[box];
    if (!position.valid) {
        if (marker)
            marker->hide();
        return;
    }
    if (!marker)
        marker = new TagMarker(box, m_window.mapCanvas());
    // The circle in screen pixels at the map's zoom; the dot alone when the radius is smaller.
    const QPoint centre = position.pos.toPoint();
    // The distance on the map between the centre and a point one radius to its right. If the map
    // shows the plan at half size, 60 plan pixels become 30; the minimum of 8 leaves room for the
    // dot of radius 5.
    const int radius = std::max(8, (m_window.planToMap(centre + QPoint(qRound(position.radius), 0)) -
                                    m_window.planToMap(centre)).x());
    // The extra 2 pixels keep the pen inside the widget: radius 8 gives width 18, from which
    // paintEvent() gets 8 again. The offset of radius + 1 below is half this size and centres the
    // widget on the position.
    marker->setFixedSize(2 * radius + 2, 2 * radius + 2);
    const double ppm = m_window.layoutSnapshot().pixelsPerMetre;
    marker->setToolTip(ppm > 0 ? tr("TAG %1: %2 m, %3 m (within %4 m), %n reader(s)", nullptr, position.readersUsed)
                                     .arg(box)
                                     .arg(position.pos.x() / ppm, 0, 'f', 1)
                                     .arg(position.pos.y() / ppm, 0, 'f', 1)
                                     .arg(position.radius / ppm, 0, 'f', 1)
                               : tr("TAG %1: %2, %3 (within %4 px), %n reader(s)", nullptr, position.readersUsed)
                                     .arg(box)
                                     .arg(qRound(position.pos.x()))
                                     .arg(qRound(position.pos.y()))
                                     .arg(qRound(position.radius)));
    m_window.placeOnMap(marker, centre, -QPoint(radius + 1, radius + 1));
    marker->show();
    marker->raise();
}

void LocateControl::clearMarkers()
{
    // A marker already destroyed with the canvas reads as null here, and deleting null does
    // nothing.
    for (const QPointer<QWidget> &m : m_markers)
        delete m.data();
    m_markers.clear();
}

} // namespace korvi
