#include "features/ai/presentation/assistant_markdown.h"

#include "core/design/app_theme.h"
#include "core/design/app_typography.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"

#include <QEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <vector>

namespace velk {

namespace assistant_markdown_style {
constexpr int blockGap = 12;
constexpr int codePadding = 12;
constexpr int quoteIndent = 12;
// Quotes deeper than this add no further frame and lists and emphasis no further tags: a reply
// nesting thousands of levels renders as fast as one nesting a few.
constexpr int maxQuoteDepth = 4;
constexpr int maxInlineDepth = 12;
} // namespace assistant_markdown_style

namespace {

QString assistantMarkdownCss(const TextStyle& style)
{
    return QStringLiteral("font-size:%1px;font-weight:%2;color:%3;")
        .arg(style.size)
        .arg(style.weight)
        .arg(style.color.name(QColor::HexArgb));
}

QString assistantMarkdownEscape(const QString& text)
{
    return text.toHtmlEscaped();
}

} // namespace

struct AssistantMarkdown::Inline {
    TextStyle paragraph;
    TextStyle link;
    TextStyle supporting;
};

AssistantMarkdown::AssistantMarkdown(QString data, TapLink onTapLink, ImageBuilder imageBuilder, QWidget* parent)
    : QWidget(parent), m_data(std::move(data)), m_onTapLink(std::move(onTapLink)), m_imageBuilder(std::move(imageBuilder))
{
    m_blocks = new QVBoxLayout(this);
    m_blocks->setContentsMargins(0, 0, 0, 0);
    m_blocks->setSpacing(assistant_markdown_style::blockGap);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    bindRetranslate(this, [this] { rebuild(); });
}

void AssistantMarkdown::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (!m_rebuilding && (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange))
        rebuild();
}

void AssistantMarkdown::setSelectable(bool selectable)
{
    if (m_selectable == selectable)
        return;
    m_selectable = selectable;
    rebuild();
}

void AssistantMarkdown::rebuild()
{
    m_rebuilding = true;
    while (QLayoutItem* item = m_blocks->takeAt(0)) {
        if (QWidget* widget = item->widget())
            delete widget;
        else if (QLayout* layout = item->layout())
            delete layout;
        delete item;
    }
    m_links.clear();
    const MarkdownTree tree = MarkdownTree::parse(m_data);
    addBlocks(tree);
    m_rebuilding = false;
    updateGeometry();
}

void AssistantMarkdown::addRichText(const QString& html, QVBoxLayout* into, const QString& name)
{
    auto* label = new QLabel(this);
    label->setObjectName(name);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setOpenExternalLinks(false);
    label->setText(html);
    if (m_onTapLink) {
        label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        connect(label, &QLabel::linkActivated, this, [this](const QString& anchor) {
            bool ok = false;
            const int index = anchor.toInt(&ok);
            if (ok && index >= 0 && index < m_links.size() && m_onTapLink) {
                const Link link = m_links[index];
                m_onTapLink(link.text, link.href, link.title);
            }
        });
    } else {
        label->setTextInteractionFlags(Qt::NoTextInteraction);
    }
    if (m_selectable)
        label->setTextInteractionFlags(label->textInteractionFlags() | Qt::TextSelectableByMouse |
                                       Qt::TextSelectableByKeyboard);
    into->addWidget(label);
}

