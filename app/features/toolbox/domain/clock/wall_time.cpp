/*
 * Splits an instant into the calendar fields and offset of a zone. QDateTime stops at
 * milliseconds, so the remaining microseconds are kept beside them for instant() to rebuild the
 * exact moment.
 */
#include "features/toolbox/domain/clock/wall_time.h"

#include <QDateTime>

namespace velk {

WallTime WallTime::at(const Instant& instant, const QTimeZone& zone)
{
    const qint64 ms = instant.millisecondsSinceEpoch();
    // An invalid zone reads as UTC.
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(ms, zone.isValid() ? zone : QTimeZone::utc());
    WallTime wall;
    wall.date = moment.date();
    wall.time = moment.time();
    wall.utcOffsetSeconds = moment.offsetFromUtc();
    wall.msSinceEpoch = ms;
    wall.microsecondOfMillisecond = instant.microsecondOfMillisecond();
    return wall;
}

} // namespace velk
