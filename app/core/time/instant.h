#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <compare>
#include <optional>

namespace velk {

// A moment in time with microsecond resolution, marked as UTC or local time (QDateTime keeps only
// milliseconds, which loses the stored forms' microseconds). The mark only decides how the
// moment is written and shown; comparisons are by absolute time. Local means the system's
// local time zone.
class Instant {
public:
    enum Zone { Utc, Local };

    // The epoch, in UTC.
    Instant() = default;
    static Instant fromMicrosecondsSinceEpoch(qint64 microseconds, Zone zone = Utc);
    static Instant fromMillisecondsSinceEpoch(qint64 milliseconds, Zone zone = Utc);
    // A wall time: in UTC, or in the system's local zone (a time in a daylight-saving gap moves
    // on as QDateTime moves it). None for a date or time out of range.
    static std::optional<Instant> fromCivil(int year, int month, int day, int hour = 0, int minute = 0,
                                            int second = 0, int microsecond = 0, Zone zone = Local);
    // Milliseconds only; invalid QDateTimes give the epoch.
    static Instant fromDateTime(const QDateTime& dateTime);

    // ISO-8601 reading: "2024-05-01", "2024-05-01T10:00", "2024-05-01T10:00:00", with 1 to 9
    // fraction digits after "." or "," (kept to the microsecond), "T", "t" or a space between
    // date and time, and an optional zone: "Z" (or "z") or "+hh:mm", "+hhmm", "+hh". With a zone
    // the result is UTC; without one it is a local wall time. Years are four digits, or a sign
    // and six digits. Anything else, or a field out of range, gives none.
    static std::optional<Instant> parse(QStringView text);

    // "2024-05-01T10:00:00.000" with three more digits when the microseconds are not zero, and
    // "Z" at the end for UTC; local instants are written as their local wall time without zone.
    QString toIsoString() const;

    qint64 toMicrosecondsSinceEpoch() const { return m_micros; }
    qint64 microsecondsSinceEpoch() const { return m_micros; }
    qint64 millisecondsSinceEpoch() const; // rounded down
    bool isUtc() const { return m_zone == Utc; }
    Zone zone() const { return m_zone; }

    Instant toUtc() const { return fromMicrosecondsSinceEpoch(m_micros, Utc); }
    Instant toLocal() const { return fromMicrosecondsSinceEpoch(m_micros, Local); }
    Instant addMicroseconds(qint64 microseconds) const
    {
        return fromMicrosecondsSinceEpoch(m_micros + microseconds, m_zone);
    }
    // This moment minus the other, in microseconds.
    qint64 microsecondsSince(const Instant& other) const { return m_micros - other.m_micros; }

    // The wall time in UTC or in the system's local zone, as this instant is marked (milliseconds).
    QDateTime toDateTime() const;
    // The sub-millisecond part, 0 to 999.
    int microsecondOfMillisecond() const;

    bool isAtSameMomentAs(const Instant& other) const { return m_micros == other.m_micros; }
    friend bool operator==(const Instant& a, const Instant& b) { return a.m_micros == b.m_micros; }
    friend std::strong_ordering operator<=>(const Instant& a, const Instant& b)
    {
        return a.m_micros <=> b.m_micros;
    }

private:
    qint64 m_micros = 0;
    Zone m_zone = Utc;
};

} // namespace velk
