#pragma once

#include "support/test_support.h"

#include "features/toolbox/domain/clock/clock_region.h"
#include "features/toolbox/domain/clock/zone_database.h"
#include "features/toolbox/domain/location/dashboard_location.h"

#include <QCoroTask>

#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <optional>

namespace velk::test {

// The instant of a wall time in a zone ("2026-03-02 09:00" in Paris).
inline Instant instantIn(const char* zoneId, int year, int month, int day, int hour, int minute, int second = 0)
{
    const QTimeZone zone{QByteArray(zoneId)};
    return Instant::fromMillisecondsSinceEpoch(resolveWallTime(QDate(year, month, day), QTime(hour, minute, second), zone));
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

template <typename T>
struct Outcome {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
};

template <typename T>
QCoro::Task<> collect(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out)
{
    try {
        out->value = co_await std::move(task);
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}

// Runs a task to its end on the event loop.
template <typename T>
std::shared_ptr<Outcome<T>> runToEnd(QCoro::Task<T> task)
{
    auto out = std::make_shared<Outcome<T>>();
    collect(std::move(task), out);
    waitUntil([out] { return out->done; });
    return out;
}

inline QString shippedHolidayFile()
{
    return QStringLiteral(VELK_SOURCE_DIR "/assets/dashboard/world-clock-holidays.json");
}

} // namespace velk::test
