#include "features/web_directory/presentation/article_text.h"

#include "core/design/app_theme.h"
#include "core/design/theme_context.h"
#include "core/widgets/growing_text_view.h"

#include <QRegularExpression>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <utility>

namespace velk {

namespace article_text_style {
constexpr int kParagraphGap = 12;
// What a turn puts in the view, in layout weight (see layoutWeight): a few pieces' worth.
constexpr qsizetype kSliceWeight = 16 * LongTextView::kPieceCharacters;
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

ArticleText::ArticleText(const QString& text, QWidget* parent)
    : QWidget(parent), m_paragraphs(articleParagraphs(text))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_view = new LongTextView(this);
    m_view->setObjectName(QStringLiteral("articleTextView"));
    // The text is what the page is for: the keyboard reaches it to select and to read on.
    m_view->setKeyboardStop(true);
    column->addWidget(m_view);
    m_paragraph.setBottomMargin(article_text_style::kParagraphGap);
    writeSlice();
    onThemeChanged(this, [this] { restyle(); });
}

void ArticleText::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_slices.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    m_slices.stop();
    writeSlice();
}

void ArticleText::writeSlice()
{
    using namespace article_text_style;
    // Taken in without a layout: only the pieces the page shows are laid out. What a turn takes in
    // is bounded by its weight (emoji weigh more than letters), whatever the paragraphs' lengths.
    qsizetype room = kSliceWeight;
    QStringList whole;
    const auto flush = [&] {
        if (whole.isEmpty())
            return;
        m_view->appendBlocks(whole, m_paragraph, complete() ? QTextBlockFormat() : m_paragraph);
        whole.clear();
    };
    while (!complete() && room > 0) {
        if (m_at == 0) {
            // A single line break stays inside its paragraph; copying turns it back into one.
            m_line = m_paragraphs[m_next];
            m_line.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
            m_line.replace(u'\n', QChar::LineSeparator);
            m_line.replace(u'\r', QChar::LineSeparator);
        }
        const QStringView rest = QStringView(m_line).sliced(m_at);
        const qsizetype weight = layoutWeight(rest);
        if (m_at == 0 && weight <= room) {
            room -= weight;
            ++m_next;
            whole.append(std::exchange(m_line, QString()));
            continue;
        }
        // A long paragraph goes in a part at a time, each going on with the one before (never
        // between the halves of one character).
        qsizetype take = unitsWithinWeight(rest, room);
        if (take == 0)
            take = rest.size() > 1 && rest[0].isHighSurrogate() && rest[1].isLowSurrogate() ? 2 : 1;
        const QString part = rest.first(take).toString();
        const bool first = m_at == 0;
        m_at += take;
        room -= layoutWeight(part);
        if (m_at >= m_line.size()) {
            m_at = 0;
            m_line.clear();
            ++m_next;
        }
        if (first) {
            whole.append(part);
            flush();
        } else {
            flush();
            m_view->appendPlainText(part);
        }
    }
    flush();
    // A page at the growing end waits for the end, which it then shows at once.
    m_view->setWriting(!complete());
    if (!complete())
        m_slices.start(0, this);
}

void ArticleText::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    m_view->setFont(theme.text.bodyLarge.font());
}

} // namespace velk
