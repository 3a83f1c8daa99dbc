// The shipped naming tables read from any bytes: the first input byte picks how the rest is read
// (country outlines, nearby places as JSON, or nearby places as gzip), and naming a few points
// either names them or throws PlaceTableError, never reading past what a malformed entry holds.

#include "features/environment/domain/place_tables.h"

#include "fuzz/fuzz_support.h"

using namespace velk;
using velk::fuzz::check;

namespace {

void nameSomePoints(const CountryTable& countries, const NearbyPlaceTable& places)
{
    const double points[][2] = {{2, 2}, {5, 5}, {0, 0}, {-33.87, 151.21}, {90, 180}, {50, 50}};
    for (const auto& point : points) {
        try {
            const DashboardLocation location =
                nameLocation(countries, places, QStringLiteral("de"), point[0], point[1], std::nullopt,
                             std::nullopt, std::nullopt, DashboardLocationSource::device);
            check(location.latitude == point[0] && location.longitude == point[1], "naming moved the point");
            check(!location.region, "naming gave a region");
        } catch (const PlaceTableError&) {
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest = velk::fuzz::bytesOf(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0:
        nameSomePoints(parseCountryTable(rest), NearbyPlaceTable());
        break;
    case 1:
        nameSomePoints(CountryTable(), parseNearbyPlaceTable(rest));
        break;
    default:
        if (const auto json = gunzip(rest, 4 * 1024 * 1024)) {
            check(json->size() <= 4 * 1024 * 1024, "gunzip passed its limit");
            nameSomePoints(CountryTable(), parseNearbyPlaceTable(*json));
        }
        break;
    }
    return 0;
}
