#include "design_test_support.h"

#include "core/widgets/long_text_view.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

#include <memory>

#include <gtest/gtest.h>

using namespace velk;

namespace {

// A page that scrolls, as the reader, the conversation and the wisdom cards have one.
struct LongTextPage {
    QScrollArea area;
    LongTextView* view = new LongTextView;

    explicit LongTextPage(int width = 400, int height = 300)
    {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(view);
        column->addStretch(1);
        area.setWidgetResizable(true);
        area.setWidget(content);
        area.resize(width, height);
    }
    void show()
    {
        area.show();
        QApplication::processEvents();
    }
    void scrollTo(int value)
    {
        area.verticalScrollBar()->setValue(value);
        QApplication::processEvents();
    }
};

QString longTextParagraphs(int count)
{
    QStringList paragraphs;
    for (int i = 0; i < count; ++i)
        paragraphs.append(QStringLiteral("Paragraph %1 of a long text, with a few words in it.").arg(i));
    return paragraphs.join(u'\n');
}

} // namespace

// Streamed text lands in pieces of bounded size, each new piece starting at a line end, a space or
// (for one endless word) anywhere; nothing is lost or doubled on the way.
TEST(LongTextView, StreamedTextGoesIntoBoundedPieces)
{
    const struct {
        const char* what;
        QString text;
        qsizetype chunk;
    } cases[] = {
        {"lines in small deltas", longTextParagraphs(2000), 37},
        {"lines in large deltas", longTextParagraphs(2000), 9000},
        {"one line of words", QStringLiteral("word ").repeated(20000), 4096},
        {"one line without spaces", QString(50000, u'x'), 4096},
        {"line ends only", QString(10000, u'\n'), 333},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LongTextView view;
        for (qsizetype at = 0; at < c.text.size(); at += c.chunk)
            view.appendPlainText(QStringView(c.text).mid(at, c.chunk));
        EXPECT_GT(view.pieceCount(), 1);
        for (int piece = 0; piece < view.pieceCount(); ++piece) {
            EXPECT_LE(view.piece(piece)->characterCount(),
                      LongTextView::kPieceCharacters + 2 * kFoldedParagraph);
            for (QTextBlock block = view.piece(piece)->begin(); block.isValid(); block = block.next())
                EXPECT_LE(block.length() - 1, kFoldedParagraph);
        }
        // Folds and piece ends are paragraph ends; the characters are those that arrived.
        QString arrived = c.text;
        EXPECT_EQ(view.toPlainText().remove(u'\n'), arrived.remove(u'\n'));
        EXPECT_GE(view.toPlainText().count(u'\n'), c.text.count(u'\n'));
    }
}

