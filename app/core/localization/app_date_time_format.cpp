/*
 * Turns a moment into local wording by counting calendar days back from a stored present and
 * picking a form by that count. Both timestamp and conversation convert their argument to the
 * stored zone first; the private helpers take that converted value as it is and would otherwise
 * show the clock and day of another zone. Chinese dates use patterns written here, other languages
 * take theirs from the pattern table, and both are written out by formatDatePattern.
 */
#include "core/localization/app_date_time_format.h"

#include "core/localization/date_patterns.h"

namespace velk {

// Members initialise in the order the class declares them, so m_dateLocale must stay declared
// before m_locale and m_chinese, which are built from it.
AppDateTimeFormat::AppDateTimeFormat(const AppLocalizations& l10n, const QDateTime& now,
                                     const QTimeZone& localZone)
    : m_l10n(l10n), m_now(now.toTimeZone(localZone)), m_zone(localZone),
      m_dateLocale(dateLocaleFor(l10n.localeTag())), m_locale(m_dateLocale),
      m_chinese(m_dateLocale.startsWith(u"zh"))
{
}

AppDateTimeFormat AppDateTimeFormat::of(const AppLocalizations& l10n)
{
    return AppDateTimeFormat(l10n, QDateTime::currentDateTime(), QTimeZone::systemTimeZone());
}

// Positive for the past, negative for the future. 23:50 seen at 00:10 the next day gives 1, though
// only 20 minutes have passed.
qint64 AppDateTimeFormat::daysAgo(const QDateTime& local) const
{
    // Calendar days between the two local dates, so daylight-saving shifts never change the count.
    return local.date().daysTo(m_now.date());
}

QString AppDateTimeFormat::clock(const QDateTime& local) const
{
    return formatDatePattern(QStringLiteral("HH:mm"), local.date(), local.time(), m_locale);
}

QString AppDateTimeFormat::weekday(const QDateTime& local) const
{
    return formatDatePattern(QStringLiteral("EEEE"), local.date(), local.time(), m_locale);
}

QString AppDateTimeFormat::date(const QDateTime& local, bool withYear) const
{
    QString pattern;
    if (m_chinese) {
        pattern = withYear ? QString::fromUtf8("y年M月d日") : QString::fromUtf8("M月d日");
    } else {
        const DatePatterns patterns = datePatternsFor(m_dateLocale);
        pattern = withYear ? patterns.yearMonthDay : patterns.monthDay;
    }
    return formatDatePattern(pattern, local.date(), local.time(), m_locale);
}

QString AppDateTimeFormat::timestamp(const QDateTime& time, bool expanded) const
{
    const QDateTime local = time.toTimeZone(m_zone);
    const qint64 days = daysAgo(local);
    if (expanded) {
        // On 3 January 2025, 30 December 2024 shows its year although it is 4 days back. Within
        // one year, the year appears from the eighth day on.
        const bool withYear = local.date().year() != m_now.date().year() || days > 7;
        return date(local, withYear) + u' ' + weekday(local) + u' ' + clock(local);
    }
    if (days == 0)
        return clock(local);
    if (days == 1)
        return m_l10n.dateYesterday() + u' ' + clock(local);
    if (days == 2)
        return m_l10n.dateDayBeforeYesterday() + u' ' + clock(local);
    // The lower bound keeps out future moments, whose count is negative: tomorrow gives -1 and is
    // written as a full date.
    if (days >= 3 && days <= 7)
        return weekday(local) + u' ' + clock(local);
    return date(local, true) + u' ' + clock(local);
}

QString AppDateTimeFormat::conversation(const QDateTime& time) const
{
    const QDateTime local = time.toTimeZone(m_zone);
    const qint64 days = daysAgo(local);
    if (days == 0)
        return clock(local);
    if (days == 1)
        return m_l10n.dateYesterday();
    if (days == 2)
        return m_l10n.dateDayBeforeYesterday();
    if (days >= 3 && days <= 7)
        return weekday(local);
    // Unlike timestamp, a date eight days back in the current year shows no year.
    return date(local, local.date().year() != m_now.date().year());
}

bool AppDateTimeFormat::showsMessageTime(const QDateTime& time, const std::optional<QDateTime>& previous,
                                         const QTimeZone& localZone)
{
    if (!previous)
        return true;
    const QDateTime local = time.toTimeZone(localZone);
    const QDateTime before = previous->toTimeZone(localZone);
    // Messages at 23:59 and 00:01 are two minutes apart, yet the second shows its time because the
    // day changed.
    if (local.date() != before.date())
        return true;
    // In milliseconds and strict: a gap of 300000 hides the time, 300001 shows it.
    return before.msecsTo(local) > 300 * 1000;
}

} // namespace velk
