#pragma once

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>

#include <optional>
#include <stdexcept>

namespace velk {

class JsonValue;

// The holiday file has the wrong shape (not an object, a member missing or of the wrong type, a
// "days" entry with fewer than three values). Callers treat it like missing calendars.
class HolidayFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One public holiday, named in English and in the place's own language.
struct ClockHoliday {
    QString englishName;
    QString localName;

    // English for the UI language "en" exactly, the local name for every other language.
    QString nameFor(const QString& languageCode) const
    {
        return languageCode == u"en" ? englishName : localName;
    }
    friend bool operator==(const ClockHoliday&, const ClockHoliday&) = default;
};

// The date key of a date: yyyymmdd as a number.
inline int holidayDateKey(const QDate& date)
{
    return date.year() * 10000 + date.month() * 100 + date.day();
}

// The holidays of one country or region: the years it is complete for, its holidays by date key
// and the weekend days that are working days.
struct HolidayCalendar {
    QSet<int> years;
    QHash<int, ClockHoliday> days;
    QSet<int> workingDays;

    // Throws HolidayFormatError when the value does not have the file's shape.
    static HolidayCalendar fromJson(const JsonValue& object);
};

// The holiday calendars by key: a country code ("FR") or a subdivision code ("GB-ENG"). The
// default value holds none and stands for missing data wherever calendars are loading or failed.
class WorldClockHolidays {
public:
    WorldClockHolidays() = default;

    // Throws HolidayFormatError when the value is not an object or a calendar is malformed; a
    // later member of the same name replaces an earlier one.
    static WorldClockHolidays fromJson(const JsonValue& object);
    // The holiday file's text: text that is not JSON gives no calendars; JSON of the wrong shape
    // throws HolidayFormatError.
    static WorldClockHolidays parse(const QByteArray& utf8);

    // Whether there is a calendar for the key and it covers the date's year.
    bool covers(const std::optional<QString>& key, const QDate& date) const;
    // The holiday listed for that date (years are not consulted), or none.
    std::optional<ClockHoliday> on(const std::optional<QString>& key, const QDate& date) const;
    // Whether the calendar lists the date as a working day.
    bool isMakeupDay(const std::optional<QString>& key, const QDate& date) const;

    const QHash<QString, HolidayCalendar>& calendars() const { return m_calendars; }
    bool isEmpty() const { return m_calendars.isEmpty(); }

private:
    const HolidayCalendar* find(const std::optional<QString>& key) const;

    QHash<QString, HolidayCalendar> m_calendars;
};

} // namespace velk
