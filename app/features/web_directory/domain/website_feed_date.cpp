#include "features/web_directory/domain/website_feed_date.h"

#include <QStringList>

#include <array>
#include <cstdlib>

namespace velk {

namespace {

constexpr std::array<QStringView, 7> feedDateShortDays = {u"Mon", u"Tue", u"Wed", u"Thu",
                                                          u"Fri", u"Sat", u"Sun"};
constexpr std::array<QStringView, 7> feedDateLongDays = {u"Monday", u"Tuesday",  u"Wednesday", u"Thursday",
                                                         u"Friday", u"Saturday", u"Sunday"};
constexpr std::array<QStringView, 12> feedDateMonths = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                                        u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
constexpr std::array<QStringView, 12> feedDateLongMonths = {
    u"January", u"February", u"March",     u"April",   u"May",      u"June",
    u"July",    u"August",   u"September", u"October", u"November", u"December"};

template <std::size_t N> int feedDateIndexOf(const std::array<QStringView, N>& names, QStringView text)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == text)
            return int(i);
    }
    return -1;
}

// Exactly `count` ASCII digits.
std::optional<int> feedDateDigits(QStringView text, qsizetype count)
{
    if (text.size() != count)
        return std::nullopt;
    int value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// "hh:mm:ss"
bool feedDateTime(QStringView text, int& hour, int& minute, int& second)
{
    if (text.size() != 8 || text[2] != u':' || text[5] != u':')
        return false;
    const auto h = feedDateDigits(text.mid(0, 2), 2);
    const auto m = feedDateDigits(text.mid(3, 2), 2);
    const auto s = feedDateDigits(text.mid(6, 2), 2);
    if (!h || !m || !s)
        return false;
    hour = *h;
    minute = *m;
    second = *s;
    return true;
}

std::optional<Instant> feedDateBuild(int year, int month, int day, int hour, int minute, int second)
{
    // Leap seconds ("60") are not taken; fromCivil refuses every other field out of range. There
    // is no year 0 in these forms, and such a moment could not be written back in them.
    if (year < 1 || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    return Instant::fromCivil(year, month, day, hour, minute, second, 0, Instant::Utc);
}

// Fields separated by single blanks, as the grammar has them (asctime pads the day with one more).
QList<QStringView> feedDateFields(QStringView text)
{
    QList<QStringView> fields;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == u' ') {
            fields.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    return fields;
}

// "Sun, 06 Nov 1994 08:49:37 GMT"
std::optional<Instant> feedDatePreferred(const QList<QStringView>& f)
{
    if (f.size() != 6 || !f[0].endsWith(u',') || feedDateIndexOf(feedDateShortDays, f[0].chopped(1)) < 0 ||
        f[5] != u"GMT")
        return std::nullopt;
    const auto day = feedDateDigits(f[1], 2);
    const int month = feedDateIndexOf(feedDateMonths, f[2]);
    const auto year = feedDateDigits(f[3], 4);
    int hour = 0, minute = 0, second = 0;
    if (!day || month < 0 || !year || !feedDateTime(f[4], hour, minute, second))
        return std::nullopt;
    return feedDateBuild(*year, month + 1, *day, hour, minute, second);
}

// "Sunday, 06-Nov-94 08:49:37 GMT"; a two-digit year more than 50 years ahead is taken as the
// century before, as the standard asks.
std::optional<Instant> feedDateObsolete(const QList<QStringView>& f)
{
    if (f.size() != 4 || !f[0].endsWith(u',') || feedDateIndexOf(feedDateLongDays, f[0].chopped(1)) < 0 ||
        f[3] != u"GMT")
        return std::nullopt;
    const QStringView date = f[1];
    if (date.size() != 9 || date[2] != u'-' || date[6] != u'-')
        return std::nullopt;
    const auto day = feedDateDigits(date.mid(0, 2), 2);
    const int month = feedDateIndexOf(feedDateMonths, date.mid(3, 3));
    const auto shortYear = feedDateDigits(date.mid(7, 2), 2);
    int hour = 0, minute = 0, second = 0;
    if (!day || month < 0 || !shortYear || !feedDateTime(f[2], hour, minute, second))
        return std::nullopt;
    const int thisYear = QDate::currentDate().year();
    int year = thisYear - thisYear % 100 + *shortYear;
    if (year > thisYear + 50)
        year -= 100;
    return feedDateBuild(year, month + 1, *day, hour, minute, second);
}

// "Sun Nov  6 08:49:37 1994" (a one-digit day after two blanks) or "Sun Nov 16 08:49:37 1994"
std::optional<Instant> feedDateAsctime(QStringView text)
{
    QList<QStringView> f = feedDateFields(text);
    if (f.size() == 6 && f[2].isEmpty() && f[3].size() == 1)
        f.removeAt(2);
    else if (f.size() != 5 || f[2].size() != 2)
        return std::nullopt;
    if (feedDateIndexOf(feedDateShortDays, f[0]) < 0)
        return std::nullopt;
    const int month = feedDateIndexOf(feedDateMonths, f[1]);
    const auto day = feedDateDigits(f[2], f[2].size());
    const auto year = feedDateDigits(f[4], 4);
    int hour = 0, minute = 0, second = 0;
    if (month < 0 || !day || !year || !feedDateTime(f[3], hour, minute, second))
        return std::nullopt;
    return feedDateBuild(*year, month + 1, *day, hour, minute, second);
}

// "hh:mm" or "hh:mm:ss"
bool feedDateMailTime(QStringView text, int& hour, int& minute, int& second)
{
    if (text.size() == 5) {
        second = 0;
        return feedDateTime(text.toString() + QStringLiteral(":00"), hour, minute, second);
    }
    return feedDateTime(text, hour, minute, second);
}

// "+hhmm" or "+hh:mm" (also with "-") in minutes east of UTC.
std::optional<int> feedDateNumericZone(QStringView zone)
{
    const bool colon = zone.size() == 6 && zone[3] == u':';
    if ((zone.size() != 5 && !colon) || (zone[0] != u'+' && zone[0] != u'-'))
        return std::nullopt;
    const auto hours = feedDateDigits(zone.mid(1, 2), 2);
    const auto minutes = feedDateDigits(zone.mid(colon ? 4 : 3, 2), 2);
    if (!hours || !minutes || *minutes > 59)
        return std::nullopt;
    const int offset = *hours * 60 + *minutes;
    return zone[0] == u'+' ? offset : -offset;
}

// The zone of a mail date in minutes east of UTC: the names RFC 822 gives (military letters
// other than "Z" are left out, as RFC 2822 says they carry no information), the names feeds use
// besides them (UTC, Etc/GMT, the Central European MET/MEST, the American ET/CT/MT/PT as standard
// time), a numeric offset with or without a colon, and "GMT" or "UTC" followed by one.
std::optional<int> feedDateMailZone(QStringView zone)
{
    static constexpr struct {
        QStringView name;
        int hours;
    } names[] = {{u"UT", 0},      {u"GMT", 0},  {u"Z", 0},    {u"UTC", 0},  {u"Etc/GMT", 0},
                 {u"Etc/UTC", 0}, {u"EST", -5}, {u"EDT", -4}, {u"CST", -6}, {u"CDT", -5},
                 {u"MST", -7},    {u"MDT", -6}, {u"PST", -8}, {u"PDT", -7}, {u"ET", -5},
                 {u"CT", -6},     {u"MT", -7},  {u"PT", -8},  {u"MET", 1},  {u"MEST", 2}};
    for (const auto& entry : names) {
        if (entry.name == zone)
            return entry.hours * 60;
    }
    if (zone.startsWith(u"GMT") || zone.startsWith(u"UTC"))
        zone = zone.sliced(3);
    return feedDateNumericZone(zone);
}

// A month by its English name, short or long, first letter upper-case.
int feedDateMonthOf(QStringView text)
{
    const int month = feedDateIndexOf(feedDateMonths, text);
    return month >= 0 ? month : feedDateIndexOf(feedDateLongMonths, text);
}

// A year of four digits, or of two (00-49 is 20xx, 50-99 is 19xx).
std::optional<int> feedDateMailYear(QStringView text)
{
    if (text.size() == 4)
        return feedDateDigits(text, 4);
    if (const auto shortYear = feedDateDigits(text, 2))
        return *shortYear + (*shortYear < 50 ? 2000 : 1900);
    return std::nullopt;
}

std::optional<Instant> feedDateShifted(const std::optional<Instant>& wall, int zoneMinutes)
{
    if (!wall)
        return std::nullopt;
    return wall->addMicroseconds(-qint64(zoneMinutes) * 60 * 1000000);
}

// The date of RSS documents (RFC 822 as RFC 2822 reads it): an optional "Tue," then a day of one
// or two digits, the month, a year of four or two digits, the time with or without seconds and a
// zone. Read as leniently as feeds write it: the weekday's comma followed by no blank, or by two
// before a one-digit day; long month names and a comma after the month; no time and no zone at
// all, which is the local midnight of that day like an ISO date without time.
std::optional<Instant> feedDateMail(QStringView text)
{
    if (text.size() > 4 && text[3] == u',' && feedDateIndexOf(feedDateShortDays, text.first(3)) >= 0) {
        text = text.sliced(4);
        if (text.size() > 3 && text.startsWith(u"  ") && text[2].isDigit() && text[3] == u' ')
            text = text.sliced(2);
        else if (text.startsWith(u' '))
            text = text.sliced(1);
    }
    const QList<QStringView> f = feedDateFields(text);
    if (f.size() != 3 && f.size() != 5)
        return std::nullopt;
    // A plain int (-1 for none) rather than an optional: GCC's -O2 flow analysis takes the
    // optional's value for uninitialised where it cannot be.
    const int day = f[0].size() <= 2 ? feedDateDigits(f[0], f[0].size()).value_or(-1) : -1;
    const int month = feedDateMonthOf(f[1].endsWith(u',') ? f[1].chopped(1) : f[1]);
    const std::optional<int> year = feedDateMailYear(f[2]);
    if (day < 0 || month < 0 || !year || *year < 1)
        return std::nullopt;
    if (f.size() == 3)
        return Instant::fromCivil(*year, month + 1, day);
    int hour = 0, minute = 0, second = 0;
    const std::optional<int> zone = feedDateMailZone(f[4]);
    if (!zone || !feedDateMailTime(f[3], hour, minute, second))
        return std::nullopt;
    return feedDateShifted(feedDateBuild(*year, month + 1, day, hour, minute, second), *zone);
}

// asctime with a zone before the year, as some services write it: "Sun Jul 15 01:16:00 +0000
// 2012" (a one-digit day with or without the blank that pads it).
std::optional<Instant> feedDateAsctimeZoned(QStringView text)
{
    QList<QStringView> f = feedDateFields(text);
    if (f.size() == 7 && f[2].isEmpty() && f[3].size() == 1)
        f.removeAt(2);
    if (f.size() != 6 || feedDateIndexOf(feedDateShortDays, f[0]) < 0)
        return std::nullopt;
    const int month = feedDateIndexOf(feedDateMonths, f[1]);
    const auto day = f[2].size() <= 2 ? feedDateDigits(f[2], f[2].size()) : std::nullopt;
    const auto year = feedDateDigits(f[5], 4);
    const std::optional<int> zone = feedDateMailZone(f[4]);
    int hour = 0, minute = 0, second = 0;
    if (month < 0 || !day || !year || !zone || !feedDateTime(f[3], hour, minute, second))
        return std::nullopt;
    return feedDateShifted(feedDateBuild(*year, month + 1, *day, hour, minute, second), *zone);
}

// An ISO date and time with its zone after a blank: "2004-07-08 23:56:58 -00:20", "... UTC".
std::optional<Instant> feedDateIsoSpacedZone(QStringView text)
{
    const qsizetype blank = text.lastIndexOf(u' ');
    if (blank <= 10)
        return std::nullopt;
    const std::optional<int> zone = feedDateMailZone(text.sliced(blank + 1));
    const QStringView wall = text.first(blank);
    // The wall time alone must read without a zone; the zone then goes on as "+hh:mm".
    const std::optional<Instant> local = Instant::parse(wall);
    if (!zone || !local || local->isUtc())
        return std::nullopt;
    const int minutes = std::abs(*zone);
    const QString offset = QStringLiteral("%1%2:%3")
                               .arg(QChar(*zone < 0 ? u'-' : u'+'))
                               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
    return Instant::parse(wall.toString() + offset);
}

// W3C dates of reduced precision that the ISO reader leaves out: "2003" and "2003-12", local
// like a date without time.
std::optional<Instant> feedDateReducedW3c(QStringView text)
{
    if (text.size() != 4 && (text.size() != 7 || text[4] != u'-'))
        return std::nullopt;
    const auto year = feedDateDigits(text.first(4), 4);
    const auto month = text.size() == 7 ? feedDateDigits(text.mid(5, 2), 2) : std::optional<int>(1);
    if (!year || !month || *year < 1)
        return std::nullopt;
    return Instant::fromCivil(*year, *month, 1);
}

// An ISO text whose year is 0 or negative: the forms of feeds count from year 1.
bool feedDateIsoYearBelowOne(QStringView text)
{
    return text.startsWith(u'-') || text.startsWith(u"0000") || text.startsWith(u"+000000");
}

} // namespace

std::optional<Instant> httpDate(QStringView text)
{
    const QList<QStringView> fields = feedDateFields(text);
    if (auto preferred = feedDatePreferred(fields))
        return preferred;
    if (auto obsolete = feedDateObsolete(fields))
        return obsolete;
    return feedDateAsctime(text);
}

std::optional<Instant> websiteFeedDate(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    if (auto iso = Instant::parse(text))
        return feedDateIsoYearBelowOne(text) ? std::nullopt : iso;
    if (auto reduced = feedDateReducedW3c(text))
        return reduced;
    if (auto mail = feedDateMail(text))
        return mail;
    if (auto zoned = feedDateAsctimeZoned(text))
        return zoned;
    if (auto spaced = feedDateIsoSpacedZone(text))
        return feedDateIsoYearBelowOne(text) ? std::nullopt : spaced;
    // The HTTP forms with a numeric zone in place of "GMT" (the RFC 850 form among them).
    if (text.size() >= 5) {
        const QStringView zone = text.right(5);
        const auto hours = feedDateDigits(zone.mid(1, 2), 2);
        const auto minutes = feedDateDigits(zone.mid(3, 2), 2);
        if ((zone[0] == u'+' || zone[0] == u'-') && hours && minutes && *minutes <= 59) {
            const std::optional<Instant> wall = httpDate(text.chopped(5).toString() + QStringLiteral("GMT"));
            if (!wall)
                return std::nullopt;
            const qint64 offset = (qint64(*hours) * 3600 + qint64(*minutes) * 60) * 1000000;
            return wall->addMicroseconds(zone[0] == u'+' ? -offset : offset);
        }
    }
    return httpDate(text);
}

} // namespace velk
