/*
 * Lets QLocale format numbers, dates and times, then rewrites the digits in the result as ASCII.
 * The display functions pass asciiDigits the locale they formatted with, because its zero digit
 * and signs are what the rewriting searches for; another locale there would leave the digits as
 * they were. For widgets that format by themselves, asciiDigitLocale instead looks for a related
 * locale that already writes ASCII digits.
 */
#include "core/localization/display_numbers.h"

#include <optional>

namespace velk {

namespace {

// QLocale gives its zero digit as a string because some scripts have digits beyond 16 bits, stored
// as a surrogate pair. Empty text gives the number 0, which differs from the character U'0'.
char32_t firstCodePoint(const QString& text)
{
    if (text.isEmpty())
        return 0;
    if (text.size() >= 2 && text[0].isHighSurrogate() && text[1].isLowSurrogate())
        return QChar::surrogateToUcs4(text[0], text[1]);
    return text[0].unicode();
}

} // namespace

QString asciiDigits(const QString& text, const QLocale& locale)
{
    const char32_t zero = firstCodePoint(locale.zeroDigit());
    // Text of a locale with ASCII digits leaves here untouched, so German "1.234,5" keeps its own
    // signs.
    if (zero == U'0' || zero == 0)
        return text;
    // The locale's own signs only mean something beside its own digits; in its Latin-digit form
    // the decimal sign is "." and the group sign ",".
    const QString decimal = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    // A sign that is already "." or "," is not replaced but copied like any other character.
    const bool ownDecimal = decimal != QLatin1String(".") && decimal != QLatin1String(",");
    const bool ownGroup = group != QLatin1String(",") && group != QLatin1String(".");
    QString out;
    out.reserve(text.size());
    // The step is width: one or two units for a character, or the full length of a sign that was
    // replaced, so a surrogate pair or a longer sign is never split.
    for (qsizetype i = 0; i < text.size();) {
        char32_t c = text[i].unicode();
        qsizetype width = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            width = 2;
        }
        // The ten digits of a script follow each other in Unicode, so the distance from zero is
        // the value: with zero at U+0660, U+0663 is 3 away and becomes "3".
        if (c >= zero && c < zero + 10) {
            out += QChar(u'0' + static_cast<char16_t>(c - zero));
        } else if (ownDecimal && QStringView(text).sliced(i).startsWith(decimal)) {
            out += u'.';
            width = decimal.size();
        } else if (ownGroup && QStringView(text).sliced(i).startsWith(group)) {
            out += u',';
            width = group.size();
        } else {
            out += QStringView(text).sliced(i, width);
        }
        i += width;
    }
    return out;
}

QString displayInteger(qint64 value, const QLocale& locale)
{
    // Works on a copy and clears the option that omits group signs, so thousands are grouped even
    // if the caller's locale had grouping switched off.
    QLocale grouped = locale;
    grouped.setNumberOptions(grouped.numberOptions() & ~QLocale::OmitGroupSeparator);
    return asciiDigits(grouped.toString(value), locale);
}

QString displayDecimal(double value, int decimals, const QLocale& locale)
{
    QLocale grouped = locale;
    grouped.setNumberOptions(grouped.numberOptions() & ~QLocale::OmitGroupSeparator);
    // Out-of-range counts are clamped rather than refused: -1 formats with 0 decimals, 25 with 20.
    return asciiDigits(grouped.toString(value, 'f', qBound(0, decimals, 20)), locale);
}

QString displayDate(const QDate& date, QLocale::FormatType format, const QLocale& locale)
{
    return asciiDigits(locale.toString(date, format), locale);
}

QString displayTime(const QTime& time, QLocale::FormatType format, const QLocale& locale)
{
    return asciiDigits(locale.toString(time, format), locale);
}

QString displayTime(const QTime& time, const QString& format, const QLocale& locale)
{
    return asciiDigits(locale.toString(time, format), locale);
}

QLocale asciiDigitLocale(const QLocale& locale)
{
    if (firstCodePoint(locale.zeroDigit()) == U'0')
        return locale;
    // Countries sharing a language may name months differently, as Arabic-speaking ones do, so
    // each candidate is compared name by name. One difference rules it out; otherwise switching
    // locales would change words along with digits.
    const auto sameNames = [&locale](const QLocale& other) {
        for (int month = 1; month <= 12; ++month) {
            for (const auto format : {QLocale::LongFormat, QLocale::ShortFormat}) {
                if (other.monthName(month, format) != locale.monthName(month, format) ||
                    other.standaloneMonthName(month, format) != locale.standaloneMonthName(month, format))
                    return false;
            }
        }
        for (int day = 1; day <= 7; ++day) {
            for (const auto format : {QLocale::LongFormat, QLocale::ShortFormat, QLocale::NarrowFormat}) {
                if (other.dayName(day, format) != locale.dayName(day, format))
                    return false;
            }
        }
        return true;
    };
    std::optional<QLocale> found;
    // Language and script stay fixed and only the territory varies.
    for (const QLocale& other :
         QLocale::matchingLocales(locale.language(), locale.script(), QLocale::AnyTerritory)) {
        if (firstCodePoint(other.zeroDigit()) != U'0' || !sameNames(other))
            continue;
        // The Latin-digit form's signs, where a locale has them.
        if (other.decimalPoint() == QLatin1String(".") && other.groupSeparator() == QLatin1String(","))
            return other;
        // The first match is kept as a fallback while the search goes on for one with "." and ","
        // as signs, which returns at once.
        if (!found)
            found = other;
    }
    // With no match the input comes back with its own digits, so callers cannot count on ASCII
    // digits.
    return found.value_or(locale);
}

} // namespace velk
