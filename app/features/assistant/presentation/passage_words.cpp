/*
 * Reduces a passage to at most forty characters of plain words, joining its lines with single
 * spaces and reporting where the first word stood.
 */
#include "features/assistant/presentation/passage_words.h"

namespace velk {

QString passageWords(QStringView text, qsizetype* skipped)
{
    constexpr qsizetype kMost = 40;
    QString words;
    *skipped = -1;
    qsizetype lineStart = 0;
    // The loop runs one step past the last character, so the end of the text closes the last line
    // as a break would.
    for (qsizetype at = 0; at <= text.size() && words.size() < kMost; ++at) {
        if (at < text.size() && text[at] != u'\n' && text[at] != QChar::LineSeparator &&
            text[at] != QChar::ParagraphSeparator)
            continue;
        QStringView line = text.sliced(lineStart, at - lineStart);
        const qsizetype lineAt = lineStart;
        lineStart = at + 1;
        qsizetype lead = 0;
        while (lead < line.size() && (line[lead].isSpace() || kPassageFormattingMarks.contains(line[lead])))
            ++lead;
        line = line.sliced(lead);
        qsizetype digits = 0;
        while (digits < line.size() && line[digits].isDigit())
            ++digits;
        // For "12. Milk" digits is 2 and marker 4, leaving "Milk"; "3.5 kg" has no space after the
        // dot and stays whole.
        qsizetype marker = 0;
        if (digits > 0 && digits + 1 < line.size() && (line[digits] == u'.' || line[digits] == u')') &&
            line[digits + 1] == u' ')
            marker = digits + 2;
        else if (line.size() > 2 && (line[0] == u'-' || line[0] == u'+') && line[1] == u' ')
            marker = 2;
        line = line.sliced(marker);
        if (line.trimmed().isEmpty())
            continue;
        if (*skipped < 0)
            *skipped = lineAt + lead + marker;
        if (!words.isEmpty())
            words += u' ';
        words += line.trimmed();
    }
    return words.left(kMost);
}

} // namespace velk
