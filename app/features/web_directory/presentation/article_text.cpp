#include "features/web_directory/presentation/article_text.h"

#include "core/design/app_theme.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/text/text_measures.h"

#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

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

ArticleTextView::ArticleTextView(QWidget* parent) : GuardedTextEdit(parent)
{
    setReadOnly(true);
    setAcceptRichText(false);
    setUndoRedoEnabled(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int ArticleTextView::heightForWidth(int width) const
{
    // The document is laid out at the width the view will have; QTextEdit keeps that layout when
    // the view then takes the width, so a resize lays the text out once.
    QTextDocument* text = document();
    const int textWidth = qMax(0, width - 2 * frameWidth());
    if (!qFuzzyCompare(text->textWidth(), qreal(textWidth)))
        text->setTextWidth(textWidth);
    return int(std::ceil(text->documentLayout()->documentSize().height())) + 2 * frameWidth();
}

QSize ArticleTextView::sizeHint() const
{
    // The height the layout uses comes from heightForWidth at the width it gives. The hint keeps
    // to the width the text is laid out at already: a guessed one (a view not yet placed is 100
    // wide) would lay out the whole text once more, at many times the lines.
    const int laidOut = qRound(document()->textWidth());
    const int width = laidOut > 0 ? laidOut + 2 * frameWidth() : 400;
    return {width, laidOut > 0 ? heightForWidth(width) : fontMetrics().height()};
}

QSize ArticleTextView::minimumSizeHint() const
{
    return {0, 0};
}

void ArticleTextView::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    // The view never scrolls itself; the height follows the text at the new width.
    const int wanted = heightForWidth(width());
    if (wanted != height())
        updateGeometry();
}

void ArticleTextView::wheelEvent(QWheelEvent* event)
{
    // The whole text is always in view: the turn scrolls the page.
    event->ignore();
}

ArticleText::ArticleText(const QString& text, QWidget* parent) : QWidget(parent)
{
    const ArticleShownText shown = articleShownText(text);
    m_shortened = shown.shortened;
    m_paragraphs = articleParagraphs(shown.text);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(article_text_style::kNoteGap);
    m_view = new ArticleTextView(this);
    m_view->setObjectName(QStringLiteral("articleTextView"));
    column->addWidget(m_view);

    QTextCursor cursor(m_view->document());
    cursor.beginEditBlock();
    QTextBlockFormat paragraph;
    paragraph.setBottomMargin(article_text_style::kParagraphGap);
    for (qsizetype i = 0; i < m_paragraphs.size(); ++i) {
        if (i > 0)
            cursor.insertBlock();
        cursor.setBlockFormat(i + 1 < m_paragraphs.size() ? paragraph : QTextBlockFormat());
        // A single line break stays inside its paragraph; copying turns it back into one.
        QString line = m_paragraphs[i];
        line.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
        line.replace(u'\n', QChar::LineSeparator);
        line.replace(u'\r', QChar::LineSeparator);
        cursor.insertText(line);
    }
    cursor.endEditBlock();
    m_view->moveCursor(QTextCursor::Start);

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
    // Text, not a field: none of the frame, padding and fill the style sheet gives text edits.
    m_view->setStyleSheet(
        QStringLiteral("QTextEdit, QTextEdit:focus { border: none; padding: 0px; background: transparent; "
                       "color: %1; selection-background-color: %2; selection-color: %3; }")
            .arg(theme.scheme.onSurface.name(QColor::HexArgb), theme.scheme.primary.name(QColor::HexArgb),
                 theme.scheme.onPrimary.name(QColor::HexArgb)));
    QPalette palette = m_view->palette();
    palette.setColor(QPalette::Text, theme.scheme.onSurface);
    palette.setColor(QPalette::Base, Qt::transparent);
    m_view->setPalette(palette);
    m_view->viewport()->setPalette(palette);
    m_note->setFont(theme.text.bodyMedium.font());
    QPalette notePalette = m_note->palette();
    notePalette.setColor(QPalette::WindowText, theme.scheme.onSurfaceVariant);
    m_note->setPalette(notePalette);
    m_view->updateGeometry();
}

} // namespace velk
