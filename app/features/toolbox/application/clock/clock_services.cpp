#include "features/toolbox/application/clock/clock_services.h"

namespace velk {

namespace {

ClockServices systemServices()
{
    return {std::make_shared<SystemClock>(), std::make_shared<QtTimerSource>()};
}

ClockServices& slot()
{
    static ClockServices services = systemServices();
    return services;
}

} // namespace

const ClockServices& ClockServices::current() { return slot(); }

void ClockServices::set(ClockServices services)
{
    ClockServices fallback = systemServices();
    if (!services.clock)
        services.clock = fallback.clock;
    if (!services.timers)
        services.timers = fallback.timers;
    slot() = std::move(services);
}

void ClockServices::reset() { slot() = systemServices(); }

} // namespace velk
