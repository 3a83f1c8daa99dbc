#include "features/ai/presentation/assistant_markdown_writer.h"

#include "core/design/app_theme.h"
#include "core/design/app_typography.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/widgets/safe_text.h"
#include "features/ai/presentation/assistant_markdown_style.h"

#include <QBrush>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFormat>
#include <QTextFrame>
#include <QTextLength>
#include <QTextTable>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace velk {

namespace assistant_markdown_writer_marks {
// The marks of a first-strong isolate and of its end.
constexpr QChar kFirstStrongIsolate(0x2068);
constexpr QChar kPopIsolate(0x2069);
} // namespace assistant_markdown_writer_marks

using assistant_markdown_writer_marks::kFirstStrongIsolate;
using assistant_markdown_writer_marks::kPopIsolate;

class AssistantMarkdown::Writer::Impl {
public:
    Impl(AssistantMarkdown& view, std::shared_ptr<const MarkdownTree> tree)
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

    bool done() const { return m_stack.empty() && m_pending.done(); }

    // Whether the next step starts a block of its own (or goes on with a long block, which is
    // written in parts anyway), so the text may go on in another piece.
    bool atBlockStart() const
    {
        if (!m_pending.done())
            return true;
        return !m_stack.empty() && m_stack.back().kind != Frame::Kind::item && somethingLeft();
    }

    // Goes on writing into `text`, a new piece.
    void continueIn(QTextDocument* text)
    {
        QTextCursor next(text);
        if (!m_pending.done()) {
            // The block goes on at the top of the new piece, as a fold of its paragraph or (code
            // cut at a line end) with its next line, with no gap between.
            const QTextBlockFormat going = continuedParagraph(m_cursor, !m_pending.lineEnd);
            const QTextCharFormat chars = m_cursor.charFormat();
            if (m_pending.code) {
                m_cursor = next;
                m_reuse = true;
                collapseStanding();
                QTextFrame* frame = m_cursor.insertFrame(m_pending.box);
                next = frame->firstCursorPosition();
            }
            next.setBlockFormat(going);
            next.setBlockCharFormat(chars);
            next.setCharFormat(chars);
            m_cursor = next;
            m_reuse = false;
            m_first = false;
            m_joinable = false;
            m_pending.lineEnd = false;
            return;
        }
        collapseStanding();
        // A document leaves out its first block's margin above: the gap between pieces is the
        // piece's own. A table going on from the piece before has none.
        if (!tableGoesOn()) {
            QTextFrameFormat root = text->rootFrame()->frameFormat();
            root.setTopMargin(assistant_markdown_style::blockGap);
            text->rootFrame()->setFrameFormat(root);
        }
        m_cursor = next;
        m_reuse = true;
        m_first = true;
        m_joinable = false;
    }

