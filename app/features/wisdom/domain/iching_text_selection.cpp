/*
 * Chooses which statements of the primary and transformed hexagrams a reading shows, by counting
 * its moving lines. The constructor does all the work: it splits the positions into moving and
 * still, fills the passages and the rule sentence, then derives the reflection numbers from them.
 * Each branch must add at least one passage, because the last step reads the first one.
 */
#include "features/wisdom/domain/iching_text_selection.h"

#include "features/wisdom/domain/wisdom_errors.h"
#include "features/wisdom/domain/zhouyi.h"

namespace velk {

SelectedPassage IChingTextSelection::line(int hexagram, int position)
{
    if (position < 0 || position > 5)
        throw WisdomRangeError(QStringLiteral("position"), position,
                               QStringLiteral("A line position is 0 to 5."));
    const ZhouyiLine& statement = Zhouyi::forNumber(hexagram).lines.at(position);
    return {hexagram, statement.label, statement.text};
}

SelectedPassage IChingTextSelection::judgment(int hexagram)
{
    return {hexagram, std::nullopt, Zhouyi::forNumber(hexagram).judgment};
}

IChingTextSelection::IChingTextSelection(const IChingReading& reading)
{
    const int primary = reading.primary().number();
    const int transformed = reading.transformed().number();
    const QList<int> moving = reading.moving();
    QList<int> still;
    // Positions are visited upward, so both lists ascend and first() is the lowest line. With 1
    // and 4 moving, still becomes 0, 2, 3, 5.
    for (int position = 0; position < 6; ++position) {
        if (!moving.contains(position))
            still.append(position);
    }
    const auto rule = [](const char* en, const char* zh) {
        return BilingualText{QString::fromUtf8(en), QString::fromUtf8(zh)};
    };

    switch (moving.size()) {
    case 0:
        m_passages = {judgment(primary)};
        m_rule = rule("No moving lines. Read the primary hexagram judgment.", "无动爻，读本卦卦辞。");
        break;
    case 1:
        m_passages = {line(primary, moving.first())};
        m_rule =
            rule("One moving line. Read that line in the primary hexagram.", "一爻动，读本卦该动爻的爻辞。");
        break;
    case 2:
        // The upper line leads here, so last() comes first, the reverse of the four-line case.
        m_passages = {line(primary, moving.last()), line(primary, moving.first())};
        m_rule = rule("Two moving lines. Read both in the primary hexagram, starting with the upper line.",
                      "两爻动，读本卦两条动爻爻辞，以上爻为主。");
        break;
    case 3:
        m_passages = {judgment(primary), judgment(transformed)};
        m_rule = rule("Three moving lines. Read the two judgments side by side.",
                      "三爻动，对读本卦和之卦的卦辞。");
        break;
    case 4:
        m_passages = {line(transformed, still.first()), line(transformed, still.last())};
        m_rule = rule("Four moving lines. Read the two unchanged lines in the transformed hexagram, starting "
                      "with the lower line.",
                      "四爻动，读之卦两条不变爻的爻辞，以下爻为主。");
        break;
    case 5:
        m_passages = {line(transformed, still.first())};
        m_rule = rule("Five moving lines. Read the one unchanged line in the transformed hexagram.",
                      "五爻动，读之卦唯一的不变爻爻辞。");
        break;
    // Six moving lines are the remaining case, since a reading has exactly six.
    default:
        if (const auto& extra = Zhouyi::forNumber(primary).extra) {
            m_passages = {{primary, extra->label, extra->text}};
            m_rule = rule("All six lines move. Read the special statement for Qian or Kun.",
                          "乾或坤六爻皆动，分别取用九或用六。");
        } else {
            m_passages = {judgment(transformed)};
            m_rule =
                rule("All six lines move. Read the transformed hexagram judgment.", "六爻皆动，读之卦卦辞。");
        }
        break;
    }

    // The hexagram read first leads. With four moving lines that is the transformed one, followed
    // by the primary; with one it is the primary, and the repeat is dropped.
    for (const int number :
         {m_passages.first().hexagram, primary, moving.isEmpty() ? primary : transformed}) {
        if (!m_reflectionNumbers.contains(number))
            m_reflectionNumbers.append(number);
    }
}

} // namespace velk
