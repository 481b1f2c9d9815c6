#pragma once

#include <QString>

namespace korvi::sim {

// CLOCK_MONOTONIC in nanoseconds: the clock of the report log.
qint64 monotonicNs();

// One line on stderr, stamped with the seconds since the simulator started.
void logLine(const QString &text);

} // namespace korvi::sim
