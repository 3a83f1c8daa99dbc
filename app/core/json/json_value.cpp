/*
 * Holds the JSON value tree and turns it back into text. Arrays and objects keep their contents in
 * a reference-counted JsonNode, and the changing methods reach it through mutableNode, which first
 * separates it from other holders. An object's keys and values are two vectors matched by index,
 * so adding or removing a member must touch both. Comparison, destruction and writing walk the
 * tree with work lists on the heap instead of recursion. The public writing functions all end in
 * writeJson or appendQuoted and differ in layout and in how they treat reals that are not finite.
 */
#include "core/json/json_value.h"
#include "core/json/json_write_as_read.h"

#include "core/number/number_text.h"

#include <QStringDecoder>

#include <cmath>
#include <limits>

namespace velk {

namespace {

// One null that lives as long as the program, so at and operator[] can return a reference even
// when nothing is found, and a chain such as v["a"]["b"] works when "a" is absent.
const JsonValue& sharedNull()
{
    static const JsonValue null;
    return null;
}

const std::vector<QString>& noKeys()
{
    static const std::vector<QString> empty;
    return empty;
}

const std::vector<JsonValue>& noValues()
{
    static const std::vector<JsonValue> empty;
    return empty;
}

} // namespace

JsonNode::~JsonNode()
{
    // Move every child container that only this tree holds into a work list, then let them die
    // one by one after their own children were moved out: the destructor never nests deeply.
    std::vector<std::shared_ptr<JsonNode>> pending;
    // Only nodes with a single holder are taken. A shared node stays where it is and merely loses
    // one reference when the vector goes, as its other holders still need its contents.
    auto harvest = [&pending](std::vector<JsonValue>& values) {
        for (JsonValue& value : values) {
            if (value.m_node && value.m_node.use_count() == 1)
                pending.push_back(std::move(value.m_node));
        }
    };
    harvest(values);
    while (!pending.empty()) {
        std::shared_ptr<JsonNode> node = std::move(pending.back());
        pending.pop_back();
        // Emptying the node's children before it dies at the end of this pass leaves its own
        // destructor nothing to harvest from them.
        harvest(node->values);
    }
}

JsonValue::JsonValue(unsigned long long value)
{
    if (value <= static_cast<unsigned long long>(std::numeric_limits<qint64>::max())) {
        m_kind = Kind::Integer;
        m_integer = static_cast<qint64>(value);
    } else {
        // The double may round, so the digits are kept as the literal. 18446744073709551615
        // becomes 18446744073709551616 as a double, and realText then writes the stored digits
        // because the two differ.
        m_kind = Kind::Real;
        m_real = static_cast<double>(value);
        m_text = QString::number(value);
    }
}

JsonValue::JsonValue(const QStringList& strings) : m_kind(Kind::Array)
{
    JsonNode& n = mutableNode();
    n.values.reserve(strings.size());
    for (const QString& s : strings)
        n.values.emplace_back(s);
}

JsonValue JsonValue::array(std::initializer_list<JsonValue> elements)
{
    JsonValue result;
    result.m_kind = Kind::Array;
    result.mutableNode().values.assign(elements.begin(), elements.end());
    return result;
}

JsonValue JsonValue::array(std::vector<JsonValue> elements)
{
    JsonValue result;
    result.m_kind = Kind::Array;
    result.mutableNode().values = std::move(elements);
    return result;
}

// Going through insert is what settles repeated keys: the later value replaces the earlier one in
// its place. With no members no node is made, and the object simply has size 0.
JsonValue JsonValue::object(std::initializer_list<std::pair<QString, JsonValue>> members)
{
    JsonValue result;
    result.m_kind = Kind::Object;
    for (const auto& [key, value] : members)
        result.insert(key, value);
    return result;
}

JsonValue JsonValue::real(double value, const QString& literal)
{
    JsonValue result(value);
    result.m_text = literal;
    return result;
}

// Gives the node for writing: made if absent, copied if another value holds it too. The copy is
// one level deep, as nested containers go on sharing their nodes until they are changed
// themselves. It does not set m_kind, so callers must make the value an array or object first.
JsonNode& JsonValue::mutableNode()
{
    if (!m_node)
        m_node = std::make_shared<JsonNode>();
    else if (m_node.use_count() > 1)
        m_node = std::make_shared<JsonNode>(*m_node);
    return *m_node;
}

std::optional<bool> JsonValue::asBool() const
{
    return m_kind == Kind::Bool ? std::optional<bool>(m_bool) : std::nullopt;
}

std::optional<qint64> JsonValue::asInteger() const
{
    return m_kind == Kind::Integer ? std::optional<qint64>(m_integer) : std::nullopt;
}

std::optional<double> JsonValue::asDouble() const
{
    // Integers beyond 2^53 may be rounded here: 9007199254740993 comes out as 9007199254740992.
    if (m_kind == Kind::Integer)
        return double(m_integer);
    if (m_kind == Kind::Real)
        return m_real;
    return std::nullopt;
}

std::optional<QString> JsonValue::asString() const
{
    return m_kind == Kind::String ? std::optional<QString>(m_text) : std::nullopt;
}

// A single element of another kind voids the whole result, while an empty array gives an empty
// list, not nullopt.
std::optional<QStringList> JsonValue::asStringList() const
{
    if (m_kind != Kind::Array)
        return std::nullopt;
    QStringList result;
    for (const JsonValue& v : values()) {
        if (v.m_kind != Kind::String)
            return std::nullopt;
        result.append(v.m_text);
    }
    return result;
}

const QString& JsonValue::literal() const
{
    static const QString none;
    // m_text also holds the contents of strings, so the kind test keeps those from passing as a
    // number's literal.
    return m_kind == Kind::Real ? m_text : none;
}

qsizetype JsonValue::size() const
{
    if ((m_kind != Kind::Array && m_kind != Kind::Object) || !m_node)
        return 0;
    return qsizetype(m_node->values.size());
}

const JsonValue& JsonValue::at(qsizetype index) const
{
    // size is 0 for other kinds and for a container without a node, so this one test also guards
    // the dereference below.
    if (index < 0 || index >= size())
        return sharedNull();
    return m_node->values[size_t(index)];
}

// Searches the keys in order, so the cost grows with the number of members. The pointer leads into
// the node's vector and may dangle once this value is changed.
const JsonValue* JsonValue::find(QStringView key) const
{
    if (m_kind != Kind::Object || !m_node)
        return nullptr;
    const auto& keys = m_node->keys;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == key)
            return &m_node->values[i];
    }
    return nullptr;
}

