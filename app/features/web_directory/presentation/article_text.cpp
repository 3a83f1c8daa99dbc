#include "features/web_directory/presentation/article_text.h"

#include "core/design/app_theme.h"
#include "core/design/theme_context.h"

#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace velk {

namespace article_text_style {
constexpr int kParagraphGap = 12;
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

ArticleText::ArticleText(const QString& text, QWidget* parent) : QWidget(parent), m_paragraphs(articleParagraphs(text))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(article_text_style::kParagraphGap);
    for (const QString& paragraph : m_paragraphs) {
        auto* label = new QLabel(paragraph, this);
        label->setObjectName(QStringLiteral("articleParagraph"));
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        label->setContextMenuPolicy(Qt::DefaultContextMenu);
        column->addWidget(label);
    }
    onThemeChanged(this, [this] { restyle(); });
}

void ArticleText::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    for (QLabel* label : findChildren<QLabel*>(QStringLiteral("articleParagraph"), Qt::FindDirectChildrenOnly)) {
        label->setFont(theme.text.bodyLarge.font());
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, theme.scheme.onSurface);
        label->setPalette(palette);
    }
}

} // namespace velk
