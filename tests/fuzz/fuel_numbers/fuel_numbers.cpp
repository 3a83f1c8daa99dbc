// libFuzzer target for the fuel tool's typed numbers in every UI locale (the first byte picks
// one). A number read is never NaN; a finite one of a typed size written back into a field reads
// again, and a volume and a cost are written without failing.
#include "features/toolbox/domain/calculation/fuel_numbers.h"
#include "fuzz/fuzz_support.h"

#include <QStringList>

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QStringList locales{"ar", "ar_EG", "arz", "bn", "de", "en", "es", "fr",      "hi",
                                     "id", "ja",    "pcm", "pt", "ru", "ur", "zh", "zh_Hant", "xx"};
    if (size == 0)
        return 0;
    // The first byte picks the locale; the rest is the typed text.
    const velk::FuelNumbers numbers(locales[data[0] % locales.size()]);
    velk::fuzz::forEachText(data + 1, size - 1, [&](const QString& text) {
        const std::optional<double> value = numbers.parse(text);
        if (!value)
            return;
        velk::fuzz::check(!std::isnan(*value), "a number read is never NaN");
        if (!std::isfinite(*value))
            return;
        // Field values in the range people type are written without an exponent.
        if (std::abs(*value) >= 1e-3 && std::abs(*value) <= 1e12) {
            const std::optional<double> again = numbers.parse(numbers.inputValue(*value));
            velk::fuzz::check(again.has_value(), "a value written into a field reads again");
        }
        velk::fuzz::check(!numbers.volume(*value).isEmpty(), "a volume is written");
        velk::fuzz::check(!numbers.cost(QStringLiteral("JPY"), *value).isEmpty(), "a cost is written");
    });
    return 0;
}
