/*
 * Chooses a date pattern for a locale and writes a date and time out by it. A catalog name is
 * first narrowed by dateLocaleFor to a key of the pattern table, datePatternsFor looks that key
 * up, and formatDatePattern walks the chosen text. The table is both the store of patterns and the
 * list of known date locales, so a new row also changes what dateLocaleFor returns. Month and
 * weekday names come from the QLocale passed in, which the caller has to keep in step with the
 * pattern's language.
 */
#include "core/localization/date_patterns.h"

#include <QHash>

namespace velk {
namespace {

// Patterns that the locale data gives for the "MMMd" and "yMMMd" skeletons and the full date.
const QHash<QString, DatePatterns>& patternTable()
{
    // Quotes keep words from being read as fields: without them the "d" of "de" would print the
    // day number again.
    static const QHash<QString, DatePatterns> table = {
        {"en", {"MMM d", "MMM d, y", "EEEE, MMMM d, y"}},
        {"hi", {"d MMM", "d MMM y", "EEEE, d MMMM y"}},
        {"es", {"d MMM", "d MMM y", "EEEE, d 'de' MMMM 'de' y"}},
        {"ar", {"d MMM", "d MMM y", QString::fromUtf8("EEEE، d MMMM y")}},
        {"ar_EG", {"d MMM", "d MMM y", QString::fromUtf8("EEEE، d MMMM y")}},
        {"fr", {"d MMM", "d MMM y", "EEEE d MMMM y"}},
        {"bn", {"d MMM", "d MMM, y", "EEEE, d MMMM, y"}},
        {"pt", {"d 'de' MMM", "d 'de' MMM 'de' y", "EEEE, d 'de' MMMM 'de' y"}},
        {"id", {"d MMM", "d MMM y", "EEEE, dd MMMM y"}},
        {"ur", {"d MMM", QString::fromUtf8("d MMM، y"), QString::fromUtf8("EEEE، d MMMM، y")}},
        {"ru", {"d MMM", QString::fromUtf8("d MMM y 'г'."), QString::fromUtf8("EEEE, d MMMM y 'г'.")}},
        {"de", {"d. MMM", "d. MMM y", "EEEE, d. MMMM y"}},
        {"ja",
         {QString::fromUtf8("M月d日"), QString::fromUtf8("y年M月d日"), QString::fromUtf8("y年M月d日EEEE")}},
        // Chinese uses fixed patterns; listed so that "zh" and "zh_TW" count as known date locales.
        {"zh",
         {QString::fromUtf8("M月d日"), QString::fromUtf8("y年M月d日"), QString::fromUtf8("y年M月d日EEEE")}},
        {"zh_TW",
         {QString::fromUtf8("M月d日"), QString::fromUtf8("y年M月d日"), QString::fromUtf8("y年M月d日 EEEE")}},
    };
    return table;
}

// Pads but never cuts: 7 gives "07", while 2024 would stay four digits, which is why the year is
// reduced modulo 100 before the call.
QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QString dateLocaleFor(const QString& localeTag)
{
    QString name = localeTag;
    // Renaming comes before the lookup; otherwise "zh_Hant" would be cut to "zh" and "arz" would
    // end at "en".
    if (name == u"zh_Hant")
        name = QStringLiteral("zh_TW");
    else if (name == u"arz")
        name = QStringLiteral("ar_EG");
    // The whole name is tried before its language, so "zh_TW" and "ar_EG" keep their own rows
    // while "pt_BR" falls to "pt". The cut is made at an underscore, so a hyphenated "pt-BR" would
    // end at "en".
    if (patternTable().contains(name))
        return name;
    const QString language = name.section(u'_', 0, 0);
    if (patternTable().contains(language))
        return language;
    return QStringLiteral("en");
}

DatePatterns datePatternsFor(const QString& dateLocale)
{
    return patternTable().value(dateLocale, patternTable().value(QStringLiteral("en")));
}

// Each pass consumes a quoted stretch, one literal character or one run of equal letters, and
// always moves i forward, so the loop ends. For the 7th, "d 'de' MMM" gives "7", a space, "de", a
// space and the short month name.
QString formatDatePattern(const QString& pattern, const QDate& date, const QTime& time, const QLocale& locale)
{
    QString out;
    qsizetype i = 0;
    const qsizetype n = pattern.size();
    while (i < n) {
        const QChar c = pattern[i];
        if (c == u'\'') {
            // The doubled quote is tested before a quoted stretch is opened, or it would be taken
            // for an empty stretch and print nothing.
            if (i + 1 < n && pattern[i + 1] == u'\'') {
                out += u'\'';
                i += 2;
                continue;
            }
            ++i;
            // Copies up to the closing quote; a stretch that is never closed runs to the end of
            // the pattern as literal text.
            while (i < n) {
                if (pattern[i] == u'\'') {
                    // Two quotes inside a stretch print one and do not close it: 'o''clock' gives
                    // o'clock.
                    if (i + 1 < n && pattern[i + 1] == u'\'') {
                        out += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                out += pattern[i++];
            }
            continue;
        }
        // Only ASCII letters can be fields, so 年, 月, the Arabic comma and ":" are copied
        // unchanged.
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))) {
            out += c;
            ++i;
            continue;
        }
        // The length of the run selects the form, so "MMM" is one field, not three.
        qsizetype run = 1;
        while (i + run < n && pattern[i + run] == c)
            ++run;
        i += run;
        switch (c.unicode()) {
        case u'y':
            // Only "yy" shortens the year, 2024 to "24"; "y" and "yyyy" both print 2024.
            out += run == 2 ? twoDigits(date.year() % 100) : QString::number(date.year());
            break;
        case u'M':
            if (run >= 4)
                out += locale.monthName(date.month(), QLocale::LongFormat);
            else if (run == 3)
                out += locale.monthName(date.month(), QLocale::ShortFormat);
            else
                out += run == 2 ? twoDigits(date.month()) : QString::number(date.month());
            break;
        case u'd':
            out += run == 2 ? twoDigits(date.day()) : QString::number(date.day());
            break;
        case u'E':
            // QDate and QLocale both number weekdays from 1 for Monday to 7 for Sunday, so no
            // conversion is needed.
            out += locale.dayName(date.dayOfWeek(), run >= 4 ? QLocale::LongFormat : QLocale::ShortFormat);
            break;
        case u'H':
            out += run == 2 ? twoDigits(time.hour()) : QString::number(time.hour());
            break;
        case u'm':
            out += run == 2 ? twoDigits(time.minute()) : QString::number(time.minute());
            break;
        default:
            out += QString(run, c); // not a field we use: keep it visible rather than drop it
            break;
        }
    }
    return out;
}

} // namespace velk