const JsonValue& JsonValue::operator[](QStringView key) const
{
    const JsonValue* value = find(key);
    return value ? *value : sharedNull();
}

const std::vector<QString>& JsonValue::keys() const
{
    return m_kind == Kind::Object && m_node ? m_node->keys : noKeys();
}

const std::vector<JsonValue>& JsonValue::values() const
{
    return (m_kind == Kind::Array || m_kind == Kind::Object) && m_node ? m_node->values : noValues();
}

const QString& JsonValue::keyAt(qsizetype index) const
{
    static const QString none;
    const auto& k = keys();
    return index >= 0 && index < qsizetype(k.size()) ? k[size_t(index)] : none;
}

// A value of another kind is dropped and replaced by an empty object. The search before adding is
// what keeps keys unique, so a new key goes to the end and a known one keeps its position.
void JsonValue::insert(const QString& key, JsonValue value)
{
    if (m_kind != Kind::Object) {
        *this = JsonValue();
        m_kind = Kind::Object;
    }
    JsonNode& n = mutableNode();
    for (size_t i = 0; i < n.keys.size(); ++i) {
        if (n.keys[i] == key) {
            n.values[i] = std::move(value);
            return;
        }
    }
    n.keys.push_back(key);
    n.values.push_back(std::move(value));
}

bool JsonValue::remove(QStringView key)
{
    if (m_kind != Kind::Object || !m_node)
        return false;
    JsonNode& n = mutableNode();
    for (size_t i = 0; i < n.keys.size(); ++i) {
        if (n.keys[i] == key) {
            // Both erasures use the same index; leaving one out would pair every later key with
            // the wrong value.
            n.keys.erase(n.keys.begin() + qsizetype(i));
            n.values.erase(n.values.begin() + qsizetype(i));
            return true;
        }
    }
    return false;
}

// The parameter is a copy of its own, so appending an array to itself forms no cycle: with a =
// [1], a.append(a) finds the node shared, copies it and ends as [1,[1]].
void JsonValue::append(JsonValue value)
{
    if (m_kind != Kind::Array) {
        *this = JsonValue();
        m_kind = Kind::Array;
    }
    mutableNode().values.push_back(std::move(value));
}

