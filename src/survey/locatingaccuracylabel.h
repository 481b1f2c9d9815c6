#pragma once

// The coverage window's line on how well tags are located on this site, from the site's own
// survey ("positioning on this site: median 1.4 m, p90 3.1 m, from 57 points"): each point left
// out with its neighbours and located from its own readings. Worked out in the background each
// time the points change, as it fits the readers' models once per point.

#include <QLabel>
#include <QPointer>

namespace korvi {

class MapWindow;
class SurveyController;

class LocatingAccuracyLabel : public QLabel
{
    Q_OBJECT
public:
    LocatingAccuracyLabel(SurveyController *survey, MapWindow *window, QWidget *parent = nullptr);

    // Works the figures out again from the survey's points now.
    void refresh();
    bool isWorking() const { return m_working; }

private:
    QPointer<SurveyController> m_survey;
    MapWindow *m_window;
    int m_generation = 0;
    bool m_working = false;
};

} // namespace korvi
