// Pieces of a long text far from the screen keep only their text and formats: how many documents
// stay alive, and that a piece written again, the text, a selection, Copy and Tab read the same.

#include "design_test_support.h"

#include "core/widgets/growing_text_view.h"
#include "core/widgets/long_text_snapshot.h"
#include "core/widgets/long_text_view.h"

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

using namespace velk;

namespace {

QTextFormat bare(QTextFormat format)
{
    format.clearProperty(QTextFormat::ObjectIndex);
    return format;
}

// Where a block stands: its frames from the root down, and the cell of each table on the way.
QString blockPlace(const QTextBlock& block)
{
    QString place;
    QTextCursor at(block);
    for (QTextFrame* frame = at.currentFrame(); frame && frame->parentFrame(); frame = frame->parentFrame()) {
        if (auto* table = qobject_cast<QTextTable*>(frame)) {
            const QTextTableCell cell = table->cellAt(block.position());
            place += QStringLiteral("table %1x%2 cell %3,%4 span %5,%6/")
                         .arg(table->rows())
                         .arg(table->columns())
                         .arg(cell.row())
                         .arg(cell.column())
                         .arg(cell.rowSpan())
                         .arg(cell.columnSpan());
        } else {
            place += QStringLiteral("frame/");
        }
    }
    return place;
}

// The same characters at the same positions, in the same paragraphs, formats, frames, cells and lists.
void expectSameDocument(const QTextDocument& written, const QTextDocument& original)
{
    EXPECT_EQ(written.toRawText(), original.toRawText());
    EXPECT_EQ(written.toHtml(), original.toHtml());
    EXPECT_EQ(bare(written.rootFrame()->frameFormat()), bare(original.rootFrame()->frameFormat()));
    ASSERT_EQ(written.blockCount(), original.blockCount());
    for (QTextBlock one = written.begin(), other = original.begin(); one.isValid() && other.isValid();
         one = one.next(), other = other.next()) {
        const int number = other.blockNumber();
        EXPECT_EQ(one.position(), other.position()) << number;
        EXPECT_EQ(bare(one.blockFormat()), bare(other.blockFormat())) << number;
        EXPECT_EQ(bare(one.charFormat()), bare(other.charFormat())) << number;
        EXPECT_EQ(blockPlace(one), blockPlace(other)) << number;
        ASSERT_EQ(one.textList() != nullptr, other.textList() != nullptr) << number;
        if (other.textList()) {
            EXPECT_EQ(one.textList()->itemNumber(one), other.textList()->itemNumber(other)) << number;
            EXPECT_EQ(bare(one.textList()->format()), bare(other.textList()->format())) << number;
        }
        auto runs = [](const QTextBlock& block) {
            QList<std::pair<int, QTextFormat>> found;
            for (auto at = block.begin(); !at.atEnd(); ++at)
                found.append({at.fragment().length(), at.fragment().charFormat()});
            return found;
        };
        EXPECT_EQ(runs(one), runs(other)) << number;
    }
}

// A piece as the Markdown writer makes them: headings, links, a fold, a list, a code box, a table
// with joined cells and a box inside a cell, an image, no-break spaces and line breaks.
void writeRichPiece(QTextDocument& text)
{
    QTextFrameFormat root = text.rootFrame()->frameFormat();
    root.setTopMargin(14);
    text.rootFrame()->setFrameFormat(root);
    QTextCursor cursor(&text);
    QTextBlockFormat heading;
    heading.setBottomMargin(6);
    cursor.setBlockFormat(heading);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText(QStringLiteral("A heading"), bold);
    QTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref(QStringLiteral("link:1"));
    link.setForeground(Qt::blue);
    cursor.insertBlock(QTextBlockFormat());
    cursor.insertText(QStringLiteral("Text with "));
    cursor.insertText(QStringLiteral("a link"), link);
    cursor.insertText(QStringLiteral(" and\u00a0a no-break space\u2028and a line break"), QTextCharFormat());
    QTextBlockFormat fold;
    fold.setProperty(kFoldedParagraphProperty, true);
    cursor.insertBlock(fold);
    cursor.insertText(QStringLiteral("that goes on after a fold"));
    cursor.insertBlock(QTextBlockFormat());
    cursor.insertText(QStringLiteral("first point"));
    QTextListFormat bullets;
    bullets.setStyle(QTextListFormat::ListDisc);
    bullets.setIndent(2);
    cursor.createList(bullets);
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("second point"));
    cursor.insertBlock(QTextBlockFormat());
    QTextFrameFormat box;
    box.setBackground(Qt::lightGray);
    box.setPadding(6);
    QTextFrame* code = cursor.insertFrame(box);
    cursor.insertText(QStringLiteral("for item in items:"));
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("    print(item)"));
    cursor.setPosition(code->lastPosition() + 1);
    cursor.insertText(QStringLiteral("Before the table"));
    QTextTableFormat grid;
    grid.setBorder(1);
    grid.setCellPadding(3);
    QTextTable* table = cursor.insertTable(3, 3, grid);
    table->mergeCells(1, 0, 1, 2);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QTextTableCell cell = table->cellAt(row, column);
            if (cell.row() != row || cell.column() != column)
                continue;
            QTextCursor inside = cell.firstCursorPosition();
            inside.insertText(QStringLiteral("cell %1,%2").arg(row).arg(column),
                              row == 0 ? bold : QTextCharFormat());
        }
    }
    QTextTableCell shaded = table->cellAt(2, 2);
    QTextTableCellFormat fill = shaded.format().toTableCellFormat();
    fill.setBackground(Qt::yellow);
    shaded.setFormat(fill);
    QTextCursor inCell = table->cellAt(2, 1).lastCursorPosition();
    inCell.insertBlock();
    QTextFrame* inner = inCell.insertFrame(box);
    inCell.insertText(QStringLiteral("code in a cell"));
    Q_UNUSED(inner);
    cursor.setPosition(table->lastPosition() + 1);
    cursor.insertText(QStringLiteral("After the table "));
    QTextImageFormat image;
    image.setName(QStringLiteral("sign:image"));
    image.setWidth(16);
    image.setHeight(16);
    cursor.insertImage(image);
    cursor.insertText(QStringLiteral(" the end."));
}

