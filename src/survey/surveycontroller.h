#pragma once

#include "survey/pointtaker.h"
#include "survey/surveydata.h"

#include <QObject>
#include <QPointer>
#include <memory>

class QLabel;
class QMenu;
class QShortcut;
class TfrmMain;

namespace korvi {

class CoverageWindow;
class RunEventSource;

// The coverage survey beside the main window. It adds "Start survey" / "Stop survey", "Undo
// last point" and "Coverage map" to the map's right-click menu. While a survey is on, a left
// click on the floor plan takes a point where the surveyor stands from what the readers heard
// of TAG 1 in the last seconds, shows it as a numbered dot and appends it to the layout's survey
// file. Ctrl+Z removes the newest point. Nothing of the window's own mouse handling changes, and
// without a survey the controller does nothing at all with clicks.
class SurveyController : public QObject
{
    Q_OBJECT
public:
    explicit SurveyController(TfrmMain *window);
    ~SurveyController() override;

    // Follows the events of a run: the readings feed the points. The window's runs are followed
    // from their start on; this is for other sources.
    void followRun(RunEventSource *source);

    bool isSurveying() const { return m_surveying; }
    const QList<SurveyPoint> &points() const { return m_points; }
    // Readers of the current layout: slot and name.
    QList<SurveyReader> layoutReaders() const;
    // The coverage map window, once opened.
    CoverageWindow *coverageWindow() const;

    void startSurvey();
    void stopSurvey();
    void undoLastPoint();
    // Takes a point at `mapPos` on the map canvas exactly as a left click there would: only while
    // a survey is on, and only where such a click lands on the floor plan itself (not beside it,
    // not on a status panel, a marker or a dot). An empty text when the point was taken and saved,
    // else why not (or why it is not in the file). For taking points from elsewhere than the
    // mouse (a phone's browser).
    QString takePointAt(QPoint mapPos);
    void showCoverageMap();

signals:
    void pointsChanged();
    // A survey was started or stopped.
    void surveyingChanged(bool surveying);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addMenuEntries(QMenu *menu);
    void runStarted(const RunStarted &event);
    void reading(const Reading &event);
    void runStopped();
    void takePoint(QPoint pos);
    // Loads the survey file of the current layout when the layout changed since the last load.
    void loadForLayout();
    void showDots();
    void clearDots();
    void saveAll();

    TfrmMain *m_window;
    SurveyPointTaker m_taker;
    QList<SurveyPoint> m_points;
    QString m_layoutPath; // the layout the points belong to
    bool m_loaded = false;
    bool m_surveying = false;
    bool m_unsaved = false; // the file misses points after a failed write; the next write rewrites it
    QShortcut *m_undo = nullptr;
    QList<QPointer<QLabel>> m_dots;
    std::unique_ptr<CoverageWindow> m_coverage;
};

} // namespace korvi
