#include "core/text/limited_text.h"

#include "core/text/text_measures.h"

#include <algorithm>

namespace velk {

qsizetype limitedLength(QStringView text, TextLimitUnit unit)
{
    return unit == TextLimitUnit::graphemes ? graphemeCount(text) : codePointCount(text);
}

namespace {

// The offset after the first `count` units of the text.
qsizetype prefixEnd(QStringView text, qsizetype count, TextLimitUnit unit)
{
    if (unit == TextLimitUnit::graphemes)
        return graphemePrefixEnd(text, count);
    qsizetype i = 0;
    for (qsizetype n = 0; n < count && i < text.size(); ++n) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++i;
    }
    return i;
}

// The offset before the last unit of the text.
qsizetype dropLast(QStringView text, TextLimitUnit unit)
{
    if (text.isEmpty())
        return 0;
    if (unit == TextLimitUnit::graphemes)
        return previousGraphemeBoundary(text, text.size());
    qsizetype end = text.size() - 1;
    if (end > 0 && text[end].isLowSurrogate() && text[end - 1].isHighSurrogate())
        --end;
    return end;
}

} // namespace

qsizetype fittingInsertion(QStringView current, qsizetype selectionStart, qsizetype selectionEnd,
                           QStringView inserted, qsizetype limit, TextLimitUnit unit)
{
    const qsizetype from = std::clamp(std::min(selectionStart, selectionEnd), qsizetype(0), current.size());
    const qsizetype to = std::clamp(std::max(selectionStart, selectionEnd), from, current.size());
    const qsizetype selected = limitedLength(current.sliced(from, to - from), unit);
    const qsizetype kept = limitedLength(current, unit) - selected;
    const qsizetype room = std::max(limit - kept, selected);
    if (room <= 0)
        return 0;
    // The characters past the room are never counted: a stretch a little longer than the room is
    // enough to find where the room ends (the grapheme finder reads all it is given first). It
    // grows only while the room's end is not inside it: characters of several units, or marks
    // piled on a letter.
    qsizetype stretch = std::min(inserted.size(), room + 64);
    for (;;) {
        const QStringView looked = inserted.first(stretch);
        const qsizetype end = prefixEnd(looked, room, unit);
        if (end < looked.size() || stretch == inserted.size())
            return end;
        stretch = std::min(inserted.size(), stretch * 4);
    }
}

LimitedEdit limitEdit(QStringView before, QStringView after, qsizetype limit, TextLimitUnit unit)
{
    // The changed stretch: what lies between the common start and the common end.
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype prefix = 0;
    while (prefix < shorter && before[prefix] == after[prefix])
        ++prefix;
    if (prefix > 0 && prefix < after.size() && after[prefix - 1].isHighSurrogate())
        --prefix; // never split a surrogate pair
    qsizetype suffix = 0;
    while (suffix < shorter - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    if (suffix > 0 && suffix < after.size() && after[after.size() - suffix].isLowSurrogate())
        --suffix;
    const QStringView inserted = after.mid(prefix, after.size() - prefix - suffix);

    const qsizetype afterLength = limitedLength(after, unit);
    if (afterLength <= limit || afterLength <= limitedLength(before, unit))
        return {after.toString(), prefix + inserted.size(), false};

    const QString head = after.left(prefix).toString();
    const QString tail = after.right(suffix).toString();
    const qsizetype room = limit - limitedLength(QString(head + tail), unit);
    if (room > 0) {
        QStringView piece = inserted.left(prefixEnd(inserted, room, unit));
        // Characters can join across the seams (a combining mark); drop more until it fits.
        while (!piece.isEmpty()) {
            const QString candidate = head + piece.toString() + tail;
            if (limitedLength(candidate, unit) <= limit)
                return {candidate, prefix + piece.size(), true};
            piece = piece.left(dropLast(piece, unit));
        }
    }
    // Nothing fits: the edit is refused and the text stays as it was.
    return {before.toString(), std::min(prefix, before.size()), true};
}

} // namespace velk
