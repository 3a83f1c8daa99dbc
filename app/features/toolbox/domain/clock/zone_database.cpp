#include "features/toolbox/domain/clock/zone_database.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <algorithm>
#include <atomic>

namespace velk {

namespace {

std::atomic_bool zoneIdsLoaded{false};

const QStringList& canonicalIds()
{
    static const QStringList list = [] {
        static const char* const table[] = {
#include "canonical_zone_ids.inc"
        };
        QStringList all;
        all.reserve(std::size(table));
        for (const char* id : table)
            all.append(QString::fromLatin1(id));
        zoneIdsLoaded = true;
        return all;
    }();
    return list;
}

const QSet<QString>& canonicalIdSet()
{
    static const QSet<QString> set(canonicalIds().begin(), canonicalIds().end());
    return set;
}

} // namespace

bool ZoneDatabase::loaded()
{
    return zoneIdsLoaded;
}

const QStringList& ZoneDatabase::ids()
{
    return canonicalIds();
}

bool ZoneDatabase::knows(QStringView id)
{
    return !id.isEmpty() && canonicalIdSet().contains(id.toString());
}

std::optional<QTimeZone> ZoneDatabase::zone(const QString& id)
{
    if (!knows(id))
        return std::nullopt;
    // Making a zone reads and parses its rules, each time: the clocks ask for the same few zones
    // at every tick, so each is made once and shared after.
    static QMutex lock;
    static QHash<QString, QTimeZone> made;
    {
        const QMutexLocker locked(&lock);
        if (const auto found = made.constFind(id); found != made.constEnd())
            return *found;
    }
    QTimeZone zone(id.toLatin1());
    if (!zone.isValid())
        throw ZoneDatabaseError("time zone data missing for " + id.toStdString());
    const QMutexLocker locked(&lock);
    made.insert(id, zone);
    return zone;
}

qint64 resolveWallTime(QDate date, QTime time, const QTimeZone& zone)
{
    constexpr qint64 day = 24 * 60 * 60 * 1000LL;
    // The wall time read as if it were UTC; every real instant for it lies within a day of this.
    const qint64 naive = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
    auto offsetAt = [&zone](qint64 msecs) {
        return qint64(zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC))) * 1000;
    };
    const qint64 offsets[] = {offsetAt(naive - day), offsetAt(naive), offsetAt(naive + day)};
    std::optional<qint64> earliest;
    for (qint64 offset : offsets) {
        const qint64 candidate = naive - offset;
        if (offsetAt(candidate) == offset && (!earliest || candidate < *earliest))
            earliest = candidate;
    }
    if (earliest)
        return *earliest;
    // Skipped by the clocks: read it with the offset in force before the gap, which lands the
    // same distance past the transition as the wall time lay inside the gap.
    return naive - offsets[0];
}

} // namespace velk
