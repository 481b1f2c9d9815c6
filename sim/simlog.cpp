/*
 * Writes log lines to stderr, each stamped with the seconds since startNs, which static
 * initialization takes from the same monotonic clock.
 */
#include "simlog.h"

#include <cstdio>
#include <ctime>

namespace korvi::sim {

namespace {
const qint64 startNs = monotonicNs();
}

qint64 monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void logLine(const QString &text)
{
    const double seconds = double(monotonicNs() - startNs) / 1e9;
    std::fprintf(stderr, "[%9.3f] %s\n", seconds, text.toLocal8Bit().constData());
}

} // namespace korvi::sim
