/*
 * Keeps the dice setup and recent rolls: a roll needs a loaded record with the dice enabled and is
 * then recorded as use, while a setup change only notifies.
 */
#include "features/toolbox/application/dice_state.h"

#include "features/toolbox/application/dashboard_record.h"

namespace velk {

DiceState::DiceState(DashboardRecord& record, std::shared_ptr<SecureRandom> random,
                     std::function<void()> notify)
    : m_record(record), m_random(std::move(random)), m_notify(std::move(notify))
{
    if (!m_random) {
        // The process-wide source outlives every controller.
        m_random = std::shared_ptr<SecureRandom>(&systemSecureRandom(), [](SecureRandom*) {});
    }
}

void DiceState::roll(std::optional<DiceSetup> setup)
{
    if (!m_record.loaded() || !m_record.isToolEnabled(DashboardTool::dice))
        return;
    if (setup)
        m_diceSetup = *setup;
    QList<DiceRoll> rolls{m_diceSetup.roll(*m_random)};
    // Nine older rolls at most follow the new one, so the eleventh roll drops the oldest; a
    // shorter list is taken whole.
    rolls.append(m_diceRolls.mid(0, 9));
    m_diceRolls = rolls;
    ++m_diceRollCount;
    m_record.recordUse(DashboardTool::dice);
}

void DiceState::configureDice(const DiceSetup& setup)
{
    m_diceSetup = setup;
    m_notify();
}

} // namespace velk
