// Dice notation: what tryParse accepts is within the documented ranges and reads back the same
// from its own notation.

#include "features/toolbox/domain/calculation/dice.h"

#include "fuzz/fuzz_support.h"

#include <algorithm>

using namespace velk;
using velk::fuzz::check;

// Gives each text from the input to DiceSetup::tryParse, passes over the refused ones, and checks
// an accepted setup's count, die and modifier before parsing its own expression() again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    velk::fuzz::forEachText(data, size, [](const QString& text) {
        const std::optional<DiceSetup> setup = DiceSetup::tryParse(text);
        if (!setup)
            return;
        static constexpr int kSides[] = {4, 6, 8, 10, 12, 20, 100};
        check(setup->count >= 1 && setup->count <= 10, "dice count out of range");
        check(std::find(std::begin(kSides), std::end(kSides), setup->sides) != std::end(kSides),
              "unknown die");
        check(setup->modifier >= -99 && setup->modifier <= 99, "modifier out of range");
        // The second parse must succeed and also compare equal, so notation that parses but yields
        // another setup fails as well.
        const std::optional<DiceSetup> again = DiceSetup::tryParse(setup->expression());
        check(again && *again == *setup, "the notation does not read back");
    });
    return 0;
}