bool operator==(const JsonValue& a, const JsonValue& b)
{
    std::vector<std::pair<const JsonValue*, const JsonValue*>> pending{{&a, &b}};
    while (!pending.empty()) {
        const auto [x, y] = pending.back();
        pending.pop_back();
        // Kinds are compared first, so the integer 1 and the real 1.0 are unequal.
        if (x->m_kind != y->m_kind)
            return false;
        switch (x->m_kind) {
        case JsonValue::Kind::Null:
            break;
        case JsonValue::Kind::Bool:
            if (x->m_bool != y->m_bool)
                return false;
            break;
        case JsonValue::Kind::Integer:
            if (x->m_integer != y->m_integer)
                return false;
            break;
        case JsonValue::Kind::Real:
            // NaN counts as equal to NaN, in line with the shared-node shortcut below, which
            // accepts a node without looking at its contents. Literals play no part.
            if (!(x->m_real == y->m_real) && !(std::isnan(x->m_real) && std::isnan(y->m_real)))
                return false;
            break;
        case JsonValue::Kind::String:
            if (x->m_text != y->m_text)
                return false;
            break;
        case JsonValue::Kind::Array:
        case JsonValue::Kind::Object:
            // The same node on both sides, or none on either, means equal contents, so unchanged
            // copies compare without a walk.
            if (x->m_node == y->m_node)
                break;
            // For arrays keys() is empty on both sides and the size decides. Equal sizes are also
            // what allows one index to serve both vectors in the loop below.
            if (x->keys() != y->keys() || x->size() != y->size())
                return false;
            for (qsizetype i = 0; i < x->size(); ++i)
                pending.emplace_back(&x->values()[size_t(i)], &y->values()[size_t(i)]);
            break;
        }
    }
    return true;
}

// ---- Writing ----

namespace {

QString hex4(char16_t unit)
{
    return QStringLiteral("\\u%1").arg(unsigned(unit), 4, 16, QLatin1Char('0'));
}

// Escapes quotes, backslashes and control characters and copies the rest. In the switch, continue
// moves on to the next unit, while break goes on to the checks below it.
void appendQuoted(QString& out, QStringView text)
{
    out.reserve(out.size() + text.size() + 2);
    out.append(QLatin1Char('"'));
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        switch (c) {
        case u'"':
            out.append(QLatin1String("\\\""));
            continue;
        case u'\\':
            out.append(QLatin1String("\\\\"));
            continue;
        case 0x08:
            out.append(QLatin1String("\\b"));
            continue;
        case 0x09:
            out.append(QLatin1String("\\t"));
            continue;
        case 0x0A:
            out.append(QLatin1String("\\n"));
            continue;
        case 0x0C:
            out.append(QLatin1String("\\f"));
            continue;
        case 0x0D:
            out.append(QLatin1String("\\r"));
            continue;
        default:
            break;
        }
        if (c < 0x20) {
            out.append(hex4(c));
        } else if (QChar::isHighSurrogate(c)) {
            if (i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
                out.append(QChar(c));
                out.append(text[i + 1]);
                ++i;
            } else {
                out.append(hex4(c));
            }
        } else if (QChar::isLowSurrogate(c)) {
            out.append(hex4(c)); // a low surrogate with no high one before it
        } else {
            out.append(QChar(c));
        }
    }
    out.append(QLatin1Char('"'));
}

// The exact decimal value of a number text, as sign, significant digits and the exponent of the
// first of them; zero has no digits.
struct ExactDecimal {
    bool negative = false;
    QString digits;
    qint64 exponent = 0;
    bool operator==(const ExactDecimal&) const = default;
};

// Reduces a number text to a form in which equal values compare equal, however they were typed.
// "-120.50e3" gives a minus sign, digits "1205" and exponent 5; "0.0012" gives "12" and -3. The
// text must already be a well-formed number, as characters are taken for digits unchecked.
ExactDecimal exactDecimal(QStringView text)
{
    ExactDecimal d;
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        d.negative = text[i] == u'-';
        ++i;
    }
    qint64 pointExponent = -1; // exponent of the digit about to be read
    bool beforePoint = true;
    qint64 intDigits = 0;
    QString digits;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'.') {
            beforePoint = false;
            continue;
        }
        if (c == u'e' || c == u'E')
            break;
        if (beforePoint)
            ++intDigits;
        digits.append(c);
    }
    qint64 exponent = 0;
    if (i < text.size()) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
            negativeExponent = text[i] == u'-';
            ++i;
        }
        // The cap keeps a very long exponent from overflowing qint64: one more step from it
        // reaches about 10^13 at most.
        for (; i < text.size(); ++i)
            exponent = std::min<qint64>(exponent * 10 + (text[i].unicode() - u'0'), 1'000'000'000'000LL);
        if (negativeExponent)
            exponent = -exponent;
    }
    // The first digit read has the exponent intDigits - 1, so 2 for "120.50". Each leading zero
    // dropped below lowers it by one.
    pointExponent = intDigits - 1;
    qsizetype first = 0;
    while (first < digits.size() && digits[first] == u'0') {
        ++first;
        --pointExponent;
    }
    qsizetype last = digits.size();
    while (last > first && digits[last - 1] == u'0')
        --last;
    // Digits that are all zeros give the default value, so "-0.0" and "0" compare equal.
    if (first == last)
        return {}; // zero, whatever its sign
    d.digits = digits.mid(first, last - first);
    d.exponent = pointExponent + exponent;
    return d;
}

