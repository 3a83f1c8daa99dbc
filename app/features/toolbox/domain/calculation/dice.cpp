/*
 * Reads dice notation into a setup, draws the faces and turns them into a total and a line of
 * text. Limits are checked only while reading notation; copying and rolling take the numbers as
 * they are. A roll keeps its own copy of the setup, so its total and summary can be worked out
 * later from the stored faces, rule and modifier.
 */
#include "features/toolbox/domain/calculation/dice.h"

#include "core/system/secure_random.h"
#include "core/text/text_measures.h"

#include <QRegularExpression>

#include <algorithm>

namespace velk {

namespace {

bool isAllowedSides(int sides)
{
    return std::find(diceSideCounts.begin(), diceSideCounts.end(), sides) != diceSideCounts.end();
}

// The pattern is built once, on first use. Its groups are count, sides, rule and signed modifier;
// all but the sides may be absent.
const QRegularExpression& notation()
{
    // ASCII digits only; the whole text must match (no final line feed slips past).
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral(
                                                "([0-9]{0,2})d([0-9]{1,3})(kh1|kl1)?([+-][0-9]{1,2})?")),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

} // namespace

QString diceRuleSuffix(DiceRule rule)
{
    switch (rule) {
    case DiceRule::sum:
        return {};
    case DiceRule::highest:
        return QStringLiteral("kh1");
    case DiceRule::lowest:
        return QStringLiteral("kl1");
    }
    return {};
}

std::optional<DiceSetup> DiceSetup::tryParse(QStringView text)
{
    const QRegularExpressionMatch match = notation().match(trimWhiteSpace(text));
    if (!match.hasMatch())
        return std::nullopt;
    DiceSetup setup;
    const QString count = match.captured(1);
    // "d20" means one die, while a written "0d6" gives 0 and fails the range check below.
    setup.count = count.isEmpty() ? 1 : count.toInt();
    setup.sides = match.captured(2).toInt();
    const QString rule = match.captured(3).toLower();
    // The pattern also accepts "KH1", hence the lower-casing above; an absent rule is an empty
    // text and becomes sum.
    setup.rule = rule == u"kh1" ? DiceRule::highest : (rule == u"kl1" ? DiceRule::lowest : DiceRule::sum);
    const QString modifier = match.captured(4);
    setup.modifier = modifier.isEmpty() ? 0 : modifier.toInt();
    // The notation's two modifier digits keep it within minDiceModifier..maxDiceModifier.
    if (setup.count < minDiceCount || setup.count > maxDiceCount || !isAllowedSides(setup.sides))
        return std::nullopt;
    return setup;
}

// The count is written even when it is 1, so "d20" comes back as "1d20". A setup within the ranges
// reads back through tryParse as an equal one.
QString DiceSetup::expression() const
{
    QString text = QString::number(count) + u'd' + QString::number(sides) + diceRuleSuffix(rule);
    if (modifier != 0)
        text += modifierLabel();
    return text;
}

QString DiceSetup::modifierLabel() const
{
    // The number's own text already carries a minus sign, so only positive values need a sign
    // added.
    return modifier >= 1 ? QStringLiteral("+") + QString::number(modifier) : QString::number(modifier);
}

// Only an absent argument keeps the old value; a modifier of 0 is a real value and clears the
// modifier.
DiceSetup DiceSetup::copyWith(std::optional<int> newCount, std::optional<int> newSides,
                              std::optional<DiceRule> newRule, std::optional<int> newModifier) const
{
    return {newCount.value_or(count), newSides.value_or(sides), newRule.value_or(rule),
            newModifier.value_or(modifier)};
}

DiceRoll DiceSetup::roll() const
{
    return roll(systemSecureRandom());
}

DiceRoll DiceSetup::roll(SecureRandom& random) const
{
    QList<int> values;
    values.reserve(std::max(count, 0));
    // The lower bound of 1 keeps a negative number of sides from turning into a huge unsigned one.
    // A count of 0 or less draws nothing.
    for (int i = 0; i < count; ++i)
        values.append(int(random.bounded(quint32(std::max(sides, 1)))) + 1);
    return DiceRoll::fromValues(*this, std::move(values));
}

DiceRoll DiceRoll::fromValues(const DiceSetup& setup, QList<int> values)
{
    DiceRoll roll;
    roll.m_setup = setup;
    roll.m_values = std::move(values);
    if (setup.rule != DiceRule::sum && !roll.m_values.isEmpty()) {
        // The search runs over the stored list because the parameter has been moved from. Faces 3,
        // 6, 6, 1 keep index 1 for highest and 3 for lowest.
        const auto& v = roll.m_values;
        const auto it = setup.rule == DiceRule::highest ? std::max_element(v.begin(), v.end())
                                                        : std::min_element(v.begin(), v.end());
        roll.m_keptIndex = int(it - v.begin()); // both find the first of equal extremes
    }
    return roll;
}

// Faces 3, 6, 6, 1 with modifier 2 give 18 for sum, 8 for highest and 3 for lowest. Without faces
// the total is the modifier alone.
int DiceRoll::total() const
{
    int base = 0;
    if (m_keptIndex)
        base = m_values.at(*m_keptIndex);
    else
        for (int v : m_values)
            base += v;
    return base + m_setup.modifier;
}

QString DiceRoll::summary() const
{
    QStringList faces;
    for (int v : m_values)
        faces.append(QString::number(v));
    return m_setup.expression() + QStringLiteral(" \u00B7 [") + faces.join(QStringLiteral(", ")) +
           QStringLiteral("] = ") + QString::number(total());
}

} // namespace velk
