/*
 * Converts moments between microseconds since 1970, calendar fields, ISO text and QDateTime. An
 * Instant is a microsecond count with a UTC or local mark, and the mark decides how the moment is
 * written out. parse() splits the text with Reader and hands the fields to fromCivil(), which
 * checks their ranges; UTC dates then use the day arithmetic here, local ones QDateTime and the
 * system's zone rules. toIsoString() goes the other way along the same two paths.
 */
#include "core/time/instant.h"

#include <QTimeZone>
#include <QtNumeric>

namespace velk {

namespace {

constexpr qint64 microsPerMilli = 1000;
constexpr qint64 microsPerSecond = 1'000'000;
constexpr qint64 microsPerDay = 86'400LL * microsPerSecond;

// C++ division rounds towards zero, so one is taken off when the signs differ and something
// remains: -1 by 1000 gives -1, not 0. Moments before 1970 depend on this.
qint64 floorDiv(qint64 a, qint64 b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}
// For a positive divisor the result lies in 0 to b - 1: -1 by 1000 gives 999.
qint64 floorMod(qint64 a, qint64 b)
{
    return a - floorDiv(a, b) * b;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
qint64 daysFromCivil(qint64 y, int m, int d)
{
    // Years are counted from March, which puts the leap day last; January and February belong to
    // the year before.
    y -= m <= 2;
    const qint64 era = floorDiv(y, 400);
    const qint64 yoe = y - era * 400;
    // The day within the year from 1 March, starting at 0. The fraction gives the days before the
    // month: April is month 1, and (153 + 2) / 5 is the 31 days of March.
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years have 146097 days, and 719468 is the distance from 1 March of year 0 to 1970-01-01,
    // which thus comes out as 0.
    return era * 146097 + doe - 719468;
}

struct Civil {
    qint64 year;
    int month;
    int day;
};

// The inverse of daysFromCivil(), by the same March-based years. Day 0 becomes 719468: era 4, year
// 369 of the era, day 306 of the year, and so 1970-01-01.
Civil civilFromDays(qint64 z)
{
    z += 719468;
    const qint64 era = floorDiv(z, 146097);
    const qint64 doe = z - era * 146097;
    // Takes the leap days out before dividing by 365, so that the last day of a leap year does not
    // spill into the next one.
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const int d = int(doy - (153 * mp + 2) / 5 + 1);
    const int m = int(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (m <= 2), m, d};
}

bool isLeap(qint64 y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must be 1 to 12, as it indexes the table.
int daysInMonth(qint64 y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// Takes values of zero or more, since zeros would go in front of a minus sign; a value wider than
// the width is not cut.
QString padded(qint64 value, int width)
{
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

// A small cursor over the ISO text.
struct Reader {
    QStringView text;
    qsizetype pos = 0;

    bool atEnd() const { return pos >= text.size(); }
    bool peekIs(char16_t c) const { return !atEnd() && text[pos] == c; }
    bool take(char16_t c)
    {
        if (!peekIs(c))
            return false;
        ++pos;
        return true;
    }
    bool isDigitAt(qsizetype at) const { return at < text.size() && text[at] >= u'0' && text[at] <= u'9'; }
    // Exactly `count` digits.
    std::optional<int> digits(int count)
    {
        int value = 0;
        for (int i = 0; i < count; ++i) {
            if (!isDigitAt(pos + i))
                return std::nullopt;
            value = value * 10 + (text[pos + i].unicode() - u'0');
        }
        // Moves only after all the digits were found, so a failed read leaves the position as it
        // was.
        pos += count;
        return value;
    }
};

} // namespace

Instant Instant::fromMicrosecondsSinceEpoch(qint64 microseconds, Zone zone)
{
    Instant result;
    result.m_micros = microseconds;
    result.m_zone = zone;
    return result;
}

Instant Instant::fromMillisecondsSinceEpoch(qint64 milliseconds, Zone zone)
{
    return fromMicrosecondsSinceEpoch(milliseconds * microsPerMilli, zone);
}

std::optional<Instant> Instant::fromCivil(int year, int month, int day, int hour, int minute, int second,
                                          int microsecond, Zone zone)
{
    // The month is checked before daysInMonth() is called with it. A second of 60 is refused.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 59 || microsecond < 0 || microsecond > 999'999)
        return std::nullopt;
    // Six-digit years reach past what microseconds in 64 bits can hold: out of range, not overflow.
    if (zone == Utc) {
        qint64 dayMicros = 0;
        qint64 micros = 0;
        // Microseconds in 64 bits reach about 292,000 years either side of 1970, so the year
        // 999999 ends here with none.
        if (qMulOverflow(qint64(daysFromCivil(year, month, day)), microsPerDay, &dayMicros) ||
            qAddOverflow(dayMicros, ((hour * 60LL + minute) * 60 + second) * microsPerSecond + microsecond,
                         &micros))
            return std::nullopt;
        return fromMicrosecondsSinceEpoch(micros, Utc);
    }
    // QTime holds milliseconds only: of 123456 microseconds, 123 ms go in here and the other 456
    // are added back after the conversion.
    const QTime time(hour, minute, second, microsecond / 1000);
    const QDateTime local(QDate(year, month, day), time, Qt::LocalTime);
    if (local.isValid()) {
        qint64 micros = 0;
        if (qMulOverflow(local.toMSecsSinceEpoch(), microsPerMilli, &micros))
            return std::nullopt;
        return fromMicrosecondsSinceEpoch(micros + microsecond % 1000, Local);
    }
    // A wall time skipped by a spring-forward change: read it with the offset in force before
    // the change, which moves it on by the length of the gap.
    const QDateTime dayBefore(QDate(year, month, day).addDays(-1), time, Qt::LocalTime);
    if (!dayBefore.isValid())
        return std::nullopt;
    // If clocks jump from 02:00 to 03:00 and the offset was one hour before, 02:30 becomes 01:30
    // UTC, which is shown as 03:30.
    const auto asUtc = fromCivil(year, month, day, hour, minute, second, microsecond, Utc);
    return fromMicrosecondsSinceEpoch(
        asUtc->toMicrosecondsSinceEpoch() - dayBefore.offsetFromUtc() * microsPerSecond, Local);
}

Instant Instant::fromDateTime(const QDateTime& dateTime)
{
    if (!dateTime.isValid())
        return {};
    // Times with a fixed offset or a named zone keep their moment but are marked UTC.
    return fromMillisecondsSinceEpoch(dateTime.toMSecsSinceEpoch(),
                                      dateTime.timeSpec() == Qt::LocalTime ? Local : Utc);
}

// Reads a date, optionally followed by hours and minutes, then seconds, a fraction and a zone,
// with nothing after them. Missing time fields are zero, and text without a zone is local, so a
// bare date means local midnight. Only the form is checked here for the date and time:
// "2023-02-30" is read in full and then refused by fromCivil().
std::optional<Instant> Instant::parse(QStringView text)
{
    Reader r{text};
    int year = 0;
    // A signed year must have exactly six digits, an unsigned one exactly four.
    if (r.peekIs(u'+') || r.peekIs(u'-')) {
        const bool negative = r.peekIs(u'-');
        ++r.pos;
        const auto y = r.digits(6);
        if (!y)
            return std::nullopt;
        year = negative ? -*y : *y;
    } else {
        const auto y = r.digits(4);
        if (!y)
            return std::nullopt;
        year = *y;
    }
    if (!r.take(u'-'))
        return std::nullopt;
    const auto month = r.digits(2);
    if (!month || !r.take(u'-'))
        return std::nullopt;
    const auto day = r.digits(2);
    if (!day)
        return std::nullopt;

    int hour = 0, minute = 0, second = 0, micro = 0;
    bool hasZone = false;
    qint64 offsetMinutes = 0;
    if (!r.atEnd()) {
        if (!(r.take(u'T') || r.take(u't') || r.take(u' ')))
            return std::nullopt;
        const auto h = r.digits(2);
        if (!h || !r.take(u':'))
            return std::nullopt;
        const auto m = r.digits(2);
        if (!m)
            return std::nullopt;
        hour = *h;
        minute = *m;
        if (r.take(u':')) {
            const auto s = r.digits(2);
            if (!s)
                return std::nullopt;
            second = *s;
            if (r.peekIs(u'.') || r.peekIs(u',')) {
                ++r.pos;
                int count = 0;
                while (r.isDigitAt(r.pos)) {
                    // Digits after the sixth are dropped, not rounded, though up to nine are
                    // accepted: ".1234567" gives 123456.
                    if (count < 6)
                        micro = micro * 10 + (text[r.pos].unicode() - u'0');
                    ++count;
                    ++r.pos;
                }
                if (count < 1 || count > 9)
                    return std::nullopt;
                // Scales a short fraction up to microseconds: ".5" was read as 5 and becomes
                // 500000.
                for (int i = count; i < 6; ++i)
                    micro *= 10;
            }
        }
        if (r.take(u'Z') || r.take(u'z')) {
            hasZone = true;
        } else if (r.peekIs(u'+') || r.peekIs(u'-')) {
            const int sign = r.peekIs(u'-') ? -1 : 1;
            ++r.pos;
            const auto oh = r.digits(2);
            if (!oh || *oh > 23)
                return std::nullopt;
            int om = 0;
            if (!r.atEnd()) {
                // The colon is optional, and so are the minutes: "+05:30", "+0530" and "+05" are
                // all read.
                r.take(u':');
                const auto m2 = r.digits(2);
                if (!m2 || *m2 > 59)
                    return std::nullopt;
                om = *m2;
            }
            hasZone = true;
            // The sign covers the minutes as well: "-05:30" is -330.
            offsetMinutes = sign * (*oh * 60 + om);
        }
        if (!r.atEnd())
            return std::nullopt;
    }

    if (!hasZone)
        return fromCivil(year, *month, *day, hour, minute, second, micro, Local);
    const auto utc = fromCivil(year, *month, *day, hour, minute, second, micro, Utc);
    if (!utc)
        return std::nullopt;
    // The fields were read as if they were UTC, so the offset is taken off: 12:00+02:00 is 10:00
    // UTC.
    return utc->addMicroseconds(-offsetMinutes * 60 * microsPerSecond);
}

// Rounds down, so that the rest from microsecondOfMillisecond() is never negative: -1 microsecond
// is -1 ms and 999 microseconds.
qint64 Instant::millisecondsSinceEpoch() const
{
    return floorDiv(m_micros, microsPerMilli);
}

int Instant::microsecondOfMillisecond() const
{
    return int(floorMod(m_micros, microsPerMilli));
}

QDateTime Instant::toDateTime() const
{
    // Microseconds below a whole millisecond are lost here.
    return QDateTime::fromMSecsSinceEpoch(millisecondsSinceEpoch(), m_zone == Utc ? Qt::UTC : Qt::LocalTime);
}

QString Instant::toIsoString() const
{
    qint64 year;
    int month, day, hour, minute, second, milli;
    if (m_zone == Utc) {
        // The day may be negative, but the time within it never is: one microsecond before 1970 is
        // day -1 at its last microsecond.
        const qint64 days = floorDiv(m_micros, microsPerDay);
        const qint64 inDay = floorMod(m_micros, microsPerDay);
        const Civil c = civilFromDays(days);
        year = c.year;
        month = c.month;
        day = c.day;
        const qint64 seconds = inDay / microsPerSecond;
        hour = int(seconds / 3600);
        minute = int(seconds / 60 % 60);
        second = int(seconds % 60);
        milli = int(inDay % microsPerSecond / microsPerMilli);
    } else {
        const QDateTime local = toDateTime();
        year = local.date().year();
        month = local.date().month();
        day = local.date().day();
        hour = local.time().hour();
        minute = local.time().minute();
        second = local.time().second();
        milli = local.time().msec();
    }
    // Years outside 0 to 9999 get a sign and six digits, the form parse() expects: 12345 is
    // written "+012345".
    QString text = (year >= 0 && year <= 9999) ? padded(year, 4)
                                               : (year < 0 ? QStringLiteral("-") : QStringLiteral("+")) +
                                                     padded(year < 0 ? -year : year, 6);
    text += QLatin1Char('-') + padded(month, 2) + QLatin1Char('-') + padded(day, 2) + QLatin1Char('T') +
            padded(hour, 2) + QLatin1Char(':') + padded(minute, 2) + QLatin1Char(':') + padded(second, 2) +
            QLatin1Char('.') + padded(milli, 3);
    // Three more digits follow only when they are not all zero, so the fraction has three digits
    // or six.
    if (const int micro = microsecondOfMillisecond())
        text += padded(micro, 3);
    // A local time gets no suffix, and parse() reads such text as local again.
    if (m_zone == Utc)
        text += QLatin1Char('Z');
    return text;
}

} // namespace velk
