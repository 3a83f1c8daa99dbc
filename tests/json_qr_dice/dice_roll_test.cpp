#include "core/system/secure_random.h"
#include "features/toolbox/application/dice_state.h"
#include "toolbox_tools/tools_fixture.h"

#include <gtest/gtest.h>

namespace velk::test {
namespace {

class DiceRollTest : public ToolsTest {
protected:
    // A controller whose dice draw from a scripted source.
    void useScriptedDice()
    {
        controller->dispose();
        DashboardControllerServices services;
        services.store = std::make_shared<DashboardStore>(*preferences);
        services.environment = std::make_shared<UnavailableEnvironmentRepository>();
        services.calculatorHistory = std::make_shared<CalculatorHistoryStore>(preferences);
        services.clock = clock;
        services.monotonic = std::make_shared<StillMonotonic>();
        services.random = [] { return 0.5; };
        services.secureRandom = random;
        controller = std::make_unique<DashboardController>(std::move(services));
    }

    std::shared_ptr<ScriptedRandom> random = std::make_shared<ScriptedRandom>();
};

TEST_F(DiceRollTest, EqualFacesStillCountAsANewRoll)
{
    useScriptedDice();
    // Nothing happens before the toolbox record is loaded.
    controller->dice().roll();
    EXPECT_TRUE(controller->dice().diceRolls().isEmpty());
    EXPECT_EQ(controller->dice().diceRollCount(), 0u);
    load();

    for (int i = 0; i < 11; ++i)
        random->pushWhole(quint32(i % 6));
    for (int i = 0; i < 11; ++i)
        controller->dice().roll();
    EXPECT_EQ(controller->dice().diceRollCount(), 11u);
    ASSERT_EQ(controller->dice().diceRolls().size(), 10);
    // Newest first; the first roll (face 1) has gone.
    EXPECT_EQ(controller->dice().diceRolls().first().values(), QList<int>{5});
    EXPECT_EQ(controller->dice().diceRolls().last().values(), QList<int>{2});

    // The same face twice: the rolls compare equal, the count still tells them apart.
    random->pushWhole(3);
    random->pushWhole(3);
    controller->dice().roll();
    const quint64 before = controller->dice().diceRollCount();
    controller->dice().roll();
    EXPECT_EQ(controller->dice().diceRolls().at(0), controller->dice().diceRolls().at(1));
    EXPECT_EQ(controller->dice().diceRollCount(), before + 1);
}

} // namespace
} // namespace velk::test
