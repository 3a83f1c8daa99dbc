#pragma once

#include "features/toolbox/domain/clock/world_clock_holidays.h"

#include <QCoroTask>
#include <QString>

namespace velk {

// Where the shipped holiday file lies under the assets folder.
QString worldClockHolidaysPath(const QString& assetsPath);

// Reads and parses the holiday file off the UI thread. A file that cannot be read, or text that is
// not JSON, gives no calendars; JSON of the wrong shape fails with HolidayFormatError. Every
// caller treats a failed or unfinished load like no calendars.
QCoro::Task<WorldClockHolidays> loadWorldClockHolidays(QString path);

} // namespace velk
