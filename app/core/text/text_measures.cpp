/*
 * Counts and cuts UTF-16 text by graphemes, code points, white space and words. The grapheme
 * functions ask a QTextBoundaryFinder, while the others walk the units themselves and treat a
 * surrogate pair as one where code points matter. Offsets are in UTF-16 units throughout, whatever
 * the unit of the count.
 */
#include "core/text/text_measures.h"

#include <QTextBoundaryFinder>

namespace velk {

qsizetype graphemeCount(QStringView text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype count = 0;
    // The finder starts at 0 and stops at the end of each grapheme, the end of the text included,
    // so the steps equal the graphemes.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

qsizetype codePointCount(QStringView text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Skips the second half of a pair: a letter and an emoji outside the basic plane are three
        // units but count as two.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

qsizetype graphemePrefixEnd(QStringView text, qsizetype count)
{
    if (count <= 0 || text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype position = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1)
            return text.size();
        position = next;
    }
    return position;
}

qsizetype previousGraphemeBoundary(QStringView text, qsizetype position)
{
    if (position <= 0 || text.isEmpty())
        return 0;
    if (position > text.size())
        position = text.size();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    finder.setPosition(position);
    const qsizetype previous = finder.toPreviousBoundary();
    // The finder answers -1 when there is no earlier boundary.
    return previous < 0 ? 0 : previous;
}

QString leftGraphemes(QStringView text, qsizetype limit)
{
    return text.left(graphemePrefixEnd(text, limit)).toString();
}

QString leftCodePoints(QStringView text, qsizetype limit)
{
    qsizetype end = 0;
    for (qsizetype count = 0; count < limit && end < text.size(); ++count) {
        if (text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate())
            end += 2;
        else
            ++end;
    }
    return text.left(end).toString();
}

bool isTrimWhiteSpace(char16_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000 || c == 0xFEFF;
}

bool isWordWhiteSpace(char16_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000 || c == 0xFEFF;
}

// Returns a view into the caller's text, which must outlive it. For text of white space only, the
// first loop meets the end and the result is empty.
QStringView trimWhiteSpace(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimWhiteSpace(text[begin].unicode()))
        ++begin;
    while (end > begin && isTrimWhiteSpace(text[end - 1].unicode()))
        --end;
    return text.mid(begin, end - begin);
}

bool isBlank(QStringView text)
{
    return trimWhiteSpace(text).isEmpty();
}

qsizetype wordCount(QStringView text)
{
    qsizetype words = 0;
    bool inWord = false;
    for (const QChar c : text) {
        const bool space = isWordWhiteSpace(c.unicode());
        // A word is counted at its first character, so repeated or outer spaces add nothing: " a
        // b " gives 2.
        if (!space && !inWord)
            ++words;
        inWord = !space;
    }
    return words;
}

bool holdsLongRun(QStringView text, qsizetype longest)
{
    qsizetype run = 0;
    for (const QChar c : text) {
        // QChar::isSpace() is a third rule beside the two above; U+FEFF, for one, does not end a
        // run here.
        run = c.isSpace() ? 0 : run + 1;
        if (run > longest)
            return true;
    }
    return false;
}

} // namespace velk
