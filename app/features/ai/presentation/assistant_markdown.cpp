#include "features/ai/presentation/assistant_markdown.h"

#include "core/design/app_icons.h"
#include "core/design/app_theme.h"
#include "core/design/app_typography.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/widgets/safe_text.h"
#include "platform/html/parse_pool.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QFutureWatcher>
#include <QPixmap>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <utility>
#include <vector>

namespace velk {

namespace assistant_markdown_style {
constexpr qreal blockGap = 12;
constexpr qreal itemGap = 4;
constexpr qreal codePadding = 12;
constexpr qreal quoteIndent = 16;
constexpr qreal listIndent = 20;
constexpr qreal cellPadding = 6;
constexpr int imageSign = 18;
// Indents stop growing after a few levels, and emphasis nested deeper than this is written as
// plain text: a reply nesting thousands of levels renders as fast as one nesting a few.
constexpr int maxIndentLevels = 4;
constexpr int maxInlineDepth = 12;
// A table is laid out as a whole: a long one goes in pieces of this many rows.
constexpr int tableRows = 50;
// A paragraph longer than this is written as plain text a piece at a time.
constexpr int plainParagraph = 65536;
constexpr int plainPiece = 4000;
// A longer answer is parsed off the UI thread.
constexpr qsizetype parseOnThread = 32768;
// The time one slice of writing may take before the window gets its turn.
constexpr qint64 sliceMs = 8;
constexpr qreal disabledAlpha = 0.38;
} // namespace assistant_markdown_style

namespace {

const char* const kLinkPrefix = "link:";
const char* const kImagePrefix = "image:";
const char* const kImageSign = "velk-markdown:image";
const char* const kImageSignDisabled = "velk-markdown:image-disabled";

QStringList assistantMarkdownMonospace()
{
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).families();
}

} // namespace

// Writes the tree into the document one block at a time, with a stack of its own (a reply decides
// how deep it nests), so that writing can stop after any block and go on at the next event.
class AssistantMarkdown::Writer {
public:
    Writer(AssistantMarkdown& view, std::shared_ptr<const MarkdownTree> tree)
        : m_view(view), m_tree(std::move(tree)), m_cursor(view.lastPiece())
    {
        const AppTheme& theme = ThemeContext::of(&view);
        m_body = theme.text.bodyLarge;
        m_supporting = AppTypography::supportingText(theme);
        m_link = AppTypography::linkText(theme);
        m_headings[0] = theme.text.headlineSmall;
        m_headings[1] = theme.text.titleMedium;
        m_headings[2] = theme.text.titleSmall;
        m_codeFill = theme.scheme.surfaceContainerHighest.isValid() ? theme.scheme.surfaceContainerHighest
                                                                    : theme.scheme.surface;
        m_rule = theme.scheme.outlineVariant;
        m_primary = theme.scheme.primary;
        m_disabled = theme.scheme.onSurface;
        m_disabled.setAlphaF(assistant_markdown_style::disabledAlpha);
        m_imageFallback = l10n().chatArtifactImage();
        m_stack.push_back({Frame::Kind::blocks, 0, 0, 0, 0});
    }

    bool done() const { return m_stack.empty() && m_plain.isEmpty(); }

    // Whether the next step starts a block of its own (or goes on with a long paragraph, which is
    // folded into blocks anyway), so the text may go on in another piece.
    bool atBlockStart() const
    {
        return !m_plain.isEmpty() || (!m_stack.empty() && m_stack.back().kind != Frame::Kind::item);
    }

    // Goes on writing into `text`, a new piece.
    void continueIn(QTextDocument* text)
    {
        collapseStanding();
        // A document leaves out its first block's margin above: the gap between pieces is the
        // piece's own. A paragraph going on from the piece before has none.
        if (m_plain.isEmpty()) {
            QTextFrameFormat root = text->rootFrame()->frameFormat();
            root.setTopMargin(assistant_markdown_style::blockGap);
            text->rootFrame()->setFrameFormat(root);
        }
        m_cursor = QTextCursor(text);
        m_reuse = true;
        m_first = true;
        m_joinable = false;
    }

