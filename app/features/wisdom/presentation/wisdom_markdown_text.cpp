/*
 * Writes a markdown text into a QTextDocument at a cursor, as formatted blocks, tables and
 * characters. insertWisdomMarkdown parses the text into a tree and a WisdomMarkdownWriter walks
 * it: block handles paragraphs, quotes, lists, code and tables, and inline_ handles what stands
 * inside a line. The methods share the caller's cursor, which moves on with the text, a flag for
 * the first block and a depth counter that limits the recursion. Blocks are opened through
 * startBlock, apart from those Qt creates for table cells, and characters are written after that.
 */
#include "features/wisdom/presentation/wisdom_markdown_text.h"

#include "features/ai/domain/markdown_tree.h"

#include <QFontDatabase>
#include <QTextBlock>
#include <QTextTable>

#include <algorithm>

namespace velk {

namespace wisdom_markdown_text_style {
constexpr qreal blockGap = 8;
constexpr qreal quoteIndent = 12;
constexpr qreal listIndent = 16;
constexpr qreal codePadding = 8;
constexpr qreal cellPadding = 4;
// The reply decides how deep it nests and the writer recurses over it: below this many levels
// of quotes, lists and emphasis the rest is written as plain text, and indents stop growing
// after a few levels.
constexpr int maxDepth = 32;
constexpr int maxIndentLevels = 4;
} // namespace wisdom_markdown_text_style

namespace {

// One writer per insertion: the cursor, the looks and whether the next block may reuse the
// current (empty) one.
class WisdomMarkdownWriter {
public:
    // Keeps references, so the cursor, the tree and the style must outlive the writer.
    WisdomMarkdownWriter(QTextCursor& cursor, const MarkdownTree& tree, const WisdomMarkdownStyle& style)
        : m_cursor(cursor), m_tree(tree), m_style(style)
    {
    }

    void blocks(const QList<int>& children, int quoteDepth, int listDepth)
    {
        for (int child : children)
            block(child, quoteDepth, listDepth);
    }

private:
    // Starts a block for the next piece of content (or reuses an empty one at the very start).
    void startBlock(int quoteDepth, const QTextCharFormat& chars, bool gapAbove = true)
    {
        QTextBlockFormat format;
        // Quote depth 2 gives 2 * 12 = 24 px; from depth 4 on the margin stays at 48 px.
        format.setLeftMargin(std::min(quoteDepth, wisdom_markdown_text_style::maxIndentLevels) *
                             wisdom_markdown_text_style::quoteIndent);
        format.setTopMargin(gapAbove && !m_first ? wisdom_markdown_text_style::blockGap : 0);
        // Lets the text begin in the empty block a caller has prepared, such as a fresh table
        // cell. If the current block already holds text, a new one is inserted even for the first
        // piece.
        if (m_first && m_cursor.block().text().isEmpty() && m_cursor.atBlockStart()) {
            m_cursor.setBlockFormat(format);
            m_cursor.setBlockCharFormat(chars);
            m_cursor.setCharFormat(chars);
        } else {
            m_cursor.insertBlock(format, chars);
        }
        m_first = false;
    }

    // Quoted text takes the supporting style at any quote depth above 0.
    TextStyle textStyle(int quoteDepth) const { return quoteDepth > 0 ? m_style.supporting : m_style.body; }

    // Counts one level of the structure while it lives.
    struct Level {
        // The destructor counts back down on every way out, early returns included, so siblings
        // start from the same depth. Copying is ruled out because a copy would count down a second
        // time.
        explicit Level(int& depth) : m_depth(depth) { ++m_depth; }
        ~Level() { --m_depth; }
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;
        int& m_depth;
    };
    // Levels 1 to 32 keep their structure; a node at level 33 is written flat, together with
    // everything below it.
    bool tooDeep() const { return m_depth > wisdom_markdown_text_style::maxDepth; }
    // insertText turns a line feed into a new block, which would lose the block's indent handling;
    // a line separator breaks the line within the block.
    QString flatText(int index) const { return m_tree.plainText(index).replace(u'\n', QChar::LineSeparator); }

