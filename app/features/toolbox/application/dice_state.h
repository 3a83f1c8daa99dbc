#pragma once

#include "features/toolbox/domain/calculation/dice.h"

#include "core/system/secure_random.h"

#include <QList>

#include <functional>
#include <memory>
#include <optional>

namespace velk {

class DashboardRecord;

// The dice's setup and the last ten rolls, newest first, for the run.
class DiceState {
public:
    // Rolls with `random`; the system's generator when none is given.
    DiceState(DashboardRecord& record, std::shared_ptr<SecureRandom> random, std::function<void()> notify);

    const DiceSetup& diceSetup() const { return m_diceSetup; }
    const QList<DiceRoll>& diceRolls() const { return m_diceRolls; }
    void roll(std::optional<DiceSetup> setup = std::nullopt);
    // Grows by one with every roll: two rolls with the same faces are equal, so a view tells a
    // new roll by this count.
    quint64 diceRollCount() const { return m_diceRollCount; }
    void configureDice(const DiceSetup& setup);

private:
    DashboardRecord& m_record;
    std::shared_ptr<SecureRandom> m_random;
    std::function<void()> m_notify;
    DiceSetup m_diceSetup;
    QList<DiceRoll> m_diceRolls;
    quint64 m_diceRollCount = 0;
};

} // namespace velk
