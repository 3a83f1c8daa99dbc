/*
 * Connects chat text with the toolbox's local tools in both directions. A short request is
 * lower-cased, stripped of closing punctuation and an opening phrase, and scored against tool
 * labels, ids and keywords to recommend a tool without a model. For the model route, a system
 * prompt lists the tools and the reply format, and decoding peels the reply from the outside in:
 * tags, code fence, JSON. Whether the decoded object is an acceptable proposal is left to
 * ToolProposal::parse().
 */
#include "features/assistant/domain/tool_planning.h"

#include "core/json/json_value.h"
#include "core/text/text_measures.h"
#include "features/toolbox/domain/calculation/dice.h"
#include "features/toolbox/domain/calculation/length_unit.h"

#include <QRegularExpression>
#include <QStringList>

namespace velk {

namespace {

// Patterns are applied to lower-cased text. \A and \z rather than ^ and $, which PCRE2 also
// matches before a final line feed; \b, \s and \w stay ASCII (no Unicode properties).
const QRegularExpression& asciiPattern()
{
    // The pattern needs at least one character, so an empty term does not count as ASCII.
    static const QRegularExpression pattern(QStringLiteral("\\A[\\x00-\\x7f]+\\z"));
    return pattern;
}

const QRegularExpression& trailingPunctuation()
{
    // Takes a whole run of closing marks at once, so "timer?!" becomes "timer".
    static const QRegularExpression pattern(QStringLiteral("[?？!！。.…]+\\z"));
    return pattern;
}

const QRegularExpression& openPrefix()
{
    // The English branch demands white space after the verb, so "used" is no opening phrase; the
    // Chinese branch cannot, since no space is written there. "please open the timer" leaves
    // "timer".
    static const QRegularExpression pattern(QStringLiteral(
        "\\A(?:(?:请|請|帮我|幫我|我想|我要)?(?:打开|打開|开启|開啟|启动|啟動|使用|推荐|推薦)(?:一下)?"
        "|(?:please\\s+)?(?:open|launch|use|recommend)\\s+(?:the\\s+)?)"));
    return pattern;
}

QString withoutFirstMatch(const QString& text, const QRegularExpression& pattern)
{
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return text;
    QString result = text;
    result.remove(match.capturedStart(), match.capturedLength());
    return result;
}

QString trimmedRight(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && isTrimWhiteSpace(text.at(end - 1).unicode()))
        --end;
    return text.left(end);
}

QStringView withoutLeadingWhiteSpace(QStringView text)
{
    // The result is a view into the caller's text, which must outlive it.
    qsizetype start = 0;
    while (start < text.size() && isTrimWhiteSpace(text.at(start).unicode()))
        ++start;
    return text.mid(start);
}

// What \s means in the fence pattern: ASCII white space only.
bool isPatternSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\n' || u == u'\v' || u == u'\f' || u == u'\r';
}

