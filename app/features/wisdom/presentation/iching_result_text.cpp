/*
 * Derives the wording of a cast from its reading, theme and locale, without touching a widget. The
 * constructor works out both hexagrams, the moving positions, the passage selection and the
 * reflections once; the methods then format those stored values. summary() writes them as plain
 * lines of text and localResult() as JSON, and because both use the same selection they quote the
 * same passages. Positions count from 0 at the bottom inside the code and from 1 in the output.
 */
#include "features/wisdom/presentation/iching_result_text.h"

#include "features/wisdom/domain/iching_reflections.h"
#include "features/wisdom/domain/zhouyi.h"

#include <vector>

namespace velk {

namespace {

BilingualText ichingResultPair(const char* en, const char* zh)
{
    return {QString::fromUtf8(en), QString::fromUtf8(zh)};
}

// Tests the prefix, so tags such as "zh-CN" and "zh_TW" count as Chinese. The comparison is
// case-sensitive; any other tag, an empty one included, gets the English side.
bool ichingResultIsChinese(QStringView locale)
{
    return locale.startsWith(u"zh");
}

} // namespace

namespace ichingTexts {
BilingualText primaryHexagram()
{
    return ichingResultPair("Primary hexagram", "本卦");
}
BilingualText transformedHexagram()
{
    return ichingResultPair("Transformed hexagram", "之卦");
}
BilingualText sixLinesBottomFirst()
{
    return ichingResultPair("Six lines, bottom first", "六爻，自下而上");
}
BilingualText noMovingLines()
{
    return ichingResultPair("No moving lines", "无动爻");
}
BilingualText judgment()
{
    return ichingResultPair("Judgment", "卦辞");
}
BilingualText sourcesCaption()
{
    return ichingResultPair("Received Zhouyi · Chinese Wikisource; English translation by Drask, 1882.",
                            "经文采用维基文库《周易》通行本，英译采用 Drask 1882 年版本。");
}
BilingualText line(int number)
{
    const QString n = QString::number(number);
    return {QStringLiteral("Line ") + n, QStringLiteral("第 ") + n + QStringLiteral(" 爻")};
}
BilingualText moving()
{
    return ichingResultPair("Moving", "动爻");
}
} // namespace ichingTexts

// Scaling the threshold, not the width, lets larger text switch to stacked cards sooner. A width
// exactly at the threshold counts as enough.
bool ichingCardsSideBySide(qreal availableWidth, qreal textScale)
{
    return availableWidth >= ichingSideBySideWidth * textScale;
}

// Returns the stored field unchanged, chosen by the locale prefix alone, without going through
// wisdomLocaleText().
QString ichingClassicalText(QStringView locale, const BilingualText& text)
{
    return ichingResultIsChinese(locale) ? text.zh : text.en;
}

QString ichingHexagramTitle(QStringView locale, const Hexagram& hexagram)
{
    const int number = hexagram.number();
    return QString::number(number) + QStringLiteral(" · ") +
           wisdomLocaleText(locale, Zhouyi::forNumber(number).name);
}

// The upper trigram comes first in both languages, matching the figure read from the top, although
// the lines themselves are counted from the bottom.
QString ichingTrigramLine(QStringView locale, const Hexagram& hexagram)
{
    const Trigram upper = hexagram.upper();
    const Trigram lower = hexagram.lower();
    if (ichingResultIsChinese(locale)) {
        // The trigram names are kept in traditional characters and shown as they are.
        return trigramSymbol(upper) + u' ' + trigramTitle(upper).zh + QStringLiteral("上 · ") +
               trigramSymbol(lower) + u' ' + trigramTitle(lower).zh + QStringLiteral("下");
    }
    return trigramSymbol(upper) + u' ' + trigramTitle(upper).en + QStringLiteral(" above · ") +
           trigramSymbol(lower) + u' ' + trigramTitle(lower).en + QStringLiteral(" below");
}

// The derived members read m_reading and not the parameter, which has already been moved from. The
// locale is fixed here, so a change of language needs a new object.
IChingResultText::IChingResultText(IChingReading reading, WisdomTheme theme, QString locale)
    : m_reading(std::move(reading)), m_theme(theme), m_locale(std::move(locale)),
      m_primary(m_reading.primary()), m_transformed(m_reading.transformed()), m_moving(m_reading.moving()),
      m_selection(m_reading)
{
    const int primaryNumber = m_primary.number();
    for (const int number : m_selection.reflectionNumbers()) {
        // The title follows from comparing numbers. When nothing moves, both hexagrams share one
        // number and the entry is titled as the primary reflection.
        m_reflections.append(
            {number,
             wisdomLocaleText(m_locale, number == primaryNumber
                                            ? ichingResultPair("Primary reflection", "本卦反思")
                                            : ichingResultPair("Transformed reflection", "之卦反思")),
             wisdomLocaleText(m_locale, ichingReflection(number))});
    }
}

// Finds the hexagram by its number, taking the primary one if it matches. A passage without a line
// label is a judgment and is titled so.
QString IChingResultText::evidenceTitle(const SelectedPassage& passage) const
{
    const Hexagram& hexagram = passage.hexagram == m_primary.number() ? m_primary : m_transformed;
    return hexagramTitle(hexagram) + QStringLiteral(" · ") +
           (passage.lineLabel ? *passage.lineLabel : wisdomLocaleText(m_locale, ichingTexts::judgment()));
}

QString IChingResultText::rule() const
{
    return wisdomLocaleText(m_locale, m_selection.rule());
}

// Joins the parts with line breaks, in reading order: hexagrams and values, judgment, moving
// lines, rule, selected passages, reflections, sources. A moving line that is also selected
// therefore appears twice, once in each role.
QString IChingResultText::summary() const
{
    const auto text = [this](const BilingualText& pair) { return wisdomLocaleText(m_locale, pair); };
    const QString dot = QStringLiteral(" · ");
    const ZhouyiPassage& primaryPassage = Zhouyi::forNumber(m_primary.number());
    QStringList lines;
    lines << text(ichingTexts::primaryHexagram()) + dot + hexagramTitle(m_primary);
    QStringList values;
    for (const IChingLine line : m_reading.lines())
        values << QString::number(ichingLineValue(line));
    lines << text(ichingTexts::sixLinesBottomFirst()) + dot + values.join(QStringLiteral(" / "));
    lines << (m_moving.isEmpty()
                  ? text(ichingTexts::noMovingLines())
                  : text(ichingTexts::transformedHexagram()) + dot + hexagramTitle(m_transformed));
    lines << classicalText(primaryPassage.judgment);
    for (const int position : m_moving) {
        const ZhouyiLine& line = primaryPassage.lines.at(position);
        lines << QString::number(position + 1) + dot + line.label + dot + classicalText(line.text);
    }
    lines << rule();
    for (const SelectedPassage& passage : m_selection.passages())
        lines << evidenceTitle(passage) + dot + classicalText(passage.text);
    for (const IChingReflectionEntry& reflection : m_reflections)
        lines << reflection.title + dot + reflection.text;
    lines << text(ichingTexts::sourcesCaption()) + dot + Zhouyi::editionId() + dot +
                 IChingTextSelection::ruleId();
    return lines.join(u'\n');
}

// The keys are the same in each language, while the passages, rule and reflection follow m_locale.
// The transformed number is written even when no line moves, where summary() says so in words
// instead.
JsonValue IChingResultText::localResult() const
{
    std::vector<JsonValue> values;
    for (const IChingLine line : m_reading.lines())
        values.emplace_back(ichingLineValue(line));
    std::vector<JsonValue> movingNumbers;
    for (const int position : m_moving)
        movingNumbers.emplace_back(position + 1);
    std::vector<JsonValue> passages;
    for (const SelectedPassage& passage : m_selection.passages()) {
        passages.push_back(JsonValue::object({
            {QStringLiteral("hexagram"), passage.hexagram},
            {QStringLiteral("lineLabel"), passage.lineLabel ? JsonValue(*passage.lineLabel) : JsonValue()},
            {QStringLiteral("text"), classicalText(passage.text)},
        }));
    }
    const IChingReflectionEntry& first = m_reflections.first();
    return JsonValue::object({
        {QStringLiteral("theme"), wisdomThemeName(m_theme)},
        {QStringLiteral("primary"), m_primary.number()},
        {QStringLiteral("transformed"), m_transformed.number()},
        {QStringLiteral("lineValuesBottomFirst"), JsonValue::array(std::move(values))},
        {QStringLiteral("movingLinesBottomFirst"), JsonValue::array(std::move(movingNumbers))},
        {QStringLiteral("judgment"), classicalText(Zhouyi::forNumber(m_primary.number()).judgment)},
        {QStringLiteral("textSelectionRule"), rule()},
        {QStringLiteral("selectedPassages"), JsonValue::array(std::move(passages))},
        {QStringLiteral("reflection"), first.text},
        {QStringLiteral("reflectionHexagram"), first.number},
        {QStringLiteral("edition"), Zhouyi::editionId()},
    });
}

} // namespace velk
