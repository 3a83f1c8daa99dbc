/*
 * Keeps one set of clock services for the whole process, made from the system's on first use, and
 * runs the holiday load for a clock. Replacing the set assigns into the same object, so a
 * reference from current() shows the new members; a clock that must keep its services has to copy
 * them.
 */
#include "features/toolbox/application/clock/clock_services.h"

#include "core/system/log_categories.h"
#include "features/toolbox/data/world_clock_holiday_store.h"

#include <QLocale>

namespace velk {

namespace {

QString& holidayFile()
{
    static QString path;
    return path;
}

QCoro::Task<WorldClockHolidays> loadShippedHolidays()
{
    // The path is copied when the load starts, so a later setHolidayFile affects later loads only.
    const QString path = holidayFile();
    if (path.isEmpty())
        co_return WorldClockHolidays();
    auto loadWorldClockHolidaysTask = loadWorldClockHolidays(path);
    const WorldClockHolidays holidays = co_await loadWorldClockHolidaysTask;
    co_return holidays;
}

std::optional<QString> systemCountry()
{
    const QLocale::Territory territory = QLocale::system().territory();
    if (territory == QLocale::AnyTerritory)
        return std::nullopt;
    const QString code = QLocale::territoryToCode(territory);
    return code.isEmpty() ? std::nullopt : std::optional<QString>(code);
}

ClockServices systemServices()
{
    return {std::make_shared<SystemClock>(), std::make_shared<QtTimerSource>(), loadShippedHolidays,
            systemCountry};
}

ClockServices& slot()
{
    static ClockServices services = systemServices();
    return services;
}

} // namespace

const ClockServices& ClockServices::current()
{
    return slot();
}

void ClockServices::set(ClockServices services)
{
    // Each member falls back by itself, so a caller may replace just the clock and keep system
    // timers, holidays and country.
    ClockServices fallback = systemServices();
    if (!services.clock)
        services.clock = fallback.clock;
    if (!services.timers)
        services.timers = fallback.timers;
    if (!services.holidays)
        services.holidays = fallback.holidays;
    if (!services.deviceCountry)
        services.deviceCountry = fallback.deviceCountry;
    slot() = std::move(services);
}

void ClockServices::reset()
{
    slot() = systemServices();
}

void ClockServices::setHolidayFile(const QString& path)
{
    holidayFile() = path;
}

QCoro::Task<> loadClockHolidays(QPointer<QObject> receiver, ClockServices::HolidayLoader load,
                                std::function<void(WorldClockHolidays)> apply)
{
    WorldClockHolidays holidays;
    try {
        auto loadTask = load();
        holidays = co_await loadTask;
    } catch (const std::exception& error) {
        qCWarning(logToolbox, "World clock holidays not loaded: %s", error.what());
        co_return;
    }
    // The receiver may have been destroyed during the wait, which makes the QPointer null.
    // Applying outside the try block keeps an exception from apply from being logged as a failed
    // load.
    if (receiver)
        apply(std::move(holidays));
}

} // namespace velk