// A page that scrolls, with a button above and below the text.
struct KeptPiecesWindow {
    QWidget window;
    QPushButton* before = new QPushButton(QStringLiteral("Before"));
    QScrollArea* area = new QScrollArea;
    LongTextView* view = new LongTextView;
    QPushButton* after = new QPushButton(QStringLiteral("After"));

    KeptPiecesWindow()
    {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(view);
        column->addStretch(1);
        area->setWidgetResizable(true);
        area->setWidget(content);
        area->setFocusPolicy(Qt::NoFocus);
        auto* outer = new QVBoxLayout(&window);
        outer->addWidget(before);
        outer->addWidget(area);
        outer->addWidget(after);
        window.resize(420, 400);
    }
    void show()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        QApplication::processEvents();
    }
    void scrollTo(int value)
    {
        area->verticalScrollBar()->setValue(value);
        QApplication::processEvents();
    }
    static void press(int key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
        QApplication::processEvents();
    }
};

constexpr int kBlocks = 6000;
constexpr int kLinkEvery = 50;

QString keptBlock(int index)
{
    QString text = QStringLiteral("Block %1 of a long text that runs over many pieces.").arg(index);
    if (index % kLinkEvery == 0)
        text += QStringLiteral(" link %1").arg(index);
    return text;
}

// Blocks over many pieces, every fiftieth ending in a link.
void writeKeptText(LongTextView& view)
{
    QStringList texts;
    for (int i = 0; i < kBlocks; ++i)
        texts.append(QStringLiteral("Block %1 of a long text that runs over many pieces.").arg(i));
    view.setBlocks(texts);
    int seen = 0;
    for (int piece = 0; piece < view.pieceCount(); ++piece) {
        for (QTextBlock block = view.piece(piece)->begin(); block.isValid(); block = block.next(), ++seen) {
            if (seen % kLinkEvery != 0)
                continue;
            QTextCursor end(block);
            end.movePosition(QTextCursor::EndOfBlock);
            QTextCharFormat anchor;
            anchor.setAnchor(true);
            anchor.setAnchorHref(QString::number(seen));
            end.insertText(QStringLiteral(" "));
            end.insertText(QStringLiteral("link %1").arg(seen), anchor);
        }
    }
    view.piecesChanged(0);
    view.setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::TextSelectableByMouse |
                                 Qt::TextSelectableByKeyboard);
}

// However far the text is scrolled, only the pieces within a few screens keep a document.
constexpr int kMostDocuments = 10;

} // namespace

