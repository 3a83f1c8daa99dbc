#pragma once

#include "core/json/json_value.h"
#include "core/time/instant.h"

#include <QString>
#include <QTimeZone>

#include <array>
#include <optional>

namespace velk {

// How often automatic checks run.
enum class DiscoveryCadence { daily, everyThreeDays, weekly, everyFifteenDays, monthly, everySixMonths };

inline constexpr std::array<DiscoveryCadence, 6> allDiscoveryCadences{
    DiscoveryCadence::daily,   DiscoveryCadence::everyThreeDays,
    DiscoveryCadence::weekly,  DiscoveryCadence::everyFifteenDays,
    DiscoveryCadence::monthly, DiscoveryCadence::everySixMonths};

QString discoveryCadenceName(DiscoveryCadence cadence);
std::optional<DiscoveryCadence> discoveryCadenceFromName(const QString& name);

// The local midnight of the day the next check is due after `moment`, in `zone`: 1, 3, 7 or 15
// calendar days on, or 1 or 6 months on with the day of the month held at the target month's
// last day. Where midnight is skipped the day starts at its first wall time (01:00 for a
// daylight-saving start at midnight).
Instant discoveryNextAfter(DiscoveryCadence cadence, const Instant& moment, const QTimeZone& zone);

// Whether checks run by themselves, how often, and when a generation last got as far as
// choosing a model.
struct DiscoverySchedule {
    bool automatic = false;
    DiscoveryCadence cadence = DiscoveryCadence::daily;
    std::optional<Instant> lastAttempt;

    // None before the first attempt.
    std::optional<Instant> nextCheck(const QTimeZone& zone) const;

    // {"automatic", "cadence", "lastAttempt" (UTC ISO-8601 or null)}.
    JsonValue toJson() const;
    QString toStoredText() const { return toJson().toCompactString(); }
    // Reads a stored value. Nothing stored, a text that is not JSON and a value that is not an
    // object all read as the defaults: a value nothing could read would otherwise fail every
    // load, and nothing could rewrite it. "automatic" counts only when exactly true; an unknown
    // cadence is daily; a "lastAttempt" that is no time is none. Never throws.
    static DiscoverySchedule fromStoredText(const std::optional<QString>& text);
    // Whether a stored text reads without losing anything: an object whose members are all known
    // and of their kind (a cadence this version has, a time that parses), or null. Anything else
    // would read as defaults, so writing over it would lose it.
    static bool readsInFull(const QString& text);

    friend bool operator==(const DiscoverySchedule&, const DiscoverySchedule&) = default;
};

} // namespace velk
