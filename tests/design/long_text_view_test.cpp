#include "design_test_support.h"

#include "core/widgets/long_text_view.h"

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <utility>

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

// The longest run of combining marks in a paragraph.
int longestMarkRun(const QString& text)
{
    int longest = 0;
    int run = 0;
    for (const QChar c : text) {
        const QChar::Category category = c.category();
        run = category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
                      category == QChar::Mark_Enclosing
                  ? run + 1
                  : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// Every piece of the view holds a bounded text: so many characters, paragraphs no longer than a
// fold, no long run of combining marks, no character cut in halves.
void expectBoundedPieces(const LongTextView& view)
{
    for (int piece = 0; piece < view.pieceCount(); ++piece) {
        EXPECT_LE(view.piece(piece)->characterCount(), LongTextView::kPieceCharacters + 2 * kFoldedParagraph);
        for (QTextBlock block = view.piece(piece)->begin(); block.isValid(); block = block.next()) {
            EXPECT_LE(block.length() - 1, kFoldedParagraph);
            EXPECT_LE(longestMarkRun(block.text()), kFoldedMarks);
            EXPECT_FALSE(!block.text().isEmpty() && block.text().front().isLowSurrogate());
        }
    }
}

} // namespace

// Streamed text lands in pieces of bounded size, each new piece starting at a line end, a space or
// (for one endless word) anywhere; the text comes back exactly as it arrived: folds are no line ends.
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
        {"one letter with 100,000 combining marks", u'a' + QString(100000, QChar(0x0301)), 4096},
        {"astral characters without spaces", QString::fromUtf8("\xf0\x9f\x98\x80").repeated(20000), 4096},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LongTextView view;
        for (qsizetype at = 0; at < c.text.size(); at += c.chunk)
            view.appendPlainText(QStringView(c.text).mid(at, c.chunk));
        EXPECT_GT(view.pieceCount(), 1);
        expectBoundedPieces(view);
        EXPECT_EQ(view.toPlainText(), c.text);
    }
}

// Paragraphs set whole are folded as streamed text is: a paragraph of 99,000 letters without a
// space, or a letter with 99,000 combining marks, goes into pieces of bounded size, only those near
// the screen are laid out, the gap below a paragraph stays under its last part, and the text comes
// back as it was set.
TEST(LongTextView, LongParagraphsSetWholeAreFolded)
{
    const QStringList blocks{QStringLiteral("before"), QString(99000, u'x'),
                             u'a' + QString(99000, QChar(0x0301)), QStringLiteral("after")};
    LongTextPage page;
    QTextBlockFormat gap;
    gap.setBottomMargin(12);
    page.view->setBlocks(blocks, gap, QTextBlockFormat());
    page.show();
    EXPECT_GT(page.view->pieceCount(), 40);
    expectBoundedPieces(*page.view);
    EXPECT_EQ(page.view->toPlainText(), blocks.join(u'\n'));
    EXPECT_LE(page.view->pieceViews().size(), 3);
    int laidOut = 0;
    for (int piece = 0; piece < page.view->pieceCount(); ++piece)
        laidOut += page.view->piece(piece)->textWidth() > 0;
    EXPECT_LE(laidOut, 3);
    // The gap follows the last part of each paragraph but the last.
    QList<int> gaps;
    int paragraph = 0;
    for (int piece = 0; piece < page.view->pieceCount(); ++piece) {
        for (QTextBlock block = page.view->piece(piece)->begin(); block.isValid(); block = block.next()) {
            if (block.blockNumber() + piece > 0 && !continuesParagraph(block))
                ++paragraph;
            if (block.blockFormat().bottomMargin() > 0)
                gaps.append(paragraph);
        }
    }
    EXPECT_EQ(gaps, QList<int>({0, 1, 2}));
}

// A selection copied from a piece is the text as it came, its folds joined again.
TEST(LongTextView, CopyingAFoldedParagraphGivesItsTextBack)
{
    LongTextPage page;
    const QString text = QStringLiteral("first line\n") + QString(2500, u'y') + QStringLiteral("\nlast line");
    page.view->appendPlainText(text);
    page.show();
    ASSERT_EQ(page.view->pieceCount(), 1);
    ASSERT_GT(page.view->piece(0)->blockCount(), 4);
    LongTextPiece* shown = page.view->pieceView(0);
    ASSERT_NE(shown, nullptr);
    shown->selectAll();
    shown->copy();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), text.toStdString());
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

