/*
 * Works out when the next discovery check is due and converts the schedule to and from its stored
 * JSON. The due moment comes from the last attempt: its calendar day in the given zone, moved on
 * by the cadence, then the start of that day. Reading is split in two: a lenient reader that
 * always yields a usable schedule, and a strict test that tells whether the stored text holds
 * anything the lenient one would lose.
 */
#include "features/product_discovery/domain/discovery_schedule.h"

#include <QDateTime>

namespace velk {

namespace {

// Indexed by the enumerator's number, so the order here must follow the enum. The names are also
// the stored form.
const char* const discoveryCadenceNames[] = {"daily",   "everyThreeDays", "weekly", "everyFifteenDays",
                                             "monthly", "everySixMonths"};

// Counts from the first of the month and then limits the day to the target month's length: 31
// January 2025 plus one month is 1 February, which has 28 days, so 28 February.
QDate discoveryAddMonths(QDate date, int months)
{
    const QDate first = QDate(date.year(), date.month(), 1).addMonths(months);
    return QDate(first.year(), first.month(), std::min(date.day(), first.daysInMonth()));
}

} // namespace

QString discoveryCadenceName(DiscoveryCadence cadence)
{
    return QString::fromLatin1(discoveryCadenceNames[int(cadence)]);
}

std::optional<DiscoveryCadence> discoveryCadenceFromName(const QString& name)
{
    for (DiscoveryCadence cadence : allDiscoveryCadences)
        if (name == QLatin1String(discoveryCadenceNames[int(cadence)]))
            return cadence;
    return std::nullopt;
}

// The time of day is dropped: a daily check attempted at 23:50 is due again at the next midnight,
// ten minutes later.
Instant discoveryNextAfter(DiscoveryCadence cadence, const Instant& moment, const QTimeZone& zone)
{
    const QDate date = QDateTime::fromMSecsSinceEpoch(moment.millisecondsSinceEpoch(), zone).date();
    QDate due;
    switch (cadence) {
    case DiscoveryCadence::daily:
        due = date.addDays(1);
        break;
    case DiscoveryCadence::everyThreeDays:
        due = date.addDays(3);
        break;
    case DiscoveryCadence::weekly:
        due = date.addDays(7);
        break;
    case DiscoveryCadence::everyFifteenDays:
        due = date.addDays(15);
        break;
    case DiscoveryCadence::monthly:
        due = discoveryAddMonths(date, 1);
        break;
    case DiscoveryCadence::everySixMonths:
        due = discoveryAddMonths(date, 6);
        break;
    }
    // Uses the zone's start of day, since a clock change can skip midnight; the day then begins at
    // its first existing moment.
    return Instant::fromMillisecondsSinceEpoch(due.startOfDay(zone).toMSecsSinceEpoch(), Instant::Local);
}

std::optional<Instant> DiscoverySchedule::nextCheck(const QTimeZone& zone) const
{
    // Without an attempt there is nothing to count from. The automatic flag is not consulted here,
    // so callers have to look at it themselves.
    if (!lastAttempt)
        return std::nullopt;
    return discoveryNextAfter(cadence, *lastAttempt, zone);
}

JsonValue DiscoverySchedule::toJson() const
{
    return JsonValue::object({
        {QStringLiteral("automatic"), automatic},
        {QStringLiteral("cadence"), discoveryCadenceName(cadence)},
        {QStringLiteral("lastAttempt"),
         lastAttempt ? JsonValue(lastAttempt->toUtc().toIsoString()) : JsonValue()},
    });
}

bool DiscoverySchedule::readsInFull(const QString& text)
{
    const std::optional<JsonValue> value = JsonValue::parse(text);
    if (!value)
        return false;
    // A stored null carries no settings, so replacing it loses nothing.
    if (value->isNull())
        return true;
    if (!value->isObject())
        return false;
    // Absent members pass, but an unknown one fails: {"automatic":true} reads in full,
    // {"automatic":true,"hour":9} does not.
    for (const QString& key : value->keys()) {
        const JsonValue& member = (*value)[key];
        if (key == u"automatic") {
            if (!member.isBool())
                return false;
        } else if (key == u"cadence") {
            if (!discoveryCadenceFromName(member.asString().value_or(QString())))
                return false;
        } else if (key == u"lastAttempt") {
            // Null is what toJson writes when there has been no attempt.
            if (!member.isNull() && !Instant::parse(member.asString().value_or(QString())))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

// Each member falls back on its own: {"automatic":true,"cadence":"hourly"} keeps automatic on,
// takes the daily cadence and has no last attempt.
DiscoverySchedule DiscoverySchedule::fromStoredText(const std::optional<QString>& text)
{
    DiscoverySchedule schedule;
    if (!text)
        return schedule;
    const std::optional<JsonValue> value = JsonValue::parse(*text);
    if (!value || !value->isObject())
        return schedule;
    schedule.automatic = (*value)["automatic"].asBool().value_or(false);
    schedule.cadence = discoveryCadenceFromName((*value)["cadence"].asString().value_or(QString()))
                           .value_or(DiscoveryCadence::daily);
    if (const std::optional<QString> attempt = (*value)["lastAttempt"].asString())
        schedule.lastAttempt = Instant::parse(*attempt);
    return schedule;
}

} // namespace velk