QString AssistantMarkdown::inlineHtml(const MarkdownTree& tree, int index, Inline& state)
{
    // Walked with a stack of our own: a model's reply decides the nesting.
    struct Open {
        int node;
        int next;
        QString close;
        bool tagged; // counts toward the nesting of tags
    };
    QString out;
    std::vector<Open> stack;
    int tagDepth = 0;
    const auto enter = [&](int current) {
        const MarkdownTree::Node& node = tree.node(current);
        if (node.isText()) {
            out += assistantMarkdownEscape(node.text);
            return;
        }
        if (node.name == u"br" || node.name == u"softbr") {
            out += QStringLiteral("<br>");
            return;
        }
        if (node.name == u"img") {
            QString shown = node.attribute(QStringLiteral("alt")).value_or(QString());
            if (shown.isEmpty())
                shown = node.attribute(QStringLiteral("title")).value_or(QString());
            if (shown.isEmpty())
                shown = l10n().chatArtifactImage();
            out += QStringLiteral("<span style=\"%1\">%2</span>")
                       .arg(assistantMarkdownCss(state.supporting), assistantMarkdownEscape(shown));
            return;
        }
        QString open;
        QString close;
        if (node.name == u"a") {
            if (m_onTapLink) { // without a handler a link looks and acts like the text around it
                const int number = int(m_links.size());
                m_links.append(Link{tree.plainText(current), node.attribute(QStringLiteral("href")),
                                    node.attribute(QStringLiteral("title"))});
                open = QStringLiteral("<a href=\"%1\" style=\"%2text-decoration:%3;\">")
                           .arg(number)
                           .arg(assistantMarkdownCss(state.link),
                                state.link.underline ? QStringLiteral("underline") : QStringLiteral("none"));
                close = QStringLiteral("</a>");
            }
        } else if (node.name == u"em") {
            open = QStringLiteral("<i>"), close = QStringLiteral("</i>");
        } else if (node.name == u"strong") {
            open = QStringLiteral("<b>"), close = QStringLiteral("</b>");
        } else if (node.name == u"del") {
            open = QStringLiteral("<s>"), close = QStringLiteral("</s>");
        } else if (node.name == u"u") {
            open = QStringLiteral("<u>"), close = QStringLiteral("</u>");
        } else if (node.name == u"code" || node.name == u"math") {
            open = QStringLiteral("<code>"), close = QStringLiteral("</code>");
        } else if (node.name == u"ul" || node.name == u"ol") {
            // A list nested in a list item or quote.
            open = QStringLiteral("<%1>").arg(node.name), close = QStringLiteral("</%1>").arg(node.name);
        } else if (node.name == u"li") {
            open = QStringLiteral("<li>"), close = QStringLiteral("</li>");
            if (const auto checked = node.attribute(QStringLiteral("checked")))
                open += *checked == u"true" ? QStringLiteral("\u2611 ") : QStringLiteral("\u2610 ");
        } else if (node.name == u"p") {
            close = QStringLiteral("<br>");
        }
        const bool tagged = !open.isEmpty() && node.name != u"a";
        if (tagged && tagDepth >= assistant_markdown_style::maxInlineDepth) {
            // Too deep for more tags: an item still starts a line of its own.
            open.clear();
            close = node.name == u"li" ? QStringLiteral("<br>") : QString();
        } else if (tagged) {
            ++tagDepth;
        }
        out += open;
        stack.push_back({current, 0, close, tagged && !open.isEmpty()});
    };
    enter(index);
    while (!stack.empty()) {
        Open& top = stack.back();
        const QList<int>& children = tree.node(top.node).children;
        if (top.next < children.size()) {
            const int child = children[top.next++];
            enter(child); // may grow the stack; `top` is not used after this
            continue;
        }
        out += top.close;
        if (top.tagged)
            --tagDepth;
        stack.pop_back();
    }
    return out;
}

QVBoxLayout* AssistantMarkdown::addQuote(QVBoxLayout* into)
{
    const AppTheme& theme = ThemeContext::of(this);
    auto* quote = new QFrame(this);
    quote->setObjectName(QStringLiteral("markdown.quote"));
    quote->setStyleSheet(QStringLiteral("QFrame#markdown\\.quote { border: 0px solid transparent; border-left: 3px solid %1; }")
                             .arg(theme.scheme.outlineVariant.name(QColor::HexArgb)));
    auto* layout = new QVBoxLayout(quote);
    layout->setContentsMargins(assistant_markdown_style::quoteIndent, 0, 0, 0);
    layout->setSpacing(assistant_markdown_style::blockGap);
    into->addWidget(quote);
    return layout;
}

void AssistantMarkdown::addBlocks(const MarkdownTree& tree)
{
    // Quotes are walked with a stack of our own, not by recursion: a reply decides how deep they go.
    struct Level {
        int node;
        int next;
        QVBoxLayout* into;
        int depth;
    };
    std::vector<Level> stack{{0, 0, m_blocks, 0}};
    while (!stack.empty()) {
        Level& top = stack.back();
        const QList<int>& children = tree.node(top.node).children;
        if (top.next >= children.size()) {
            stack.pop_back();
            continue;
        }
        const int child = children[top.next++];
        QVBoxLayout* into = top.into;
        const int depth = top.depth;
        if (tree.node(child).name != u"blockquote") {
            addBlock(tree, child, into, depth);
        } else if (depth >= assistant_markdown_style::maxQuoteDepth) {
            // Deeper quotes join the deepest frame shown.
            stack.push_back({child, 0, into, depth});
        } else {
            stack.push_back({child, 0, addQuote(into), depth + 1});
        }
    }
}

