#pragma once

#include <QString>
#include <QStringView>

namespace velk {

// User-perceived characters (extended grapheme clusters): an emoji with its modifiers, a flag
// pair, a letter with combining marks and a CR LF pair each count once.
qsizetype graphemeCount(QStringView text);
// Unicode code points; a lone surrogate counts as one.
qsizetype codePointCount(QStringView text);

// The offset after the first `count` graphemes (the whole length when there are fewer).
qsizetype graphemePrefixEnd(QStringView text, qsizetype count);
// The grapheme boundary before `position` (0 at the start): where a backspace deletes back to.
qsizetype previousGraphemeBoundary(QStringView text, qsizetype position);
// The first `limit` graphemes of the text.
QString leftGraphemes(QStringView text, qsizetype limit);
// The first `limit` code points of the text; a surrogate pair is kept whole or left out whole.
QString leftCodePoints(QStringView text, qsizetype limit);

// Two white-space rules that differ on purpose:
// trimming removes the Unicode White_Space characters and the byte-order mark U+FEFF;
bool isTrimWhiteSpace(char16_t c);
// word splitting uses the script-language `\s` set: tab, LF, VT, FF, CR, space, no-break space,
// the space separators, U+2028, U+2029 and U+FEFF (but not U+0085).
bool isWordWhiteSpace(char16_t c);

// The text without trimming white space at either end.
QStringView trimWhiteSpace(QStringView text);
// True when the text is empty or trimming white space only.
bool isBlank(QStringView text);
// The number of maximal runs of characters that are not word white space.
qsizetype wordCount(QStringView text);
// True when the text holds more than `longest` UTF-16 units in a row without white space: a run a
// word-wrapping layout finds no place to break.
bool holdsLongRun(QStringView text, qsizetype longest);

} // namespace velk