    // Writes the next block (or part of one).
    void step()
    {
        if (!m_pending.done()) {
            writePendingPart();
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
    // A stretch of inline text in one format, or an image sign; `link` and `image` name the tree
    // node it shows (for the anchor's number).
    struct Run {
        QString text;
        QTextCharFormat chars;
        bool sign = false;
        // Where the run ends short of its text's end (a code block leaves its last line end out
        // without a copy of what may be megabytes of text); -1 for the whole text.
        qsizetype end = -1;

        QStringView view() const { return end < 0 ? QStringView(text) : QStringView(text).first(end); }
    };
    using Runs = std::vector<Run>;

    // Where the walk of a paragraph's inline tree stands: the node whose children are turned into
    // runs next, in the format it gives them.
    struct Inline {
        int node;
        int next;
        QTextCharFormat chars;
        int depth;
        // A link's words are isolated: the mark that closes them goes after its last child, in the
        // format around the link.
        bool isolated = false;
        QTextCharFormat around = {};
    };

    // Runs still to be written, and where writing stands in them. A paragraph's runs come from a
    // walk of its inline tree as they are written, so a paragraph of any length costs a step no
    // more than a part of it.
    struct Pending {
        Runs runs;
        std::vector<Inline> walk = {};
        int quoteDepth = 0;
        std::size_t run = 0;
        qsizetype at = 0;
        // The last part ended at a line end (the next starts a line of its own, not a fold).
        bool lineEnd = false;
        // Code: each part goes in a box of its own, in this format.
        bool code = false;
        QTextFrameFormat box;

        bool done() const { return run >= runs.size() && walk.empty(); }
        // What is left of runs already made (a cell's are all made at once).
        qsizetype left() const
        {
            qsizetype count = 0;
            for (std::size_t index = run; index < runs.size(); ++index)
                count += runs[index].sign ? 1 : runs[index].view().size() - (index == run ? at : 0);
            return count;
        }
    };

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
        // A table: its width in columns, the first new column of the group being written, and the
        // rest of a row whose cells were too long for one part (with the cells' nodes).
        int columns = 0;
        int group = 0;
        std::vector<Pending> rest = {};
        QList<int> restCells = {};
    };

    TextStyle textStyle(int quoteDepth) const { return quoteDepth > 0 ? m_supporting : m_body; }
    QTextCharFormat textChars(int quoteDepth) const
    {
        return assistantMarkdownChars(textStyle(quoteDepth), quoteDepth > 0 ? colourSupporting : colourBody);
    }

    qreal indent(int quoteDepth, int listDepth) const
    {
        using namespace assistant_markdown_style;
        return std::min(quoteDepth, maxIndentLevels) * quoteIndent +
               std::min(listDepth, maxIndentLevels) * listIndent;
    }

    // Whether any block is still to be written (else no new piece is started for nothing).
    bool somethingLeft() const
    {
        for (const Frame& frame : m_stack) {
            if (frame.kind == Frame::Kind::table) {
                const int nextGroup = frame.group == 0
                                          ? assistant_markdown_style::tableColumns
                                          : frame.group + assistant_markdown_style::tableColumns - 1;
                if (!frame.rest.empty() || frame.next < frame.rows.size() || nextGroup < frame.columns)
                    return true;
            } else if (frame.next < m_tree->node(frame.node).children.size()) {
                return true;
            }
        }
        return false;
    }

    bool tableGoesOn() const
    {
        if (m_stack.empty() || m_stack.back().kind != Frame::Kind::table)
            return false;
        const Frame& table = m_stack.back();
        return !table.rest.empty() || (table.next > 0 && table.next < table.rows.size());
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
            startBlock(left, textChars(quoteDepth), blockGap);
            QTextBlockFormat format = m_cursor.blockFormat();
            format.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                               QTextLength(QTextLength::PercentageLength, 100));
            format.setProperty(QTextFormat::BackgroundBrush, QBrush(m_rule));
            format.setProperty(kFillProperty, int(colourRule));
            m_cursor.setBlockFormat(format);
        } else if (name == u"table") {
            Frame table{Frame::Kind::table, index, 0, quoteDepth, parent.listDepth};
            for (int section : node.children)
                table.rows.append(m_tree->node(section).children);
            for (int row : std::as_const(table.rows))
                table.columns = std::max(table.columns, int(m_tree->node(row).children.size()));
            if (!table.rows.isEmpty() && table.columns > 0)
                m_stack.push_back(table);
        } else {
            QTextCharFormat chars = textChars(quoteDepth);
            int level = 0;
            if (name.size() == 2 && name.startsWith(u'h') && name[1].isDigit()) {
                level = name[1].digitValue();
                const int heading = std::clamp(level, 1, 3);
                chars = assistantMarkdownChars(m_headings[heading - 1], colourHeading1 + heading - 1);
            }
            startBlock(left, chars, blockGap);
            if (level > 0) {
                QTextBlockFormat heading = m_cursor.blockFormat();
                heading.setHeadingLevel(level);
                m_cursor.setBlockFormat(heading);
            }
            paragraph(index, chars, quoteDepth);
            if (name == u"p" && quoteDepth == 0 && parent.listDepth == 0 && m_pending.done()) {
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
        const QTextCharFormat chars = assistantMarkdownChars(m_body, colourBody);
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
        m_joinable = m_pending.done();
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
            QTextCharFormat format = assistantMarkdownChars(m_body, colourBody);
            format.clearProperty(QTextFormat::FontPointSize);
            format.setProperty(QTextFormat::FontPixelSize, size);
            m_joinedGap = format;
        }
        return *m_joinedGap;
    }

