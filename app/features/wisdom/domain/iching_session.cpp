/*
 * Saves a cast as compact JSON, restores it, and derives the reading once six throws are present.
 * encode writes coin faces as their values 2 and 3, and restore accepts those same values, so the
 * two must change together. Lines are not stored but worked out again from the coins.
 */
#include "features/wisdom/domain/iching_session.h"

#include "core/json/json_value.h"
#include "core/text/text_measures.h"

namespace velk {

std::optional<IChingReading> IChingSession::reading() const
{
    // The exact count also keeps the IChingReading constructor from throwing.
    if (m_throws.size() != 6)
        return std::nullopt;
    QList<IChingLine> lines;
    for (const CoinThrow& coinThrow : m_throws)
        lines.append(coinThrow.line());
    return IChingReading(lines);
}

QString IChingSession::encode() const
{
    std::vector<JsonValue> throws;
    for (const CoinThrow& coinThrow : m_throws) {
        std::vector<JsonValue> faces;
        // The faces keep their throw order, because session equality compares the coins and not
        // just their sum.
        for (const CoinFace face : coinThrow.coins())
            faces.emplace_back(coinFaceValue(face));
        throws.push_back(JsonValue::array(std::move(faces)));
    }
    return JsonValue::object({{QStringLiteral("question"), m_question},
                              {QStringLiteral("theme"), wisdomThemeName(m_theme)},
                              {QStringLiteral("throws"), JsonValue::array(std::move(throws))}})
        .toCompactString();
}

namespace {

std::optional<CoinFace> storedCoinFace(const JsonValue& value)
{
    // Only the integers 2 and 3: 3.0, "3" and anything else fail the record.
    const auto face = value.asInteger();
    if (face == 2)
        return CoinFace::yin;
    if (face == 3)
        return CoinFace::yang;
    return std::nullopt;
}

} // namespace

std::optional<IChingSession> IChingSession::restore(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const auto value = JsonValue::parse(*text);
    if (!value || !value->isObject())
        return std::nullopt;
    const auto question = (*value)["question"].asString();
    const JsonValue& storedThrows = (*value)["throws"];
    if (!question || !storedThrows.isArray())
        return std::nullopt;
    // Trimming comes before the empty and length checks, so a question made of spaces is rejected
    // and outer spaces do not count toward the limit.
    const QString trimmed = trimWhiteSpace(*question).toString();
    const auto themeName = (*value)["theme"].asString();
    const auto theme = themeName ? wisdomThemeFromName(*themeName) : std::nullopt;
    if (!theme)
        return std::nullopt;
    // Fewer than six throws, even none, are accepted, so an unfinished cast can be resumed.
    if (storedThrows.size() > maxThrows || trimmed.isEmpty() || graphemeCount(trimmed) > maxQuestionGraphemes)
        return std::nullopt;
    QList<CoinThrow> throws;
    for (const JsonValue& entry : storedThrows.values()) {
        if (!entry.isArray() || entry.size() != 3)
            return std::nullopt;
        const auto first = storedCoinFace(entry.at(0));
        const auto second = storedCoinFace(entry.at(1));
        const auto third = storedCoinFace(entry.at(2));
        if (!first || !second || !third)
            return std::nullopt;
        throws.append(CoinThrow(*first, *second, *third));
    }
    return IChingSession(trimmed, *theme, throws);
}

} // namespace velk
