#pragma once

#include "support/run_task.h"
#include "support/test_support.h"

#include "features/environment/domain/dashboard_location.h"
#include "features/toolbox/domain/clock/clock_region.h"
#include "features/toolbox/domain/clock/zone_database.h"

#include <QCoroTask>

#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <optional>

namespace velk::test {

// The instant of a wall time in a zone ("2026-03-02 09:00" in Paris).
inline Instant instantIn(const char* zoneId, int year, int month, int day, int hour, int minute,
                         int second = 0)
{
    const QTimeZone zone{QByteArray(zoneId)};
    return Instant::fromMillisecondsSinceEpoch(
        resolveWallTime(QDate(year, month, day), QTime(hour, minute, second), zone));
}

// A place as the environment would hand it over.
inline DashboardLocation placeAt(double latitude, double longitude, std::optional<QString> timezone,
                                 std::optional<QString> countryCode = std::nullopt,
                                 DashboardLocationSource source = DashboardLocationSource::manual)
{
    DashboardLocation place;
    place.latitude = latitude;
    place.longitude = longitude;
    place.timezone = std::move(timezone);
    place.countryCode = std::move(countryCode);
    place.source = source;
    return place;
}

// Runs a task to its end on the event loop.
template <typename T> std::shared_ptr<TaskOutcome<T>> runToEnd(QCoro::Task<T> task)
{
    return std::make_shared<TaskOutcome<T>>(runTask(std::move(task)));
}

inline QString shippedHolidayFile()
{
    return QStringLiteral(VELK_SOURCE_DIR "/assets/dashboard/world-clock-holidays.json");
}

} // namespace velk::test
