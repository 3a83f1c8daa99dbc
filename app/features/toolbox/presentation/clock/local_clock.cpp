/*
 * Keeps one current reading (instant, region and wall time) for a place and announces each new
 * one. Ticks of the inner clock, a changed place and the loaded holiday calendars all end in
 * refresh(), which rebuilds the whole reading from the stored members and then emits the signal.
 */
#include "features/toolbox/presentation/clock/local_clock.h"

#include "features/toolbox/application/clock/clock_services.h"
#include "features/toolbox/presentation/clock/visible_clock.h"

#include <QPointer>
#include <QVBoxLayout>

namespace velk {

LocalClock::LocalClock(std::optional<DashboardLocation> location, VisibleClockTicker::Interval interval,
                       QWidget* content, QWidget* parent)
    : QWidget(parent), m_location(std::move(location))
{
    const ClockServices& services = ClockServices::current();
    m_localZone = services.clock->localZone();
    m_country = services.deviceCountry();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_clock = new VisibleClock([content](QWidget*, VisibleClockTicker*) { return content; }, interval, true,
                               std::nullopt, this);
    layout->addWidget(m_clock);
    connect(m_clock->ticker(), &VisibleClockTicker::nowChanged, this, &LocalClock::refresh);
    // Fills the reading before the constructor returns, so reading() is usable without waiting for
    // a tick. Zone, country and ticker must be set by now.
    refresh();
    loadClockHolidays(this, services.holidays,
                      [this](WorldClockHolidays holidays) { setCalendar(std::move(holidays)); });
}

LocalClock::~LocalClock() = default;

void LocalClock::setLocation(std::optional<DashboardLocation> location)
{
    if (location == m_location)
        return;
    m_location = std::move(location);
    refresh();
}

void LocalClock::setCalendar(WorldClockHolidays holidays)
{
    m_calendar = std::move(holidays);
    // Set before refresh(), so that listeners of readingChanged already see the calendars as
    // loaded.
    m_calendarLoaded = true;
    refresh();
}

void LocalClock::refresh()
{
    const Instant now = m_clock->ticker()->now();
    ClockRegion region = regionForPlace(m_location, m_calendar);
    if (!region.zone())
        region = ClockRegion::device(m_country, now, m_calendar, m_localZone);
    // Must be computed before the next line moves the region away.
    const WallTime time = region.timeAt(now, m_localZone);
    m_reading = Reading{now, std::move(region), time};
    emit readingChanged();
}

} // namespace velk
