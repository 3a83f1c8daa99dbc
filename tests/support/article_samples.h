#pragma once

#include <QString>

namespace velk::test {

// An article of two paragraphs whose first wraps across the reader's column at its widest, in
// English and in Arabic (right to left), for the article page's tests and pictures.
inline QString twoParagraphArticle()
{
    return QStringLiteral("First paragraph of the article, long enough to wrap across the reader's column at "
                          "its widest.\n\nSecond paragraph.");
}

inline QString twoParagraphArabicArticle()
{
    return QStringLiteral(
        "\u0627\u0644\u0641\u0642\u0631\u0629 \u0627\u0644\u0623\u0648\u0644\u0649 "
        "\u0645\u0646 \u0627\u0644\u0645\u0642\u0627\u0644\u060c \u0637\u0648\u064a\u0644\u0629 "
        "\u0628\u0645\u0627 \u064a\u0643\u0641\u064a \u0644\u062a\u0645\u062a\u062f "
        "\u0639\u0644\u0649 \u0639\u0631\u0636 \u0627\u0644\u0639\u0645\u0648\u062f.\n\n"
        "\u0627\u0644\u0641\u0642\u0631\u0629 \u0627\u0644\u062b\u0627\u0646\u064a\u0629.");
}

} // namespace velk::test
