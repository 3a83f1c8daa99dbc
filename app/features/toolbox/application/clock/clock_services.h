#pragma once

#include "core/system/timer_source.h"
#include "core/time/clock.h"

#include <memory>

namespace velk {

// Where the foreground clocks and the time-showing tool views read the time and get their timers
// from: the system clock and Qt timers, unless a test puts a fake clock and hand-moved timers in.
struct ClockServices {
    std::shared_ptr<const Clock> clock;
    std::shared_ptr<TimerSource> timers;

    static const ClockServices& current();
    // Replaces the services for clocks made from now on; empty members fall back to the system's.
    static void set(ClockServices services);
    static void reset();
};

} // namespace velk
