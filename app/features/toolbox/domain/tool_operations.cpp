/*
 * Holds the text tool's operations and the number format for tool results. Most text functions
 * start from toolTextLines(), so they share one idea of where a line ends; processText() changes
 * those lines and joins them again, or hands over to textCounts() for the count operation.
 */
#include "features/toolbox/domain/tool_operations.h"

#include "core/number/number_text.h"
#include "core/text/text_measures.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace velk {

namespace {

QStringView trimmed(QStringView line)
{
    return trimWhiteSpace(line);
}

// Compares raw UTF-16 units without regard to locale: "Z" comes before "a", and "10" before "9".
bool codeUnitLess(const QString& a, const QString& b)
{
    return std::lexicographical_compare(a.utf16(), a.utf16() + a.size(), b.utf16(), b.utf16() + b.size());
}

} // namespace

QString textOperationName(TextOperation operation)
{
    switch (operation) {
    case TextOperation::trim:
        return u"trim"_qs;
    case TextOperation::deduplicate:
        return u"deduplicate"_qs;
    case TextOperation::sort:
        return u"sort"_qs;
    case TextOperation::count:
        return u"count"_qs;
    }
    return {};
}

// Matches against textOperationName(), so the two directions cannot drift apart. A new operation
// must be added to this list as well, or its name is not found.
std::optional<TextOperation> textOperationFromName(QStringView name)
{
    for (TextOperation operation :
         {TextOperation::trim, TextOperation::deduplicate, TextOperation::sort, TextOperation::count}) {
        if (name == textOperationName(operation))
            return operation;
    }
    return std::nullopt;
}

QStringList toolTextLines(QStringView text)
{
    QStringList lines;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start).toString());
            // CR LF is consumed as one break. In "a\r\n\nb" the pair ends "a" and the second LF
            // ends an empty line, giving "a", "" and "b".
            i += (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    // Only text after the last break is left here, so "a\n" gives one line and not two.
    if (start < text.size())
        lines.append(text.mid(start).toString());
    return lines;
}

QString processText(QStringView text, TextOperation operation)
{
    // Counting needs the untouched text and returns numbers instead of lines, so it leaves before
    // the split.
    if (operation == TextOperation::count) {
        const auto counts = textCounts(text);
        return QString::number(counts[0]) + u" / "_qs + QString::number(counts[1]) + u" / "_qs +
               QString::number(counts[2]);
    }
    QStringList lines = toolTextLines(text);
    switch (operation) {
    case TextOperation::trim:
        for (QString& line : lines)
            line = trimmed(line).toString();
        break;
    case TextOperation::deduplicate: {
        QSet<QString> seen;
        QStringList kept;
        for (const QString& line : std::as_const(lines)) {
            // The first copy of a line stays in place. Lines must match exactly, so "a" and "a "
            // both remain.
            if (!seen.contains(line)) {
                seen.insert(line);
                kept.append(line);
            }
        }
        lines = kept;
        break;
    }
    case TextOperation::sort:
        std::stable_sort(lines.begin(), lines.end(), codeUnitLess);
        break;
    case TextOperation::count:
        break;
    }
    return lines.join(u'\n');
}

std::array<qsizetype, 3> textCounts(QStringView text)
{
    return {graphemeCount(text), wordCount(text), toolTextLines(text).size()};
}

QStringList checklistLines(QStringView text)
{
    QStringList result;
    for (const QString& line : toolTextLines(text)) {
        const QStringView kept = trimmed(line);
        if (!kept.isEmpty())
            result.append(kept.toString());
    }
    return result;
}

QString formatToolNumber(double value)
{
    const double magnitude = std::fabs(value);
    // Exactly 1e8 is not above the limit and takes the decimal format below.
    if (magnitude > 1e8)
        return precisionText(value, 7);
    // Zero is excluded because it would otherwise count as a tiny number.
    if (value != 0 && magnitude < 1e-5)
        return precisionText(value, 7);
    // NaN fails both magnitude comparisons, so it does reach this check.
    if (std::isnan(value))
        return u"NaN"_qs;
    return fractionPatternText(value, 5);
}

} // namespace velk
