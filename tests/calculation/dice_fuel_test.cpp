/*
 * Covers dice notation and rolls, fuel cost estimates, and length units. Dice text is parsed into
 * a setup, which can print itself in a canonical form and roll; a roll keeps the faces, the index
 * of the kept die and the total. Fuel inputs are optional numbers with units, and the estimate is
 * absent whenever they cannot give a finite, meaningful result. Scripted random values and fixed
 * faces make all but one of the dice tests repeatable.
 */
#include "core/system/secure_random.h"
#include "features/toolbox/domain/calculation/dice.h"
#include "features/toolbox/domain/calculation/fuel_calculation.h"
#include "features/toolbox/domain/calculation/length_unit.h"

#include <gtest/gtest.h>

#include <limits>

using namespace velk;

TEST(DiceSetup, ParsesNotation)
{
    // A missing count means 1, letter case is ignored, and white space is accepted around the text
    // but not inside it. The count runs from 1 to 10, the modifier from -99 up to below 100, and
    // only certain face counts are allowed, so 3d7 fails. Just one die can be kept. The third
    // column is the canonical form: leading zeros and a zero modifier disappear from it.
    const struct {
        const char* text;
        std::optional<DiceSetup> setup;
        const char* expression;
    } cases[] = {
        {"d6", DiceSetup{1, 6, DiceRule::sum, 0}, "1d6"},
        {"10d100", DiceSetup{10, 100, DiceRule::sum, 0}, "10d100"},
        {" 2D20KH1+5 ", DiceSetup{2, 20, DiceRule::highest, 5}, "2d20kh1+5"},
        {"2d20Kh1+5", DiceSetup{2, 20, DiceRule::highest, 5}, "2d20kh1+5"},
        {"\t2d20kl1-1\u3000", DiceSetup{2, 20, DiceRule::lowest, -1}, "2d20kl1-1"},
        {"1d6+0", DiceSetup{1, 6, DiceRule::sum, 0}, "1d6"},
        {"1d6-0", DiceSetup{1, 6, DiceRule::sum, 0}, "1d6"},
        {"4d6kh1+2", DiceSetup{4, 6, DiceRule::highest, 2}, "4d6kh1+2"},
        {"01d4-99", DiceSetup{1, 4, DiceRule::sum, -99}, "1d4-99"},
        {"0d6", std::nullopt, ""},
        {"00d6", std::nullopt, ""},
        {"11d6", std::nullopt, ""},
        {"3d7", std::nullopt, ""},
        {"1d2", std::nullopt, ""},
        {"1d1000", std::nullopt, ""},
        {"2d20kh2", std::nullopt, ""},
        {"2d20k", std::nullopt, ""},
        {"2d20+", std::nullopt, ""},
        {"2d20+100", std::nullopt, ""},
        {"2d20 + 5", std::nullopt, ""},
        {"2d20+5x", std::nullopt, ""},
        {"2d20\n", DiceSetup{2, 20, DiceRule::sum, 0}, "2d20"}, // trimmed
        {"2d\u0662\u0660", std::nullopt, ""},                   // no non-ASCII digits
        {"", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        const auto setup = DiceSetup::tryParse(QString::fromUtf8(c.text));
        EXPECT_EQ(setup, c.setup) << c.text;
        if (setup) {
            EXPECT_EQ(setup->expression(), c.expression);
            // The canonical text must parse back to an equal setup, so the printer and the parser
            // have to be changed together.
            EXPECT_EQ(DiceSetup::tryParse(setup->expression()), setup);
        }
    }
}

TEST(DiceSetup, LabelsAndCopies)
{
    EXPECT_EQ((DiceSetup{1, 6, DiceRule::sum, 2}).modifierLabel(), "+2");
    EXPECT_EQ((DiceSetup{1, 6, DiceRule::sum, -3}).modifierLabel(), "-3");
    EXPECT_EQ((DiceSetup{1, 6, DiceRule::sum, 0}).modifierLabel(), "0");
    // An absent argument keeps the current value: the faces stay at the default 6 and the modifier
    // at 0.
    const DiceSetup changed = DiceSetup{}.copyWith(4, std::nullopt, DiceRule::lowest);
    EXPECT_EQ(changed, (DiceSetup{4, 6, DiceRule::lowest, 0}));
}

TEST(DiceRoll, KeepsTheFirstExtremeAndTotals)
{
    // The random source gives zero-based numbers, and a face is that number plus one. The two
    // sixes tie at indexes 1 and 2; the first is kept, and the total is 6 + 2 = 8, leaving out the
    // other dice.
    ScriptedRandom random({2, 5, 5, 0}); // faces 3, 6, 6, 1
    const DiceRoll roll = DiceSetup{4, 6, DiceRule::highest, 2}.roll(random);
    EXPECT_EQ(roll.values(), QList<int>({3, 6, 6, 1}));
    EXPECT_EQ(roll.keptIndex(), 1);
    EXPECT_EQ(roll.total(), 8);
    EXPECT_EQ(roll.summary(), QString::fromUtf8("4d6kh1+2 · [3, 6, 6, 1] = 8"));

    // The tie rule is the same for the lowest: of the two 2s, index 0 is kept.
    const DiceRoll lowest = DiceRoll::fromValues(DiceSetup{3, 6, DiceRule::lowest, 0}, {2, 5, 2});
    EXPECT_EQ(lowest.keptIndex(), 0);
    EXPECT_EQ(lowest.total(), 2);

    // Summing keeps no single die, so there is no index; the total is 2 + 5 + 2 + 1 = 10.
    const DiceRoll sum = DiceRoll::fromValues(DiceSetup{3, 6, DiceRule::sum, 1}, {2, 5, 2});
    EXPECT_EQ(sum.keptIndex(), std::nullopt);
    EXPECT_EQ(sum.summary(), QString::fromUtf8("3d6+1 · [2, 5, 2] = 10"));

    // A total is not held at zero: 3 - 99 gives -96.
    const DiceRoll negative = DiceRoll::fromValues(DiceSetup{1, 4, DiceRule::sum, -99}, {3});
    EXPECT_EQ(negative.summary(), QString::fromUtf8("1d4-99 · [3] = -96"));
}

TEST(DiceRoll, SystemRollsStayWithinTheFaces)
{
    // The modifier is 0, so the total must equal the largest face. The rolls use the default
    // random source, so only the bounds and this relation can be checked.
    const DiceSetup setup{10, 20, DiceRule::highest, 0};
    for (int i = 0; i < 100; ++i) {
        const DiceRoll roll = setup.roll();
        ASSERT_EQ(roll.values().size(), 10);
        for (int v : roll.values()) {
            EXPECT_GE(v, 1);
            EXPECT_LE(v, 20);
        }
        EXPECT_EQ(roll.total(), *std::max_element(roll.values().begin(), roll.values().end()));
    }
}

TEST(Fuel, CalculatesCostAndLitres)
{
    const FuelUnits usUnits{FuelConsumption::usMpg, std::nullopt, LengthUnit::mile, FuelVolume::usGallon};
    // By default 100 km at 8 litres per 100 km needs 8 litres, costing 16 at a price of 2. The
    // same trip at 12.5 km per litre also gives 100 / 12.5 = 8. Distance and price may be zero but
    // consumption may not. Missing, negative and NaN inputs give no estimate, and neither does
    // overflow: in the last case the litres are still finite and only the cost is not.
    const struct {
        std::optional<double> distance, consumption, price;
        FuelUnits units;
        std::optional<FuelEstimate> estimate;
    } cases[] = {
        {100, 8, 2, FuelUnits{}, FuelEstimate{16, 8}},
        {100, 12.5, 2, FuelUnits{}.withConsumption(FuelConsumption::kilometersPerLiter), FuelEstimate{16, 8}},
        {100, 30, 3, usUnits, FuelEstimate{10.000000000000002, 100.0 / 30 * 3.785411784}},
        {0, 8, 0, {}, FuelEstimate{0, 0}},
        {100, 8, 0, {}, FuelEstimate{0, 8}},
        {-1, 8, 2, {}, std::nullopt},
        {100, 0, 2, {}, std::nullopt},
        {100, -8, 2, {}, std::nullopt},
        {100, 8, -2, {}, std::nullopt},
        {std::nullopt, 8, 2, {}, std::nullopt},
        {100, 8, std::numeric_limits<double>::quiet_NaN(), {}, std::nullopt},
        {1e308, 1e308, 2, {}, std::nullopt},
        {1e300, 8, 1e300, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto estimate = calculateFuel(c.distance, c.consumption, c.price, c.units);
        // This has to be fatal, because the expected estimate is dereferenced below whenever the
        // calculated one exists.
        ASSERT_EQ(estimate.has_value(), c.estimate.has_value());
        if (estimate) {
            EXPECT_DOUBLE_EQ(estimate->cost, c.estimate->cost);
            EXPECT_DOUBLE_EQ(estimate->liters, c.estimate->liters);
        }
    }
    // 100 miles at 30 miles per gallon take 3.33 US gallons. The price is per gallon, giving a
    // cost of 10, but the volume is still reported in litres.
    EXPECT_NEAR(calculateFuel(100, 30, 3, usUnits)->liters, 12.61803928, 1e-12);
    // Miles with litres per 100 km are scaled to kilometres first.
    EXPECT_DOUBLE_EQ(calculateFuel(100, 8, 1, FuelUnits{}.withDistance(LengthUnit::mile))->liters,
                     100 * (1609.344 / 1000) / 100 * 8);
}

TEST(Fuel, ConvertsConsumption)
{
    // These two units are reciprocal: 100 / 8 = 12.5, so a larger number in one is a smaller
    // number in the other.
    EXPECT_DOUBLE_EQ(
        convertConsumption(FuelConsumption::litersPer100Km, FuelConsumption::kilometersPerLiter, 8), 12.5);
    EXPECT_DOUBLE_EQ(convertConsumption(FuelConsumption::litersPer100Km, FuelConsumption::usMpg, 8),
                     235.2145833333333 / 8);
    // The conversion goes through litres per 100 km: 30 US miles per gallon is about 7.84, and
    // that is about 36.03 in imperial gallons.
    EXPECT_DOUBLE_EQ(convertConsumption(FuelConsumption::usMpg, FuelConsumption::imperialMpg, 30),
                     282.48093633182214 / (235.2145833333333 / 30));
    // Equal units return the input untouched, even zero or a negative number, where going through
    // the reciprocal would divide by zero.
    EXPECT_EQ(convertConsumption(FuelConsumption::usMpg, FuelConsumption::usMpg, 0), 0);
    EXPECT_EQ(convertConsumption(FuelConsumption::usMpg, FuelConsumption::usMpg, -3), -3);
    EXPECT_EQ(fuelConsumptionLabel(FuelConsumption::imperialMpg), "MPG (UK)");
    EXPECT_EQ(fuelVolumeSymbol(FuelVolume::imperialGallon), "imp gal");
    EXPECT_EQ(fuelConsumptionFromName(u"usMpg"), FuelConsumption::usMpg);
    EXPECT_EQ(fuelVolumeFromName(u"gallon"), std::nullopt);
}

TEST(LengthUnit, SymbolsAndConversion)
{
    // Symbols are matched with their exact letter case, and an absent symbol is accepted as input
    // and gives no unit.
    EXPECT_EQ(lengthUnitFromSymbol(QStringView(u"nmi")), LengthUnit::nauticalMile);
    EXPECT_EQ(lengthUnitFromSymbol(QStringView(u"NMI")), std::nullopt);
    EXPECT_EQ(lengthUnitFromSymbol(QStringView(u"")), std::nullopt);
    EXPECT_EQ(lengthUnitFromSymbol(std::nullopt), std::nullopt);
    EXPECT_EQ(convertLength(10, LengthUnit::mile, LengthUnit::kilometer), 16.09344);
    EXPECT_EQ(lengthUnitName(LengthUnit::nauticalMile), "nauticalMile");
    EXPECT_EQ(lengthUnitFromName(u"foot"), LengthUnit::foot);
    // The lookup has to return the unit it started from, so two units sharing a symbol would make
    // this fail.
    for (LengthUnit unit : allLengthUnits)
        EXPECT_EQ(lengthUnitFromSymbol(QStringView(lengthUnitSymbol(unit))), unit);
}
