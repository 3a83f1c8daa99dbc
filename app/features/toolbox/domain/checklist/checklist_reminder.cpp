/*
 * Turns a checklist reminder into JSON and back, and works out when it is due next. Stored data
 * enters through restore, which checks every field before it builds the value. Once an alert is
 * answered, acknowledge chooses between a snooze, the next weekly time from nextWeekly and
 * disarming, and hands the choice to withDueDate. That returns a changed copy, so the reminder it
 * was called on stays as it was and the caller has to store the result.
 */
#include "features/toolbox/domain/checklist/checklist_reminder.h"

#include "core/json/json_value.h"
#include "core/localization/date_patterns.h"
#include "core/localization/display_numbers.h"
#include "features/toolbox/domain/clock/zone_database.h"

#include <algorithm>

namespace velk {

namespace {

constexpr qint64 microsPerMinute = 60'000'000LL;

QDateTime wallTime(const Instant& instant, const QTimeZone& zone)
{
    return QDateTime::fromMSecsSinceEpoch(instant.toMicrosecondsSinceEpoch() / 1000, zone);
}

bool isSnoozeChoice(qint64 minutes)
{
    return std::find(ChecklistReminder::snoozeChoices.begin(), ChecklistReminder::snoozeChoices.end(),
                     minutes) != ChecklistReminder::snoozeChoices.end();
}

} // namespace

JsonValue ChecklistReminder::toJson() const
{
    // The set iterates in ascending order, so equal reminders write the same list whatever order
    // the days were added in.
    JsonValue days = JsonValue::array();
    for (int day : weekdays)
        days.append(day);
    return JsonValue::object({
        {u"dueAt"_qs, dueAt.toUtc().toIsoString()},
        {u"minute"_qs, minute},
        {u"weekdays"_qs, days},
        {u"snooze"_qs, snooze},
        {u"sound"_qs, sound},
        {u"enabled"_qs, enabled},
    });
}

std::optional<ChecklistReminder> ChecklistReminder::restore(const JsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const auto dueText = value[u"dueAt"].asString();
    const auto minute = value[u"minute"].asInteger();
    const JsonValue& days = value[u"weekdays"];
    const auto snooze = value[u"snooze"].asInteger();
    const auto sound = value[u"sound"].asBool();
    const auto enabled = value[u"enabled"].asBool();
    if (!dueText || !minute || !days.isArray() || !snooze || !sound || !enabled)
        return std::nullopt;
    // 1439 is 23:59. The ranges are tested on the parsed integers, before the casts to int below,
    // so an oversized number cannot wrap into a valid one.
    if (*minute < 0 || *minute > 1439 || !isSnoozeChoice(*snooze))
        return std::nullopt;
    const auto dueAt = Instant::parse(*dueText);
    if (!dueAt)
        return std::nullopt;
    // An empty list passes and gives a one-time reminder, and repeated days collapse in the set.
    // One bad day rejects the whole reminder.
    std::set<int> weekdays;
    for (const JsonValue& day : days.values()) {
        const auto number = day.asInteger();
        if (!number || *number < 1 || *number > 7)
            return std::nullopt;
        weekdays.insert(int(*number));
    }
    return ChecklistReminder{*dueAt, int(*minute), std::move(weekdays), int(*snooze), *sound, *enabled};
}

// Needs at least one weekday from 1 to 7, else it hands back now; acknowledge deals with the empty
// set before calling. With weekdays {1}, minute 540 and now at Monday 10:00, offset 0 gives 09:00
// today, which has passed, offsets 1 to 6 are not listed, and offset 7 gives 09:00 next Monday.
Instant ChecklistReminder::nextWeekly(const Instant& now, int minute, const std::set<int>& weekdays,
                                      const QTimeZone& zone)
{
    const QDate today = wallTime(now, zone).date();
    const QTime at(minute / 60, minute % 60);
    // Today and the next seven days hold every weekday once, today's twice.
    for (int offset = 0; offset <= 7; ++offset) {
        // Stepping by calendar day and resolving each day anew keeps the time of day across a
        // clock change; adding 24 hours would shift it.
        const QDate day = today.addDays(offset);
        if (!weekdays.count(day.dayOfWeek()))
            continue;
        const Instant candidate =
            Instant::fromMicrosecondsSinceEpoch(resolveWallTime(day, at, zone) * 1000, Instant::Local);
        if (now < candidate)
            return candidate;
    }
    return now;
}

ChecklistReminder ChecklistReminder::acknowledge(const Instant& now, bool snoozed,
                                                 const QTimeZone& zone) const
{
    // With snooze 0 a snooze request falls through and counts as a plain answer. Snoozing leaves
    // minute and weekdays alone, so the next plain answer returns to the weekly schedule.
    if (snoozed && snooze > 0)
        return withDueDate(now.addMicroseconds(snooze * microsPerMinute), true);
    if (weekdays.empty())
        return withDueDate(dueAt, false);
    return withDueDate(nextWeekly(now, minute, weekdays, zone), true);
}

ChecklistReminder ChecklistReminder::withDueDate(const Instant& newDueAt, bool newEnabled) const
{
    ChecklistReminder copy = *this;
    copy.dueAt = newDueAt;
    copy.enabled = newEnabled;
    return copy;
}

QString checklistReminderTime(const QString& localeTag, bool use24HourTime, const Instant& at,
                              const QTimeZone& zone)
{
    const QDateTime local = wallTime(at, zone);
    const QString dateLocale = dateLocaleFor(localeTag);
    const QLocale locale(dateLocale);
    const QString date =
        locale.dayName(local.date().dayOfWeek(), QLocale::ShortFormat) + u' ' +
        formatDatePattern(datePatternsFor(dateLocale).monthDay, local.date(), local.time(), locale);
    const QString time = use24HourTime ? local.time().toString(u"HH:mm")
                                       : displayTime(local.time(), QLocale::ShortFormat, locale);
    return date + u" · "_qs + time;
}

DevicePlatform currentDevicePlatform()
{
#if defined(Q_OS_WIN)
    return DevicePlatform::windows;
#elif defined(Q_OS_MACOS)
    return DevicePlatform::macOS;
#elif defined(Q_OS_ANDROID)
    // Qt defines Q_OS_LINUX on Android too, so the Android test has to stand before the Linux one.
    return DevicePlatform::android;
#elif defined(Q_OS_IOS)
    return DevicePlatform::iOS;
#elif defined(Q_OS_LINUX)
    return DevicePlatform::linuxDesktop;
#else
    return DevicePlatform::other;
#endif
}

bool supportsReminderSound(DevicePlatform platform)
{
    return platform == DevicePlatform::windows || platform == DevicePlatform::macOS;
}

} // namespace velk
