#pragma once

#include "features/toolbox/domain/clock/world_clock_holidays.h"

#include <QCoroTask>
#include <QString>

namespace velk {

// Where the shipped holiday file lies under the assets folder. The file is typed in from the
// official calendars of the clock cities' countries and regions; lunar and sighted dates (China,
// Korea, India, the Emirates) and China's working weekends are only known a year ahead, so it
// needs an update every year, and a year is listed under "years" only once its calendar is
// complete.
QString worldClockHolidaysPath(const QString& assetsPath);

// Reads and parses the holiday file off the UI thread. A file that cannot be read, or text that is
// not JSON, gives no calendars; JSON of the wrong shape fails with HolidayFormatError. Every
// caller treats a failed or unfinished load like no calendars.
QCoro::Task<WorldClockHolidays> loadWorldClockHolidays(QString path);

} // namespace velk
