#include "features/toolbox/domain/proposal/tool_proposal.h"

#include "core/json/json_error.h"
#include "core/json/json_scan.h"
#include "core/json/json_value.h"
#include "core/number/number_text.h"
#include "core/system/secure_random.h"
#include "core/text/text_measures.h"
#include "features/toolbox/domain/calculation/calculator.h"
#include "features/toolbox/domain/calculation/dice.h"
#include "features/toolbox/domain/calculation/fuel_calculation.h"
#include "features/toolbox/domain/calculation/length_unit.h"
#include "features/toolbox/domain/tool_operations.h"

#include <QDate>

#include <cmath>
#include <exception>

namespace velk {

namespace {

using Arguments = ToolProposal::Arguments;

std::optional<QString> find(const Arguments& arguments, QStringView name)
{
    for (const auto& [key, value] : arguments) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

// The text a JSON string or number stands for: a string as it is, an integer as plain digits,
// any other number in its shortest round-trip form with a point ("1000.0" for 1e3). A number
// beyond the double range has no such form and is refused, as is every other kind of value.
std::optional<QString> argumentText(const JsonValue& value)
{
    switch (value.kind()) {
    case JsonValue::Kind::String:
        return value.asString();
    case JsonValue::Kind::Integer:
        return QString::number(*value.asInteger());
    case JsonValue::Kind::Real: {
        const double real = *value.asDouble();
        if (!std::isfinite(real))
            return std::nullopt;
        return shortestRealText(real);
    }
    default:
        return std::nullopt;
    }
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A date written exactly as YYYY-MM-DD that names a real calendar day. Lenient date readers roll
// "2024-02-30" over into March; this one refuses it instead.
std::optional<QDate> strictDate(QStringView text)
{
    if (text.size() != 10 || text[4] != u'-' || text[7] != u'-')
        return std::nullopt;
    for (qsizetype i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (!isAsciiDigit(text[i]))
            return std::nullopt;
    }
    const int year = text.left(4).toInt();
    const int month = text.mid(5, 2).toInt();
    const int day = text.mid(8, 2).toInt();
    // The written year 0 is 1 BC, which Qt numbers -1 (it has no year zero).
    const QDate date(year == 0 ? -1 : year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// Whole seconds from 1 up to a year; "60.0", "1e2" and out-of-range values are not delays.
std::optional<std::chrono::seconds> checklistDelayOf(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const auto seconds = parseInteger(*text);
    if (!seconds || *seconds < 1 || *seconds > ToolProposal::maxChecklistDelaySeconds)
        return std::nullopt;
    return std::chrono::seconds(*seconds);
}

// How deeply the brackets of a JSON text nest, strings skipped. Only an upper bound matters, so
// the text need not be valid.
int jsonNestingDepth(QStringView text)
{
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inString) {
            if (c == u'\\')
                ++i;
            else if (c == u'"')
                inString = false;
        } else if (c == u'"') {
            inString = true;
        } else if (c == u'[' || c == u'{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == u']' || c == u'}') {
            depth = std::max(0, depth - 1);
        }
    }
    return deepest;
}

// A decimal number, white space around it allowed.
std::optional<double> decimalArgument(const Arguments& arguments, QStringView name)
{
    const auto text = find(arguments, name);
    if (!text)
        return std::nullopt;
    return parseDecimal(trimWhiteSpace(*text));
}

std::optional<QString> convert(const Arguments& arguments)
{
    const auto value = decimalArgument(arguments, u"value");
    const auto from = lengthUnitFromSymbol(find(arguments, u"from"));
    const auto to = lengthUnitFromSymbol(find(arguments, u"to"));
    if (!value || !from || !to)
        return std::nullopt;
    const double converted = convertLength(*value, *from, *to);
    if (!std::isfinite(converted))
        return std::nullopt;
    return formatToolNumber(converted) + u' ' + lengthUnitSymbol(*to);
}

std::optional<QString> dateDifference(const Arguments& arguments)
{
    const auto start = find(arguments, u"start");
    const auto end = find(arguments, u"end");
    const auto startDate = start ? strictDate(*start) : std::nullopt;
    const auto endDate = end ? strictDate(*end) : std::nullopt;
    if (!startDate || !endDate)
        return std::nullopt;
    // Both are calendar days, so the count cannot be moved by time of day or daylight saving.
    return QString::number(startDate->daysTo(*endDate));
}

std::optional<QString> textOperation(const Arguments& arguments)
{
    const auto text = find(arguments, u"text");
    const auto name = find(arguments, u"operation");
    const auto operation = name ? textOperationFromName(*name) : std::nullopt;
    if (!text || !operation)
        return std::nullopt;
    return processText(*text, *operation);
}

std::optional<QString> formattedJson(const Arguments& arguments)
{
    const auto text = find(arguments, u"text");
    const auto operation = find(arguments, u"operation");
    if (!text || !operation)
        return std::nullopt;
    const bool compact = *operation == u"compact";
    if (!compact && *operation != u"format")
        return std::nullopt;
    if (!compact && jsonNestingDepth(*text) > ToolProposal::maxFormattedJsonDepth)
        return std::nullopt;
    try {
        return formatJson(*text, compact);
    } catch (const JsonFormatError&) {
        return std::nullopt;
    }
}

std::optional<QString> checklist(const Arguments& arguments)
{
    const auto items = find(arguments, u"items");
    if (!items)
        return std::nullopt;
    const QStringList lines = checklistLines(*items);
    if (lines.isEmpty() || lines.size() > ToolProposal::maxChecklistLines)
        return std::nullopt;
    for (const QString& line : lines) {
        if (line.size() > ToolProposal::maxChecklistLineLength)
            return std::nullopt;
    }
    // A reminder is always a single item.
    if (const auto delay = find(arguments, u"delaySeconds")) {
        if (lines.size() != 1 || !checklistDelayOf(delay))
            return std::nullopt;
    }
    return lines.join(u'\n');
}

std::optional<QString> fuelCost(const Arguments& arguments)
{
    const auto trip =
        calculateFuel(decimalArgument(arguments, u"distance"), decimalArgument(arguments, u"consumption"),
                      decimalArgument(arguments, u"price"));
    if (!trip)
        return std::nullopt;
    return formatToolNumber(trip->cost) + QStringLiteral(" · ") + formatToolNumber(trip->liters) +
           QStringLiteral(" L");
}

std::optional<QString> calculate(const Arguments& arguments)
{
    const auto expression = find(arguments, u"expression");
    if (!expression)
        return std::nullopt;
    // Degrees, no previous answer and no random source: "rand()" does not evaluate here.
    const auto outcome = evaluateCalculator(*expression);
    if (!outcome.value)
        return std::nullopt;
    return formatCalculatorNumber(*outcome.value);
}

std::optional<QString> rollDice(const Arguments& arguments, SecureRandom& random)
{
    const auto expression = find(arguments, u"expression");
    const auto setup = expression ? DiceSetup::tryParse(*expression) : std::nullopt;
    if (!setup)
        return std::nullopt;
    return setup->roll(random).summary();
}

// Runs the tool on the arguments and gives its result text, or none.
std::optional<QString> evaluate(DashboardTool tool, const Arguments& arguments, SecureRandom& random)
{
    switch (tool) {
    case DashboardTool::calculator:
        return calculate(arguments);
    case DashboardTool::converter:
        return convert(arguments);
    case DashboardTool::notes:
        return find(arguments, u"text");
    case DashboardTool::dice:
        return rollDice(arguments, random);
    case DashboardTool::dateDifference:
        return dateDifference(arguments);
    case DashboardTool::text:
        return textOperation(arguments);
    case DashboardTool::json:
        return formattedJson(arguments);
    case DashboardTool::checklist:
        return checklist(arguments);
    case DashboardTool::fuel:
        return fuelCost(arguments);
    default:
        return std::nullopt;
    }
}

// The dry run of parse: dice are only validated, so parsing never rolls.
bool dryRunSucceeds(DashboardTool tool, const Arguments& arguments)
{
    if (tool == DashboardTool::dice) {
        const auto expression = find(arguments, u"expression");
        return expression && DiceSetup::tryParse(*expression).has_value();
    }
    return evaluate(tool, arguments, systemSecureRandom()).has_value();
}

} // namespace

std::optional<ToolProposal> ToolProposal::parse(const JsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const auto tool = toolFromJson(value[u"tool"]);
    if (!tool)
        return std::nullopt;
    const QStringList& required = toolRequiredArguments(*tool);
    const QStringList& optionalNames = toolOptionalArguments(*tool);
    if (required.isEmpty())
        return std::nullopt;
    const JsonValue& given = value[u"arguments"];
    if (!given.isObject())
        return std::nullopt;
    for (const QString& name : required) {
        if (!given.contains(name))
            return std::nullopt;
    }

    Arguments arguments;
    for (qsizetype i = 0; i < given.size(); ++i) {
        const QString& name = given.keyAt(i);
        if (!required.contains(name) && !optionalNames.contains(name))
            return std::nullopt;
        const auto text = argumentText(given.at(i));
        if (!text || text->size() > maxArgumentLength || isBlank(*text))
            return std::nullopt;
        arguments.append({name, *text});
    }

    // The arguments come from a model: whatever goes wrong in the dry run only means that the
    // call is not offered.
    try {
        if (!dryRunSucceeds(*tool, arguments))
            return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return ToolProposal(*tool, std::move(arguments));
}

std::optional<QString> ToolProposal::execute() const
{
    return execute(systemSecureRandom());
}

std::optional<QString> ToolProposal::execute(SecureRandom& random) const
{
    // The dry run already succeeded on these arguments; a failure now is no result rather than an
    // exception thrown into the caller's event handler.
    try {
        return evaluate(m_tool, m_arguments, random);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<QString> ToolProposal::argument(QStringView name) const
{
    return find(m_arguments, name);
}

std::optional<std::chrono::seconds> ToolProposal::checklistDelay() const
{
    return checklistDelayOf(argument(u"delaySeconds"));
}

} // namespace velk
