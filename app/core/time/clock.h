#pragma once

#include "core/time/instant.h"

#include <QTimeZone>

namespace velk {

// Where "now" comes from, so that tests can fix and move the time.
class Clock {
public:
    virtual ~Clock() = default;
    // The current moment, marked UTC.
    virtual Instant now() const = 0;
    // The current moment, marked local.
    Instant nowLocal() const { return now().toLocal(); }
    // The zone local wall times are shown in.
    virtual QTimeZone localZone() const = 0;
};

// The system clock and zone.
class SystemClock : public Clock {
public:
    Instant now() const override;
    QTimeZone localZone() const override;
};

// A clock that stands still until told otherwise.
class FakeClock : public Clock {
public:
    explicit FakeClock(Instant now = {}, QTimeZone zone = QTimeZone::utc())
        : m_now(now), m_zone(std::move(zone))
    {
    }
    Instant now() const override { return m_now.toUtc(); }
    QTimeZone localZone() const override { return m_zone; }
    void set(Instant now) { m_now = now; }
    void advance(qint64 microseconds) { m_now = m_now.addMicroseconds(microseconds); }
    void setLocalZone(QTimeZone zone) { m_zone = std::move(zone); }

private:
    Instant m_now;
    QTimeZone m_zone;
};

} // namespace velk