// How the writer treats a real that is not finite.
enum class NonFinite { refuse, asRead };

// A real that is not finite either comes out as its literal, with asRead and a literal present, or
// throws. For finite values the literal wins only if it names another number: "0.10" is written as
// 0.1, but "1e-400", read as zero, keeps its text.
QString realText(double value, const QString& literal, NonFinite nonFinite)
{
    if (!std::isfinite(value) && nonFinite == NonFinite::asRead && !literal.isEmpty())
        return literal;
    if (!std::isfinite(value))
        throw JsonWriteError("A number that is not finite cannot be written as JSON.");
    const QString shortest = shortestRealText(value);
    // Keep what was typed when rewriting would stand for another number (more than 17
    // significant digits, integers beyond 64 bits).
    if (!literal.isEmpty() && !(exactDecimal(literal) == exactDecimal(shortest)))
        return literal;
    return shortest;
}

// Dereferencing the optionals is sound because each case has already matched the kind. Containers
// add nothing here, since writeJson handles them.
void appendScalar(QString& out, const JsonValue& value, NonFinite nonFinite)
{
    switch (value.kind()) {
    case JsonValue::Kind::Null:
        out.append(QLatin1String("null"));
        break;
    case JsonValue::Kind::Bool:
        out.append(*value.asBool() ? QLatin1String("true") : QLatin1String("false"));
        break;
    case JsonValue::Kind::Integer:
        out.append(QString::number(*value.asInteger()));
        break;
    case JsonValue::Kind::Real:
        out.append(realText(*value.asDouble(), value.literal(), nonFinite));
        break;
    case JsonValue::Kind::String:
        appendQuoted(out, *value.asString());
        break;
    case JsonValue::Kind::Array:
    case JsonValue::Kind::Object:
        break;
    }
}

void appendIndent(QString& out, bool indented, size_t level)
{
    if (!indented)
        return;
    out.append(QLatin1Char('\n'));
    out.append(QString(qsizetype(level * 2), QLatin1Char(' ')));
}

// Each frame holds a container still being written and the index of its next child. Frames point
// into the tree under root, so it must not change during the walk. If a number is refused, the
// exception discards the text built so far.
QString writeJson(const JsonValue& root, bool indented, NonFinite nonFinite)
{
    struct Frame {
        const JsonValue* container;
        qsizetype next;
    };
    QString out;
    std::vector<Frame> stack;
    // Writes a scalar or an empty container whole; opens a non-empty container.
    auto begin = [&](const JsonValue& value) {
        if (value.isArray() || value.isObject()) {
            const bool object = value.isObject();
            if (value.isEmpty()) {
                out.append(object ? QLatin1String("{}") : QLatin1String("[]"));
            } else {
                out.append(QLatin1Char(object ? '{' : '['));
                stack.push_back({&value, 0});
            }
        } else {
            appendScalar(out, value, nonFinite);
        }
    };
    begin(root);
    while (!stack.empty()) {
        const size_t top = stack.size() - 1;
        const JsonValue& container = *stack[top].container;
        const qsizetype index = stack[top].next;
        if (index < container.size()) {
            // The index moves on before begin runs, because begin may push a frame and reallocate
            // the stack. The container reference survives that, as it refers to the value and not
            // to the frame.
            stack[top].next = index + 1;
            if (index > 0)
                out.append(QLatin1Char(','));
            appendIndent(out, indented, stack.size());
            if (container.isObject()) {
                appendQuoted(out, container.keyAt(index));
                out.append(indented ? QLatin1String(": ") : QLatin1String(":"));
            }
            begin(container.at(index));
        } else {
            // Popping first puts the closing bracket at its parent's level. In {"a":[1]} the 1 is
            // indented by four spaces, the array's bracket by two and the last brace by none.
            stack.pop_back();
            appendIndent(out, indented, stack.size());
            out.append(QLatin1Char(container.isObject() ? '}' : ']'));
        }
    }
    return out;
}

} // namespace

QString JsonValue::toCompactString() const
{
    return writeJson(*this, false, NonFinite::refuse);
}

QString JsonValue::toIndentedString() const
{
    return writeJson(*this, true, NonFinite::refuse);
}

QString jsonCompactAsRead(const JsonValue& value)
{
    return writeJson(value, false, NonFinite::asRead);
}

QString jsonIndentedAsRead(const JsonValue& value)
{
    return writeJson(value, true, NonFinite::asRead);
}

QString jsonQuoted(QStringView text)
{
    QString out;
    appendQuoted(out, text);
    return out;
}

} // namespace velk