// The body of "\s*```(?:json)?\s*(body)\s*```\s*" over the whole text, or none. Written out by
// hand: the pattern's lazy group backtracks over long runs of white space.
std::optional<QStringView> fencedBody(QStringView text)
{
    static constexpr QStringView fence = u"```";
    qsizetype start = 0;
    while (start < text.size() && isPatternSpace(text.at(start)))
        ++start;
    if (!text.mid(start).startsWith(fence))
        return std::nullopt;
    start += fence.size();
    // The language mark is accepted only directly after the fence and in lower case.
    if (text.mid(start).startsWith(u"json"))
        start += 4;
    while (start < text.size() && isPatternSpace(text.at(start)))
        ++start;
    qsizetype end = text.size();
    while (end > 0 && isPatternSpace(text.at(end - 1)))
        --end;
    // The closing fence has to lie wholly behind the opening one. For a lone "```" start and end
    // are both 3, and 3 - 3 is less than 3, so the same three characters are not used twice.
    if (end - fence.size() < start || text.mid(end - fence.size(), fence.size()) != fence)
        return std::nullopt;
    end -= fence.size();
    // Stops at start, so a fence around nothing but white space gives an empty view and not a
    // negative length.
    while (end > start && isPatternSpace(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

QString trimmedWhiteSpace(const QString& text)
{
    return trimWhiteSpace(text).toString();
}

} // namespace

QString ToolPlanning::toolMap(const QList<DashboardTool>& tools)
{
    JsonValue map = JsonValue::object();
    for (const DashboardTool tool : tools) {
        const QStringList& required = toolRequiredArguments(tool);
        // A tool without required arguments is not offered to the model at all.
        if (required.isEmpty())
            continue;
        JsonValue entry = JsonValue::object({{QStringLiteral("required"), JsonValue(required)}});
        const QStringList& optional = toolOptionalArguments(tool);
        if (!optional.isEmpty())
            entry.insert(QStringLiteral("optional"), JsonValue(optional));
        map.insert(toolName(tool), entry);
    }
    return map.toCompactString();
}

QString ToolPlanning::instructions(const QList<DashboardTool>& tools, bool planTool)
{
    // Repeats the selection rule of toolMap(), so the dice and checklist guidance below appears
    // only when the map lists that tool. Both places have to change together.
    QStringList offered;
    for (const DashboardTool tool : tools) {
        if (!toolRequiredArguments(tool).isEmpty())
            offered.append(toolName(tool));
    }

    QString prompt = QStringLiteral("You are the assistant in Velk. ");
    // The format requested here matches the `tagged` argument of decode(): a bare object for
    // false, an object between the tags for true.
    if (planTool) {
        prompt += QStringLiteral("Respond with one JSON object only: {\"tool\":\"<tool "
                                 "id>\",\"arguments\":{\"<parameter>\":\"<value>\"}}. "
                                 "Return {} if the task is unsupported or an input is missing.");
    } else {
        // The tags are spelled out in this text, while decode() compares against openTag and
        // closeTag. Changing the one without the other would make the model write replies that are
        // not recognised.
        prompt += QStringLiteral(
            "If an enabled local tool can carry out the user's request, prefer proposing it\n"
            "over doing the task in chat, giving manual steps, or suggesting another app.\n"
            "Start the reply with <velk-tool> and use only this format:\n"
            "<velk-tool>{\"tool\":\"<tool id>\",\"arguments\":{\"<parameter>\":\"<value>\"}}</velk-tool>\n"
            "The app presents the proposal for confirmation. A proposal, even in the\n"
            "conversation history, does not mean the app ran the tool. If the user requests\n"
            "a supported action but an input is missing, ask for it in the user's language\n"
            "and use the conversation when the user provides it. Reply normally to general\n"
            "questions, explanations, and unsupported requests.\n");
    }
    prompt +=
        QStringLiteral("\nUse at most one of these enabled local tools and only its declared arguments:\n");
    prompt += toolMap(tools);
    prompt +=
        QStringLiteral("\nDo not invent inputs. Convert distances and consumption to km and L/100 km for\n"
                       "fuel. Use ISO dates YYYY-MM-DD. Converter units: ");
    QStringList symbols;
    // Built from the unit table, so a unit added there reaches the prompt without an edit here.
    for (const LengthUnit unit : allLengthUnits)
        symbols.append(lengthUnitSymbol(unit));
    prompt += symbols.join(QStringLiteral(", "));
    prompt += QStringLiteral(
        ".\nText operations: trim, deduplicate, sort, count. JSON operations: format, compact.\n"
        "Calculator expressions support scientific functions such as sin, cos, tan, ln,\n"
        "log, sqrt, root(value, degree), nCr, nPr, ^, !, and pi. Trig defaults to degrees.\n"
        "Use rad(expression) for radians. Do not use Ans or rand().\n");
    if (offered.contains(toolName(DashboardTool::dice))) {
        QStringList sides;
        for (const int count : diceSideCounts)
            sides.append(QString::number(count));
        // The limits come from the dice constants, which keeps the prompt in step with them. All
        // five values go into one arg() call, so a number put in is not searched for further place
        // markers.
        prompt += QStringLiteral(
                      "Dice expression examples: 1d6, 2d20kh1+3 (keep highest), 2d20kl1-2 (keep lowest). "
                      "Use %1\u2013%2 dice with one of these side counts: %3. "
                      "The optional modifier ranges from %4 to +%5.\n")
                      .arg(QString::number(minDiceCount), QString::number(maxDiceCount),
                           sides.join(QStringLiteral(", ")), QString::number(minDiceModifier),
                           QString::number(maxDiceModifier));
    }
    if (offered.contains(toolName(DashboardTool::checklist))) {
        prompt +=
            QStringLiteral("For a checklist, put newline-separated tasks in items. For an explicit \"remind\n"
                           "me in N seconds/minutes/hours/days\" request, use the checklist with one item\n"
                           "containing the reminder text and delaySeconds set to a whole number of seconds\n"
                           "from 1 to %1. The delay starts when the\n"
                           "user confirms. This creates an in-app reminder, shown when the app is open or\n"
                           "on return to the app. Only relative one-time reminders are supported here.\n"
                           "Do not substitute an unscheduled checklist item for an unsupported reminder.\n"
                           "Example for \"两分钟后提醒我做锻炼\":\n")
                .arg(QString::number(ToolProposal::maxChecklistDelaySeconds));
        // The example has to follow the format demanded above: tags around it in a normal reply,
        // the bare object in plan mode. Two minutes are given as 2 * 60 = 120 seconds.
        if (!planTool)
            prompt += openTag;
        prompt += QStringLiteral(
            "{\"tool\":\"checklist\",\"arguments\":{\"items\":\"做锻炼\",\"delaySeconds\":\"120\"}}");
        if (!planTool)
            prompt += closeTag;
        prompt += u'\n';
    }
    prompt += QStringLiteral("Notes use the note's complete text.\n");
    return prompt;
}

namespace {

// A request reduced to the words that may name a tool. `prefixed` records that an opening phrase
// was removed, which unlocks the looser matching in termScore().
struct RecommendationTerm {
    QString term;
    bool prefixed = false;
};

RecommendationTerm recommendationTerm(const QString& query)
{
    const QString lowered = trimmedWhiteSpace(query).toLower();
    // Punctuation goes before the comparison below, so removing a question mark alone does not
    // count as an opening phrase. "Open the Timer!" becomes "open the timer" here, then the term
    // "timer" with prefixed true; plain "Timer?" gives the same term with prefixed false.
    const QString beforePrefix = trimmedRight(withoutFirstMatch(lowered, trailingPunctuation()));
    RecommendationTerm result;
    result.term = trimmedWhiteSpace(withoutFirstMatch(beforePrefix, openPrefix()));
    result.prefixed = result.term != beforePrefix;
    return result;
}

// Grades from strict to loose: 4 for the exact label or id, 3 for an exact keyword, 2 for one of
// these mentioned in a request with an opening phrase, 1 for a fragment of the label, 0 for no
// match. The first rule that fits decides.
int termScore(const RecommendationTerm& request, DashboardTool tool,
              const ToolPlanning::LabelFunction& labelOf)
{
    const QString& term = request.term;
    // Without a label function the tool's id stands in for the label.
    const QString label = (labelOf ? labelOf(tool) : toolName(tool)).toLower();
    const QString id = toolName(tool).toLower();
    if (term == label || term == id)
        return 4;
    const QStringList& keywords = toolKeywords(tool);
    // The term is lower-cased but the keywords are not, so they have to be stored in lower case to
    // match.
    if (keywords.contains(term))
        return 3;
    if (request.prefixed) {
        if (ToolPlanning::mentions(term, label) || ToolPlanning::mentions(term, id))
            return 2;
        for (const QString& keyword : keywords) {
            if (ToolPlanning::mentions(term, keyword))
                return 2;
        }
    }
    // Here the label contains the term, the reverse of the test above. With a label "calculator",
    // "calc" scores 1, while a single letter is too vague to count.
    if (term.size() >= 2 && label.contains(term))
        return 1;
    return 0;
}

} // namespace

std::optional<DashboardTool> ToolPlanning::recommend(const QString& query, const QList<DashboardTool>& tools,
                                                     const LabelFunction& label)
{
    const RecommendationTerm request = recommendationTerm(query);
    if (request.term.isEmpty())
        return std::nullopt;
    std::optional<DashboardTool> best;
    int bestScore = 0;
    for (const DashboardTool tool : tools) {
        const int score = termScore(request, tool, label);
        // Starting from 0 with a strict comparison means a tool without a match is never returned
        // and a tie goes to the earlier tool: scores 2, 3, 3 pick the second.
        if (score > bestScore) {
            best = tool;
            bestScore = score;
        }
    }
    return best;
}

int ToolPlanning::score(const QString& query, DashboardTool tool, const LabelFunction& label)
{
    const RecommendationTerm request = recommendationTerm(query);
    return request.term.isEmpty() ? 0 : termScore(request, tool, label);
}

bool ToolPlanning::mentions(const QString& text, const QString& term)
{
    // Terms in scripts such as Chinese are matched anywhere, because words there are not set apart
    // by spaces.
    if (!asciiPattern().match(term).hasMatch())
        return text.contains(term);
    // The pattern \b<term>\b with the term escaped, matched by hand: recommend tries every
    // keyword of every tool, and compiling a pattern each time showed up in a send.
    const auto wordAt = [&text](qsizetype index) {
        // Positions before the start and past the end count as non-word, so a term can match at
        // either edge of the text.
        if (index < 0 || index >= text.size())
            return false;
        const char16_t c = text.at(index).unicode();
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
    };
    // A boundary lies where exactly one neighbour is a word character. "use" is found in "please
    // use it" but not in "reuse", where the "e" before it is a word character too.
    const auto boundaryAt = [&wordAt](qsizetype index) { return wordAt(index - 1) != wordAt(index); };
    // Advances by one character, not by the term's length, so overlapping occurrences are tried as
    // well.
    for (qsizetype at = text.indexOf(term); at >= 0; at = text.indexOf(term, at + 1)) {
        if (boundaryAt(at) && boundaryAt(at + term.size()))
            return true;
    }
    return false;
}

bool ToolPlanning::isRoutedProposal(QStringView reply)
{
    // The closing tag is not required, so an unfinished reply is already recognised.
    return withoutLeadingWhiteSpace(reply).startsWith(openTag);
}

std::optional<ToolProposal> ToolPlanning::decode(const QString& reply, bool tagged)
{
    // Measured on the whole reply, tags and surrounding white space included, before any other
    // work is done.
    if (reply.size() > maxReplyLength)
        return std::nullopt;
    QStringView body = reply;
    if (tagged) {
        const QStringView trimmed = trimWhiteSpace(reply);
        // The tags take 11 + 12 = 23 code units. The size test comes first and keeps the length
        // computed for the body from going negative.
        if (trimmed.size() < openTag.size() + closeTag.size() || !trimmed.startsWith(openTag) ||
            !trimmed.endsWith(closeTag))
            return std::nullopt;
        body = trimmed.mid(openTag.size(), trimmed.size() - openTag.size() - closeTag.size());
    }
    // The fence is optional: without a complete one the body goes to the parser as it stands.
    if (const std::optional<QStringView> fenced = fencedBody(body))
        body = *fenced;
    const std::optional<JsonValue> value = JsonValue::parse(body);
    if (!value)
        return std::nullopt;
    return ToolProposal::parse(*value);
}

} // namespace velk
