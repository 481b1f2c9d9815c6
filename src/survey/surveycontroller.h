#pragma once

#include "survey/pointtaker.h"
#include "survey/surveydata.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

class QLabel;
class QMenu;
class QMessageBox;
class QShortcut;

namespace korvi {

class CoverageWindow;
class MapWindow;
class RunSession;
class SurveyLock;

// The coverage survey beside the main window. It adds "Start survey" / "Stop survey", "Walk
// route" / "End route", "Undo last point" and "Coverage map" to the map's right-click menu.
// While a survey is on, a left click on the floor plan takes a point where the surveyor stands
// from what the readers heard of TAG 1 in the last seconds, shows it as a numbered dot and
// appends it to the layout's survey file (without a floor plan, a click anywhere on the map
// counts). Ctrl+Z removes the newest point. Nothing of the window's own mouse handling changes,
// and without a survey the controller does nothing at all with clicks.
//
// Walking a route, the surveyor clicks where they set off and then at every turn as they reach
// it. Each stretch between two clicks becomes samples of about half a second of walking, placed
// along it in proportion to their time (a second click at the same place is standing there);
// they are appended to the survey file as the stretch ends, numbered on with the points, with
// the route's number. Ctrl+Z takes the last stretch back, while walking and after.
//
// The survey file is only ever appended to or has the newest point's rows taken out: rows the
// controller left out at loading stay as they are, and a file it cannot read is not written at
// all (the survey goes into a new file beside it). While a window surveys, it holds the layout's
// survey lock, so a second window does not number points into the same file. When the file
// cannot be written (read-only folder, full disk) the points stay in the window, the user is
// told once without a blocking box, "Save survey as…" writes them to another file, and closing
// the window asks before points that are not on disk are lost.
class SurveyController : public QObject
{
    Q_OBJECT
public:
    explicit SurveyController(MapWindow &window); // owned by the window
    ~SurveyController() override;

    bool isSurveying() const { return m_surveying; }
    const QList<SurveyPoint> &points() const { return m_points; }
    // The file the points go into.
    const QString &filePath() const { return m_filePath; }
    // Points taken that are not in the file yet, because writing it failed.
    qsizetype unsavedCount() const { return m_points.size() - m_savedCount; }
    // Readers of the current layout (its snapshot): slot and name.
    QList<SurveyReader> layoutReaders() const;
    // The coverage map window, once opened.
    CoverageWindow *coverageWindow() const;

    void startSurvey();
    void stopSurvey();
    void undoLastPoint();
    // Walking a route: between these, clicks on the plan mark the route's turns.
    void startRoute();
    void endRoute();
    bool isWalking() const { return m_walking; }
    // Takes a point at the floor-plan pixel `planPos` exactly as a left click there would: only while
    // a survey is on, and only where such a click lands on the floor plan itself (not beside it,
    // not on a status panel, a marker or a dot). None when the point was taken and saved, else
    // why not (or why it is not in the file). For taking points from elsewhere than the mouse (a
    // phone's browser, which words the reason in the phone's language).
    enum class PointRefusal { None, NoSurvey, RunStopped, OutsideMap, OutsidePlan, ReaderOrPointThere, NotSaved };
    PointRefusal takePointAt(QPoint planPos);
    void showCoverageMap();
    // Asks for a file and writes every point into it; the survey goes on in that file. True when
    // the points were written.
    bool saveSurveyAs();

signals:
    void pointsChanged();
    // A survey was started or stopped.
    void surveyingChanged(bool surveying);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addMenuEntries(QMenu *menu);
    // The window's session's runs, from their start on: the readings feed the points.
    void followSession(RunSession &session);
    void runStarted(const RunStarted &event);
    void reading(const Reading &event);
    void runStopped();
    void takePoint(QPoint pos);
    // A click of the route being walked: its start, or the end of a stretch.
    void routeClick(QPoint pos, const EventTime &now);
    // Takes the newest point, or the last stretch when the newest points are its samples, out
    // of the file and the map.
    bool undoLast();
    void showRoutePrompt();
    EventTime now() const;
    // Loads the survey file of the current layout when the layout changed since the last load;
    // a layout that now names another floor plan has its survey set aside first.
    void loadForLayout();
    // The layout was saved (or changed on disk) with another floor plan than the survey was
    // taken on: the survey file is renamed after the old plan, never deleted, and the layout's
    // survey starts anew. While another window surveys the file it stays as it is, this window
    // shows none of its points, and it is set aside at the next load or survey start here.
    void setAsideForNewPlan();
    // Reads the layout's survey file into the points. With `onlyNews`, says nothing when the
    // findings are what was said last time.
    void readSurveyFile(bool onlyNews);
    // Writes the points not in the file yet; tells the user once when that fails.
    bool saveUnsaved();
    // Before points not on disk are dropped: asks to save them elsewhere. True when they may go.
    bool mayDropUnsaved(const QString &why, const QString &dropText);
    // A message that does not block the window or the run; replaces the previous one.
    void tell(const QString &text);
    void showDots();
    void clearDots();

    MapWindow &m_window;
    SurveyPointTaker m_taker;
    QList<SurveyPoint> m_points;
    QString m_layoutPath;        // the layout the points belong to
    QString m_surveyPlan;        // the floor plan (picture name) the survey file was taken on
    bool m_setAsidePending = false; // the survey file is of m_surveyPlan, not of the plan on show
    QString m_filePath;          // the file they go into
    bool m_savedAs = false;      // m_filePath was chosen with "Save survey as…"
    qsizetype m_savedCount = 0;  // the points before this index are in the file
    int m_lastLeftOutNumber = 0; // highest point number of the file's rows that were left out
    QString m_lastLoadMessage;
    bool m_loaded = false;
    bool m_surveying = false;
    bool m_failureTold = false; // the user knows that writing fails; said again after a success
    std::unique_ptr<SurveyLock> m_lock;
    QShortcut *m_undo = nullptr;
    QList<QPointer<QLabel>> m_dots;
    QPointer<QMessageBox> m_message;
    std::unique_ptr<CoverageWindow> m_coverage;

    // The route being walked, and the stretches walked this session, newest last: their samples
    // and where and when each began, so Ctrl+Z can take one back and walk on from its start.
    struct Stretch
    {
        int route = 0;
        int firstNumber = 0;
        int lastNumber = 0;
        QPoint start;
        EventTime startTime;
    };
    bool m_walking = false;
    int m_route = 0;
    std::optional<QPoint> m_routeAt; // the last click of the route being walked
    EventTime m_routeAtTime;
    QList<Stretch> m_stretches;
    bool m_pointsOnlyFile = false; // the survey file has the first version's eight columns
};

} // namespace korvi
