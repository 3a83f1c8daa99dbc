#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>

namespace velk {

// The date locales that date wording has patterns for, and their two date patterns.
struct DatePatterns {
    QString monthDay;     // the month abbreviation and the day, no year
    QString yearMonthDay; // the same with the year
    QString fullDate;     // weekday, day, month and year, all spelled out
};

// The date locale for a catalog locale name: "zh_Hant" reads as "zh_TW" and "arz" as "ar_EG"; a
// name without patterns falls back to its language, and then to "en".
QString dateLocaleFor(const QString& localeTag);

// The patterns of a date locale from dateLocaleFor.
DatePatterns datePatternsFor(const QString& dateLocale);

// Formats a date and time with a UTS #35 pattern: y, yyyy, M, MM, MMM, MMMM, d, dd, EEEE, HH, mm,
// and literal text in single quotes (two quotes for one). Month and weekday names come from the
// QLocale; digits are always ASCII, like the catalog's numbers.
QString formatDatePattern(const QString& pattern, const QDate& date, const QTime& time,
                          const QLocale& locale);

} // namespace velk
