/*
 * Checks the fuel calculator from its dial arithmetic up to the finished widget. The gauge tests
 * call plain functions for the scale, the needle and the ticks. The fixture tests build a FuelTool
 * over the shared fuel draft, wait for the stored units to load, type three values and read back
 * what the tool shows. A new estimate normally passes through a sweep, during which the figures
 * are withheld; with reduced motion it is there at once. Region, locale and theme are process-wide
 * or fixture state, so tests set them at the point where the tool has to notice them.
 */
#include "fuel_screen_fixture.h"

#include "features/toolbox/presentation/shared/tool_result.h"
#include "features/toolbox/presentation/tools/fuel_dial.h"
#include "features/toolbox/presentation/tools/fuel_tool.h"
#include "features/toolbox/presentation/tools/tool_text_fields.h"

#include <QTest>

#include <cmath>

namespace velk::test {
namespace {

TEST(FuelGauge, FullScale)
{
    // The limit is the next step of 1, 2 or 5 times a power of ten, with 10 as the floor, so 0
    // still gets a scale. A value equal to a step keeps it (100 gives 100), while one just above
    // moves on (10.5 gives 20, 1200 gives 2000).
    const std::pair<double, double> cases[] = {{0, 10},   {8, 10},    {10, 10},     {10.5, 20},  {37, 50},
                                               {51, 100}, {100, 100}, {1000, 1000}, {1200, 2000}};
    for (const auto& [x, limit] : cases)
        EXPECT_EQ(fuelGaugeLimit(x), limit) << x;
}

TEST(FuelGauge, NeedleAndTicks)
{
    // At rest the needle stands on the fraction.
    EXPECT_NEAR(fuelNeedlePosition(1, 0), 0, 1e-9);
    // Tick 0 is lit even with the needle at zero, so an empty dial still shows its start.
    EXPECT_EQ(fuelTickLit(0, 0), 1);
    EXPECT_EQ(fuelTickLit(1, 0), 0);
    // The scale has 40 steps, so a needle at 0.5 reaches tick 20: ticks 0 to 20 are fully lit and
    // tick 21 is still dark.
    const double half = fuelNeedlePosition(1, 0.5);
    for (int i = 0; i <= 20; ++i)
        EXPECT_EQ(fuelTickLit(i, half), 1) << i;
    EXPECT_EQ(fuelTickLit(21, half), 0);
    const double full = fuelNeedlePosition(1, 1);
    for (int i = 0; i <= 40; ++i)
        EXPECT_EQ(fuelTickLit(i, full), 1) << i;
    // Halfway through the swing: the cubic Bézier ease, not Qt's polynomial InOutCubic.
    const double t = fuelNeedlePosition(0.275, 0.3);
    EXPECT_NEAR(t, 0.516875, 1e-3);
    // A tick fades in as the needle covers the step before it. Here 0.516875 * 40 = 20.675, so
    // tick 21 is lit by 0.675. The tolerance is the needle's 1e-3 times the same 40 steps.
    EXPECT_NEAR(fuelTickLit(21, t), 0.675, 0.04);
}

// Fills the fields one by one with the price last, so from empty fields the estimate becomes
// complete with the final call. Call it once the fields are enabled, after the stored units have
// loaded.
void typeFuel(FuelTool* tool, const QString& distance, const QString& consumption, const QString& price)
{
    tool->distanceField()->setText(distance);
    tool->consumptionField()->setText(consumption);
    tool->priceField()->setText(price);
}

TEST_F(FuelScreenTest, EstimateAppearsAfterTheSweep)
{
    auto* tool = show(new FuelTool(controller.get(), inputs->fuel(), {}));
    ASSERT_TRUE(waitUntil([&] { return inputs->fuel()->loaded(); }));
    // The tool syncs its region through queued events, so labels are read after these have run.
    drainEvents();
    EXPECT_TRUE(tool->distanceField()->isEnabled());
    EXPECT_EQ(tool->distanceLabel(), QStringLiteral("Distance (km)"));
    EXPECT_EQ(tool->priceSuffix(), QString());
    typeFuel(tool, QStringLiteral("100"), QStringLiteral("8"), QStringLiteral("2"));
    ASSERT_TRUE(tool->showsResult());
    EXPECT_TRUE(tool->sweeping());
    // The result area is already up during the sweep, but both figures hold a dash and there is no
    // result bar, so no half-animated number can be read as the estimate.
    EXPECT_EQ(tool->costText(), QStringLiteral("\u2014"));
    EXPECT_EQ(tool->volumeText(), QStringLiteral("\u2014"));
    EXPECT_EQ(tool->resultBar(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return !tool->sweeping(); }));
    // 100 km at 8 L/100 km needs 8 L, and 8 L at 2 per litre cost 16.00. The dial shows the 8 on a
    // scale ending at 10.
    EXPECT_EQ(tool->costText(), QStringLiteral("16.00"));
    EXPECT_EQ(tool->volumeText(), QStringLiteral("8"));
    ASSERT_NE(tool->resultBar(), nullptr);
    EXPECT_EQ(tool->resultBar()->text(), QStringLiteral("Estimated cost  16.00\nFuel needed (L)  8"));
    EXPECT_EQ(tool->dial()->maximumLabel(), QStringLiteral("10"));
    EXPECT_EQ(tool->dial()->minimumLabel(), QStringLiteral("0"));

    // Typing and deleting a trailing ".0" leaves the estimate as it was: no sweep.
    tool->priceField()->setText(QStringLiteral("2.0"));
    EXPECT_FALSE(tool->sweeping());
    tool->priceField()->setText(QStringLiteral("2"));
    EXPECT_FALSE(tool->sweeping());

