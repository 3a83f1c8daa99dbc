// Check-in links and trip numbers as typed: an accepted link is the trimmed text, an http(s)
// address with a host and no white space; an accepted number gives a distance that is none or
// finite and positive.

#include "features/toolbox/domain/scenario/scenario_operations.h"

#include "fuzz/fuzz_support.h"

#include <QUrl>

#include <cmath>

using namespace velk;
using velk::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    velk::fuzz::forEachText(data, size, [](const QString& text) {
        if (const std::optional<QString> address = checkInAddress(text)) {
            check(*address == text.trimmed(), "the accepted link is not the trimmed text");
            check(address->size() <= checkInLinkMaxLength, "the accepted link is too long");
            for (const QChar c : *address)
                check(!c.isSpace(), "white space inside an accepted link");
            const QUrl url(*address, QUrl::StrictMode);
            const QString scheme = url.scheme().toLower();
            check(scheme == u"http" || scheme == u"https", "an accepted link is not http(s)");
            check(!url.host().isEmpty(), "an accepted link has no host");
        }
        for (const LengthUnit unit : allLengthUnits) {
            for (const bool roundTrip : {false, true}) {
                const std::optional<double> km = scenarioDistanceKm(scenarioNumber(text), unit, roundTrip);
                check(!km || (std::isfinite(*km) && *km > 0), "a distance that is not finite and positive");
            }
        }
    });
    return 0;
}
