#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>

namespace velk {

// The one rule for digits on screen: every number the UI shows (counts, amounts, durations, dates,
// clock times and the catalog's own arguments) is written in ASCII digits 0-9, in every language.
// The locale still decides everything else: its grouping (3 then 2 in Bengali), its decimal sign,
// its date order and month names. A locale that writes digits of its own (Arabic, Egyptian Arabic,
// Bengali) takes its Latin-digit form: ASCII digits with "." as the decimal sign and "," between
// groups. Fields still read the locale's own digits as typed.

// `text` that `locale` formatted, with the locale's own digits and, where it has them, its own
// decimal and group signs turned into their Latin-digit form; other characters stay.
QString asciiDigits(const QString& text, const QLocale& locale = QLocale());

// A whole number with the locale's grouping ("12,345"; "١٢٬٣٤٥" in Arabic reads "12,345").
QString displayInteger(qint64 value, const QLocale& locale = QLocale());

// A number with exactly `decimals` fraction digits (0 to 20), grouped as the locale groups.
QString displayDecimal(double value, int decimals, const QLocale& locale = QLocale());

// The locale's date and clock formats of the given length, in ASCII digits.
QString displayDate(const QDate& date, QLocale::FormatType format = QLocale::ShortFormat,
                    const QLocale& locale = QLocale());
QString displayTime(const QTime& time, QLocale::FormatType format = QLocale::ShortFormat,
                    const QLocale& locale = QLocale());
// A time in one of the locale's own formats or an explicit Qt format ("HH:mm").
QString displayTime(const QTime& time, const QString& format, const QLocale& locale = QLocale());

// For Qt's own widgets that write numbers themselves (the calendar, time fields): a locale of the
// same language with ASCII digits and the same month and weekday names ("ar" gives "ar_AE"); the
// locale itself when its digits are ASCII or no such locale exists (Bengali).
QLocale asciiDigitLocale(const QLocale& locale = QLocale());

} // namespace velk