TEST(LongTextSnapshot, APieceWrittenAgainFromWhatItKeptIsTheSame)
{
    QTextDocument original;
    original.setDocumentMargin(0);
    writeRichPiece(original);
    ASSERT_GT(original.rootFrame()->childFrames().size(), 1);
    const LongTextSnapshot kept = LongTextSnapshot::take(original);
    std::unique_ptr<QTextDocument> written(original.clone());
    written->clear();
    // A clone leaves the margin out; the view sets every piece up with its own.
    written->setDocumentMargin(original.documentMargin());
    kept.writeInto(*written);
    expectSameDocument(*written, original);

    EXPECT_EQ(kept.characterCount(), original.characterCount());
    EXPECT_EQ(kept.blockCount(), original.blockCount());
    EXPECT_EQ(kept.unfoldedText(), unfoldedText(original));
    EXPECT_EQ(kept.unfoldedText(12, 60), unfoldedText(original, 12, 60));
    // A table reads as rows of tab-separated cells, a joined cell once.
    EXPECT_TRUE(unfoldedText(original).contains(
        u"\ncell 0,0\tcell 0,1\tcell 0,2\ncell 1,0\tcell 1,2\ncell 2,0\tcell 2,1\n"_qs))
        << unfoldedText(original).toStdString();
    const int row1 = int(original.toPlainText().indexOf(u"cell 1,0"_qs));
    EXPECT_EQ(kept.unfoldedText(row1, row1 + 17), u"cell 1,0\tcell 1,2"_qs);
    EXPECT_EQ(kept.unfoldedText(row1, row1 + 17), unfoldedText(original, row1, row1 + 17));
    EXPECT_FALSE(kept.continuesParagraph());
    const int linkBlock = original.findBlock(original.toPlainText().indexOf(u"a link"_qs)).blockNumber();
    EXPECT_EQ(kept.blockAt(original.toPlainText().indexOf(u"a link"_qs)), linkBlock);
    const std::vector<LongTextSnapshot::Anchor> anchors = kept.anchorsIn(linkBlock);
    ASSERT_EQ(anchors.size(), 1U);
    EXPECT_EQ(anchors.front().href, u"link:1"_qs);
    EXPECT_EQ(kept.text(anchors.front().start, anchors.front().end), u"a link"_qs);
}

// Pieces of one text keep their formats once between them, and links of one style share one format
// whatever their addresses; each piece is still written again as it was.
TEST(LongTextSnapshot, PiecesOfOneTextShareTheirFormats)
{
    const auto formats = std::make_shared<LongTextFormats>();
    QTextDocument first;
    first.setDocumentMargin(0);
    writeRichPiece(first);
    const LongTextSnapshot one = LongTextSnapshot::take(first, formats);
    const int shared = formats->size();
    ASSERT_GT(shared, 4);
    QTextDocument second;
    second.setDocumentMargin(0);
    writeRichPiece(second);
    const LongTextSnapshot two = LongTextSnapshot::take(second, formats);
    EXPECT_EQ(formats->size(), shared);
    EXPECT_EQ(&two.formats(), &one.formats());

    QTextDocument links;
    links.setDocumentMargin(0);
    QTextCursor cursor(&links);
    QTextCharFormat link;
    link.setAnchor(true);
    link.setForeground(Qt::blue);
    constexpr int kLinks = 100;
    for (int i = 0; i < kLinks; ++i) {
        link.setAnchorHref(QStringLiteral("link:%1").arg(i));
        cursor.insertText(QStringLiteral("l%1").arg(i), link);
        // Every tenth link's words change style half way: one link over two runs.
        if (i % 10 == 0) {
            QTextCharFormat bold = link;
            bold.setFontWeight(QFont::Bold);
            cursor.insertText(QStringLiteral("b"), bold);
        }
        cursor.insertText(QStringLiteral(" "), QTextCharFormat());
    }
    const LongTextSnapshot kept = LongTextSnapshot::take(links, formats);
    EXPECT_LE(formats->size(), shared + 3);
    const std::vector<LongTextSnapshot::Anchor> anchors = kept.anchorsIn(0);
    ASSERT_EQ(anchors.size(), std::size_t(kLinks));
    for (int i = 0; i < kLinks; ++i) {
        EXPECT_EQ(anchors[std::size_t(i)].href, QStringLiteral("link:%1").arg(i));
        EXPECT_EQ(kept.text(anchors[std::size_t(i)].start, anchors[std::size_t(i)].end),
                  QStringLiteral("l%1").arg(i) + (i % 10 == 0 ? QStringLiteral("b") : QString()));
    }

    for (const auto& [snapshot, original] : {std::pair{&two, &second}, std::pair{&kept, &links}}) {
        std::unique_ptr<QTextDocument> written(original->clone());
        written->clear();
        written->setDocumentMargin(original->documentMargin());
        snapshot->writeInto(*written);
        expectSameDocument(*written, *original);
    }
}