    void block(int index, int quoteDepth, int listDepth)
    {
        const Level level(m_depth);
        if (tooDeep()) {
            const QTextCharFormat chars = textStyle(quoteDepth).charFormat();
            startBlock(quoteDepth, chars);
            m_cursor.insertText(flatText(index), chars);
            return;
        }
        const MarkdownTree::Node& node = m_tree.node(index);
        const QString& name = node.name;
        // Matches p and names such as h1 or h3; hr has the right length too but fails the digit
        // test and is handled further down. Headings inside a reply differ from paragraphs by
        // weight alone and get no heading level.
        if (name == u"p" || (name.size() == 2 && name.startsWith(u'h') && name[1].isDigit())) {
            QTextCharFormat chars = textStyle(quoteDepth).charFormat();
            if (name != u"p")
                chars.setFontWeight(QFont::DemiBold);
            startBlock(quoteDepth, chars);
            inlines(node.children, chars);
        } else if (name == u"blockquote") {
            // A quote writes nothing itself. Its children start their own blocks, one step further
            // in and in the supporting style.
            blocks(node.children, quoteDepth + 1, listDepth);
        } else if (name == u"ul" || name == u"ol") {
            list(index, quoteDepth, listDepth + 1);
        } else if (name == u"pre") {
            QTextCharFormat chars = textStyle(quoteDepth).charFormat();
            chars.setFontFamilies(QFontDatabase::systemFont(QFontDatabase::FixedFont).families());
            startBlock(quoteDepth, chars);
            // Read back after startBlock so that the quote margin is kept: inside one quote the
            // code stands at 12 + 8 = 20 px.
            QTextBlockFormat format = m_cursor.blockFormat();
            format.setBackground(m_style.codeBackground);
            format.setLeftMargin(format.leftMargin() + wisdom_markdown_text_style::codePadding);
            format.setNonBreakableLines(true);
            m_cursor.setBlockFormat(format);
            // One closing line feed is dropped, as it would show as an empty last line. The others
            // become line separators, so the code stays one block with one background.
            QString code = m_tree.plainText(index);
            if (code.endsWith(u'\n'))
                code.chop(1);
            m_cursor.insertText(code.replace(u'\n', QChar::LineSeparator), chars);
        } else if (name == u"hr") {
            startBlock(quoteDepth, textStyle(quoteDepth).charFormat());
            QTextBlockFormat format = m_cursor.blockFormat();
            // The rule is a property of an otherwise empty block: Qt draws it across the given
            // width and takes its colour from the background brush.
            format.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                               QTextLength(QTextLength::PercentageLength, 100));
            format.setProperty(QTextFormat::BackgroundBrush, QBrush(m_style.ruleColor));
            m_cursor.setBlockFormat(format);
        } else if (name == u"table") {
            table(index, quoteDepth);
        } else {
            // Anything else (a stray inline at block level): as a paragraph of its own.
            const QTextCharFormat chars = textStyle(quoteDepth).charFormat();
            startBlock(quoteDepth, chars);
            inline_(index, chars);
        }
    }