    // The inline content of a paragraph-like node: as much as the piece has room for now, the rest
    // a part at a time on the next steps.
    void paragraph(int index, const QTextCharFormat& chars, int quoteDepth)
    {
        const MarkdownTree::Node& node = m_tree->node(index);
        Pending text;
        text.quoteDepth = quoteDepth;
        if (node.name == u"p" || node.name.startsWith(u'h'))
            text.walk.push_back({index, 0, chars, 0});
        else
            inlineNode(index, chars, 0, text);
        m_pending = std::move(text);
        writePendingPart();
    }

    // Writes the next part of a long block: what fills the piece being written, and at least a
    // short paragraph's worth, so that a short block is never cut.
    void writePendingPart()
    {
        using namespace assistant_markdown_style;
        if (m_pending.lineEnd) {
            // The last part ended at a line end and this one goes on in the same piece.
            m_cursor.insertBlock(continuedParagraph(m_cursor, false), m_cursor.charFormat());
            m_pending.lineEnd = false;
        }
        const QTextDocument& piece = *m_cursor.document();
        const qsizetype room = LongTextView::kPieceCharacters - (piece.characterCount() - 1) + 1;
        const int lines = LongTextView::kPieceBlocks - piece.blockCount() + 1;
        writeRuns(m_pending, std::max<qsizetype>(partCharacters, room), std::max(partLines, lines));
        if (m_pending.done() && m_pending.code)
            finishCode();
    }

    // Writes `text` on at the cursor until `chars` characters or `lines` line ends are in (the
    // text then stops at the line end, or after a space near the bound, never inside a character),
    // or a step's worth of runs.
    void writeRuns(Pending& text, qsizetype chars, int lines)
    {
        using namespace assistant_markdown_style;
        int visited = 0;
        int written = 0;
        while (!text.done()) {
            if (text.run >= text.runs.size()) {
                if (visited >= inlineNodesPerStep)
                    return;
                visited += moreRuns(text, inlineRunsAtATime, inlineNodesPerStep - visited);
                continue;
            }
            if (written++ >= runsPerStep)
                return;
            const Run& run = text.runs[text.run];
            if (run.sign) {
                if (chars <= 0)
                    return;
                m_cursor.insertImage(run.chars.toImageFormat());
                --chars;
                ++text.run;
                continue;
            }
            const QStringView rest = run.view().sliced(text.at);
            // Emoji weigh more than letters (see kWideCharacterWeight): a part of them is shorter.
            qsizetype take = unitsWithinWeight(rest, chars);
            bool stop = take < rest.size();
            bool lineEnd = false;
            for (qsizetype at = 0; at < take; ++at) {
                if (rest[at] == u'\n' && --lines <= 0) {
                    take = at;
                    stop = lineEnd = true;
                    break;
                }
            }
            if (stop && !lineEnd) {
                for (qsizetype at = take; at > 0 && take - at < partSpaceSlack; --at) {
                    if (rest[at - 1].isSpace()) {
                        take = at;
                        break;
                    }
                }
                if (take > 1 && rest[take - 1].isHighSurrogate() && rest[take].isLowSurrogate())
                    --take;
            }
            if (take > 0)
                insertFoldedText(m_cursor, rest.first(take), run.chars);
            text.at += take + (lineEnd ? 1 : 0);
            chars -= layoutWeight(rest.first(take));
            if (text.at >= run.view().size()) {
                ++text.run;
                text.at = 0;
            }
            if (stop) {
                text.lineEnd = lineEnd;
                return;
            }
        }
    }

