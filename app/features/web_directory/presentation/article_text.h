#pragma once

#include "core/widgets/long_text_view.h"

#include <QBasicTimer>
#include <QString>
#include <QStringList>
#include <QTextBlockFormat>
#include <QWidget>

namespace velk {

// The paragraphs of an article text: split where a line break is followed by one or more lines
// that are empty or hold only blanks and tabs; pieces trimmed, empty ones dropped. Single line
// breaks stay inside a paragraph.
QStringList articleParagraphs(const QString& text);

// An article text as paragraphs in the large body style, 12 apart, in a read-only plain-text view
// as tall as the text (the page scrolls) that lays out only the part on screen; one selection spans
// the whole text. Markup in the text is never interpreted. The first part of the text is in at once,
// the rest goes in a bounded part a turn, so an article of any length opens within a frame's time.
class ArticleText : public QWidget {
    Q_OBJECT
public:
    explicit ArticleText(const QString& text, QWidget* parent = nullptr);
    QStringList paragraphs() const { return m_paragraphs; }
    LongTextView* view() const { return m_view; }
    // Whether every paragraph is in the view.
    bool complete() const { return m_next >= m_paragraphs.size(); }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    // Puts the next part of the text in the view, and the rest off to the next turn.
    void writeSlice();
    void restyle();
    QStringList m_paragraphs;
    // The next paragraph to write, and how much of it is in already (a long one goes in parts).
    qsizetype m_next = 0;
    qsizetype m_at = 0;
    QString m_line;
    QTextBlockFormat m_paragraph;
    QBasicTimer m_slices;
    LongTextView* m_view = nullptr;
};

} // namespace velk
