/*
 * Compares dates alone, so 23:59 to 00:01 the next day counts 1, and an earlier second date gives
 * a negative count.
 */
#include "features/toolbox/domain/calendar_days.h"

namespace velk {

qint64 calendarDaysBetween(const Instant& first, const Instant& second)
{
    return first.toDateTime().date().daysTo(second.toDateTime().date());
}

} // namespace velk
