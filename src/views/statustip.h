#pragma once

#include "views/runtrace.h"

#include <QString>

namespace korvi {

// Age of a reading for people: "3 s ago" up to two minutes, then "5 min ago".
QString readingAge(quint32 ageMs);

// Tooltip of a device's status panel during a run: its name, its link and the link's state in
// words, then per tag the last value and its age ("182, 3 s ago") or "not heard". `nowTick` is
// the run clock's current millisecond count.
QString statusToolTip(const RunTrace::Device &device, quint32 nowTick);

} // namespace korvi
