// Countdown lengths read from notes as typed: the suggestion is the fallback or a whole number of
// seconds, more than nothing and at most a day.

#include "features/toolbox/domain/scenario/suggested_duration.h"

#include "fuzz/fuzz_support.h"

#include <chrono>

using namespace velk;
using velk::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    velk::fuzz::forEachText(data, size, [](const QString& text) {
        const std::chrono::microseconds fallback = std::chrono::seconds(300);
        const std::chrono::microseconds odd = std::chrono::microseconds(1);
        const std::chrono::microseconds first = suggestedDuration(text, fallback);
        const std::chrono::microseconds second = suggestedDuration(text, odd);
        check(first > std::chrono::microseconds::zero(), "a suggestion of nothing");
        check(first <= std::chrono::hours(24), "a suggestion of more than a day");
        check(first.count() % 1000000 == 0, "a suggestion that is not whole seconds");
        // The fallback is taken exactly when nothing usable was read, whatever it is.
        check(second == odd ? first == fallback : first == second, "the fallback and a read length disagree");
    });
    return 0;
}
