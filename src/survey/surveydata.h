#pragma once

#include <QList>
#include <QPoint>
#include <QString>
#include <QtGlobal>

namespace korvi {

// A reader of the layout as the survey knows it: its slot and its name. Survey files match
// readers by both, so a renamed or moved reader does not inherit another's measurements.
struct SurveyReader
{
    int slot = 0;
    QString name;
};

// Which value of a reading a coverage map shows: the newest of the point's window (as points
// were taken first), the mean of the window, or its lowest (the pessimistic view).
enum class SurveyMeasure { Newest, Mean, Lowest };

// What one reader heard of TAG 1 when a survey point was taken: the newest value of the last
// few seconds, how many reports came in that time, and the mean, lowest and highest of their
// values; or nothing (`value` -1, `reports` 0). A survey file written before the window's
// statistics were kept gives only the newest value: then mean, lowest and highest are -1 and
// measured() falls back to the newest value.
struct SurveyReading
{
    int slot = 0;
    QString reader;
    int value = -1; // 0..255, or -1 for not heard
    int reports = 0;
    double mean = -1; // of the window's values; -1 when not heard or not known
    int lowest = -1;
    int highest = -1;

    bool heard() const { return value >= 0; }
    bool hasStatistics() const { return heard() && mean >= 0 && lowest >= 0 && highest >= 0; }
    // The value of `measure`; -1 when not heard. Without statistics, the newest value.
    double measured(SurveyMeasure measure) const;
};

// One place where the surveyor stood: its position on the floor plan in picture pixels, when,
// and what each reader of the run heard there. A reader without an entry was not measured at
// this point (not in the layout then), which is different from not hearing the tag.
struct SurveyPoint
{
    int number = 0; // 1, 2, ... in the order taken
    // 0 for a point taken standing; else the number (1, 2, ...) of the walked route this point
    // is a sample of: its readings are those of its stretch of the walk (about 0.5 s of walking).
    int route = 0;
    QPoint pos;
    qint64 wallMs = 0; // milliseconds since the epoch, UTC
    QList<SurveyReading> readings;

    int heardCount() const;
    // The reading of `slot`, or nullptr when that reader was not measured here.
    const SurveyReading *readingOf(int slot) const;
    // Strongest value any reader heard here; 0 when none heard the tag (a measured hole);
    // -1 when no reader was measured at all.
    int bestValue() const;
};

} // namespace korvi
