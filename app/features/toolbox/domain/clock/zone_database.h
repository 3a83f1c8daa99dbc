#pragma once

#include <QDate>
#include <QStringList>
#include <QTime>
#include <QTimeZone>

#include <optional>
#include <stdexcept>

namespace velk {

// The zone database failed on an id it holds (the platform could not load the zone's rules).
class ZoneDatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The time-zone database as the clocks see it: exactly the canonical IANA zone ids. The platform's
// own zone lookup also accepts aliases and retired ids ("Asia/Calcutta", "PRC", "UTC"), which must
// read as unknown here; conversions still go through QTimeZone.
class ZoneDatabase {
public:
    // Whether the id list has been loaded in this run (it loads on the first lookup).
    static bool loaded();
    // The canonical ids, sorted.
    static const QStringList& ids();
    static bool knows(QStringView id);
    // The zone of a canonical id; none for an empty or unknown id. Throws ZoneDatabaseError when
    // the id is known but the platform cannot load its rules.
    static std::optional<QTimeZone> zone(const QString& id);
};

// The UTC instant, in milliseconds since the epoch, at which a wall-clock time occurs in a zone.
// A time that the clocks skip (daylight-saving gap) is moved forward by the length of the gap;
// a time that occurs twice (overlap) gives the earlier instant.
qint64 resolveWallTime(QDate date, QTime time, const QTimeZone& zone);

} // namespace velk