// Scrolled from the top to the end and back, a text of about fifty pieces keeps no more than a few
// documents; its text, a selection over pieces without one, Copy and Ctrl+A read the same as the
// text that went in, and reading them writes no piece again.
TEST(LongTextView, FarPiecesKeepNoDocumentAndReadTheSame)
{
    KeptPiecesWindow shown;
    LongTextView* view = shown.view;
    writeKeptText(*view);
    QStringList blocks;
    for (int i = 0; i < kBlocks; ++i)
        blocks.append(keptBlock(i));
    const QString whole = blocks.join(u'\n');
    ASSERT_GT(view->pieceCount(), 40);
    // Where each piece starts in the text, read before any is dropped.
    QList<int> starts;
    for (int piece = 0, at = 0; piece < view->pieceCount(); ++piece) {
        starts.append(at);
        at += view->piece(piece)->characterCount();
    }
    shown.show();
    EXPECT_LE(view->documentCount(), kMostDocuments);

    QScrollBar* bar = shown.area->verticalScrollBar();
    int most = 0;
    for (int value = 0; value <= bar->maximum(); value += shown.area->viewport()->height()) {
        shown.scrollTo(value);
        most = std::max(most, view->documentCount());
    }
    shown.scrollTo(bar->maximum());
    shown.scrollTo(bar->maximum() / 2);
    most = std::max(most, view->documentCount());
    EXPECT_LE(most, kMostDocuments);
    const int kept = view->documentCount();
    // The kept pieces share their formats: a few for the whole text, not a few a piece or one a link.
    EXPECT_GT(view->keptFormatCount(), 0);
    EXPECT_LE(view->keptFormatCount(), 8);

    EXPECT_EQ(view->toPlainText(), whole);
    EXPECT_EQ(view->characterCount(), whole.size() - (view->pieceCount() - 1));
    const LongTextView::Spot from{1, 5};
    const LongTextView::Spot to{view->pieceCount() - 3, 7};
    view->setSelection(from, to);
    const QString expected = whole.mid(starts[from.piece] + from.position,
                                       starts[to.piece] + to.position - starts[from.piece] - from.position);
    EXPECT_EQ(view->selectedText(), expected);
    view->copy();
    EXPECT_EQ(QApplication::clipboard()->text(), expected);
    view->selectAll();
    EXPECT_EQ(view->selectedText(), whole);
    EXPECT_EQ(view->documentCount(), kept);
}

// Tab walks the links from piece to piece as before: the pieces it passes keep no document, and
// the piece it marks a link in comes back with its view.
TEST(LongTextView, TabWalksLinksOfPiecesWithoutADocument)
{
    KeptPiecesWindow shown;
    LongTextView* view = shown.view;
    writeKeptText(*view);
    shown.show();
    shown.before->setFocus(Qt::OtherFocusReason);
    int most = 0;
    for (int link = 0; link < 40; ++link) {
        shown.press(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), view) << link;
        EXPECT_EQ(view->focusedLinkText(), QStringLiteral("link %1").arg(link * kLinkEvery));
        most = std::max(most, view->documentCount());
    }
    EXPECT_LE(most, kMostDocuments);
    // From the last piece back: Shift+Tab finds the link before without writing the ones between.
    shown.scrollTo(shown.area->verticalScrollBar()->maximum());
    for (int link = 38; link >= 30; --link) {
        shown.press(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(view->focusedLinkText(), QStringLiteral("link %1").arg(link * kLinkEvery));
    }
    EXPECT_LE(view->documentCount(), kMostDocuments);
}

// A restyle reaches the pieces that kept no document when they come back near the screen.
TEST(LongTextView, APieceWithoutADocumentTakesTheRestyleWhenItComesBack)
{
    KeptPiecesWindow shown;
    LongTextView* view = shown.view;
    writeKeptText(*view);
    shown.show();
    view->restylePieces([](QTextDocument& text) {
        QTextCursor all(&text);
        all.select(QTextCursor::Document);
        QTextCharFormat red;
        red.setForeground(Qt::red);
        all.mergeCharFormat(red);
    });
    ASSERT_GT(view->piecesOwingRestyle(), view->pieceCount() / 2);
    shown.scrollTo(shown.area->verticalScrollBar()->maximum() / 2);
    const QList<LongTextPiece*> views = view->pieceViews();
    ASSERT_FALSE(views.isEmpty());
    for (LongTextPiece* piece : views) {
        const QTextBlock first = piece->document()->firstBlock();
        EXPECT_EQ(first.begin().fragment().charFormat().foreground().color(), QColor(Qt::red));
    }
    EXPECT_LE(view->documentCount(), kMostDocuments);
}