    // Writes the next block (or piece of one).
    void step()
    {
        if (!m_plain.isEmpty()) {
            writePlainPiece();
            return;
        }
        if (m_stack.size() == 1 && m_stack.back().next >= m_tree->root().children.size()) {
            // The end: a reply ending in code or a table leaves the document's last block standing.
            collapseStanding();
            m_stack.clear();
            return;
        }
        Frame& top = m_stack.back();
        const QList<int>& children = m_tree->node(top.node).children;
        if (top.kind == Frame::Kind::table) {
            tableRowsPiece(top);
            return;
        }
        if (top.next >= children.size()) {
            m_stack.pop_back();
            return;
        }
        const int child = children[top.next++];
        // Only a paragraph written right after another may join its block.
        const bool joinable = std::exchange(m_joinable, false);
        if (top.kind == Frame::Kind::list) {
            listItem(top, child);
            return;
        }
        if (top.kind == Frame::Kind::item) {
            itemPart(top, child);
            return;
        }
        if (joinable && joinParagraph(top, child))
            return;
        block(top, child);
    }

private:
    struct Frame {
        enum class Kind { blocks, list, item, table };
        Kind kind;
        int node;
        int next;
        int quoteDepth;
        int listDepth;
        bool ordered = false;
        int number = 1;
        bool firstPart = true;
        QList<int> rows = {};
    };

    TextStyle textStyle(int quoteDepth) const { return quoteDepth > 0 ? m_supporting : m_body; }

    qreal indent(int quoteDepth, int listDepth) const
    {
        using namespace assistant_markdown_style;
        return std::min(quoteDepth, maxIndentLevels) * quoteIndent +
               std::min(listDepth, maxIndentLevels) * listIndent;
    }

    // Starts a block for the next piece of content; the empty block a document starts with, or
    // that follows a table or frame, is used rather than left standing.
    void startBlock(qreal leftMargin, const QTextCharFormat& chars, qreal gapAbove)
    {
        QTextBlockFormat format;
        format.setLeftMargin(leftMargin);
        format.setTopMargin(m_first ? 0 : gapAbove);
        if (m_reuse) {
            m_cursor.setBlockFormat(format);
            m_cursor.setBlockCharFormat(chars);
            m_cursor.setCharFormat(chars);
        } else {
            m_cursor.insertBlock(format, chars);
        }
        m_first = false;
        m_reuse = false;
    }

    // A table or frame goes after the block the cursor is in; an empty one standing there (the
    // document's first, or the one after the last table or frame) takes no room.
    void collapseStanding()
    {
        if (!m_reuse)
            return;
        QTextBlockFormat none;
        none.setLineHeight(1, QTextBlockFormat::FixedHeight);
        m_cursor.setBlockFormat(none);
        QTextCharFormat tiny;
        tiny.setProperty(QTextFormat::FontPixelSize, 1);
        m_cursor.setBlockCharFormat(tiny);
    }

