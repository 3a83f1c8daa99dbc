#pragma once

#include "core/time/instant.h"

namespace velk {

// Whole days from the first calendar date to the second, each date read as the instant itself
// reads (its UTC or local wall date); times of day and daylight saving never change the count.
qint64 calendarDaysBetween(const Instant& first, const Instant& second);

} // namespace velk