void AssistantMarkdown::addBlock(const MarkdownTree& tree, int index, QVBoxLayout* into, int depth)
{
    const AppTheme& theme = ThemeContext::of(this);
    const MarkdownTree::Node& node = tree.node(index);
    Inline state{depth > 0 ? AppTypography::supportingText(theme) : theme.text.bodyLarge,
                 m_onTapLink ? AppTypography::linkText(theme)
                             : (depth > 0 ? AppTypography::supportingText(theme) : theme.text.bodyLarge),
                 AppTypography::supportingText(theme)};
    const auto wrap = [&](const TextStyle& style, const QString& body) {
        return QStringLiteral("<div style=\"%1\">%2</div>").arg(assistantMarkdownCss(style), body);
    };

    if (node.name == u"p" || (node.name.startsWith(u'h') && node.name.size() == 2)) {
        TextStyle style = state.paragraph;
        if (node.name == u"h1")
            style = theme.text.headlineSmall;
        else if (node.name == u"h2")
            style = theme.text.titleMedium;
        else if (node.name != u"p")
            style = theme.text.titleSmall;
        // Images with a builder stand between the pieces of text around them.
        QString html;
        for (int child : node.children) {
            const MarkdownTree::Node& c = tree.node(child);
            if (c.name == u"img" && m_imageBuilder) {
                if (!html.isEmpty())
                    addRichText(wrap(style, html), into, QStringLiteral("markdown.text"));
                html.clear();
                if (QWidget* image = m_imageBuilder(c.attribute(QStringLiteral("src")).value_or(QString()),
                                                    c.attribute(QStringLiteral("title")),
                                                    c.attribute(QStringLiteral("alt")))) {
                    image->setParent(this);
                    into->addWidget(image);
                }
                continue;
            }
            html += inlineHtml(tree, child, state);
        }
        if (!html.isEmpty())
            addRichText(wrap(style, html), into, node.name == u"p" ? QStringLiteral("markdown.text")
                                                                   : QStringLiteral("markdown.heading"));
        return;
    }
    if (node.name == u"pre") {
        auto* frame = new QFrame(this);
        frame->setObjectName(QStringLiteral("markdown.code"));
        const QColor fill = theme.scheme.surfaceContainerHighest.isValid() ? theme.scheme.surfaceContainerHighest
                                                                           : theme.scheme.surface;
        frame->setStyleSheet(QStringLiteral("QFrame#markdown\\.code { background:%1; border-radius:%2px; }")
                                 .arg(fill.name(QColor::HexArgb))
                                 .arg(theme.card.radius));
        auto* layout = new QVBoxLayout(frame);
        const int pad = assistant_markdown_style::codePadding;
        layout->setContentsMargins(pad, pad, pad, pad);
        auto* code = new QLabel;
        QString text = tree.plainText(index);
        if (text.endsWith(u'\n'))
            text.chop(1);
        code->setText(text);
        code->setTextFormat(Qt::PlainText);
        code->setWordWrap(false);
        code->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        QPalette palette = code->palette();
        palette.setColor(QPalette::WindowText, theme.scheme.onSurface);
        code->setPalette(palette);
        code->setStyleSheet(QStringLiteral("background:transparent;"));
        if (m_selectable)
            code->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        auto* scroll = new QScrollArea(frame);
        scroll->setObjectName(QStringLiteral("markdown.codeScroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scroll->setWidget(code);
        scroll->setWidgetResizable(false);
        scroll->viewport()->setAutoFillBackground(false);
        scroll->setStyleSheet(QStringLiteral("QScrollArea { background:transparent; }"));
        code->adjustSize();
        scroll->setFixedHeight(code->sizeHint().height() + scroll->horizontalScrollBar()->sizeHint().height());
        layout->addWidget(scroll);
        into->addWidget(frame);
        return;
    }
    if (node.name == u"hr") {
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        line->setObjectName(QStringLiteral("markdown.rule"));
        into->addWidget(line);
        return;
    }
    if (node.name == u"table") {
        QString rows;
        const QString border = theme.scheme.outlineVariant.name();
        for (int section : node.children) {
            for (int row : tree.node(section).children) {
                rows += QStringLiteral("<tr>");
                for (int cell : tree.node(row).children) {
                    const MarkdownTree::Node& c = tree.node(cell);
                    QString cellHtml;
                    for (int child : c.children)
                        cellHtml += inlineHtml(tree, child, state);
                    const QString tag = c.name == u"th" ? QStringLiteral("th") : QStringLiteral("td");
                    rows += QStringLiteral("<%1 align=\"%2\">%3</%1>")
                                .arg(tag, c.attribute(QStringLiteral("align")).value_or(QStringLiteral("left")), cellHtml);
                }
                rows += QStringLiteral("</tr>");
            }
        }
        addRichText(wrap(state.paragraph, QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"6\" "
                                                          "style=\"border-color:%1;border-style:solid;\">%2</table>")
                                              .arg(border, rows)),
                    into, QStringLiteral("markdown.table"));
        return;
    }
    // Lists and anything else: as inline rich text.
    addRichText(wrap(state.paragraph, inlineHtml(tree, index, state)), into, QStringLiteral("markdown.list"));
}

} // namespace velk
