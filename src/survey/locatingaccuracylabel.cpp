/*
 * Shows in one line how closely the site's survey points are located again, worked out off the GUI
 * thread. refresh() runs at construction and whenever the points change: it copies its inputs,
 * starts a thread and has the result posted back. m_generation ties each result to its request, so
 * a late one from an earlier refresh is dropped.
 */
#include "survey/locatingaccuracylabel.h"

#include "app/mapwindow.h"
#include "survey/locator.h"
#include "survey/surveycontroller.h"

#include <QCoreApplication>
#include <QThread>

namespace korvi {

LocatingAccuracyLabel::LocatingAccuracyLabel(SurveyController *survey, MapWindow *window, QWidget *parent)
    : QLabel(parent), m_survey(survey), m_window(window)
{
    setObjectName(QStringLiteral("coverageLocating"));
    setToolTip(tr("Each survey point left out with every point within 1 m, located from its own readings by "
                  "the readers' models fitted without them, and compared with where it was taken"));
    connect(survey, &SurveyController::pointsChanged, this, &LocatingAccuracyLabel::refresh);
    refresh();
}

void LocatingAccuracyLabel::refresh()
{
    if (!m_survey)
        return;
    const QList<SurveyPoint> points = m_survey->points();
    LayoutSnapshot layout = m_window->layoutSnapshot();
    const MapWindow::FloorPlan plan = m_window->floorPlan();
    if (!plan.picture.isNull())
        layout.pictureSize = plan.area.size();
    // Counted up before the check for no points, so clearing the survey also discards a
    // calculation still under way.
    const int generation = ++m_generation;
    if (points.isEmpty()) {
        m_working = false;
        setText(QString());
        return;
    }
    m_working = true;
    setText(tr("positioning on this site: working it out…"));
    // The thread works on copies and hands its figures back to this label if it is still there
    // and nothing changed since; it deletes itself when done.
    QPointer<LocatingAccuracyLabel> self(this);
    // A newer refresh does not stop this thread; it runs to its end and its result is ignored.
    QThread *thread = QThread::create([self, generation, layout, points] {
        const LocatingAccuracy a = siteLocatingAccuracy(layout, points);
        // With qApp as the receiver the inner function runs in the main thread, where widgets may
        // be touched and the label cannot vanish between the check of `self` and its use.
        QMetaObject::invokeMethod(
            qApp,
            [self, generation, a] {
                if (!self || self->m_generation != generation)
                    return;
                self->m_working = false;
                const QString unit = a.metres ? QStringLiteral("m") : QStringLiteral("px");
                const int decimals = a.metres ? 1 : 0;
                if (a.points == 0)
                    self->setText(tr("positioning on this site: no survey point was heard by any reader"));
                else
                    self->setText(tr("positioning on this site: median %1 %4, p90 %2 %4, from %3 points")
                                      .arg(a.median, 0, 'f', decimals)
                                      .arg(a.p90, 0, 'f', decimals)
                                      .arg(a.points)
                                      .arg(unit));
            },
            Qt::QueuedConnection);
    });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start(QThread::LowPriority);
}

} // namespace korvi
