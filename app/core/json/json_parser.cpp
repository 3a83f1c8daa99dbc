/*
 * Parses JSON text by the strict grammar, with no comments or trailing commas, and builds the
 * value as it reads. run() drives one position through the text: the read helpers consume a
 * string, number, literal or key, or record an error and return false, and run() copies that error
 * to the caller. Each finished value is handed to the innermost open container, until the
 * outermost value is complete and only white space is left. The entry points at the end differ in
 * their input and in how they report failure.
 */
#include "core/json/json_value.h"

#include "core/number/number_text.h"

#include <QHash>
#include <QStringDecoder>

namespace velk {

// The strict parser behind JsonValue::parse. It keeps its own stack of open containers instead
// of recursing, so outside text of any nesting depth cannot exhaust the call stack.
class JsonParser {
public:
    explicit JsonParser(QStringView text) : m_text(text) {}

    std::optional<JsonValue> run(JsonParseError* error);

private:
    // An open container with what is needed to go on after a nested one closes. keyIndex holds
    // positions in the node's parallel keys and values lists, so a repeated key is found without
    // searching through them.
    struct Frame {
        JsonValue container;
        QString key;                        // the member being read (objects)
        QHash<QString, qsizetype> keyIndex; // first place of every key (objects)
    };

    bool fail(const char* message, qsizetype offset)
    {
        m_error.message = QString::fromLatin1(message);
        m_error.offset = offset;
        return false;
    }
    bool atEnd() const { return m_pos >= m_text.size(); }
    // Gives 0 at the end, but also for a NUL character in the text, so code that must tell them
    // apart asks atEnd().
    char16_t peek() const { return atEnd() ? 0 : m_text[m_pos].unicode(); }
    void skipWhitespace()
    {
        while (!atEnd()) {
            const char16_t c = m_text[m_pos].unicode();
            if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
                break;
            ++m_pos;
        }
    }
    bool readString(QString& out);
    bool readNumber(JsonValue& out);
    bool readLiteral(JsonValue& out);
    bool readKey(Frame& frame);

