#pragma once

#include "core/system/timer_source.h"
#include "core/time/clock.h"
#include "features/toolbox/domain/clock/world_clock_holidays.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velk {

// Where the foreground clocks and the time-showing tool views read the time and get their timers
// from: the system clock and Qt timers, unless a test puts a fake clock and hand-moved timers in.
// The world clocks also load their holiday calendars and the device's country from here.
struct ClockServices {
    using HolidayLoader = std::function<QCoro::Task<WorldClockHolidays>()>;
    using CountryReader = std::function<std::optional<QString>()>;

    std::shared_ptr<const Clock> clock;
    std::shared_ptr<TimerSource> timers;
    // Loads the holiday calendars; by default the shipped file (see setHolidayFile).
    HolidayLoader holidays = {};
    // The region of the platform's current locale ("CN"), or none.
    CountryReader deviceCountry = {};

    static const ClockServices& current();
    // Replaces the services for clocks made from now on; empty members fall back to the system's.
    static void set(ClockServices services);
    static void reset();

    // The shipped holiday file the default loader reads; the application sets it once at start
    // from its assets folder. Without it the clocks run on empty calendars.
    static void setHolidayFile(const QString& path);
};

// Loads the holiday calendars with `load` and hands them to `apply` while `receiver` still lives. A
// file that cannot be read never stops a clock: it runs without holiday data, and a warning says why.
QCoro::Task<> loadClockHolidays(QPointer<QObject> receiver, ClockServices::HolidayLoader load,
                                std::function<void(WorldClockHolidays)> apply);

} // namespace velk
