#pragma once

#include <QString>
#include <QStringView>

#include <utility>
#include <vector>

namespace velk {

// One token of the tolerant scanner: offsets in UTF-16 code units, end exclusive.
struct JsonToken {
    enum class Kind { object, array, objectEnd, arrayEnd, colon, comma, quoted, comment, word, end };

    qsizetype start = 0;
    qsizetype end = 0;
    Kind kind = Kind::end;
    // False only for a quoted string without its closing quote and a block comment without "*/".
    bool closed = true;

    bool operator==(const JsonToken&) const = default;
};

// The tokens of any text, in order, the last always the `end` token. Never fails: every
// character falls into some token. White space between tokens is only space, tab, CR and LF.
std::vector<JsonToken> scan(QStringView text);

// For the quote character at `start`, where its string ends (exclusive) and whether it was
// closed by the same quote; a line break ends a string unclosed.
std::pair<qsizetype, bool> stringEnd(QStringView text, qsizetype start);

// Lays out the tokens of the text without rewriting any of them: compact puts nothing between
// them; otherwise two-space indentation with a line per element or member. Repeated keys and
// numbers as typed are all kept.
QString formatTokens(QStringView text, bool compact);

// Formats valid JSON: parses strictly (raising JsonFormatError with the offset where parsing
// stopped) and writes the value back compact or indented. When the value cannot be written
// (a number outside the double range such as 1e400), the token layout of the text is returned.
QString formatJson(QStringView text, bool compact);

} // namespace velk
