#include "core/clock.h"

#include <chrono>

namespace korvi {

quint32 Clock::milliseconds() const
{
    // Truncation to 32 bits is intended: the count wraps about every 49.7 days.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<quint32>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

QDateTime Clock::localTime() const
{
    return QDateTime::currentDateTime();
}

} // namespace korvi
