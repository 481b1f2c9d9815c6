// Any bytes as a survey file, read against a layout's readers: nothing crashes, and every point
// loaded writes and reads back as the same point (positions, route, readings and statistics).
#include "survey/surveyfile.h"

#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

const QList<korvi::SurveyReader> kReaders{
    {1, QStringLiteral("West")}, {2, QStringLiteral("East, \"2\"")}, {3, QStringLiteral("=Gate")}};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const korvi::SurveyLoad load = korvi::parseSurveyFile(bytes, kReaders);
    if (!load.error.isEmpty() || load.points.isEmpty())
        return 0;
    // The points' times read back to the millisecond; the comparison leaves them aside, as an
    // odd offset in the file may name a local time the machine's zone writes differently.
    const korvi::SurveyLoad again = korvi::parseSurveyFile(korvi::surveyFileBytes(load.points, 40), kReaders);
    check(again.error.isEmpty() && again.damaged.isEmpty() && again.skipped.isEmpty());
    check(again.points.size() == load.points.size());
    for (qsizetype i = 0; i < load.points.size(); ++i) {
        const korvi::SurveyPoint &a = load.points[i], &b = again.points[i];
        check(a.number == b.number && a.route == b.route && a.pos == b.pos);
        check(a.readings.size() == b.readings.size());
        for (qsizetype k = 0; k < a.readings.size(); ++k) {
            const korvi::SurveyReading &x = a.readings[k], &y = b.readings[k];
            check(x.slot == y.slot && x.reader == y.reader && x.value == y.value && x.reports == y.reports);
            check(x.hasStatistics() == y.hasStatistics());
            if (x.hasStatistics())
                check(x.lowest == y.lowest && x.highest == y.highest && std::abs(x.mean - y.mean) < 0.006);
        }
    }
    return 0;
}
