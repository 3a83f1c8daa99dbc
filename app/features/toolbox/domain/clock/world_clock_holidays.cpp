/*
 * Turns the holiday JSON into calendars held by key and answers questions about single dates from
 * them. Text enters through parse, and the object's members each go through
 * HolidayCalendar::fromJson, whose shape checks throw HolidayFormatError, so one malformed member
 * means that no calendars are returned. The three queries share find, and a missing key or
 * calendar gives a plain false or none instead of an error.
 */
#include "features/toolbox/domain/clock/world_clock_holidays.h"

#include "core/json/json_value.h"

#include <limits>

namespace velk {

namespace {

// The range is tested before the cast because asInteger yields 64 bits while the sets and the hash
// use int: 2147483648 throws here instead of becoming some other key.
int holidayInteger(const JsonValue& value, const char* what)
{
    const std::optional<qint64> number = value.asInteger();
    if (!number || *number < std::numeric_limits<int>::min() || *number > std::numeric_limits<int>::max())
        throw HolidayFormatError(std::string(what) + " must be an integer");
    return int(*number);
}

const JsonValue& holidayArray(const JsonValue& object, const char* key)
{
    const JsonValue* value = object.find(key);
    if (!value || !value->isArray())
        throw HolidayFormatError(std::string("\"") + key + "\" must be an array");
    return *value;
}

QString holidayText(const JsonValue& value)
{
    const std::optional<QString> text = value.asString();
    if (!text)
        throw HolidayFormatError("a holiday name must be text");
    return *text;
}

} // namespace

HolidayCalendar HolidayCalendar::fromJson(const JsonValue& object)
{
    if (!object.isObject())
        throw HolidayFormatError("a calendar must be an object");
    HolidayCalendar calendar;
    for (const JsonValue& year : holidayArray(object, "years").values())
        calendar.years.insert(holidayInteger(year, "a year"));
    for (const JsonValue& entry : holidayArray(object, "days").values()) {
        // Only a lower bound, so values after the third are ignored.
        if (!entry.isArray() || entry.size() < 3)
            throw HolidayFormatError("a holiday must be an array of a date key and two names");
        const int key = holidayInteger(entry.at(0), "a date key");
        // Inserting replaces, so of two entries with the same date key the later one's names are
        // kept.
        calendar.days.insert(key, ClockHoliday{holidayText(entry.at(1)), holidayText(entry.at(2))});
    }
    // Unlike "years" and "days", this member may be absent or null, which leaves the set empty;
    // another type still throws.
    if (const JsonValue* working = object.find("workingDays"); working && !working->isNull()) {
        if (!working->isArray())
            throw HolidayFormatError("\"workingDays\" must be an array");
        for (const JsonValue& day : working->values())
            calendar.workingDays.insert(holidayInteger(day, "a working day"));
    }
    return calendar;
}

WorldClockHolidays WorldClockHolidays::fromJson(const JsonValue& object)
{
    if (!object.isObject())
        throw HolidayFormatError("the holiday file must hold an object");
    WorldClockHolidays holidays;
    const std::vector<QString>& keys = object.keys();
    const std::vector<JsonValue>& values = object.values();
    // The two lists run in parallel: the calendar for keys[i] is values[i].
    for (std::size_t i = 0; i < keys.size(); ++i)
        holidays.m_calendars.insert(keys[i], HolidayCalendar::fromJson(values[i]));
    return holidays;
}

WorldClockHolidays WorldClockHolidays::parse(const QByteArray& utf8)
{
    const std::optional<JsonValue> json = JsonValue::parseUtf8(utf8);
    if (!json)
        return {};
    return fromJson(*json);
}

// The pointer leads into m_calendars, so it must not be kept beyond this object or across a change
// to that hash.
const HolidayCalendar* WorldClockHolidays::find(const std::optional<QString>& key) const
{
    if (!key)
        return nullptr;
    const auto it = m_calendars.constFind(*key);
    return it == m_calendars.constEnd() ? nullptr : &it.value();
}

// Neither on nor isMakeupDay looks at the years, so their empty answer may also mean that the year
// is not covered; this call tells the two cases apart.
bool WorldClockHolidays::covers(const std::optional<QString>& key, const QDate& date) const
{
    const HolidayCalendar* calendar = find(key);
    return calendar && calendar->years.contains(date.year());
}

std::optional<ClockHoliday> WorldClockHolidays::on(const std::optional<QString>& key, const QDate& date) const
{
    const HolidayCalendar* calendar = find(key);
    if (!calendar)
        return std::nullopt;
    // Looked up by number: 1 May 2025 is 2025 * 10000 + 5 * 100 + 1 = 20250501, the form the
    // file's keys must have.
    const auto it = calendar->days.constFind(holidayDateKey(date));
    if (it == calendar->days.constEnd())
        return std::nullopt;
    return it.value();
}

bool WorldClockHolidays::isMakeupDay(const std::optional<QString>& key, const QDate& date) const
{
    const HolidayCalendar* calendar = find(key);
    return calendar && calendar->workingDays.contains(holidayDateKey(date));
}

} // namespace velk