    QStringView m_text;
    qsizetype m_pos = 0;
    JsonParseError m_error;
};

bool JsonParser::readString(QString& out)
{
    // At the opening quotation mark.
    const qsizetype start = m_pos;
    ++m_pos;
    out.clear();
    // Plain characters are copied in runs, and runStart marks the first one not yet copied. For
    // `a\nb` the loop appends `a`, then the line feed, and starts the next run at `b`.
    qsizetype runStart = m_pos;
    while (true) {
        if (atEnd())
            return fail("Unterminated string", start);
        const char16_t c = m_text[m_pos].unicode();
        if (c == u'"') {
            out.append(m_text.mid(runStart, m_pos - runStart));
            ++m_pos;
            return true;
        }
        if (c < 0x20)
            return fail("Control character in string", m_pos);
        if (c != u'\\') {
            ++m_pos;
            continue;
        }
        out.append(m_text.mid(runStart, m_pos - runStart));
        // Kept so that a bad escape is reported at its backslash, while an unterminated string is
        // reported at its opening quote.
        const qsizetype escape = m_pos;
        ++m_pos;
        if (atEnd())
            return fail("Unterminated string", start);
        const char16_t e = m_text[m_pos].unicode();
        ++m_pos;
        switch (e) {
        case u'"':
            out.append(QLatin1Char('"'));
            break;
        case u'\\':
            out.append(QLatin1Char('\\'));
            break;
        case u'/':
            out.append(QLatin1Char('/'));
            break;
        case u'b':
            out.append(QChar(0x08));
            break;
        case u'f':
            out.append(QChar(0x0C));
            break;
        case u'n':
            out.append(QChar(0x0A));
            break;
        case u'r':
            out.append(QChar(0x0D));
            break;
        case u't':
            out.append(QChar(0x09));
            break;
        case u'u': {
            char16_t unit = 0;
            for (int k = 0; k < 4; ++k) {
                if (atEnd())
                    return fail("Invalid escape in string", escape);
                const char16_t h = m_text[m_pos].unicode();
                int digit;
                if (h >= u'0' && h <= u'9')
                    digit = h - u'0';
                else if (h >= u'a' && h <= u'f')
                    digit = h - u'a' + 10;
                else if (h >= u'A' && h <= u'F')
                    digit = h - u'A' + 10;
                else
                    return fail("Invalid escape in string", escape);
                unit = char16_t(unit * 16 + digit);
                ++m_pos;
            }
            out.append(QChar(unit));
            break;
        }
        default:
            return fail("Invalid escape in string", escape);
        }
        runStart = m_pos;
    }
}

bool JsonParser::readNumber(JsonValue& out)
{
    const qsizetype start = m_pos;
    auto isDigit = [this] { return !atEnd() && m_text[m_pos] >= u'0' && m_text[m_pos] <= u'9'; };
    if (peek() == u'-')
        ++m_pos;
    // A leading zero ends the integer part, so in `01` the number is 0 and run() then refuses the
    // `1` that is left over.
    if (peek() == u'0') {
        ++m_pos;
    } else if (isDigit()) {
        while (isDigit())
            ++m_pos;
    } else {
        return fail("Invalid number", m_pos);
    }
    bool integral = true;
    if (peek() == u'.') {
        integral = false;
        ++m_pos;
        if (!isDigit())
            return fail("Invalid number", m_pos);
        while (isDigit())
            ++m_pos;
    }
    if (peek() == u'e' || peek() == u'E') {
        integral = false;
        ++m_pos;
        if (peek() == u'+' || peek() == u'-')
            ++m_pos;
        if (!isDigit())
            return fail("Invalid number", m_pos);
        while (isDigit())
            ++m_pos;
    }
    const QStringView literal = m_text.mid(start, m_pos - start);
    // A fraction or exponent makes the number a real, even in `1.0` or `1e2`. An integer that
    // parseInteger turns down falls through and becomes a real too, with the literal's text passed
    // along beside the number.
    if (integral) {
        if (const auto integer = parseInteger(literal)) {
            out = JsonValue(static_cast<long long>(*integer));
            return true;
        }
    }
    const auto real = parseDecimal(literal);
    if (!real)
        return fail("Invalid number", start);
    out = JsonValue::real(*real, literal.toString());
    return true;
}

bool JsonParser::readLiteral(JsonValue& out)
{
    static const struct {
        QStringView word;
        int kind;
    } literals[] = {{u"true", 1}, {u"false", 2}, {u"null", 3}};
    for (const auto& literal : literals) {
        // What follows the word is not checked here: `truex` gives true, and run() then refuses
        // the `x`. The closing bracket in `[1,]` also ends up here and fails as an unexpected
        // character.
        if (m_text.mid(m_pos).startsWith(literal.word)) {
            m_pos += literal.word.size();
            out = literal.kind == 3 ? JsonValue() : JsonValue(literal.kind == 1);
            return true;
        }
    }
    return fail("Unexpected character", m_pos);
}

// Reads a name and its colon into the frame and stops where the value may begin. It serves the
// first member and, after a comma, the later ones, so `{"a":1,}` fails here at offset 7.
bool JsonParser::readKey(Frame& frame)
{
    skipWhitespace();
    if (peek() != u'"')
        return fail(atEnd() ? "Unexpected end of input" : "Expected a property name", m_pos);
    if (!readString(frame.key))
        return false;
    skipWhitespace();
    if (peek() != u':')
        return fail(atEnd() ? "Unexpected end of input" : "Expected ':'", m_pos);
    ++m_pos;
    return true;
}

std::optional<JsonValue> JsonParser::run(JsonParseError* error)
{
    // Must come after fail(), whose recorded error it copies. Where both stand in one return, the
    // comma operator keeps that order and drops the false from fail().
    auto failed = [&]() -> std::optional<JsonValue> {
        if (error)
            *error = m_error;
        return std::nullopt;
    };

    std::vector<Frame> stack;
    JsonValue value;
    skipWhitespace();
    while (true) {
        // Read one value, or open a container and go on with its first element.
        skipWhitespace();
        if (atEnd())
            return (fail("Unexpected end of input", m_pos), failed());
        const char16_t c = peek();
        if (c == u'{' || c == u'[') {
            ++m_pos;
            Frame frame;
            frame.container = c == u'{' ? JsonValue::object() : JsonValue::array();
            skipWhitespace();
            const char16_t closer = c == u'{' ? u'}' : u']';
            // An empty container closes at once and never reaches the stack, so a frame is pushed
            // only when a first element has to be read.
            if (peek() == closer) {
                ++m_pos;
                value = std::move(frame.container);
            } else {
                if (c == u'{' && !readKey(frame))
                    return failed();
                stack.push_back(std::move(frame));
                continue;
            }
        } else if (c == u'"') {
            QString text;
            if (!readString(text))
                return failed();
            value = JsonValue(text);
        } else if (c == u'-' || (c >= u'0' && c <= u'9')) {
            if (!readNumber(value))
                return failed();
        } else if (!readLiteral(value)) {
            return failed();
        }

        // Hand the finished value to the containers above it, closing those that end here.
        while (true) {
            // In `[1,[2]]` the first `]` finishes the inner array, which becomes the value handed
            // to the outer one. The second `]` finishes that, the stack is empty and the outer
            // array is returned.
            if (stack.empty()) {
                skipWhitespace();
                if (!atEnd())
                    return (fail("Unexpected text after the value", m_pos), failed());
                return value;
            }
            Frame& frame = stack.back();
            JsonNode& node = frame.container.mutableNode();
            if (frame.container.isObject()) {
                const auto it = frame.keyIndex.constFind(frame.key);
                // A repeated key keeps its first place and takes the last value:
                // `{"a":1,"b":2,"a":3}` gives a = 3, then b = 2.
                if (it != frame.keyIndex.constEnd()) {
                    node.values[size_t(*it)] = std::move(value);
                } else {
                    frame.keyIndex.insert(frame.key, qsizetype(node.keys.size()));
                    node.keys.push_back(frame.key);
                    node.values.push_back(std::move(value));
                }
            } else {
                node.values.push_back(std::move(value));
            }
            skipWhitespace();
            const char16_t next = peek();
            const char16_t closer = frame.container.isObject() ? u'}' : u']';
            if (next == u',') {
                ++m_pos;
                if (frame.container.isObject() && !readKey(frame))
                    return failed();
                break; // the next element
            }
            if (next == closer) {
                ++m_pos;
                // Moved out before pop_back() destroys the frame; neither `frame` nor `node` may
                // be used after that.
                value = std::move(frame.container);
                stack.pop_back();
                continue;
            }
            return (fail(atEnd()
                             ? "Unexpected end of input"
                             : (frame.container.isObject() ? "Expected ',' or '}'" : "Expected ',' or ']'"),
                         m_pos),
                    failed());
        }
    }
}

std::optional<JsonValue> JsonValue::parse(QStringView text, JsonParseError* error)
{
    return JsonParser(text).run(error);
}

std::optional<JsonValue> JsonValue::parseUtf8(const QByteArray& utf8, JsonParseError* error)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Declaring a QString makes the conversion happen here: decode() returns a lazy object, and
    // with `auto` hasError() would be asked too early. Stateless makes a sequence cut off at the
    // end an error as well.
    const QString text = decoder.decode(utf8);
    if (decoder.hasError()) {
        if (error)
            *error = {QStringLiteral("The text is not valid UTF-8"), 0};
        return std::nullopt;
    }
    return parse(text, error);
}

JsonValue JsonValue::parseOrThrow(QStringView text)
{
    JsonParseError error;
    auto value = parse(text, &error);
    if (!value)
        throw JsonFormatError(error);
    return std::move(*value);
}

} // namespace velk
