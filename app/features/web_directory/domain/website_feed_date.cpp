#include "features/web_directory/domain/website_feed_date.h"

#include <QStringList>

#include <array>

namespace velk {

namespace {

constexpr std::array<QStringView, 7> feedDateShortDays = {u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat", u"Sun"};
constexpr std::array<QStringView, 7> feedDateLongDays = {u"Monday", u"Tuesday", u"Wednesday", u"Thursday",
                                                          u"Friday", u"Saturday", u"Sunday"};
constexpr std::array<QStringView, 12> feedDateMonths = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                                         u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};

template <std::size_t N>
int feedDateIndexOf(const std::array<QStringView, N>& names, QStringView text)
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
    if (f.size() != 6 || !f[0].endsWith(u',') || feedDateIndexOf(feedDateShortDays, f[0].chopped(1)) < 0
        || f[5] != u"GMT")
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
    if (f.size() != 4 || !f[0].endsWith(u',') || feedDateIndexOf(feedDateLongDays, f[0].chopped(1)) < 0
        || f[3] != u"GMT")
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

// The zone of a mail date in minutes east of UTC: the names RFC 822 gives (military letters
// other than "Z" are left out, as RFC 2822 says they carry no information) or "+hhmm"/"-hhmm".
std::optional<int> feedDateMailZone(QStringView zone)
{
    static constexpr struct {
        QStringView name;
        int hours;
    } names[] = {{u"UT", 0},   {u"GMT", 0},  {u"Z", 0},    {u"EST", -5}, {u"EDT", -4}, {u"CST", -6},
                 {u"CDT", -5}, {u"MST", -7}, {u"MDT", -6}, {u"PST", -8}, {u"PDT", -7}};
    for (const auto& entry : names) {
        if (entry.name == zone)
            return entry.hours * 60;
    }
    if (zone.size() != 5 || (zone[0] != u'+' && zone[0] != u'-'))
        return std::nullopt;
    const auto hours = feedDateDigits(zone.mid(1, 2), 2);
    const auto minutes = feedDateDigits(zone.mid(3, 2), 2);
    if (!hours || !minutes || *minutes > 59)
        return std::nullopt;
    const int offset = *hours * 60 + *minutes;
    return zone[0] == u'+' ? offset : -offset;
}

// The date of RSS documents (RFC 822 as RFC 2822 reads it): an optional "Tue," then a day of one
// or two digits, the month, a year of four digits (or two: 00-49 is 20xx, 50-99 is 19xx), the
// time with or without seconds and a zone.
std::optional<Instant> feedDateMail(QStringView text)
{
    QList<QStringView> f = feedDateFields(text);
    if (!f.isEmpty() && f[0].endsWith(u',')) {
        if (feedDateIndexOf(feedDateShortDays, f[0].chopped(1)) < 0)
            return std::nullopt;
        f.removeFirst();
    }
    if (f.size() != 5)
        return std::nullopt;
    const auto day = f[0].size() <= 2 ? feedDateDigits(f[0], f[0].size()) : std::nullopt;
    const int month = feedDateIndexOf(feedDateMonths, f[1]);
    std::optional<int> year;
    if (f[2].size() == 4) {
        year = feedDateDigits(f[2], 4);
    } else if (const auto shortYear = feedDateDigits(f[2], 2)) {
        year = *shortYear + (*shortYear < 50 ? 2000 : 1900);
    }
    int hour = 0, minute = 0, second = 0;
    const std::optional<int> zone = feedDateMailZone(f[4]);
    if (!day || month < 0 || !year || !zone || !feedDateMailTime(f[3], hour, minute, second))
        return std::nullopt;
    const std::optional<Instant> wall = feedDateBuild(*year, month + 1, *day, hour, minute, second);
    if (!wall)
        return std::nullopt;
    return wall->addMicroseconds(-qint64(*zone) * 60 * 1000000);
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
