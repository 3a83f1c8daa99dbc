#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace velk {

// What a dice setup may hold; the notation reader and the assistant's prompt both use these.
inline constexpr int minDiceCount = 1;
inline constexpr int maxDiceCount = 10;
inline constexpr std::array<int, 7> diceSideCounts{4, 6, 8, 10, 12, 20, 100};
inline constexpr int minDiceModifier = -99;
inline constexpr int maxDiceModifier = 99;

class SecureRandom;
class DiceRoll;

// How a roll's total is formed, with its notation suffix.
enum class DiceRule { sum, highest, lowest };

// "", "kh1", "kl1".
QString diceRuleSuffix(DiceRule rule);

// A dice configuration: 1 to 10 dice of 4, 6, 8, 10, 12, 20 or 100 sides, a rule and a modifier
// from −99 to 99. The ranges hold for what tryParse and the dice screen make; the record itself
// does not check them.
struct DiceSetup {
    int count = 1;
    int sides = 6;
    DiceRule rule = DiceRule::sum;
    int modifier = 0;

    // Notation such as "2d20kh1+5" (letters in any case, white space around it trimmed); none
    // for anything else or numbers out of range.
    static std::optional<DiceSetup> tryParse(QStringView text);
    // The notation: count, "d", sides, the rule's suffix and, when not 0, the modifier label.
    QString expression() const;
    // "+2", "-3", "0".
    QString modifierLabel() const;
    DiceSetup copyWith(std::optional<int> count = std::nullopt, std::optional<int> sides = std::nullopt,
                       std::optional<DiceRule> rule = std::nullopt,
                       std::optional<int> modifier = std::nullopt) const;
    // Rolls with the process-wide secure random source.
    DiceRoll roll() const;
    // Rolls with the given source (tests script it).
    DiceRoll roll(SecureRandom& random) const;

    bool operator==(const DiceSetup&) const = default;
};

// One roll's result.
class DiceRoll {
public:
    DiceRoll() = default;

    const DiceSetup& setup() const { return m_setup; }
    // The faces in the order drawn.
    const QList<int>& values() const { return m_values; }
    // The kept die's position for highest and lowest: the first die with the extreme face.
    std::optional<int> keptIndex() const { return m_keptIndex; }
    // All faces (sum) or the kept face, plus the modifier.
    int total() const;
    // "4d6kh1+2 · [3, 6, 6, 1] = 8".
    QString summary() const;

    // A roll of these faces; used by DiceSetup::roll.
    static DiceRoll fromValues(const DiceSetup& setup, QList<int> values);

    bool operator==(const DiceRoll&) const = default;

private:
    DiceSetup m_setup;
    QList<int> m_values;
    std::optional<int> m_keptIndex;
};

} // namespace velk