    void block(const Frame& parent, int index)
    {
        using namespace assistant_markdown_style;
        const MarkdownTree::Node& node = m_tree->node(index);
        const QString& name = node.name;
        const int quoteDepth = parent.quoteDepth;
        const qreal left = indent(quoteDepth, parent.listDepth);
        if (name == u"blockquote") {
            m_stack.push_back({Frame::Kind::blocks, index, 0, quoteDepth + 1, parent.listDepth});
        } else if (name == u"ul" || name == u"ol") {
            Frame list{Frame::Kind::list, index, 0, quoteDepth, parent.listDepth + 1};
            list.ordered = name == u"ol";
            if (const auto start = node.attribute(QStringLiteral("start")))
                list.number = std::max(1, start->toInt());
            m_stack.push_back(list);
        } else if (name == u"pre") {
            code(index, left);
        } else if (name == u"hr") {
            startBlock(left, textStyle(quoteDepth).charFormat(), blockGap);
            QTextBlockFormat format = m_cursor.blockFormat();
            format.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                               QTextLength(QTextLength::PercentageLength, 100));
            format.setProperty(QTextFormat::BackgroundBrush, QBrush(m_rule));
            m_cursor.setBlockFormat(format);
        } else if (name == u"table") {
            Frame table{Frame::Kind::table, index, 0, quoteDepth, parent.listDepth};
            for (int section : node.children)
                table.rows.append(m_tree->node(section).children);
            if (!table.rows.isEmpty())
                m_stack.push_back(table);
        } else {
            TextStyle style = textStyle(quoteDepth);
            int level = 0;
            if (name.size() == 2 && name.startsWith(u'h') && name[1].isDigit()) {
                level = name[1].digitValue();
                style = m_headings[std::clamp(level, 1, 3) - 1];
            }
            const QTextCharFormat chars = style.charFormat();
            startBlock(left, chars, blockGap);
            if (level > 0) {
                QTextBlockFormat heading = m_cursor.blockFormat();
                heading.setHeadingLevel(level);
                m_cursor.setBlockFormat(heading);
            }
            paragraph(index, chars, quoteDepth);
            if (name == u"p" && quoteDepth == 0 && parent.listDepth == 0 && m_plain.isEmpty()) {
                m_joinable = true;
                m_joinedDirection = plainTextDirection(m_cursor.block().text(), Qt::LayoutDirectionAuto);
            }
        }
    }

    // Short paragraphs that follow each other go into one block, a small empty line between them
    // standing for the gap: laying a block out costs far more than its few words, so a reply of
    // thousands of one-line paragraphs lays out as fast as one of a few long ones. A paragraph
    // running the other way, or one that would make the block longer than a fold, starts its own.
    bool joinParagraph(const Frame& parent, int index)
    {
        using namespace assistant_markdown_style;
        const MarkdownTree::Node& node = m_tree->node(index);
        if (node.name != u"p" || parent.kind != Frame::Kind::blocks || parent.quoteDepth != 0 ||
            parent.listDepth != 0)
            return false;
        const QString text = m_tree->plainText(index);
        const Qt::LayoutDirection direction = plainTextDirection(text, Qt::LayoutDirectionAuto);
        if (direction != Qt::LayoutDirectionAuto && m_joinedDirection != Qt::LayoutDirectionAuto &&
            direction != m_joinedDirection)
            return false;
        if (m_cursor.block().length() + text.size() + 2 > kFoldedParagraph)
            return false;
        const QTextCharFormat chars = m_body.charFormat();
        const QTextCharFormat gap = joinedGap();
        // An empty line takes its height from the block's own format, not from its line end.
        m_cursor.setBlockCharFormat(gap);
        QTextBlockFormat lines = m_cursor.blockFormat();
        lines.setLineHeight(assistant_markdown_style::blockGap, QTextBlockFormat::MinimumHeight);
        m_cursor.setBlockFormat(lines);
        m_cursor.insertText(QString(QChar::LineSeparator), chars);
        m_cursor.insertText(QString(QChar::LineSeparator), gap);
        paragraph(index, chars, 0);
        if (m_joinedDirection == Qt::LayoutDirectionAuto)
            m_joinedDirection = direction;
        m_joinable = m_plain.isEmpty();
        return true;
    }

    // The format of the empty line between paragraphs that share a block: the largest whole type
    // size whose line is no higher than the gap between blocks (the block's lines are then made at
    // least that high, so the empty one is the gap exactly).
    QTextCharFormat joinedGap()
    {
        if (!m_joinedGap) {
            using assistant_markdown_style::blockGap;
            QFont gap = m_body.font();
            int size = int(blockGap);
            for (; size > 1; --size) {
                gap.setPixelSize(size);
                const QFontMetricsF metrics(gap);
                if (metrics.ascent() + metrics.descent() <= blockGap)
                    break;
            }
            QTextCharFormat format = m_body.charFormat();
            format.clearProperty(QTextFormat::FontPointSize);
            format.setProperty(QTextFormat::FontPixelSize, size);
            m_joinedGap = format;
        }
        return *m_joinedGap;
    }

    // The inline content of a paragraph-like node; a very long one goes as plain text in pieces.
    void paragraph(int index, const QTextCharFormat& chars, int quoteDepth)
    {
        const MarkdownTree::Node& node = m_tree->node(index);
        if (node.name == u"p" || node.name.startsWith(u'h')) {
            qsizetype length = 0;
            for (int child : node.children) {
                const MarkdownTree::Node& c = m_tree->node(child);
                length += c.isText() ? c.text.size() : 0;
                if (length > assistant_markdown_style::plainParagraph) {
                    m_plain = m_tree->plainText(index);
                    m_plainChars = chars;
                    return;
                }
            }
            for (int child : node.children)
                inlineNode(child, chars, 0, quoteDepth);
            return;
        }
        inlineNode(index, chars, 0, quoteDepth);
    }

    void writePlainPiece()
    {
        const qsizetype piece =
            std::min<qsizetype>(m_plain.size() - m_plainAt, assistant_markdown_style::plainPiece);
        insertFoldedText(m_cursor, QStringView(m_plain).sliced(m_plainAt, piece), m_plainChars);
        m_plainAt += piece;
        if (m_plainAt == m_plain.size()) {
            m_plain.clear();
            m_plainAt = 0;
        }
    }

    void listItem(Frame& list, int item)
    {
        using namespace assistant_markdown_style;
        const MarkdownTree::Node& li = m_tree->node(item);
        const QTextCharFormat chars = textStyle(list.quoteDepth).charFormat();
        const bool firstItem = list.next == 1;
        startBlock(indent(list.quoteDepth, list.listDepth), chars,
                   firstItem && list.listDepth == 1 ? blockGap : itemGap);
        QString mark = list.ordered ? QStringLiteral("%1. ").arg(list.number++) : QStringLiteral("\u2022 ");
        if (const auto checked = li.attribute(QStringLiteral("checked")))
            mark += *checked == u"true" ? QStringLiteral("\u2611 ") : QStringLiteral("\u2610 ");
        m_cursor.insertText(mark, chars);
        m_stack.push_back({Frame::Kind::item, item, 0, list.quoteDepth, list.listDepth});
    }

    // A part of a list item: its first paragraph shares the item's line.
    void itemPart(Frame& item, int index)
    {
        const MarkdownTree::Node& part = m_tree->node(index);
        const QTextCharFormat chars = textStyle(item.quoteDepth).charFormat();
        const bool first = item.firstPart;
        item.firstPart = false;
        if (part.name == u"p") {
            if (!first)
                m_cursor.insertText(QString(QChar::LineSeparator), chars);
            paragraph(index, chars, item.quoteDepth);
        } else if (part.isText() || part.name.isEmpty() || isInline(part.name)) {
            inlineNode(index, chars, 0, item.quoteDepth);
        } else {
            // Nested lists, quotes and code below the item's line.
            Frame parent = item;
            parent.kind = Frame::Kind::blocks;
            block(parent, index);
        }
    }

    static bool isInline(const QString& name)
    {
        static const QStringList names{
            QStringLiteral("em"),     QStringLiteral("strong"), QStringLiteral("del"), QStringLiteral("u"),
            QStringLiteral("code"),   QStringLiteral("a"),      QStringLiteral("img"), QStringLiteral("br"),
            QStringLiteral("softbr"), QStringLiteral("math")};
        return names.contains(name);
    }

    void code(int index, qreal left)
    {
        using namespace assistant_markdown_style;
        QTextFrameFormat box;
        box.setBackground(m_codeFill);
        box.setPadding(codePadding);
        box.setBorder(0);
        box.setLeftMargin(left);
        box.setTopMargin(m_first ? 0 : blockGap);
        QTextCharFormat chars = m_body.charFormat();
        chars.setFontFamilies(assistantMarkdownMonospace());
        chars.setForeground(m_body.color);
        collapseStanding();
        QTextFrame* frame = m_cursor.insertFrame(box);
        QTextCursor inside = frame->firstCursorPosition();
        inside.setBlockCharFormat(chars);
        QString text = m_tree->plainText(index);
        if (text.endsWith(u'\n'))
            text.chop(1);
        // Each line of code is a paragraph of its own; the lines keep their breaks and wrap only
        // where they are wider than the reply.
        insertFoldedText(inside, text, chars);
        m_cursor.movePosition(QTextCursor::End);
        m_first = false;
        m_reuse = true;
    }

    void tableRowsPiece(Frame& table)
    {
        using namespace assistant_markdown_style;
        if (table.next >= table.rows.size()) {
            m_stack.pop_back();
            return;
        }
        const int first = table.next;
        const int count = std::min<int>(tableRows, int(table.rows.size()) - first);
        table.next += count;
        int columns = 0;
        for (int r = first; r < first + count; ++r)
            columns = std::max(columns, int(m_tree->node(table.rows[r]).children.size()));
        if (columns == 0)
            return;
        collapseStanding();
        QTextTableFormat format;
        format.setBorder(1);
        format.setBorderBrush(m_rule);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderCollapse(true);
        format.setCellSpacing(0);
        format.setCellPadding(cellPadding);
        format.setLeftMargin(indent(table.quoteDepth, table.listDepth));
        format.setTopMargin(m_first ? 0 : (first == 0 ? blockGap : 0));
        QTextTable* grid = m_cursor.insertTable(count, columns, format);
        for (int r = 0; r < count; ++r) {
            const QList<int>& cells = m_tree->node(table.rows[first + r]).children;
            for (int c = 0; c < cells.size(); ++c) {
                const MarkdownTree::Node& cell = m_tree->node(cells[c]);
                QTextCharFormat chars = textStyle(table.quoteDepth).charFormat();
                if (cell.name == u"th")
                    chars.setFontWeight(QFont::DemiBold);
                QTextCursor saved = m_cursor;
                m_cursor = grid->cellAt(r, c).firstCursorPosition();
                const QString align = cell.attribute(QStringLiteral("align")).value_or(QString());
                if (!align.isEmpty()) {
                    QTextBlockFormat aligned = m_cursor.blockFormat();
                    aligned.setAlignment(align == u"right"    ? Qt::AlignRight
                                         : align == u"center" ? Qt::AlignHCenter
                                                              : Qt::AlignLeft);
                    m_cursor.setBlockFormat(aligned);
                }
                for (int child : cell.children)
                    inlineNode(child, chars, 0, table.quoteDepth);
                m_cursor = saved;
            }
        }
        m_cursor.movePosition(QTextCursor::End);
        m_first = false;
        m_reuse = true;
    }

    void inlineNode(int index, QTextCharFormat chars, int depth, int quoteDepth)
    {
        const MarkdownTree::Node& node = m_tree->node(index);
        if (node.isText()) {
            insertFoldedText(m_cursor, QString(node.text).replace(u'\n', QChar::LineSeparator), chars);
            return;
        }
        const QString& name = node.name;
        if (depth >= assistant_markdown_style::maxInlineDepth) {
            insertFoldedText(m_cursor, m_tree->plainText(index).replace(u'\n', QChar::LineSeparator), chars);
            return;
        }
        if (name == u"br" || name == u"softbr") {
            m_cursor.insertText(QString(QChar::LineSeparator), chars);
            return;
        }
        if (name == u"img") {
            image(node, chars, quoteDepth);
            return;
        }
        if (name == u"a") {
            if (m_view.m_onTapLink) {
                // Without a handler a link looks and acts like the text around it.
                const int number = int(m_view.m_links.size());
                m_view.m_links.append(Link{m_tree->plainText(index), node.attribute(QStringLiteral("href")),
                                           node.attribute(QStringLiteral("title"))});
                const QTextCharFormat link = m_link.charFormat();
                chars.setForeground(link.foreground());
                chars.setFontUnderline(m_link.underline);
                chars.setAnchor(true);
                chars.setAnchorHref(AssistantMarkdown::linkAnchor(number));
            }
        } else if (name == u"strong") {
            chars.setFontWeight(QFont::Bold);
        } else if (name == u"em") {
            chars.setFontItalic(true);
        } else if (name == u"del") {
            chars.setFontStrikeOut(true);
        } else if (name == u"u") {
            chars.setFontUnderline(true);
        } else if (name == u"code" || name == u"math") {
            chars.setFontFamilies(assistantMarkdownMonospace());
            chars.setBackground(m_codeFill);
        }
        for (int child : node.children)
            inlineNode(child, chars, depth + 1, quoteDepth);
    }

    void image(const MarkdownTree::Node& node, const QTextCharFormat& around, int quoteDepth)
    {
        const QString src = node.attribute(QStringLiteral("src")).value_or(QString());
        const std::optional<QString> title = node.attribute(QStringLiteral("title"));
        const std::optional<QString> alt = node.attribute(QStringLiteral("alt"));
        if (!m_view.m_imageBuilder) {
            QString shown = alt.value_or(QString());
            if (shown.isEmpty())
                shown = title.value_or(QString());
            if (shown.isEmpty())
                shown = m_imageFallback;
            QTextCharFormat described = m_supporting.charFormat();
            described.setFontWeight(around.fontWeight());
            insertFoldedText(m_cursor, shown, described);
            return;
        }
        const int number = int(m_view.m_images.size());
        m_view.m_images.append(m_view.m_imageBuilder(src, title, alt));
        const ImageAnchor& anchor = m_view.m_images.back();
        const bool enabled = bool(anchor.activate);
        QTextCharFormat label = textStyle(quoteDepth).withWeight(QFont::Medium).charFormat();
        label.setForeground(enabled ? m_primary : m_disabled);
        if (enabled) {
            label.setAnchor(true);
            label.setAnchorHref(AssistantMarkdown::imageAnchor(number));
        }
        QTextImageFormat sign;
        sign.merge(label);
        sign.setName(QString::fromLatin1(enabled ? kImageSign : kImageSignDisabled));
        sign.setWidth(assistant_markdown_style::imageSign);
        sign.setHeight(assistant_markdown_style::imageSign);
        sign.setVerticalAlignment(QTextCharFormat::AlignMiddle);
        m_cursor.insertImage(sign);
        m_cursor.insertText(QStringLiteral("\u00a0"), label);
        insertFoldedText(m_cursor, anchor.label, label);
    }

    AssistantMarkdown& m_view;
    std::shared_ptr<const MarkdownTree> m_tree;
    QTextCursor m_cursor;
    std::vector<Frame> m_stack;
    QString m_plain;
    // How much of m_plain is written.
    qsizetype m_plainAt = 0;
    QTextCharFormat m_plainChars;
    bool m_first = true;
    bool m_reuse = true;
    // The block the cursor is in holds plain paragraphs that another may join, in this direction.
    bool m_joinable = false;
    Qt::LayoutDirection m_joinedDirection = Qt::LayoutDirectionAuto;
    TextStyle m_body;
    std::optional<QTextCharFormat> m_joinedGap;
    TextStyle m_supporting;
    TextStyle m_link;
    TextStyle m_headings[3];
    QColor m_codeFill;
    QColor m_rule;
    QColor m_primary;
    QColor m_disabled;
    QString m_imageFallback;
};