    // Items as blocks of their own with a written mark ("•", "3."), indented by their depth; the
    // document's own lists cannot start counting at a given number in this Qt.
    void list(int index, int quoteDepth, int listDepth)
    {
        // Counted here as well as in block, because nested lists are reached from list directly
        // and would otherwise escape the limit.
        const Level level(m_depth);
        if (tooDeep()) {
            const QTextCharFormat chars = textStyle(quoteDepth).charFormat();
            // Continues the block in hand on a new line, where a list within the limit would start
            // a block per item.
            m_cursor.insertText(QString(QChar::LineSeparator) + flatText(index), chars);
            return;
        }
        const MarkdownTree::Node& node = m_tree.node(index);
        const bool ordered = node.name == u"ol";
        int number = 1;
        // Text that is no number converts to 0, and anything below 1 is raised to 1. A start of 3
        // gives "3. ", "4. " and so on.
        if (const auto start = node.attribute(QStringLiteral("start")))
            number = std::max(1, start->toInt());
        bool firstItem = true;
        for (int item : node.children) {
            const MarkdownTree::Node& li = m_tree.node(item);
            const QTextCharFormat chars = textStyle(quoteDepth).charFormat();
            // The gap stands above the first item of an outermost list; later items and nested
            // lists follow closely.
            startBlock(quoteDepth, chars, firstItem && listDepth == 1);
            firstItem = false;
            QTextBlockFormat format = m_cursor.blockFormat();
            // Added to the quote margin: a second-level list inside one quote stands at 12 + 2 *
            // 16 = 44 px.
            format.setLeftMargin(format.leftMargin() +
                                 std::min(listDepth, wisdom_markdown_text_style::maxIndentLevels) *
                                     wisdom_markdown_text_style::listIndent);
            m_cursor.setBlockFormat(format);
            m_cursor.insertText(ordered ? QStringLiteral("%1. ").arg(number++) : QStringLiteral("\u2022 "),
                                chars);
            // The attribute's presence marks a task item. The value "true" gives a ticked box, any
            // other value an empty one.
            if (const auto checked = li.attribute(QStringLiteral("checked")))
                m_cursor.insertText(
                    *checked == u"true" ? QStringLiteral("\u2611 ") : QStringLiteral("\u2610 "), chars);
            // An item holds inline text or paragraphs; its first paragraph shares the item's line.
            bool firstPart = true;
            for (int child : li.children) {
                const MarkdownTree::Node& part = m_tree.node(child);
                if (part.name == u"ul" || part.name == u"ol") {
                    list(child, quoteDepth, listDepth + 1);
                } else if (part.name == u"p") {
                    // A further paragraph of the item starts on a new line of the same block, so
                    // it keeps the item's indent and gets no mark.
                    if (!firstPart)
                        m_cursor.insertText(QString(QChar::LineSeparator), chars);
                    inlines(part.children, chars);
                } else {
                    inline_(child, chars);
                }
                firstPart = false;
            }
        }
    }

    void table(int index, int quoteDepth)
    {
        const MarkdownTree::Node& node = m_tree.node(index);
        QList<int> rows;
        int columns = 0;
        // Rows of all sections are gathered into one list, and the longest row sets the number of
        // columns. Shorter rows leave their last cells empty.
        for (int section : node.children)
            for (int row : m_tree.node(section).children) {
                rows.append(row);
                columns = std::max(columns, int(m_tree.node(row).children.size()));
            }
        // Returns before a block is started, so a table without cells leaves no trace and a
        // following piece may still count as the first.
        if (rows.isEmpty() || columns == 0)
            return;
        startBlock(quoteDepth, textStyle(quoteDepth).charFormat());
        QTextTableFormat format;
        format.setBorder(1);
        format.setBorderBrush(m_style.ruleColor);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setCellSpacing(0);
        format.setCellPadding(wisdom_markdown_text_style::cellPadding);
        QTextTable* grid = m_cursor.insertTable(int(rows.size()), columns, format);
        for (int r = 0; r < rows.size(); ++r) {
            const QList<int>& cells = m_tree.node(rows[r]).children;
            for (int c = 0; c < cells.size(); ++c) {
                QTextCursor cell = grid->cellAt(r, c).firstCursorPosition();
                QTextCharFormat chars = textStyle(quoteDepth).charFormat();
                if (m_tree.node(cells[c]).name == u"th")
                    chars.setFontWeight(QFont::DemiBold);
                // m_cursor refers to the caller's cursor, so it is pointed at the cell for the
                // time inlines writes there, and then put back.
                QTextCursor saved = m_cursor;
                m_cursor = cell;
                inlines(m_tree.node(cells[c]).children, chars);
                m_cursor = saved;
            }
        }
        // Steps from the last cell to the block behind the table, so that what follows is not
        // written into the cell.
        m_cursor = grid->lastCursorPosition();
        m_cursor.movePosition(QTextCursor::NextBlock);
    }

