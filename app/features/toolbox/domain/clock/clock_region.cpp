/*
 * Works out what the clock of a place shows: wall time, phase of the day, office hours and whether
 * people there are at work. A ClockRegion settles its zone, city and holiday key in the
 * constructor, and the queries only read them. timeAt yields the WallTime that the status and
 * holiday queries take; it should come from the same region, since its date is looked up under
 * that region's holiday key. The free functions at the end turn the results into text.
 */
#include "features/toolbox/domain/clock/clock_region.h"

#include "core/localization/display_numbers.h"
#include "features/environment/domain/dashboard_location.h"
#include "features/toolbox/domain/clock/zone_database.h"
#include "l10n/app_localizations.h"

namespace velk {

namespace {

std::optional<QTimeZone> regionZone(const std::optional<QString>& zoneId)
{
    if (!zoneId || zoneId->isEmpty())
        return std::nullopt;
    return ZoneDatabase::zone(*zoneId);
}

// "GB" is never a holiday key: of the United Kingdom only London's area calendar is looked up.
std::optional<QString> withoutGb(const std::optional<QString>& country)
{
    if (country && *country == u"GB")
        return std::nullopt;
    return country;
}

} // namespace

// Each bound is the first minute of the next phase: 05:00, 07:00, 11:00, 13:30, 17:30 and 19:30.
// So 419 (06:59) is still dawn and 420 is morning.
ClockLight clockLightAt(const WallTime& time)
{
    const int m = time.minuteOfDay();
    if (m < 300)
        return ClockLight::lateNight;
    if (m < 420)
        return ClockLight::dawn;
    if (m < 660)
        return ClockLight::morning;
    if (m < 810)
        return ClockLight::noon;
    if (m < 1050)
        return ClockLight::afternoon;
    if (m < 1170)
        return ClockLight::dusk;
    return ClockLight::earlyNight;
}

// The first branch that applies sets the holiday key, so their order matters. Without a zone id
// only the country counts. With one, the city's area calendar goes first, then the given country,
// then the city's own country. London has to reach its area before the country, because "GB" would
// be dropped and leave no key. Tokyo from forCity has neither an area nor a given country and ends
// with "JP".
ClockRegion::ClockRegion(WorldClockHolidays holidays, Args args)
    : m_zone(regionZone(args.zoneId)), m_city(args.city), m_holidays(std::move(holidays))
{
    if (!args.zoneId) {
        m_holidayKey = withoutGb(args.country);
    } else if (args.city && cityCalendarArea(*args.city)) {
        m_holidayKey = cityCalendarArea(*args.city);
    } else if (args.country) {
        m_holidayKey = withoutGb(args.country);
    } else if (args.city) {
        m_holidayKey = withoutGb(cityCountryCode(*args.city));
    }
}

ClockRegion ClockRegion::forCity(WorldClockCity city, WorldClockHolidays holidays)
{
    return ClockRegion(std::move(holidays), {city, std::nullopt, cityZoneId(city)});
}

ClockRegion ClockRegion::device(const std::optional<QString>& countryCode, const Instant& now,
                                WorldClockHolidays holidays, const QTimeZone& localZone)
{
    if (!countryCode)
        return ClockRegion(std::move(holidays));
    const qint64 deviceOffset = WallTime::at(now, localZone).utcOffsetMicroseconds();
    bool matches = false;
    for (WorldClockCity city : allWorldClockCities()) {
        if (cityCountryCode(city) != *countryCode)
            continue;
        // Offsets are compared at this instant, so the outcome can change with daylight saving
        // time. For "US" in January, New York stands at -5 hours and San Francisco at -8, so a
        // device at -6 gets no holiday key.
        if (ClockRegion::forCity(city).timeAt(now, localZone).utcOffsetMicroseconds() == deviceOffset) {
            matches = true;
            break;
        }
    }
    return ClockRegion(std::move(holidays),
                       {std::nullopt, matches ? countryCode : std::nullopt, std::nullopt});
}

int ClockRegion::officeStartMinute() const
{
    return m_city ? cityOfficeStartMinute(*m_city) : defaultOfficeStartMinute;
}

int ClockRegion::officeEndMinute() const
{
    return m_city ? cityOfficeEndMinute(*m_city) : defaultOfficeEndMinute;
}

WallTime ClockRegion::timeAt(const Instant& instant, const QTimeZone& localZone) const
{
    return WallTime::at(instant, m_zone ? *m_zone : localZone);
}

// The holiday test goes first, so a holiday on a Wednesday is no work day. Makeup days are asked
// about only for Saturday and Sunday.
bool ClockRegion::isWorkDay(const WallTime& time) const
{
    if (holidayOn(time))
        return false;
    if (time.weekday() <= 5)
        return true;
    return m_holidays.isMakeupDay(m_holidayKey, time.date);
}

WorkStatus ClockRegion::statusAt(const WallTime& time) const
{
    // Has to come before isWorkDay, which is false on holidays too and would make them read as
    // dayOff.
    if (holidayOn(time))
        return WorkStatus::holiday;
    if (!isWorkDay(time))
        return WorkStatus::dayOff;
    const int m = time.minuteOfDay();
    if (m < officeStartMinute())
        return WorkStatus::beforeWork;
    // The end minute is exclusive: with hours 540 to 1080, 1079 is still working and 1080 is
    // afterWork.
    if (m < officeEndMinute())
        return WorkStatus::working;
    return WorkStatus::afterWork;
}

bool ClockRegion::hasHolidayData(const WallTime& time) const
{
    return m_holidays.covers(m_holidayKey, time.date);
}

std::optional<ClockHoliday> ClockRegion::holidayOn(const WallTime& time) const
{
    return m_holidays.on(m_holidayKey, time.date);
}

ClockRegion regionForPlace(const std::optional<DashboardLocation>& location, WorldClockHolidays holidays)
{
    const std::optional<QString> zoneId = location ? location->timezone : std::nullopt;
    const std::optional<WorldClockCity> zoneCity = cityForZone(zoneId);
    std::optional<WorldClockCity> city;
    // The zone alone is too coarse for a city with an area calendar. Edinburgh shares
    // Europe/London but lies outside London's box, so it gets no city and with it the default
    // office hours; its country GB then gives no holiday key.
    if (location && zoneCity && matchesCalendarArea(*zoneCity, location->latitude, location->longitude))
        city = zoneCity;
    std::optional<QString> country = location ? location->countryCode : std::nullopt;
    // The zone's city still supplies the country when the place was not accepted as that city.
    if (!country && zoneCity)
        country = cityCountryCode(*zoneCity);
    return ClockRegion(std::move(holidays), {city, country, zoneId});
}

QString clockOffset(const WallTime& time)
{
    const int minutes = time.utcOffsetSeconds / 60; // truncated toward zero
    // The sign is written apart from the digits, so it cannot end up in both number fields. An
    // offset of -12600 seconds gives -210 minutes, then 210 / 60 = 3 and 210 % 60 = 30, shown as
    // 03:30 after the minus.
    const int magnitude = minutes < 0 ? -minutes : minutes;
    return QStringLiteral("UTC%1%2:%3")
        .arg(minutes < 0 ? QString(QChar(0x2212)) : QStringLiteral("+"))
        .arg(magnitude / 60, 2, 10, QLatin1Char('0'))
        .arg(magnitude % 60, 2, 10, QLatin1Char('0'));
}

QString formatClockTime(const QTime& time, bool use24Hour, const QLocale& locale)
{
    const QTime minute(time.hour(), time.minute());
    if (use24Hour)
        return minute.toString(QStringLiteral("HH:mm"));
    return displayTime(minute, QLocale::ShortFormat, locale);
}

QString formatClockOfficeHours(const ClockRegion& region, bool use24Hour, const QLocale& locale)
{
    // Each time holds together ("9:00 AM"): a narrow card breaks the range at the dash, never
    // before an AM or PM.
    const auto at = [&](int minutes) {
        return formatClockTime(QTime(minutes / 60, minutes % 60), use24Hour, locale)
            .replace(QLatin1Char(' '), QChar(0x00A0));
    };
    return at(region.officeStartMinute()) + QStringLiteral(" \u2013 ") + at(region.officeEndMinute());
}

QString clockWorkStatusLabel(const AppLocalizations& texts, WorkStatus status)
{
    switch (status) {
    case WorkStatus::beforeWork:
        return texts.clockBeforeWork();
    case WorkStatus::working:
        return texts.clockWorking();
    case WorkStatus::afterWork:
        return texts.clockAfterWork();
    case WorkStatus::dayOff:
        return texts.clockDayOff();
    case WorkStatus::holiday:
        return texts.clockHoliday();
    }
    // Reached only by a value outside the enum. Without a default case, compilers can warn when a
    // new status has no label.
    return {};
}

} // namespace velk