AssistantMarkdown::AssistantMarkdown(QString data, TapLink onTapLink, ImageBuilder imageBuilder,
                                     QWidget* parent)
    : LongTextView(parent), m_data(std::move(data)), m_onTapLink(std::move(onTapLink)),
      m_imageBuilder(std::move(imageBuilder))
{
    setObjectName(QStringLiteral("assistantMarkdown"));
    // Our own signs, drawn here: no piece ever loads a picture.
    setPieceSetup([this](QTextDocument& text) {
        text.addResource(QTextDocument::ImageResource, QUrl(QString::fromLatin1(kImageSign)), m_imageSign);
        text.addResource(QTextDocument::ImageResource, QUrl(QString::fromLatin1(kImageSignDisabled)),
                         m_imageSignDisabled);
    });
    m_slices = new QTimer(this);
    m_slices->setSingleShot(true);
    m_slices->setInterval(0);
    connect(m_slices, &QTimer::timeout, this, [this] { writeSlice(); });
    connect(this, &LongTextView::anchorActivated, this, &AssistantMarkdown::activateAnchor);
    applyInteraction();
    // After a theme change has gone through every widget, never from inside it: the writing
    // replaces the pieces' text; their views go on later turns.
    onThemeChanged(this, [this] { render(); });
    connect(&Localization::instance(), &Localization::changed, this, [this] { render(); });
}

