#pragma once

#include "core/time/instant.h"

#include <QDate>
#include <QTime>
#include <QTimeZone>

namespace velk {

// The wall time of one place at one instant: its calendar fields and its UTC offset, with the
// instant itself. QDateTime cannot stand in: it keeps a zone object, and a local QDateTime
// follows the process zone rather than the one a test or a region asks for.
struct WallTime {
    QDate date;
    QTime time;               // to the millisecond
    int utcOffsetSeconds = 0; // east positive
    qint64 msSinceEpoch = 0;
    int microsecondOfMillisecond = 0;

    // The instant as seen in the zone.
    static WallTime at(const Instant& instant, const QTimeZone& zone);

    int minuteOfDay() const { return time.hour() * 60 + time.minute(); }
    // 1 (Monday) to 7 (Sunday).
    int weekday() const { return date.dayOfWeek(); }
    // The offset in microseconds, for comparisons "to the microsecond".
    qint64 utcOffsetMicroseconds() const { return qint64(utcOffsetSeconds) * 1'000'000; }
    Instant instant() const
    {
        return Instant::fromMicrosecondsSinceEpoch(msSinceEpoch * 1000 + microsecondOfMillisecond);
    }

    friend bool operator==(const WallTime&, const WallTime&) = default;
};

} // namespace velk