// A long text in a page costs what is on screen: only the pieces in and near the view are laid
// out and have views, scrolling moves them along, and a resize lays out only those.
TEST(LongTextView, OnlyThePiecesNearTheScreenAreLaidOut)
{
    LongTextPage page;
    page.view->appendPlainText(longTextParagraphs(6000));
    page.show();
    const int pieces = page.view->pieceCount();
    ASSERT_GT(pieces, 50);
    const QList<LongTextPiece*> first = page.view->pieceViews();
    EXPECT_GE(first.size(), 1);
    EXPECT_LE(first.size(), 3);
    EXPECT_EQ(page.view->pieceView(0), first.first());
    EXPECT_GT(page.view->height(), 20 * page.area.viewport()->height());
    EXPECT_EQ(page.view->height(), page.view->heightForWidth(page.view->width()));

    // Halfway down: the pieces there are shown with their text, the first ones dropped (a piece
    // holding the focus would stay).
    page.area.setFocus();
    page.scrollTo(page.area.verticalScrollBar()->maximum() / 2);
    const QList<LongTextPiece*> middle = page.view->pieceViews();
    EXPECT_LE(middle.size(), 4);
    EXPECT_EQ(page.view->pieceView(0), nullptr);
    const QRect shown(page.view->mapFrom(page.area.viewport(), QPoint(0, 0)), page.area.viewport()->size());
    bool covered = false;
    for (LongTextPiece* view : middle) {
        EXPECT_TRUE(view->isVisible());
        EXPECT_EQ(view->document()->textWidth(), page.view->width());
        covered = covered || view->geometry().contains(shown.center());
    }
    EXPECT_TRUE(covered);

    // A resize measures the pieces near the screen at the new width and scales the rest (the page
    // settles over a few placings, as the scaled heights move the scroll range, so a few more are
    // laid out on the way).
    page.area.resize(300, 300);
    QApplication::processEvents();
    int laidOutAtNewWidth = 0;
    for (int piece = 0; piece < pieces; ++piece)
        laidOutAtNewWidth += qRound(page.view->piece(piece)->textWidth()) == page.view->width();
    EXPECT_GE(laidOutAtNewWidth, 1);
    EXPECT_LT(laidOutAtNewWidth, pieces / 4);
    EXPECT_EQ(page.view->height(), page.view->heightForWidth(page.view->width()));
    EXPECT_LE(page.view->pieceViews().size(), 4);

    // The end is reachable and shows the last words.
    page.scrollTo(page.area.verticalScrollBar()->maximum());
    LongTextPiece* last = page.view->pieceView(pieces - 1);
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->isVisible());
    EXPECT_TRUE(last->document()->toPlainText().endsWith(
        QStringLiteral("Paragraph 5999 of a long text, with a few words in it.")));
}

// Blocks given whole keep their formats, piece after piece, and anchors tapped in any piece reach
// the view's owner.
TEST(LongTextView, BlocksKeepTheirFormatsAndAnchorsReachTheOwner)
{
    LongTextPage page;
    QStringList blocks;
    for (int i = 0; i < 3000; ++i)
        blocks.append(QStringLiteral("Block %1 of the text.").arg(i));
    QTextBlockFormat gap;
    gap.setBottomMargin(12);
    page.view->setBlocks(blocks, gap, QTextBlockFormat());
    ASSERT_GT(page.view->pieceCount(), 5);
    int count = 0;
    for (int piece = 0; piece < page.view->pieceCount(); ++piece) {
        for (QTextBlock block = page.view->piece(piece)->begin(); block.isValid(); block = block.next()) {
            EXPECT_EQ(block.text(), blocks[count]);
            EXPECT_EQ(block.blockFormat().bottomMargin(), count + 1 == blocks.size() ? 0 : 12);
            ++count;
        }
    }
    EXPECT_EQ(count, blocks.size());

    // An anchor far down.
    QTextDocument* last = page.view->piece(page.view->pieceCount() - 1);
    QTextCursor end(last);
    end.movePosition(QTextCursor::End);
    QTextCharFormat anchor;
    anchor.setAnchor(true);
    anchor.setAnchorHref(QStringLiteral("far"));
    end.insertText(QStringLiteral(" tap"), anchor);
    page.view->piecesChanged(page.view->pieceCount() - 1);
    page.view->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::TextSelectableByMouse);
    QStringList tapped;
    QObject::connect(page.view, &LongTextView::anchorActivated,
                     [&](const QString& href) { tapped.append(href); });
    page.show();
    page.scrollTo(page.area.verticalScrollBar()->maximum());
    LongTextPiece* shown = page.view->pieceView(page.view->pieceCount() - 1);
    ASSERT_NE(shown, nullptr);
    QTextCursor onAnchor(shown->document());
    onAnchor.movePosition(QTextCursor::End);
    onAnchor.movePosition(QTextCursor::Left);
    QTest::mouseClick(shown->viewport(), Qt::LeftButton, {}, shown->cursorRect(onAnchor).center());
    EXPECT_EQ(tapped, QStringList{QStringLiteral("far")});
}
