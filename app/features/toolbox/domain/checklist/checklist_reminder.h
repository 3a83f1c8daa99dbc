#pragma once

#include "core/time/instant.h"

#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <array>
#include <optional>
#include <set>

namespace velk {

class JsonValue;

// The reminder of a checklist item: due once, or weekly on chosen weekdays, with an optional
// snooze and alert sound. A value; the controller tells reminders apart by identity, so it
// holds them through shared pointers.
struct ChecklistReminder {
    Instant dueAt;
    int minute = 0;         // local time of day, 0 to 1439
    std::set<int> weekdays; // ISO weekdays 1 (Monday) to 7; empty for a one-time reminder
    int snooze = 0;         // minutes, one of snoozeChoices; 0 offers no snooze
    bool sound = false;
    bool enabled = true;

    // The snooze lengths the reminder dialog offers, in this order.
    static constexpr std::array<int, 5> snoozeChoices{0, 5, 9, 15, 30};

    // {"dueAt" (UTC, ending in "Z"), "minute", "weekdays" (ascending), "snooze", "sound", "enabled"}.
    JsonValue toJson() const;
    // None unless every key is there with the right type and in range; never repairs a value.
    static std::optional<ChecklistReminder> restore(const JsonValue& value);

    // The first listed weekday from today on, at `minute`, strictly after `now`, read in `zone`.
    // A time the clocks skip that night moves forward by the gap; a time that occurs twice is
    // due at its first occurrence.
    static Instant nextWeekly(const Instant& now, int minute, const std::set<int>& weekdays,
                              const QTimeZone& zone = QTimeZone::systemTimeZone());

    // The state after the user answered the due alert: snoozed, moved to the next weekly time,
    // or (one-time) disarmed with the same due time.
    ChecklistReminder acknowledge(const Instant& now, bool snoozed,
                                  const QTimeZone& zone = QTimeZone::systemTimeZone()) const;

    // A copy with a new due time and armed state; the rest kept.
    ChecklistReminder withDueDate(const Instant& newDueAt, bool newEnabled) const;

    friend bool operator==(const ChecklistReminder&, const ChecklistReminder&) = default;
};

// The due time for display: the medium date without year, " · " and the time of day, in the
// given zone (the device's by default).
QString checklistReminderTime(const QString& localeTag, bool use24HourTime, const Instant& at,
                              const QTimeZone& zone = QTimeZone::systemTimeZone());

enum class DevicePlatform { windows, macOS, linuxDesktop, android, iOS, other };

// The platform this build runs on.
DevicePlatform currentDevicePlatform();

// Only Windows and macOS play the alert sound of a due reminder.
bool supportsReminderSound(DevicePlatform platform = currentDevicePlatform());

} // namespace velk
