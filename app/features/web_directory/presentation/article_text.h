#pragma once

#include <QStringList>
#include <QWidget>

class QVBoxLayout;

namespace velk {

// The paragraphs of an article text: split where a line break is followed by one or more lines
// that are empty or hold only blanks and tabs; pieces trimmed, empty ones dropped. Single line
// breaks stay inside a paragraph.
QStringList articleParagraphs(const QString& text);

// An article text as paragraphs in the large body style, 12 apart, each selectable with the
// usual selection menu. The text is shown as plain text: markup in it is never interpreted.
class ArticleText : public QWidget {
    Q_OBJECT
public:
    explicit ArticleText(const QString& text, QWidget* parent = nullptr);
    QStringList paragraphs() const { return m_paragraphs; }

private:
    void restyle();
    QStringList m_paragraphs;
};

} // namespace velk