    void listItem(Frame& list, int item)
    {
        using namespace assistant_markdown_style;
        const MarkdownTree::Node& li = m_tree->node(item);
        const QTextCharFormat chars = textChars(list.quoteDepth);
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
        const QTextCharFormat chars = textChars(item.quoteDepth);
        const bool first = item.firstPart;
        item.firstPart = false;
        if (part.name == u"p") {
            if (!first)
                m_cursor.insertText(QString(QChar::LineSeparator), chars);
            paragraph(index, chars, item.quoteDepth);
        } else if (part.isText() || part.name.isEmpty() || isInline(part.name)) {
            paragraph(index, chars, item.quoteDepth);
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

    // A code block in a box filled with the code colour: its lines keep their breaks and wrap only
    // where they are wider than the reply. A long one goes on in a box of its own in each next
    // piece, the boxes meeting without a gap, so it reads as one.
    void code(int index, qreal left)
    {
        using namespace assistant_markdown_style;
        QTextFrameFormat box;
        box.setBackground(m_codeFill);
        box.setProperty(kFillProperty, int(colourCode));
        box.setPadding(0);
        box.setBorder(0);
        box.setLeftMargin(left);
        box.setTopMargin(m_first ? 0 : blockGap);
        QTextCharFormat chars = assistantMarkdownChars(m_body, colourBody);
        chars.setFontFamilies(assistantMarkdownMonospace());
        chars.setForeground(m_body.color);
        collapseStanding();
        QTextFrame* frame = m_cursor.insertFrame(box);
        m_cursor = frame->firstCursorPosition();
        // The box's padding is its lines' margins, so that a part going on in the next piece
        // has none above.
        QTextBlockFormat line;
        line.setLeftMargin(codePadding);
        line.setRightMargin(codePadding);
        line.setTopMargin(codePadding);
        m_cursor.setBlockFormat(line);
        m_cursor.setBlockCharFormat(chars);
        // Shared with the tree, not copied: the block's cost is paid a part at a time.
        QString text = m_tree->plainText(index);
        const qsizetype end = text.endsWith(u'\n') ? text.size() - 1 : -1;
        Pending lines;
        lines.runs.push_back({std::move(text), chars, false, end});
        lines.code = true;
        box.setTopMargin(0);
        lines.box = box;
        m_pending = std::move(lines);
        m_first = false;
        writePendingPart();
    }

    void finishCode()
    {
        QTextBlockFormat last = m_cursor.blockFormat();
        last.setBottomMargin(assistant_markdown_style::codePadding);
        m_cursor.setBlockFormat(last);
        m_pending = {};
        m_cursor.movePosition(QTextCursor::End);
        m_first = false;
        m_reuse = true;
    }

    // The columns of the table's group being written: the first group's, or the first column again
    // and the next ones, so that every column of a table wider than the reply can be read.
    QList<int> groupColumns(const Frame& table) const
    {
        using assistant_markdown_style::tableColumns;
        QList<int> columns;
        if (table.group > 0)
            columns.append(0);
        const int count = table.group == 0 ? tableColumns : tableColumns - 1;
        for (int column = table.group; column < std::min(table.columns, table.group + count); ++column)
            columns.append(column);
        return columns;
    }

    QTextTable* insertTable(const Frame& table, int rows, int columns, qreal gapAbove)
    {
        using namespace assistant_markdown_style;
        collapseStanding();
        QTextTableFormat format;
        if (table.columns > tableColumns) {
            // A table wider than a group goes in many tables of a group each: drawn without rules,
            // since the layout paints every cell's four edges apart, looking up the cells around
            // each, and that came to a quarter of a screen's time. Its padding keeps cells apart.
            format.setBorder(0);
            format.setBorderStyle(QTextFrameFormat::BorderStyle_None);
        } else {
            format.setBorder(1);
            format.setBorderBrush(m_rule);
            format.setProperty(kFillProperty, int(colourRule));
            format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        }
        format.setBorderCollapse(true);
        format.setCellSpacing(0);
        format.setCellPadding(cellPadding);
        format.setLeftMargin(indent(table.quoteDepth, table.listDepth));
        format.setTopMargin(m_first ? 0 : gapAbove);
        return m_cursor.insertTable(rows, columns, format);
    }

    // Writes up to tableCellPart characters of `text` into a cell, aligned as the cell asks.
    void writeCell(QTextTable* grid, int row, int column, int cell, Pending& text)
    {
        QTextCursor saved = m_cursor;
        m_cursor = grid->cellAt(row, column).firstCursorPosition();
        const QString align =
            cell >= 0 ? m_tree->node(cell).attribute(QStringLiteral("align")).value_or(QString()) : QString();
        if (!align.isEmpty()) {
            QTextBlockFormat aligned = m_cursor.blockFormat();
            aligned.setAlignment(align == u"right"    ? Qt::AlignRight
                                 : align == u"center" ? Qt::AlignHCenter
                                                      : Qt::AlignLeft);
            m_cursor.setBlockFormat(aligned);
        }
        writeRuns(text, assistant_markdown_style::tableCellPart, std::numeric_limits<int>::max());
        m_cursor = saved;
    }

    // A table goes in parts: the rows of one group of columns at a time (a table no wider than a
    // group as it always was), a few dozen rows or a few thousand characters to a part, and a row
    // with a cell longer than a part on its own, its cells going on in rows of the next parts.
    void tableRowsPiece(Frame& table)
    {
        using namespace assistant_markdown_style;
        const QList<int> columns = groupColumns(table);
        if (!table.rest.empty()) {
            QTextTable* grid = insertTable(table, 1, int(columns.size()), 0);
            for (int c = 0; c < columns.size(); ++c)
                writeCell(grid, 0, c, table.restCells[c], table.rest[std::size_t(c)]);
            if (std::all_of(table.rest.begin(), table.rest.end(),
                            [](const Pending& p) { return p.done(); })) {
                table.rest.clear();
                table.restCells.clear();
            }
            m_cursor.movePosition(QTextCursor::End);
            m_first = false;
            m_reuse = true;
            return;
        }
        if (table.next >= table.rows.size()) {
            const int nextGroup = table.group == 0 ? tableColumns : table.group + tableColumns - 1;
            if (nextGroup >= table.columns) {
                m_stack.pop_back();
                return;
            }
            table.group = nextGroup;
            table.next = 0;
            return;
        }
        const int first = table.next;
        std::vector<std::vector<Pending>> rows;
        qsizetype characters = 0;
        bool split = false;
        const int rowsInPart = std::clamp(tableCells / int(columns.size()), 1, tableRows);
        while (table.next < table.rows.size() && int(rows.size()) < rowsInPart && characters < tablePart) {
            const QList<int>& cells = m_tree->node(table.rows[table.next]).children;
            std::vector<Pending> row(std::size_t(columns.size()));
            bool longCell = false;
            qsizetype rowCharacters = 0;
            for (int c = 0; c < columns.size(); ++c) {
                if (columns[c] >= cells.size())
                    continue;
                const MarkdownTree::Node& cell = m_tree->node(cells[columns[c]]);
                QTextCharFormat chars = textChars(table.quoteDepth);
                if (cell.name == u"th")
                    chars.setFontWeight(QFont::DemiBold);
                for (int child : cell.children)
                    inlineRuns(child, chars, 0, table.quoteDepth, row[std::size_t(c)].runs);
                const qsizetype length = row[std::size_t(c)].left();
                longCell = longCell || length > tableCellPart;
                rowCharacters += std::min<qsizetype>(length, tableCellPart);
            }
            // A row too long to share a part starts one of its own.
            if (!rows.empty() && (longCell || characters + rowCharacters > tablePart))
                break;
            rows.push_back(std::move(row));
            characters += rowCharacters;
            ++table.next;
            if (longCell) {
                split = true;
                break;
            }
        }
        QTextTable* grid =
            insertTable(table, int(rows.size()), int(columns.size()), first == 0 ? blockGap : 0);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const QList<int>& cells = m_tree->node(table.rows[first + int(r)]).children;
            for (int c = 0; c < columns.size(); ++c)
                writeCell(grid, int(r), c, columns[c] < cells.size() ? cells[columns[c]] : -1,
                          rows[r][std::size_t(c)]);
        }
        if (split) {
            const QList<int>& cells = m_tree->node(table.rows[table.next - 1]).children;
            table.rest = std::move(rows.back());
            for (int column : columns)
                table.restCells.append(column < cells.size() ? cells[column] : -1);
        }
        m_cursor.movePosition(QTextCursor::End);
        m_first = false;
        m_reuse = true;
    }

    // The runs of an inline node (and all below it) in order, in `chars` as the node changes it.
    void inlineRuns(int index, const QTextCharFormat& chars, int depth, int quoteDepth, Runs& out)
    {
        Pending all;
        all.quoteDepth = quoteDepth;
        inlineNode(index, chars, depth, all);
        while (!all.walk.empty())
            moreRuns(all, std::numeric_limits<std::size_t>::max(), std::numeric_limits<int>::max());
        out.insert(out.end(), std::make_move_iterator(all.runs.begin()),
                   std::make_move_iterator(all.runs.end()));
    }

    // Drops the runs written and walks the inline tree on until `runs` more runs are made or
    // `nodes` nodes are visited; returns how many nodes it visited.
    int moreRuns(Pending& text, std::size_t runs, int nodes)
    {
        text.runs.erase(text.runs.begin(), text.runs.begin() + std::ptrdiff_t(text.run));
        text.run = 0;
        const std::size_t before = text.runs.size();
        int visited = 0;
        while (!text.walk.empty() && text.runs.size() - before < runs && visited < nodes) {
            Inline& top = text.walk.back();
            const QList<int>& children = m_tree->node(top.node).children;
            if (top.next >= children.size()) {
                if (top.isolated)
                    text.runs.push_back({QString(kPopIsolate), top.around});
                text.walk.pop_back();
                continue;
            }
            const int child = children[top.next++];
            const QTextCharFormat chars = top.chars;
            inlineNode(child, chars, top.depth, text);
            ++visited;
        }
        return std::max(visited, 1);
    }

    // An inline node: its runs when it is text, a break or an image, else its children next in
    // the walk, in `chars` as the node changes it.
    void inlineNode(int index, QTextCharFormat chars, int depth, Pending& text)
    {
        Runs& out = text.runs;
        const int quoteDepth = text.quoteDepth;
        const MarkdownTree::Node& node = m_tree->node(index);
        if (node.isText()) {
            out.push_back({QString(node.text).replace(u'\n', QChar::LineSeparator), chars});
            return;
        }
        const QString& name = node.name;
        if (depth >= assistant_markdown_style::maxInlineDepth) {
            QString flat = m_tree->plainText(index).replace(u'\n', QChar::LineSeparator);
            if (name == u"a")
                flat = kFirstStrongIsolate + flat + kPopIsolate;
            out.push_back({std::move(flat), chars});
            return;
        }
        if (name == u"br" || name == u"softbr") {
            out.push_back({QString(QChar::LineSeparator), chars});
            return;
        }
        if (name == u"img") {
            image(index, chars, quoteDepth, out);
            return;
        }
        if (name == u"a") {
            if (node.children.isEmpty())
                return;
            const QTextCharFormat around = chars;
            // Without a handler, or going nowhere it could open, a link looks and acts like the
            // text around it.
            if (m_view.m_onTapLink) {
                const int number = linkNumber(index);
                if (m_view.m_links[number].destination) {
                    const QTextCharFormat link = m_link.charFormat();
                    chars.setForeground(link.foreground());
                    chars.setProperty(kInkProperty, int(colourLink));
                    chars.setFontUnderline(m_link.underline);
                    chars.setAnchor(true);
                    chars.setAnchorHref(AssistantMarkdown::linkAnchor(number));
                }
            }
            // The link's words are isolated, so that a direction mark inside them cannot reorder
            // the text after the link.
            out.push_back({QString(kFirstStrongIsolate), around});
            text.walk.push_back({index, 0, chars, depth + 1, true, around});
            return;
        }
        if (name == u"strong") {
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
            chars.setProperty(kFillProperty, int(colourCode));
        }
        if (!node.children.isEmpty())
            text.walk.push_back({index, 0, chars, depth + 1});
    }

    // A link's number, taken once per link of the tree however often its text is written.
    int linkNumber(int index)
    {
        if (const auto known = m_linkNumbers.constFind(index); known != m_linkNumbers.cend())
            return *known;
        const MarkdownTree::Node& node = m_tree->node(index);
        const int number = int(m_view.m_links.size());
        Link link{m_tree->plainText(index), node.attribute(QStringLiteral("href")),
                  node.attribute(QStringLiteral("title"))};
        if (link.href)
            link.destination = m_view.m_linkDestination ? m_view.m_linkDestination(*link.href)
                                                        : AssistantMarkdown::webDestination(*link.href);
        m_view.m_links.append(std::move(link));
        m_linkNumbers.insert(index, number);
        return number;
    }

    void image(int index, const QTextCharFormat& around, int quoteDepth, Runs& out)
    {
        const MarkdownTree::Node& node = m_tree->node(index);
        const QString src = node.attribute(QStringLiteral("src")).value_or(QString());
        const std::optional<QString> title = node.attribute(QStringLiteral("title"));
        const std::optional<QString> alt = node.attribute(QStringLiteral("alt"));
        if (!m_view.m_imageBuilder) {
            QString shown = alt.value_or(QString());
            if (shown.isEmpty())
                shown = title.value_or(QString());
            if (shown.isEmpty())
                shown = m_imageFallback;
            QTextCharFormat described = assistantMarkdownChars(m_supporting, colourSupporting);
            described.setFontWeight(around.fontWeight());
            out.push_back({shown, described});
            return;
        }
        int number = m_imageNumbers.value(index, -1);
        if (number < 0) {
            number = int(m_view.m_images.size());
            m_view.m_images.append(m_view.m_imageBuilder(src, title, alt));
            m_imageNumbers.insert(index, number);
        }
        const ImageAnchor& anchor = m_view.m_images[number];
        const bool enabled = bool(anchor.activate);
        QTextCharFormat label = textStyle(quoteDepth).withWeight(QFont::Medium).charFormat();
        label.setForeground(enabled ? m_primary : m_disabled);
        label.setProperty(kInkProperty, int(enabled ? colourPrimary : colourDisabled));
        if (enabled) {
            label.setAnchor(true);
            label.setAnchorHref(AssistantMarkdown::imageAnchor(number));
        }
        QTextImageFormat sign;
        sign.merge(label);
        sign.setName(
            QString::fromLatin1(enabled ? kAssistantMarkdownImageSign : kAssistantMarkdownImageSignDisabled));
        sign.setWidth(assistant_markdown_style::imageSign);
        sign.setHeight(assistant_markdown_style::imageSign);
        sign.setVerticalAlignment(QTextCharFormat::AlignMiddle);
        out.push_back({QString(), sign, true});
        // The label comes from the reply too: isolated like a link's words.
        out.push_back({QStringLiteral("\u00a0") + kFirstStrongIsolate + anchor.label + kPopIsolate, label});
    }

    AssistantMarkdown& m_view;
    std::shared_ptr<const MarkdownTree> m_tree;
    QTextCursor m_cursor;
    std::vector<Frame> m_stack;
    // What is left of a long block, written a part at a time.
    Pending m_pending;
    QHash<int, int> m_linkNumbers;
    QHash<int, int> m_imageNumbers;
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

AssistantMarkdown::Writer::Writer(AssistantMarkdown& view, std::shared_ptr<const MarkdownTree> tree)
    : m_impl(std::make_unique<Impl>(view, std::move(tree)))
{
}

AssistantMarkdown::Writer::~Writer() = default;

bool AssistantMarkdown::Writer::done() const
{
    return m_impl->done();
}

bool AssistantMarkdown::Writer::atBlockStart() const
{
    return m_impl->atBlockStart();
}

void AssistantMarkdown::Writer::continueIn(QTextDocument* text)
{
    m_impl->continueIn(text);
}

void AssistantMarkdown::Writer::step()
{
    m_impl->step();
}

} // namespace velk
