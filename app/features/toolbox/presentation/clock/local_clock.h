#pragma once

#include "features/environment/domain/dashboard_location.h"
#include "features/toolbox/application/clock/visible_clock_ticker.h"
#include "features/toolbox/domain/clock/clock_region.h"

#include <QWidget>

#include <optional>

namespace velk {

class VisibleClock;

// The clock of the user's place: its region (the place's zone, or the device's time with the
// locale country's holidays while a clock city of that country shares the device's offset) and
// its wall time, moving on while shown. Loads the holiday calendars once; until they arrive, or
// when they fail, the region has none.
//
//   auto* clock = new LocalClock(location, 5s, tile, parent);
//   connect(clock, &LocalClock::readingChanged, tile, [clock, tile] { show(clock->reading()); });
class LocalClock : public QWidget {
    Q_OBJECT
public:
    struct Reading {
        Instant now;
        ClockRegion region;
        WallTime time;
    };

    // `content` is shown inside the clock and ticks with it.
    LocalClock(std::optional<DashboardLocation> location, VisibleClockTicker::Interval interval,
               QWidget* content, QWidget* parent = nullptr);
    ~LocalClock() override;

    void setLocation(std::optional<DashboardLocation> location);
    const std::optional<DashboardLocation>& location() const { return m_location; }

    const Reading& reading() const { return m_reading; }
    VisibleClock* clock() const { return m_clock; }
    bool calendarLoaded() const { return m_calendarLoaded; }

signals:
    // After every tick, a new place and the arrival of the calendars.
    void readingChanged();

private:
    void setCalendar(WorldClockHolidays holidays);
    void refresh();

    std::optional<DashboardLocation> m_location;
    VisibleClock* m_clock;
    QTimeZone m_localZone;
    std::optional<QString> m_country;
    WorldClockHolidays m_calendar;
    bool m_calendarLoaded = false;
    Reading m_reading;
};

} // namespace velk