    void inlines(const QList<int>& children, const QTextCharFormat& chars)
    {
        for (int child : children)
            inline_(child, chars);
    }

    // The format is taken by value: changes reach this node's children but not its siblings. In
    // strong text holding an em, the inner words are bold and italic, and the words after it are
    // bold again.
    void inline_(int index, QTextCharFormat chars)
    {
        const Level level(m_depth);
        if (tooDeep()) {
            // A link keeps its isolating marks even when it is flattened.
            const bool link = m_tree.node(index).name == u"a";
            m_cursor.insertText(link ? QChar(0x2068) + flatText(index) + QChar(0x2069) : flatText(index),
                                chars);
            return;
        }
        const MarkdownTree::Node& node = m_tree.node(index);
        if (node.isText()) {
            // Line ends inside a text node stay inside the paragraph.
            QString text = node.text;
            m_cursor.insertText(text.replace(u'\n', QChar::LineSeparator), chars);
            return;
        }
        const QString& name = node.name;
        if (name == u"br" || name == u"softbr") {
            m_cursor.insertText(QString(QChar::LineSeparator), chars);
            return;
        }
        if (name == u"img") {
            // Never loaded: the description stands in for the picture.
            QString shown = node.attribute(QStringLiteral("alt")).value_or(QString());
            // The title is used when there is no description; with neither, nothing is written.
            if (shown.isEmpty())
                shown = node.attribute(QStringLiteral("title")).value_or(QString());
            if (!shown.isEmpty()) {
                QTextCharFormat described = chars;
                described.setForeground(m_style.supporting.color);
                described.setFontItalic(true);
                m_cursor.insertText(shown, described);
            }
            return;
        }
        if (name == u"strong")
            chars.setFontWeight(QFont::Bold);
        else if (name == u"em")
            chars.setFontItalic(true);
        else if (name == u"del")
            chars.setFontStrikeOut(true);
        else if (name == u"u")
            chars.setFontUnderline(true);
        else if (name == u"code" || name == u"math")
            chars.setFontFamilies(QFontDatabase::systemFont(QFontDatabase::FixedFont).families());
        if (name == u"a" && !node.children.isEmpty()) {
            // "a": the words only; the target is never kept, so nothing can follow it. The words
            // are isolated, so that a direction mark inside them cannot reorder the text after.
            m_cursor.insertText(QString(QChar(0x2068)), chars);
            inlines(node.children, chars);
            m_cursor.insertText(QString(QChar(0x2069)), chars);
            return;
        }
        // Names not handled above, such as a p met inside a line, pass their children through with
        // the format unchanged. An "a" without children ends here too and writes nothing.
        inlines(node.children, chars);
    }

    QTextCursor& m_cursor;
    const MarkdownTree& m_tree;
    const WisdomMarkdownStyle& m_style;
    // True until startBlock has run once. It allows an empty block to be reused and leaves out the
    // gap above.
    bool m_first = true;
    int m_depth = 0;
};

} // namespace

// The tree is a local that lives as long as the writer using it. Text that parses to no blocks
// leaves the cursor and the document as they were.
void insertWisdomMarkdown(QTextCursor& cursor, const QString& markdown, const WisdomMarkdownStyle& style)
{
    const MarkdownTree tree = MarkdownTree::parse(markdown);
    WisdomMarkdownWriter writer(cursor, tree, style);
    writer.blocks(tree.root().children, 0, 0);
}

} // namespace velk
