/*
 * Reads the system's clock, as microseconds since the epoch marked UTC, and its time zone, afresh
 * on each call.
 */
#include "core/time/clock.h"

#include <chrono>

namespace velk {

Instant SystemClock::now() const
{
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return Instant::fromMicrosecondsSinceEpoch(
        std::chrono::duration_cast<std::chrono::microseconds>(since).count(), Instant::Utc);
}

QTimeZone SystemClock::localZone() const
{
    return QTimeZone::systemTimeZone();
}

} // namespace velk