    // A filled-in zero is an error and gets the message; an emptied field merely makes the input
    // incomplete, so the message goes away again.
    tool->consumptionField()->setText(QStringLiteral("0"));
    EXPECT_FALSE(tool->showsResult());
    EXPECT_EQ(tool->invalidText(), QStringLiteral("Check the input and try again."));
    tool->consumptionField()->setText(QString());
    EXPECT_EQ(tool->invalidText(), QString());
}

TEST_F(FuelScreenTest, ReducedMotionShowsTheEstimateAtOnce)
{
    PlatformAppearance::Overrides reduced;
    reduced.reducedMotion = true;
    // Set before anything is typed, because typing is what would start the sweep.
    PlatformAppearance::instance().setOverrides(reduced);
    auto* tool = show(new FuelTool(controller.get(), inputs->fuel(), {}));
    ASSERT_TRUE(waitUntil([&] { return inputs->fuel()->loaded(); }));
    typeFuel(tool, QStringLiteral("100"), QStringLiteral("8"), QStringLiteral("2"));
    EXPECT_FALSE(tool->sweeping());
    EXPECT_EQ(tool->costText(), QStringLiteral("16.00"));
    EXPECT_NE(tool->resultBar(), nullptr);
}

// The result's card paints its ground from the theme: a theme change sets no sheet on it (which
// would polish all of it, hidden or out of sight) and it shows in the theme in force.
TEST_F(FuelScreenTest, TheResultCardPaintsItsGroundInTheThemeInForce)
{
    PlatformAppearance::Overrides reduced;
    reduced.reducedMotion = true;
    PlatformAppearance::instance().setOverrides(reduced);
    auto* tool = show(new FuelTool(controller.get(), inputs->fuel(), {}));
    ASSERT_TRUE(waitUntil([&] { return inputs->fuel()->loaded(); }));
    auto* card = tool->findChild<QFrame*>(QStringLiteral("fuel.result"));
    ASSERT_NE(card, nullptr);
    // The card has to be hidden while the theme changes, otherwise the test would not show that a
    // card out of sight picks up the new colours when it appears.
    ASSERT_TRUE(card->isHidden());
    ThemeContext::instance().apply(Brightness::dark);
    EXPECT_TRUE(card->styleSheet().isEmpty());
    typeFuel(tool, QStringLiteral("100"), QStringLiteral("8"), QStringLiteral("2"));
    ASSERT_TRUE(tool->showsResult());
    drainEvents();
    ASSERT_TRUE(card->isVisible());
    const ColorScheme& scheme = ThemeContext::of(card).scheme;
    // A scheme may leave the container colour unset; the plain surface colour is then expected.
    const QColor fill = scheme.surfaceContainerLow.isValid() ? scheme.surfaceContainerLow : scheme.surface;
    // Inside the rounded corner, in the padding beside the content.
    const QImage ground = card->grab().toImage();
    EXPECT_EQ(ground.pixelColor(6, ground.height() / 2).rgb(), fill.rgb());
    ThemeContext::instance().apply(Brightness::light);
    EXPECT_TRUE(card->styleSheet().isEmpty());
}

TEST_F(FuelScreenTest, InputsWaitForTheStoredUnits)
{
    // Reads are held before the tool exists, so its load stays pending and the disabled state can
    // be observed.
    preferences->setReadsHeld(true);
    auto* tool = show(new FuelTool(controller.get(), inputs->fuel(), {}));
    EXPECT_FALSE(tool->distanceField()->isEnabled());
    preferences->setReadsHeld(false);
    preferences->releaseReads();
    ASSERT_TRUE(waitUntil([&] { return tool->distanceField()->isEnabled(); }));
}

TEST_F(FuelScreenTest, UnitedStatesUnits)
{
    setLocales({u"en-US"});
    auto* tool = show(new FuelTool(controller.get(), inputs->fuel(), {}));
    ASSERT_TRUE(waitUntil([&] { return inputs->fuel()->region().code == QStringLiteral("US"); }));
    drainEvents();
    EXPECT_EQ(tool->distanceLabel(), QStringLiteral("Distance (mi)"));
    EXPECT_EQ(tool->consumptionLabel(), QStringLiteral("Fuel economy \u00b7 MPG (US)"));
    EXPECT_EQ(tool->priceLabel(), QStringLiteral("Fuel price (US gal)"));
    EXPECT_EQ(tool->priceSuffix(), QStringLiteral("USD"));
    PlatformAppearance::Overrides reduced;
    reduced.reducedMotion = true;
    PlatformAppearance::instance().setOverrides(reduced);
    // 100 mi at 25 miles per gallon need 4 gallons, and 4 gallons at 3 cost 12.00. With reduced
    // motion the texts can be read without waiting.
    typeFuel(tool, QStringLiteral("100"), QStringLiteral("25"), QStringLiteral("3"));
    EXPECT_EQ(tool->costLabel(), QStringLiteral("Estimated cost (USD)"));
    EXPECT_EQ(tool->costText(), QStringLiteral("12.00"));
    EXPECT_EQ(tool->volumeLabel(), QStringLiteral("Fuel needed (US gal)"));
    EXPECT_EQ(tool->volumeText(), QStringLiteral("4"));
}

TEST_F(FuelScreenTest, TriggersInOneTurnGiveOneSync)
{
    auto* tool = show(new FuelTool(controller.get(), inputs->fuel(), {}));
    // Lets the sync queued by building the tool run first, so that it isn't counted below.
    drainEvents();
    const int before = tool->regionSyncs();
    // Three triggers from two sources arrive before the event loop runs; they must merge into one
    // queued sync.
    emit controller->changed();
    emit controller->changed();
    Localization::instance().deviceLocalesChanged();
    drainEvents();
    EXPECT_EQ(tool->regionSyncs(), before + 1);
}

} // namespace
} // namespace velk::test
