#pragma once

#include "core/widgets/long_text_view.h"

#include <QStringList>
#include <QWidget>

class QLabel;

namespace velk {

// The paragraphs of an article text: split where a line break is followed by one or more lines
// that are empty or hold only blanks and tabs; pieces trimmed, empty ones dropped. Single line
// breaks stay inside a paragraph.
QStringList articleParagraphs(const QString& text);

// The most of an article the reader shows, in code points; a longer text is cut and says so.
// Its layout stays well inside a frame's time when the page opens or is resized.
inline constexpr qsizetype articleTextMaxCodePoints = 100000;

// What the reader shows of a text: its first articleTextMaxCodePoints code points, and whether
// anything was cut.
struct ArticleShownText {
    QString text;
    bool shortened = false;
};
ArticleShownText articleShownText(const QString& text);

// An article text as paragraphs in the large body style, 12 apart, in a read-only plain-text view
// as tall as the text (the page scrolls) that lays out only the part on screen; one selection spans
// the whole text. Markup in the text is never interpreted. A text longer than the reader shows is cut,
// and a note at the end says so.
class ArticleText : public QWidget {
    Q_OBJECT
public:
    explicit ArticleText(const QString& text, QWidget* parent = nullptr);
    QStringList paragraphs() const { return m_paragraphs; }
    bool shortened() const { return m_shortened; }
    LongTextView* view() const { return m_view; }
    // The note after a cut text; hidden otherwise.
    QLabel* shortenedNote() const { return m_note; }

private:
    void restyle();
    QStringList m_paragraphs;
    bool m_shortened = false;
    LongTextView* m_view = nullptr;
    QLabel* m_note = nullptr;
};

} // namespace velk
