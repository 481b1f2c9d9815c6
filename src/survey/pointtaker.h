#pragma once

#include "monitor/runevents.h"
#include "survey/surveydata.h"

#include <QHash>
#include <deque>
#include <optional>

namespace korvi {

// Keeps, for every reader of the run, the TAG 1 reports of the last few seconds, and turns them
// into a survey point when the surveyor clicks where they stand: per reader the number of
// reports, the newest value and the mean, lowest and highest of the window. While a route is
// walked, it keeps every report since the route's last click too, and turns the stretch from
// that click to the next into samples along it. Fed with the run's events; needs no widget.
class SurveyPointTaker
{
public:
    // Reports older than this at the moment a point is taken do not count.
    static constexpr quint32 kWindowMs = 3000;
    // A walked stretch is cut into samples of about this much walking.
    static constexpr quint32 kSampleMs = 500;
    // Reports kept per reader while a route is walked: over 7 minutes of a reader at 440
    // reports/s, and a bound on memory (about 1.6 MB per reader) for a route never ended.
    static constexpr size_t kMaxKept = 200000;

    // Forgets what was heard and takes the run's readers (in slot order).
    void runStarted(const RunStarted &event);
    void reading(const Reading &event);
    void runStopped();

    bool hasRun() const { return m_running; }
    const QList<RunDevice> &devices() const { return m_devices; }

    // A point at `pos` taken at `now`: for every reader of the run, what it heard of TAG 1
    // within the last kWindowMs (not heard when nothing).
    SurveyPoint take(int number, QPoint pos, const EventTime &now) const;

    // Keeps every report from `tick` on (the start of a route), however long ago that gets, up
    // to kMaxKept reports per reader; nothing: back to the last kWindowMs.
    void keepFrom(std::optional<quint32> tick);

    // The samples of a stretch walked from `from` (clicked at `start`) to `to` (clicked at
    // `end`) at an even pace: the stretch's time cut into equal parts of about kSampleMs, each
    // a point numbered from `firstNumber` on with route `route`, placed where the walker was at
    // the middle of its part and holding what every reader heard during it. The same place
    // twice is standing still there. At least one sample, even for a stretch shorter than
    // kSampleMs.
    QList<SurveyPoint> takeStretch(int firstNumber, int route, QPoint from, const EventTime &start, QPoint to,
                                   const EventTime &end) const;

private:
    struct Heard
    {
        quint32 tick;
        int value;
    };

    // What each reader of the run heard in the part of the clock from `since` (exclusive with
    // `sinceExclusive`) to `until` (inclusive): ticks as ages back from `until`.
    QList<SurveyReading> readingsBetween(quint32 since, quint32 until, bool sinceExclusive) const;

    QList<RunDevice> m_devices;
    QHash<int, std::deque<Heard>> m_heard; // by slot, oldest first
    std::optional<quint32> m_keepFrom;
    bool m_running = false;
};

} // namespace korvi