AssistantMarkdown::~AssistantMarkdown() = default;

QString AssistantMarkdown::linkAnchor(int index)
{
    return QString::fromLatin1(kLinkPrefix) + QString::number(index);
}

QString AssistantMarkdown::imageAnchor(int index)
{
    return QString::fromLatin1(kImagePrefix) + QString::number(index);
}

bool AssistantMarkdown::complete() const
{
    return m_writer && m_writer->done();
}

void AssistantMarkdown::setSelectable(bool selectable)
{
    if (m_selectable == selectable)
        return;
    m_selectable = selectable;
    applyInteraction();
}

void AssistantMarkdown::applyInteraction()
{
    Qt::TextInteractionFlags flags = Qt::NoTextInteraction;
    if (m_onTapLink || m_imageBuilder)
        flags |= Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard;
    if (m_selectable)
        flags |= Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard;
    setTextInteractionFlags(flags);
}

void AssistantMarkdown::render()
{
    m_slices->stop();
    m_writer.reset();
    m_links.clear();
    m_images.clear();
    clear();
    setWriting(true);
    const AppTheme& theme = ThemeContext::of(this);
    QColor disabled = theme.scheme.onSurface;
    disabled.setAlphaF(assistant_markdown_style::disabledAlpha);
    const qreal ratio = devicePixelRatioF();
    const int side = qRound(assistant_markdown_style::imageSign * ratio);
    for (const auto& [sign, colour] :
         {std::pair{&m_imageSign, theme.scheme.primary}, std::pair{&m_imageSignDisabled, disabled}}) {
        QPixmap drawn = AppIcons::icon(AppIcon::artifactImage, colour).pixmap(QSize(side, side));
        drawn.setDevicePixelRatio(ratio);
        *sign = drawn.toImage();
    }
    if (!m_tree && m_data.size() > assistant_markdown_style::parseOnThread) {
        // Written once the tree is there; until then the view stays empty.
        if (!m_parsing) {
            m_parsing = new QFutureWatcher<MarkdownTree>(this);
            connect(m_parsing, &QFutureWatcherBase::finished, this, [this] {
                m_tree = std::make_shared<const MarkdownTree>(m_parsing->future().takeResult());
                m_parsing->deleteLater();
                m_parsing = nullptr;
                render();
            });
            m_parsing->setFuture(
                QtConcurrent::run(outsideParsePool(), [data = m_data] { return MarkdownTree::parse(data); }));
        }
        return;
    }
    if (!m_tree)
        m_tree = std::make_shared<const MarkdownTree>(MarkdownTree::parse(m_data));
    m_writer = std::make_unique<Writer>(*this, m_tree);
    writeSlice();
}

