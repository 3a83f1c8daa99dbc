/*
 * Turns a model's reply text into a checked interpretation and back into compact JSON. parse works
 * from the outside in: length, optional code fence, JSON, structure, then each field. The
 * constructor is private, so a reply with content comes out of parse with its limits already met.
 */
#include "features/wisdom/application/wisdom_interpretation_reply.h"

#include "core/json/json_value.h"
#include "core/text/text_measures.h"

#include <QRegularExpression>

namespace velk {

namespace {

// The reply's one fenced block: ``` with an optional "json", the body, and ``` at the very end.
const QRegularExpression& wisdomReplyFence()
{
    // The body is matched lazily, but the anchors force the closing fence to be the end of the
    // text, so backticks inside the body stay part of it. Ignoring case also admits a fence marked
    // JSON.
    static const QRegularExpression fence(
        QRegularExpression::anchoredPattern(QStringLiteral("```(?:json)?\\s*([\\s\\S]*?)\\s*```")),
        QRegularExpression::CaseInsensitiveOption);
    return fence;
}

QString wisdomReplyField(const JsonValue& value, qsizetype limit)
{
    const std::optional<QString> text = value.asString();
    if (!text)
        throw WisdomReplyError(QStringLiteral("Invalid interpretation field"));
    // The limit applies after trimming, so outer white space costs nothing, while a field of white
    // space alone counts as empty and is refused.
    const QString trimmed = trimWhiteSpace(*text).toString();
    if (trimmed.isEmpty() || trimmed.size() > limit)
        throw WisdomReplyError(QStringLiteral("Invalid interpretation field"));
    return trimmed;
}

} // namespace

WisdomInterpretationReply::WisdomInterpretationReply(QString summary, QStringList steps, QString reflection)
    : m_summary(std::move(summary)), m_steps(std::move(steps)), m_reflection(std::move(reflection))
{
}

WisdomInterpretationReply WisdomInterpretationReply::parse(QStringView text)
{
    // The raw text is measured before trimming, so fences and white space count here: 8000 units
    // pass and 8001 throw before any matching or JSON work.
    if (text.size() > maxReplyUnits)
        throw WisdomReplyError(QStringLiteral("Reply too long"));
    const QString trimmed = trimWhiteSpace(text).toString();
    QString body = trimmed;
    if (const QRegularExpressionMatch fenced = wisdomReplyFence().match(trimmed); fenced.hasMatch())
        body = fenced.captured(1);
    const JsonValue value = JsonValue::parseOrThrow(body);

    // Exactly three members are required, so an extra one is refused even when the expected ones
    // are present. The types of summary and reflection are checked later, in wisdomReplyField.
    if (!value.isObject() || value.size() != 3 || !value["steps"].isArray())
        throw WisdomReplyError(QStringLiteral("Invalid interpretation structure"));
    const JsonValue& steps = value["steps"];
    if (steps.isEmpty() || steps.size() > maxSteps)
        throw WisdomReplyError(QStringLiteral("Invalid number of suggested steps"));
    const QString summary = wisdomReplyField(value["summary"], maxSummaryUnits);
    QStringList stepTexts;
    for (const JsonValue& step : steps.values())
        stepTexts.append(wisdomReplyField(step, maxStepUnits));
    const QString reflection = wisdomReplyField(value["reflection"], maxReflectionUnits);
    return WisdomInterpretationReply(summary, stepTexts, reflection);
}

QString WisdomInterpretationReply::toJsonText() const
{
    return JsonValue::object({{QStringLiteral("summary"), m_summary},
                              {QStringLiteral("steps"), JsonValue(m_steps)},
                              {QStringLiteral("reflection"), m_reflection}})
        .toCompactString();
}

} // namespace velk