namespace {

// A window with a button before and after a page holding a long text, for walking it by keyboard.
struct LongTextWindow {
    QWidget window;
    QPushButton* before = new QPushButton(QStringLiteral("Before"));
    LongTextPage* page = new LongTextPage;
    QPushButton* after = new QPushButton(QStringLiteral("After"));

    LongTextWindow()
    {
        auto* column = new QVBoxLayout(&window);
        column->addWidget(before);
        column->addWidget(&page->area);
        column->addWidget(after);
        // Straight from the button to the text.
        page->area.setFocusPolicy(Qt::NoFocus);
        window.resize(420, 400);
    }
    ~LongTextWindow() { delete page; }
    void show()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        QApplication::processEvents();
    }
    static void press(int key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
        QApplication::processEvents();
    }
};

// Blocks "Block <n> of the text." over several pieces, with a link appended to the listed blocks.
void longTextWithLinks(LongTextView& view, int blocks, const QList<std::pair<int, QString>>& links)
{
    QStringList texts;
    for (int i = 0; i < blocks; ++i)
        texts.append(QStringLiteral("Block %1 of the text.").arg(i));
    view.setBlocks(texts);
    int seen = 0;
    for (int piece = 0; piece < view.pieceCount(); ++piece) {
        for (QTextBlock block = view.piece(piece)->begin(); block.isValid(); block = block.next(), ++seen) {
            for (const auto& [at, href] : links) {
                if (at != seen)
                    continue;
                QTextCursor end(block);
                end.movePosition(QTextCursor::EndOfBlock);
                QTextCharFormat anchor;
                anchor.setAnchor(true);
                anchor.setAnchorHref(href);
                end.insertText(QStringLiteral(" "));
                end.insertText(QStringLiteral("link ") + href, anchor);
            }
        }
    }
    view.piecesChanged(0);
    view.setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::TextSelectableByMouse);
}

} // namespace

// The text is one stop on the way through the window: Tab marks its first link, walks on to links
// in pieces far down (laid out and scrolled to on the way), Enter and Space follow the marked link
// as a tap does, and Tab past the last link leaves for the next widget; Shift+Tab walks back.
TEST(LongTextView, TabWalksItsLinksAcrossPiecesAndLeavesAfterTheLast)
{
    LongTextWindow shown;
    LongTextView* view = shown.page->view;
    const int lastOfFirstPiece = LongTextView::kPieceBlocks - 1;
    longTextWithLinks(*view, 1000, {{2, u"a"_qs}, {lastOfFirstPiece, u"b"_qs}, {700, u"c"_qs}});
    ASSERT_GT(view->pieceCount(), 6);
    QStringList tapped;
    QObject::connect(view, &LongTextView::anchorActivated, [&](const QString& href) { tapped.append(href); });
    shown.show();
    EXPECT_TRUE(view->hasLinks());
    shown.before->setFocus(Qt::OtherFocusReason);

    shown.press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), view);
    EXPECT_EQ(view->focusedLinkText(), u"link a"_qs);
    EXPECT_EQ(view->accessibleName(), u"link a"_qs);
    shown.press(Qt::Key_Tab);
    EXPECT_EQ(view->focusedLinkText(), u"link b"_qs);
    // Across the pieces to one that had no view: it is laid out and on screen.
    EXPECT_EQ(view->pieceView(5), nullptr);
    shown.press(Qt::Key_Tab);
    EXPECT_EQ(view->focusedLinkText(), u"link c"_qs);
    EXPECT_EQ(view->accessibleName(), u"link c"_qs);
    int linkPiece = -1;
    for (int piece = 0; piece < view->pieceCount(); ++piece) {
        if (view->piece(piece)->toPlainText().contains(u"link c"_qs))
            linkPiece = piece;
    }
    LongTextPiece* far = view->pieceView(linkPiece);
    ASSERT_NE(far, nullptr);
    QTextCursor onLink = far->document()->find(u"link c"_qs);
    const QRect linkArea(
        far->viewport()->mapTo(shown.page->area.viewport(), far->cursorRect(onLink).topLeft()),
        far->cursorRect(onLink).size());
    EXPECT_TRUE(shown.page->area.viewport()->rect().contains(linkArea)) << linkArea.y();
    EXPECT_FALSE(far->extraSelections().isEmpty());

    shown.press(Qt::Key_Return);
    shown.press(Qt::Key_Space);
    EXPECT_EQ(tapped, QStringList({u"c"_qs, u"c"_qs}));

    shown.press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), shown.after);
    EXPECT_TRUE(view->focusedLinkText().isEmpty());
    EXPECT_TRUE(view->accessibleName().isEmpty());
    EXPECT_TRUE(far->extraSelections().isEmpty());

    shown.press(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), view);
    EXPECT_EQ(view->focusedLinkText(), u"link c"_qs);
    shown.press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(view->focusedLinkText(), u"link b"_qs);
    shown.press(Qt::Key_Backtab, Qt::ShiftModifier);
    shown.press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), shown.before);
}

