#pragma once

#include "monitor/runevents.h"
#include "survey/surveydata.h"

#include <QHash>
#include <deque>

namespace korvi {

// Keeps, for every reader of the run, the TAG 1 reports of the last few seconds, and turns them
// into a survey point when the surveyor clicks where they stand. Fed with the run's events;
// needs no widget.
class SurveyPointTaker
{
public:
    // Reports older than this at the moment a point is taken do not count.
    static constexpr quint32 kWindowMs = 3000;

    // Forgets what was heard and takes the run's readers (in slot order).
    void runStarted(const RunStarted &event);
    void reading(const Reading &event);
    void runStopped();

    bool hasRun() const { return m_running; }
    const QList<RunDevice> &devices() const { return m_devices; }

    // A point at `pos` taken at `now`: for every reader of the run, the newest TAG 1 value heard
    // within the last kWindowMs and the number of reports in that time, or not heard.
    SurveyPoint take(int number, QPoint pos, const EventTime &now) const;

private:
    struct Heard
    {
        quint32 tick;
        int value;
    };

    QList<RunDevice> m_devices;
    QHash<int, std::deque<Heard>> m_heard; // by slot, oldest first
    bool m_running = false;
};

} // namespace korvi
