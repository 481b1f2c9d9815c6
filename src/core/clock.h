#pragma once

#include <QDateTime>
#include <QtGlobal>

namespace korvi {

// Time source of the window. The millisecond count is a free-running 32-bit counter: callers
// compare readings with unsigned wrap-around arithmetic (`now - then`). Tests replace the clock
// to fix both values.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual quint32 milliseconds() const;
    virtual QDateTime localTime() const;
};

// Milliseconds from `then` to `now` across a wrap of the 32-bit counter.
inline constexpr quint32 elapsedMs(quint32 now, quint32 then)
{
    return now - then;
}

} // namespace korvi
