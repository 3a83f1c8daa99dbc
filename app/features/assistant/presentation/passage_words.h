#pragma once

#include <QString>
#include <QStringView>

namespace velk {

// The marks Markdown takes away when it writes a text out (and the characters a written text holds
// for its frames and objects): passed over when a passage of the source is sought in the text.
inline constexpr QStringView kPassageFormattingMarks = u"*_`#>|[]()<>!~\\\ufdd0\ufdd1\ufffc";

// The first words of `text`, a passage of Markdown source or of text written out, as both read
// them: line by line without a list item's number or bullet, enough of them to tell the passage
// from others. `skipped` tells how many characters come before the first word.
QString passageWords(QStringView text, qsizetype* skipped);

} // namespace velk
