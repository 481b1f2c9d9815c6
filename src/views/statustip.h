#pragma once

#include "session/runsummary.h"

#include <QString>

namespace korvi {

// Age of a reading for people: "3 s ago" up to two minutes, then "5 min ago".
QString readingAge(quint32 ageMs);

// A device's link for people: "COM3 → /dev/ttyUSB0" for a serial link whose device is known,
// else the link as the layout names it.
QString linkWithDevice(const DeviceFigures &device);
// A device's link state for people: the state in words, "port missing: PATH" with the path that
// was tried, and the way out for a serial device the user may not open.
QString linkStateText(const DeviceFigures &device);

// Tooltip of a device's status panel during a run: its name, its link and the link's state in
// words, then per tag the last value and its age ("182, 3 s ago") or "not heard". `nowTick` is
// the run clock's current millisecond count.
QString statusToolTip(const DeviceFigures &device, quint32 nowTick);

} // namespace korvi
