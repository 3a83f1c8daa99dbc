// Typed coordinates: whatever is accepted is a finite pair within ±90 and ±180, and a bearing
// from it is none or within [0, 360].

#include "features/toolbox/domain/compass/compass_bearing.h"

#include "fuzz/fuzz_support.h"

#include <cmath>

using namespace velk;
using velk::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    velk::fuzz::forEachText(data, size, [](const QString& text) {
        const std::optional<CompassCoordinates> point = parseCompassCoordinates(text);
        if (!point)
            return;
        check(std::isfinite(point->latitude) && std::isfinite(point->longitude),
              "a coordinate is not finite");
        check(std::abs(point->latitude) <= 90 && std::abs(point->longitude) <= 180,
              "a coordinate is out of range");
        for (const CompassCoordinates other :
             {CompassCoordinates{0, 0}, CompassCoordinates{-point->latitude, 0}}) {
            const std::optional<double> bearing = initialCompassBearing(*point, other);
            // A remainder a hair below zero comes back as 360 exactly, which reads as north.
            check(!bearing || (*bearing >= 0 && *bearing <= 360), "a bearing outside [0, 360]");
            if (bearing)
                check(!compassDirection(*bearing).isEmpty(), "a bearing without a direction");
        }
    });
    return 0;
}
