/*
 * Computes a survey point's figures from its readings afresh on each call, keeping -1 apart from a
 * real 0.
 */
#include "survey/surveydata.h"

#include <algorithm>

namespace korvi {

double SurveyReading::measured(SurveyMeasure measure) const
{
    if (!heard())
        return -1;
    if (hasStatistics()) {
        switch (measure) {
        case SurveyMeasure::Newest:
            // Leaves for the final return, which also serves readings without statistics.
            break;
        case SurveyMeasure::Mean:
            return mean;
        case SurveyMeasure::Lowest:
            return lowest;
        }
    }
    return value;
}

int SurveyPoint::heardCount() const
{
    return int(
        std::count_if(readings.begin(), readings.end(), [](const SurveyReading &r) { return r.heard(); }));
}

const SurveyReading *SurveyPoint::readingOf(int slot) const
{
    for (const SurveyReading &r : readings) {
        if (r.slot == slot)
            return &r;
    }
    return nullptr;
}

int SurveyPoint::bestValue() const
{
    if (readings.isEmpty())
        return -1;
    // Starting at 0 hides the -1 of unheard readings: -1 and 40 give 40, -1 and -1 give 0.
    int best = 0;
    for (const SurveyReading &r : readings)
        best = std::max(best, r.value);
    return best;
}

} // namespace korvi
