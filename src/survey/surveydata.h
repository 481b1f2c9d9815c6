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

// What one reader heard of TAG 1 when a survey point was taken: the newest value of the last
// few seconds and how many reports came in that time, or nothing (`value` -1, `reports` 0).
struct SurveyReading
{
    int slot = 0;
    QString reader;
    int value = -1; // 0..255, or -1 for not heard
    int reports = 0;

    bool heard() const { return value >= 0; }
};

// One place where the surveyor stood: its position on the floor plan in picture pixels, when,
// and what each reader of the run heard there. A reader without an entry was not measured at
// this point (not in the layout then), which is different from not hearing the tag.
struct SurveyPoint
{
    int number = 0; // 1, 2, ... in the order taken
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
