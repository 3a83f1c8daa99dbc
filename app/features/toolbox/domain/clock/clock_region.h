#pragma once

#include "features/toolbox/domain/clock/wall_time.h"
#include "features/toolbox/domain/clock/world_clock_city.h"
#include "features/toolbox/domain/clock/world_clock_holidays.h"

#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace velk {

class AppLocalizations;
struct DashboardLocation;

// Where people of a place stand in their day.
enum class WorkStatus { beforeWork, working, afterWork, dayOff, holiday };

// The day phases; lateNight and earlyNight count as night.
enum class ClockLight { lateNight, dawn, morning, noon, afternoon, dusk, earlyNight };

ClockLight clockLightAt(const WallTime& time);
inline bool isNightLight(ClockLight light)
{
    return light == ClockLight::lateNight || light == ClockLight::earlyNight;
}

// Office hours of a place without a clock city, in minutes after midnight.
inline constexpr int defaultOfficeStartMinute = 540;
inline constexpr int defaultOfficeEndMinute = 1080;

// The clock of one place: the zone its wall time is read in (none: the device's own time), the
// clock city that gives its office hours, and the key of its holiday calendar. A cheap value,
// made anew at every tick.
class ClockRegion {
public:
    struct Args {
        std::optional<WorldClockCity> city;
        // A country or subdivision code.
        std::optional<QString> country;
        // An IANA id; one the zone database lacks leaves the region on device time.
        std::optional<QString> zoneId;
    };

    explicit ClockRegion(WorldClockHolidays holidays = {}, Args args = {});

    static ClockRegion forCity(WorldClockCity city, WorldClockHolidays holidays = {});
    // The device's own clock for the country of the device's locale: the country is its holiday
    // key only while a clock city of that country runs on the device's current offset.
    static ClockRegion device(const std::optional<QString>& countryCode, const Instant& now,
                              WorldClockHolidays holidays,
                              const QTimeZone& localZone = QTimeZone::systemTimeZone());

    const std::optional<QTimeZone>& zone() const { return m_zone; }
    const std::optional<WorldClockCity>& city() const { return m_city; }
    const std::optional<QString>& holidayKey() const { return m_holidayKey; }
    const WorldClockHolidays& holidays() const { return m_holidays; }

    int officeStartMinute() const;
    int officeEndMinute() const;

    // The wall time at the instant: in the region's zone, else in the device's.
    WallTime timeAt(const Instant& instant, const QTimeZone& localZone = QTimeZone::systemTimeZone()) const;
    WorkStatus statusAt(const WallTime& time) const;
    bool isWorkDay(const WallTime& time) const;
    bool hasHolidayData(const WallTime& time) const;
    std::optional<ClockHoliday> holidayOn(const WallTime& time) const;

private:
    std::optional<QTimeZone> m_zone;
    std::optional<WorldClockCity> m_city;
    std::optional<QString> m_holidayKey;
    WorldClockHolidays m_holidays;
};

// The region of a located or chosen place (none: device time without a holiday key).
ClockRegion regionForPlace(const std::optional<DashboardLocation>& location, WorldClockHolidays holidays);

// "UTC+09:00", "UTC−03:30" (with U+2212); the offset truncated to whole minutes.
QString clockOffset(const WallTime& time);
// Hour and minute in the locale's time-of-day form, or "HH:mm" when 24-hour time is asked for.
QString formatClockTime(const QTime& time, bool use24Hour, const QLocale& locale);
inline QString formatClockTime(const WallTime& time, bool use24Hour, const QLocale& locale)
{
    return formatClockTime(time.time, use24Hour, locale);
}
// "09:00 – 18:00": the region's office hours joined by an en dash.
QString formatClockOfficeHours(const ClockRegion& region, bool use24Hour, const QLocale& locale);
QString clockWorkStatusLabel(const AppLocalizations& texts, WorkStatus status);

} // namespace velk
