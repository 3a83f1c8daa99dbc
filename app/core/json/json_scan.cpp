/*
 * Splits loose JSON text into tokens and lays JSON text out as compact or indented. formatJson
 * first parses and writes the value back; only if that writing throws does it turn to
 * formatTokens, which walks the tokens from scan and copies their slices of the source. scan
 * leaves quoted strings to stringEnd and finds the ends of other tokens itself. Tokens hold
 * offsets, not text, so they mean something only beside the text they came from.
 */
#include "core/json/json_scan.h"

#include "core/json/json_value.h"

namespace velk {

namespace {

bool isJsonWhitespace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

bool isWordCharacter(char16_t c)
{
    switch (c) {
    case u' ':
    case u'\t':
    case u'\r':
    case u'\n':
    case u'{':
    case u'}':
    case u'[':
    case u']':
    case u':':
    case u',':
    case u'"':
    case u'\'':
    case u'/':
        return false;
    default:
        return true;
    }
}

} // namespace

std::pair<qsizetype, bool> stringEnd(QStringView text, qsizetype start)
{
    const char16_t quote = text[start].unicode();
    const qsizetype n = text.size();
    qsizetype i = start + 1;
    while (i < n) {
        const char16_t c = text[i].unicode();
        if (c == quote)
            return {i + 1, true};
        if (c == u'\n' || c == u'\r')
            return {i, false};
        // A backslash takes the next unit with it, so an escaped quote does not close the string:
        // in "a\"b" the scan jumps from offset 2 to 4 and closes at 5, giving end 6. A backslash
        // that is the last unit falls through to the single step below.
        if (c == u'\\' && i + 1 < n) {
            const char16_t next = text[i + 1].unicode();
            if (next == u'\n' || next == u'\r') {
                ++i; // onto the line break, which ends the string
                continue;
            }
            i += 2;
            continue;
        }
        ++i;
    }
    return {n, false};
}

// Each pass must yield a token that ends beyond i, since i then moves to that end; a token of no
// length would loop forever.
std::vector<JsonToken> scan(QStringView text)
{
    using Kind = JsonToken::Kind;
    std::vector<JsonToken> tokens;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (true) {
        while (i < n && isJsonWhitespace(text[i].unicode()))
            ++i;
        if (i >= n)
            break;
        const char16_t c = text[i].unicode();
        JsonToken token;
        token.start = i;
        switch (c) {
        case u'{':
            token.kind = Kind::object;
            token.end = i + 1;
            break;
        case u'[':
            token.kind = Kind::array;
            token.end = i + 1;
            break;
        case u'}':
            token.kind = Kind::objectEnd;
            token.end = i + 1;
            break;
        case u']':
            token.kind = Kind::arrayEnd;
            token.end = i + 1;
            break;
        case u':':
            token.kind = Kind::colon;
            token.end = i + 1;
            break;
        case u',':
            token.kind = Kind::comma;
            token.end = i + 1;
            break;
        case u'"':
        case u'\'': {
            const auto [end, closed] = stringEnd(text, i);
            token.kind = Kind::quoted;
            token.end = end;
            token.closed = closed;
            break;
        }
        default:
            if (c == u'/' && i + 1 < n && text[i + 1] == u'/') {
                qsizetype end = i + 2;
                while (end < n && text[end] != u'\r' && text[end] != u'\n')
                    ++end;
                token.kind = Kind::comment;
                token.end = end;
            } else if (c == u'/' && i + 1 < n && text[i + 1] == u'*') {
                const qsizetype close = text.indexOf(u"*/", i + 2);
                token.kind = Kind::comment;
                if (close >= 0) {
                    token.end = close + 2;
                } else {
                    token.end = n;
                    token.closed = false;
                }
            } else {
                // A lone '/' is no word character and leaves end at i, so it becomes a word of one
                // unit.
                qsizetype end = i;
                while (end < n && isWordCharacter(text[end].unicode()))
                    ++end;
                token.kind = Kind::word;
                token.end = end > i ? end : i + 1;
            }
            break;
        }
        tokens.push_back(token);
        i = token.end;
    }
    tokens.push_back({n, n, Kind::end, true});
    return tokens;
}

QString formatTokens(QStringView text, bool compact)
{
    using Kind = JsonToken::Kind;
    QString out;
    out.reserve(text.size() + text.size() / 4);
    Kind previous = Kind::end;
    qsizetype depth = 0;
    for (const JsonToken& token : scan(text)) {
        // Stopping here keeps a text that ends in a comma from gaining a line break after it.
        if (token.kind == Kind::end)
            break;
        if (!compact) {
            const bool openingPreceded = previous == Kind::object || previous == Kind::array;
            const bool closing = token.kind == Kind::objectEnd || token.kind == Kind::arrayEnd;
            // A closing bracket sits one level out, on its own line unless it directly follows an
            // opening one, so "{}" stays together. In [1,2] both numbers get two spaces and the
            // bracket none. Stray closing brackets can take the depth below zero, which adds no
            // spaces.
            const qsizetype level = closing ? depth - 1 : depth;
            if ((openingPreceded && !closing) || (closing && !openingPreceded) || previous == Kind::comma) {
                out.append(QLatin1Char('\n'));
                if (level > 0)
                    out.append(QString(level * 2, QLatin1Char(' ')));
            } else if (previous == Kind::colon) {
                out.append(QLatin1Char(' '));
            }
            depth = (token.kind == Kind::object || token.kind == Kind::array) ? level + 1 : level;
        }
        out.append(text.mid(token.start, token.end - token.start));
        previous = token.kind;
    }
    return out;
}

QString formatJson(QStringView text, bool compact)
{
    // Parsing stands outside the try, so its JsonFormatError reaches the caller, while a
    // JsonWriteError leads to the token layout.
    const JsonValue value = JsonValue::parseOrThrow(text);
    try {
        return compact ? value.toCompactString() : value.toIndentedString();
    } catch (const JsonWriteError&) {
        return formatTokens(text, compact);
    }
}

} // namespace velk
