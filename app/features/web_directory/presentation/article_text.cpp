#include "features/web_directory/presentation/article_text.h"

#include "core/design/app_theme.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/text/text_measures.h"

#include <QLabel>
#include <QRegularExpression>
#include <QTextBlockFormat>
#include <QVBoxLayout>

namespace velk {

namespace article_text_style {
constexpr int kParagraphGap = 12;
constexpr int kNoteGap = 12;
} // namespace article_text_style

QStringList articleParagraphs(const QString& text)
{
    static const QRegularExpression paragraphBreak(QStringLiteral("\\r?\\n(?:[ \\t]*\\r?\\n)+"));
    QStringList paragraphs;
    for (const QString& piece : text.split(paragraphBreak)) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            paragraphs.append(trimmed);
    }
    return paragraphs;
}

ArticleShownText articleShownText(const QString& text)
{
    const QString cut = leftCodePoints(text, articleTextMaxCodePoints);
    if (cut.size() == text.size())
        return {text, false};
    return {cut, true};
}

ArticleText::ArticleText(const QString& text, QWidget* parent) : QWidget(parent)
{
    const ArticleShownText shown = articleShownText(text);
    m_shortened = shown.shortened;
    m_paragraphs = articleParagraphs(shown.text);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(article_text_style::kNoteGap);
    m_view = new LongTextView(this);
    m_view->setObjectName(QStringLiteral("articleTextView"));
    // The text is what the page is for: the keyboard reaches it to select and to read on.
    m_view->setKeyboardStop(true);
    column->addWidget(m_view);

    QStringList lines;
    lines.reserve(m_paragraphs.size());
    for (const QString& paragraph : std::as_const(m_paragraphs)) {
        // A single line break stays inside its paragraph; copying turns it back into one.
        QString line = paragraph;
        line.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
        line.replace(u'\n', QChar::LineSeparator);
        line.replace(u'\r', QChar::LineSeparator);
        lines.append(line);
    }
    QTextBlockFormat paragraph;
    paragraph.setBottomMargin(article_text_style::kParagraphGap);
    // Taken in without a layout: only the pieces the page shows are laid out.
    m_view->setBlocks(lines, paragraph, QTextBlockFormat());

    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("articleShortened"));
    m_note->setTextFormat(Qt::PlainText);
    m_note->setWordWrap(true);
    m_note->setVisible(m_shortened);
    column->addWidget(m_note);
    bindRetranslate(m_note, [this] { m_note->setText(l10n().directoryArticleShortened()); });
    onThemeChanged(this, [this] { restyle(); });
}

void ArticleText::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    m_view->setFont(theme.text.bodyLarge.font());
    m_note->setFont(theme.text.bodyMedium.font());
    QPalette notePalette = m_note->palette();
    notePalette.setColor(QPalette::WindowText, theme.scheme.onSurfaceVariant);
    m_note->setPalette(notePalette);
}

} // namespace velk
