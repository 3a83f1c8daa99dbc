// The weather, air-quality, place-search and IP-lookup replies read from any JSON: each reader
// gives its value or throws RecordFormatError where it says so, and what it gives keeps its
// promises (valid places, days in order with low not above high, finite metrics).

#include "features/environment/domain/environment_replies.h"
#include "core/json/json_value.h"
#include "core/json/record_format_error.h"

#include "fuzz/fuzz_support.h"

#include <cmath>

using namespace velk;
using velk::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<JsonValue> value = JsonValue::parseUtf8(velk::fuzz::bytesOf(data, size));
    if (!value)
        return 0;

    for (const DashboardForecastDay& day : forecastDays(*value))
        check(day.low <= day.high && std::isfinite(day.low) && std::isfinite(day.high),
              "a forecast day out of order");

    if (const auto place = readIpLookup(*value)) {
        check(place->valid(), "an IP place that is not valid");
        check(place->source == DashboardLocationSource::network, "an IP place not from the network");
        check(!place->name || !place->name->trimmed().isEmpty(), "a blank IP place name");
    }

    try {
        for (const DashboardLocation& place : readPlaceSearch(*value))
            check(place.valid(), "a search result that is not valid");
    } catch (const RecordFormatError&) {
    }

    DashboardLocation at;
    at.latitude = 1;
    at.longitude = 2;
    const Instant now = Instant::fromMillisecondsSinceEpoch(1714557600000);
    for (int road = 0; road < 3; ++road) {
        const std::optional<JsonValue> forecast = road != 1 ? value : std::nullopt;
        const std::optional<JsonValue> air = road != 0 ? value : std::nullopt;
        try {
            const DashboardEnvironment environment = readConditions(at, forecast, air, now);
            check(environment.hasConditions() == environment.updatedAt.has_value(),
                  "updatedAt without conditions");
            for (const double metric : environment.metrics)
                check(std::isfinite(metric), "a metric that is not finite");
            check(environment.location.latitude == 1 && environment.location.longitude == 2,
                  "the place moved");
        } catch (const RecordFormatError&) {
        }
    }
    return 0;
}
