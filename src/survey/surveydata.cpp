#include "survey/surveydata.h"

#include <algorithm>

namespace korvi {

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
    int best = 0;
    for (const SurveyReading &r : readings)
        best = std::max(best, r.value);
    return best;
}

} // namespace korvi
