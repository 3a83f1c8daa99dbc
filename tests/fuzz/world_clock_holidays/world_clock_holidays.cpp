// libFuzzer target for the holiday file reader: the shipped file may be edited by hand, so any
// bytes must give calendars or a HolidayFormatError, never a crash.
#include "features/toolbox/domain/clock/world_clock_holidays.h"

#include <QDate>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const velk::WorldClockHolidays holidays = velk::WorldClockHolidays::parse(bytes);
        const QDate date(2026, 12, 25);
        for (auto it = holidays.calendars().cbegin(); it != holidays.calendars().cend(); ++it) {
            const std::optional<QString> key = it.key();
            (void)holidays.covers(key, date);
            (void)holidays.isMakeupDay(key, date);
            if (const auto holiday = holidays.on(key, date))
                (void)holiday->nameFor(QStringLiteral("en"));
        }
    } catch (const velk::HolidayFormatError&) {
    }
    return 0;
}