void AssistantMarkdown::writeSlice()
{
    if (!m_writer)
        return;
    QElapsedTimer clock;
    clock.start();
    const int first = std::max(0, pieceCount() - 1);
    // One edit per piece and slice: a piece on screen is laid out once for all that went in.
    QTextCursor edit(lastPiece());
    edit.beginEditBlock();
    while (!m_writer->done() && clock.elapsed() < assistant_markdown_style::sliceMs) {
        // A full piece ends where a block starts; the answer goes on in the next.
        if (m_writer->atBlockStart() && lastPieceFull()) {
            edit.endEditBlock();
            m_writer->continueIn(startPiece());
            edit = QTextCursor(lastPiece());
            edit.beginEditBlock();
        }
        m_writer->step();
    }
    edit.endEditBlock();
    piecesChanged(first);
    if (!m_writer->done()) {
        m_slices->start();
        return;
    }
    setWriting(false);
    emit completed();
}

void AssistantMarkdown::activateAnchor(const QString& anchor)
{
    bool ok = false;
    if (anchor.startsWith(QLatin1String(kLinkPrefix))) {
        const int index = anchor.mid(int(qstrlen(kLinkPrefix))).toInt(&ok);
        if (ok && index >= 0 && index < m_links.size() && m_onTapLink) {
            const Link link = m_links[index];
            m_onTapLink(link.text, link.href, link.title);
        }
    } else if (anchor.startsWith(QLatin1String(kImagePrefix))) {
        const int index = anchor.mid(int(qstrlen(kImagePrefix))).toInt(&ok);
        if (ok && index >= 0 && index < m_images.size() && m_images[index].activate) {
            const std::function<void()> activate = m_images[index].activate;
            activate();
        }
    }
}

} // namespace velk