// A text without links, or whose links do not act, is no stop: Tab goes past it.
TEST(LongTextView, ATextWithoutLinksIsNoTabStop)
{
    const struct {
        const char* what;
        bool link;
        Qt::TextInteractionFlags flags;
    } cases[] = {
        {"no link", false, Qt::LinksAccessibleByMouse | Qt::TextSelectableByMouse},
        {"links that do not act", true, Qt::NoTextInteraction},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LongTextWindow shown;
        longTextWithLinks(*shown.page->view, 300,
                          c.link ? QList<std::pair<int, QString>>{{3, u"a"_qs}}
                                 : QList<std::pair<int, QString>>{});
        shown.page->view->setTextInteractionFlags(c.flags);
        shown.show();
        EXPECT_FALSE(shown.page->view->hasLinks());
        EXPECT_EQ(shown.page->view->focusPolicy(), Qt::NoFocus);
        shown.before->setFocus(Qt::OtherFocusReason);
        shown.press(Qt::Key_Tab);
        EXPECT_FALSE(shown.page->view->isAncestorOf(QApplication::focusWidget()));
        EXPECT_NE(QApplication::focusWidget(), shown.page->view);
    }
}

namespace {

// The paragraph at the top of the page's view and where its first line is, in the view's terms.
std::pair<QString, int> longTextTopLine(const LongTextPage& page)
{
    QWidget* viewport = page.area.viewport();
    for (LongTextPiece* piece : page.view->pieceViews()) {
        const QPoint at = piece->viewport()->mapFrom(viewport, QPoint(4, 1));
        if (!piece->viewport()->rect().contains(at))
            continue;
        const QTextBlock block = piece->cursorForPosition(at).block();
        QTextCursor start(block);
        return {block.text(), piece->viewport()->mapTo(viewport, piece->cursorRect(start).topLeft()).y()};
    }
    return {};
}

} // namespace

// Pieces above the reader's place that get measured (or rescaled) do not move the text being read:
// the page scrolls by what they grew, once.
TEST(LongTextView, MeasuringPiecesAboveKeepsTheReadersPlace)
{
    LongTextPage page(400, 200);
    QStringList blocks;
    for (int i = 0; i < 3000; ++i)
        blocks.append(QStringLiteral("Block %1 of the text, long enough to wrap in a narrow view.").arg(i));
    page.view->setBlocks(blocks);
    // Pieces in type of different sizes: no estimate fits them all.
    for (int piece = 0; piece < page.view->pieceCount(); ++piece) {
        QTextCursor all(page.view->piece(piece));
        all.select(QTextCursor::Document);
        QTextCharFormat size;
        size.setProperty(QTextFormat::FontPixelSize, 8 + 12 * (piece % 3));
        all.mergeCharFormat(size);
    }
    page.view->piecesChanged(0);
    page.show();
    // Each step settles: the pieces near a new place are measured once, and the page follows.
    const auto settle = [] {
        for (int round = 0; round < 10; ++round)
            QApplication::processEvents();
    };
    page.scrollTo(page.area.verticalScrollBar()->maximum() / 2);
    settle();
    const auto [text, top] = longTextTopLine(page);
    ASSERT_FALSE(text.isEmpty());

    // A taller page lays out more pieces above the place (their heights were estimates).
    page.area.resize(400, 700);
    settle();
    const auto [tallerText, tallerTop] = longTextTopLine(page);
    EXPECT_EQ(tallerText, text);
    EXPECT_NEAR(tallerTop, top, 1);

    // A narrower one measures everything near it again: the paragraph read stays at the top.
    page.area.resize(300, 700);
    settle();
    EXPECT_EQ(longTextTopLine(page).first, text);
}
