#include "design_test_support.h"

#include "core/design/theme_context.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/long_text_placement.h"
#include "core/widgets/long_text_view.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QContextMenuEvent>
#include <QImage>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPushButton>
#include <QRegion>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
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
            EXPECT_LE(longestMarkRun(block.text()), kFoldedCluster);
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

// A chain of emoji joined by joiners is one character to the text, and each emoji costs its
// picture's decode whenever a line of it is laid out: set whole or streamed, it goes on in several
// pieces, each no heavier to lay out than a piece of letters, and the pieces copy back to the text
// as it was, with no line end where a piece or a fold cuts the chain.
TEST(LongTextView, AnEmojiChainGoesIntoPiecesAsHeavyAsAPieceOfLetters)
{
    const QString chain = QString::fromUtf8("\U0001F468") +
                          (QString(QChar(0x200D)) + QString::fromUtf8("\U0001F469")).repeated(2000);
    const QStringList paragraphs{QStringLiteral("before"), chain, QStringLiteral("after")};
    const QString text = paragraphs.join(u'\n');
    for (const bool streamed : {false, true}) {
        SCOPED_TRACE(streamed ? "streamed" : "set whole");
        LongTextPage page;
        if (streamed) {
            for (qsizetype at = 0; at < text.size(); at += 1000)
                page.view->appendPlainText(QStringView(text).mid(at, 1000));
        } else {
            page.view->setBlocks(paragraphs);
        }
        page.show();
        int chainPieces = 0;
        for (int piece = 0; piece < page.view->pieceCount(); ++piece) {
            const QString held = page.view->piece(piece)->toPlainText();
            EXPECT_LE(layoutWeight(held), LongTextView::kPieceCharacters + kFoldedParagraph)
                << "piece " << piece;
            EXPECT_FALSE(!held.isEmpty() && held.front().isLowSurrogate());
            chainPieces += held.contains(QChar(0x200D)) ? 1 : 0;
        }
        EXPECT_GE(chainPieces, 5);
        EXPECT_EQ(page.view->toPlainText().toStdString(), text.toStdString());
        page.view->selectAll();
        EXPECT_EQ(page.view->selectedText().toStdString(), text.toStdString());
        page.view->copy();
        EXPECT_EQ(QApplication::clipboard()->text().toStdString(), text.toStdString());
    }
}

// A piece that ends a paragraph keeps the gap before the next piece's paragraph (a document's
// height leaves its last bottom margin out); a paragraph going on in the next piece gets none.
TEST(LongTextView, PiecesKeepTheGapBetweenParagraphsAtTheirSeams)
{
    QStringList blocks;
    for (int i = 0; i < 200; ++i)
        blocks.append(
            QStringLiteral("Paragraph %1 of an article, with words enough to wrap a line or two.").arg(i));
    blocks.insert(150, QString(12000, u'x'));
    LongTextPage page(400, 20000);
    QTextBlockFormat gap;
    gap.setBottomMargin(12);
    page.view->setBlocks(blocks, gap, QTextBlockFormat());
    page.show();
    // A tall page's pieces come a few a turn.
    for (int turn = 0; turn < 50 && page.view->pieceViews().size() < page.view->pieceCount(); ++turn)
        QCoreApplication::processEvents();
    ASSERT_GT(page.view->pieceCount(), 4);
    int seams = 0;
    int folds = 0;
    for (int index = 0; index + 1 < page.view->pieceCount(); ++index) {
        LongTextPiece* here = page.view->pieceView(index);
        LongTextPiece* next = page.view->pieceView(index + 1);
        if (!here || !next)
            continue;
        const int between = next->y() - here->y() - here->heightForWidth(here->width());
        const bool goesOn = continuesParagraph(page.view->piece(index + 1)->firstBlock());
        SCOPED_TRACE(index);
        EXPECT_EQ(between, goesOn ? 0 : 12);
        ++(goesOn ? folds : seams);
    }
    EXPECT_GT(seams, 2);
    EXPECT_GT(folds, 0);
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

namespace {

// The views of a page's pieces on its screen and off it, and whether those on it cover it.
struct LongTextViewsSeen {
    int onScreen = 0;
    int offScreen = 0;
    bool screenCovered = false;
};

LongTextViewsSeen longTextViewsSeen(const LongTextPage& page)
{
    const QRect shown(page.view->mapFrom(page.area.viewport(), QPoint(0, 0)), page.area.viewport()->size());
    LongTextViewsSeen seen;
    int coveredTo = shown.top();
    for (LongTextPiece* view : page.view->pieceViews()) {
        const QRect place = view->geometry();
        if (!place.intersects(shown)) {
            ++seen.offScreen;
            continue;
        }
        ++seen.onScreen;
        if (place.top() <= coveredTo)
            coveredTo = std::max(coveredTo, place.bottom() + 1);
    }
    seen.screenCovered = coveredTo > shown.bottom();
    return seen;
}

// Six hundred paragraphs of eighty words: in a wide page a piece is a few lines, a screen holds
// several and more are near it.
void appendWideParagraphs(LongTextPage& page)
{
    QStringList paragraphs;
    for (int i = 0; i < 600; ++i)
        paragraphs.append(QStringLiteral("Paragraph %1 %2").arg(i).arg(QStringLiteral("word ").repeated(80)));
    page.view->appendPlainText(paragraphs.join(u'\n'));
}

} // namespace

// A scroll gives the pieces it brings on screen their views at once, and the pieces ahead of the
// screen one a placing, each on a later turn: one turn never lays out a screen and more.
TEST(LongTextView, ViewsAheadOfTheScreenComeOnePerPlacing)
{
    LongTextPage page(1600, 400);
    appendWideParagraphs(page);
    page.show();
    page.area.setFocus();
    for (int turn = 0; turn < 10; ++turn)
        QApplication::processEvents();

    const int madeBefore = page.view->newViewCount();
    page.area.verticalScrollBar()->setValue(page.area.verticalScrollBar()->maximum() / 2);
    const LongTextViewsSeen scrolled = longTextViewsSeen(page);
    EXPECT_TRUE(scrolled.screenCovered);
    EXPECT_EQ(scrolled.offScreen, 0);
    EXPECT_EQ(page.view->newViewCount() - madeBefore, scrolled.onScreen);
    int made = page.view->newViewCount();

    // A placing made for other reasons adds none ahead; each turn after adds one, until the pieces
    // near the screen all have theirs.
    page.view->placePieces();
    EXPECT_EQ(page.view->newViewCount(), made);
    int offScreen = 0;
    for (int turn = 0; turn < 10; ++turn) {
        QApplication::processEvents();
        const int added = page.view->newViewCount() - made;
        made += added;
        ASSERT_LE(added, 1) << "turn " << turn;
        const LongTextViewsSeen seen = longTextViewsSeen(page);
        EXPECT_TRUE(seen.screenCovered);
        EXPECT_EQ(seen.offScreen, offScreen + added) << "turn " << turn;
        offScreen = seen.offScreen;
        if (added == 0)
            break;
    }
    EXPECT_GE(offScreen, 2);

    // Left alone, the event loop brings the same views ahead, and no more.
    page.area.verticalScrollBar()->setValue(page.area.verticalScrollBar()->maximum() / 4);
    for (int turn = 0; turn < 20; ++turn)
        QApplication::processEvents();
    const LongTextViewsSeen settled = longTextViewsSeen(page);
    EXPECT_TRUE(settled.screenCovered);
    EXPECT_GE(settled.offScreen, 2);
    EXPECT_LE(settled.offScreen, offScreen + 2);
}

// A theme change gives the views on screen their new colours in its own turn, and the many views
// kept around the screen (short pieces of emoji) theirs over the next turns; a view scrolled into
// sight before its turn shows the new colours too.
TEST(LongTextView, AThemeChangeRecoloursTheViewsOnScreenFirst)
{
    ThemeContext::instance().apply(Brightness::light);
    LongTextPage page(400, 600);
    page.view->appendPlainText(QString::fromUtf8("\U0001F468") +
                               (QString(QChar(0x200D)) + QString::fromUtf8("\U0001F469")).repeated(6000));
    page.show();
    page.scrollTo(page.area.verticalScrollBar()->maximum() / 2);
    for (int turn = 0; turn < 80; ++turn)
        QApplication::processEvents();
    const QColor light = ThemeContext::instance().theme().scheme.onSurface;
    for (LongTextPiece* view : page.view->pieceViews())
        ASSERT_EQ(view->palette().color(QPalette::Text), light);
    const auto stillLight = [&] {
        int onScreen = 0;
        int aside = 0;
        for (LongTextPiece* view : page.view->pieceViews()) {
            if (view->palette().color(QPalette::Text) == light)
                ++(view->visibleRegion().isEmpty() ? aside : onScreen);
        }
        return std::pair{onScreen, aside};
    };

    ThemeContext::instance().apply(Brightness::dark);
    const QColor dark = ThemeContext::instance().theme().scheme.onSurface;
    ASSERT_NE(dark, light);
    EXPECT_EQ(stillLight().first, 0);
    EXPECT_GT(stillLight().second, 0);
    // Scrolled a screen down at once: what comes into sight has the new colours as it shows.
    page.area.verticalScrollBar()->setValue(page.area.verticalScrollBar()->value() + 600);
    EXPECT_EQ(stillLight().first, 0);
    for (int turn = 0; turn < 80 && stillLight().second > 0; ++turn)
        QApplication::processEvents();
    EXPECT_EQ(stillLight(), std::pair(0, 0));
    for (LongTextPiece* view : page.view->pieceViews())
        EXPECT_EQ(view->palette().color(QPalette::Text), dark);
    ThemeContext::instance().apply(Brightness::light);
}

// A resize lays out the pieces on screen at the new width; the views ahead of the screen go, and
// come back one a turn as they came when the page opened, so a turn never lays out more than the
// screen and one piece.
TEST(LongTextView, AResizeLaysOutOnlyThePiecesOnScreen)
{
    LongTextPage page(1600, 400);
    appendWideParagraphs(page);
    page.show();
    // The focus on the page: a piece view holding it would stay, wherever it is.
    page.area.setFocus();
    page.area.verticalScrollBar()->setValue(page.area.verticalScrollBar()->maximum() / 2);
    for (int turn = 0; turn < 20; ++turn)
        QApplication::processEvents();
    ASSERT_GE(longTextViewsSeen(page).offScreen, 2);

    const auto laidOutOffScreen = [&] {
        const QRect shown(page.view->mapFrom(page.area.viewport(), QPoint(0, 0)),
                          page.area.viewport()->size());
        int count = 0;
        for (LongTextPiece* view : page.view->pieceViews()) {
            count += !view->geometry().intersects(shown) &&
                     qRound(view->document()->textWidth()) == page.view->width();
        }
        return count;
    };
    for (const int width : {1200, 1600}) {
        SCOPED_TRACE(width);
        // The resize places the pieces at once (those on screen once the page has kept the reader's
        // place, which may be one more); the views ahead come on later turns.
        page.area.resize(width, 400);
        EXPECT_LE(laidOutOffScreen(), 1);
        QApplication::processEvents();
        EXPECT_TRUE(longTextViewsSeen(page).screenCovered);
        for (int turn = 0; turn < 20; ++turn)
            QApplication::processEvents();
        EXPECT_GE(longTextViewsSeen(page).offScreen, 1);
        EXPECT_EQ(page.view->height(), page.view->heightForWidth(page.view->width()));
    }
}

// A screen of emoji costs far more to lay out than one of letters: a turn lays out about two pieces'
// weight of them and the rest of the screen follows on the next turns; a view still laid out at the
// old width keeps that width until its turn (a new width would lay it out there and then).
TEST(LongTextView, AScreenOfEmojiIsLaidOutOverSeveralTurns)
{
    LongTextPage page(400, 900);
    const QString chain = QString::fromUtf8("\U0001F468") +
                          (QString(QChar(0x200D)) + QString::fromUtf8("\U0001F469")).repeated(6000);
    page.view->appendPlainText(chain);
    const auto laidOutWeight = [&] {
        qsizetype weight = 0;
        for (LongTextPiece* view : page.view->pieceViews()) {
            if (view->laidOutAt(page.view->width()))
                weight += layoutWeight(view->document()->toPlainText());
        }
        return weight;
    };
    const auto settle = [&] {
        for (int turn = 0; turn < 60; ++turn)
            QApplication::processEvents();
    };
    page.area.show();
    // The show's own turn: a couple of pieces, not the screen.
    const qsizetype turnBound = 2 * LongTextView::kPieceCharacters + kFoldedCluster * kWideCharacterWeight;
    EXPECT_LE(laidOutWeight(), turnBound);
    EXPECT_FALSE(longTextViewsSeen(page).screenCovered);
    settle();
    EXPECT_TRUE(longTextViewsSeen(page).screenCovered);
    EXPECT_GT(laidOutWeight(), turnBound);

    page.area.resize(300, 900);
    EXPECT_LE(laidOutWeight(), turnBound);
    const QList<LongTextPiece*> waiting = page.view->pieceViews();
    int keptWidth = 0;
    for (LongTextPiece* view : waiting) {
        if (!view->laidOutAt(page.view->width())) {
            EXPECT_GT(view->width(), page.view->width());
            ++keptWidth;
        }
    }
    EXPECT_GT(keptWidth, 0);
    settle();
    EXPECT_TRUE(longTextViewsSeen(page).screenCovered);
    for (LongTextPiece* view : page.view->pieceViews())
        EXPECT_EQ(view->width(), page.view->width());
    EXPECT_EQ(page.view->toPlainText(), chain);

    // A restyle lays each piece out again: the screen takes it over several turns too.
    int restyled = 0;
    const int shown = longTextViewsSeen(page).onScreen;
    page.view->restylePieces([&restyled](QTextDocument&) { ++restyled; });
    EXPECT_GE(restyled, 1);
    EXPECT_LT(restyled, shown);
    settle();
    EXPECT_GE(restyled, shown);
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

// The pieces' places are running sums of their heights: each piece starts where the one before it
// ends, the views stand where their pieces are, the sum is the view's height, and only pieces near
// the screen have views. A placing looks at those pieces only, so a text ten times as long costs a
// scroll or a resize no more: the pieces a resize moves are estimated again a share a turn.
TEST(LongTextView, APlacingLooksOnlyAtThePiecesNearTheScreen)
{
    struct Looked {
        int pieces = 0;
        int mostAScroll = 0;
        int mostAResize = 0;
        qint64 summedScrolling = 0;
        qint64 mostSummedATurn = 0;
        qint64 summedResizing = 0;
    };
    const auto placeAndLook = [](int paragraphs) {
        LongTextPage page;
        page.view->appendPlainText(longTextParagraphs(paragraphs));
        page.show();
        page.area.setFocus();
        for (int turn = 0; turn < 10; ++turn)
            QApplication::processEvents();
        Looked looked;
        looked.pieces = page.view->pieceCount();
        const auto expectPlacedInOrder = [&](const char* step) {
            const int count = page.view->pieceCount();
            EXPECT_EQ(page.view->pieceTop(0), 0) << step;
            for (int piece = 0; piece < count; ++piece)
                ASSERT_EQ(page.view->pieceTop(piece) + page.view->pieceHeight(piece),
                          page.view->pieceTop(piece + 1))
                    << step << ", piece " << piece;
            EXPECT_EQ(page.view->pieceTop(count), page.view->height()) << step;
            EXPECT_EQ(page.view->heightForWidth(page.view->width()), page.view->height()) << step;
            const QRect shown(page.view->mapFrom(page.area.viewport(), QPoint(0, 0)),
                              page.area.viewport()->size());
            // Views only near the screen (a screen and some room above and below), and at their pieces.
            const int room = std::max(300, shown.height());
            for (int piece = 0; piece < count; ++piece) {
                LongTextPiece* view = page.view->pieceView(piece);
                if (!view)
                    continue;
                EXPECT_EQ(view->geometry(), QRect(0, page.view->pieceTop(piece), page.view->width(),
                                                  page.view->pieceHeight(piece)))
                    << step << ", piece " << piece;
                EXPECT_LT(page.view->pieceTop(piece), shown.bottom() + room + 1)
                    << step << ", piece " << piece;
                EXPECT_GT(page.view->pieceTop(piece + 1), shown.top() - room) << step << ", piece " << piece;
            }
            EXPECT_TRUE(longTextViewsSeen(page).screenCovered) << step;
        };
        expectPlacedInOrder("shown");
        QScrollBar* bar = page.area.verticalScrollBar();
        for (const int share : {2, 3, 7, 1}) {
            const int before = page.view->piecesLookedAt();
            const qint64 summed = page.view->piecesSummed();
            page.scrollTo(bar->maximum() * share / 8);
            // The heights measured there settle over a few turns.
            for (int turn = 0; turn < 10; ++turn)
                QApplication::processEvents();
            looked.mostAScroll = std::max(looked.mostAScroll, page.view->piecesLookedAt() - before);
            looked.summedScrolling += page.view->piecesSummed() - summed;
            expectPlacedInOrder("scrolled");
        }
        for (const int width : {300, 460}) {
            const int before = page.view->piecesLookedAt();
            const qint64 summed = page.view->piecesSummed();
            page.area.resize(width, 300);
            looked.mostSummedATurn = std::max(looked.mostSummedATurn, page.view->piecesSummed() - summed);
            for (int turn = 0; turn < 10; ++turn) {
                const qint64 turnSummed = page.view->piecesSummed();
                QApplication::processEvents();
                looked.mostSummedATurn =
                    std::max(looked.mostSummedATurn, page.view->piecesSummed() - turnSummed);
            }
            looked.summedResizing += page.view->piecesSummed() - summed;
            looked.mostAResize = std::max(looked.mostAResize, page.view->piecesLookedAt() - before);
            expectPlacedInOrder("resized");
        }
        return looked;
    };
    const Looked shorter = placeAndLook(3000);
    const Looked longer = placeAndLook(30000);
    ASSERT_GT(longer.pieces, 8 * shorter.pieces);
    ASSERT_GT(shorter.pieces, 40);
    EXPECT_GT(shorter.mostAScroll, 0);
    EXPECT_LE(longer.mostAScroll, 2 * shorter.mostAScroll + 10);
    EXPECT_LE(longer.mostAResize, 2 * shorter.mostAResize + 10);
    EXPECT_LT(longer.mostAScroll, longer.pieces / 4);
    EXPECT_LT(longer.mostAResize, longer.pieces / 4);
    // A scroll estimates no piece again; a resize estimates each piece once, a share a turn, so no
    // turn takes the whole longer text.
    EXPECT_EQ(shorter.summedScrolling, 0);
    EXPECT_EQ(longer.summedScrolling, 0);
    EXPECT_LE(longer.mostSummedATurn, LongTextPlacement::kReestimatedPerTurn);
    EXPECT_LT(longer.mostSummedATurn, longer.pieces);
    EXPECT_LE(longer.summedResizing, 2 * longer.pieces);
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
    // The marked link shows where the keyboard is, not a ring around the whole text.
    EXPECT_TRUE(view->focusRingArea().isEmpty());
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

// A Tab reads the blocks between the marked link and the next, not the whole piece, so walking a
// piece full of links costs each press the same, however many links the piece holds.
TEST(LongTextView, TabReadsOnlyTheBlocksUpToTheNextLink)
{
    LongTextWindow shown;
    LongTextView* view = shown.page->view;
    QList<std::pair<int, QString>> links;
    for (int block = 0; block < LongTextView::kPieceBlocks; ++block)
        links.append({block, QString::number(block)});
    longTextWithLinks(*view, 1000, links);
    ASSERT_GT(view->pieceCount(), 6);
    shown.show();
    shown.before->setFocus(Qt::OtherFocusReason);
    shown.press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), view);
    EXPECT_EQ(view->focusedLinkText(), u"link 0"_qs);
    for (int link = 1; link < 60; ++link) {
        const int before = view->linkBlocksRead();
        shown.press(Qt::Key_Tab);
        EXPECT_EQ(view->focusedLinkText(), QStringLiteral("link %1").arg(link));
        EXPECT_LE(view->linkBlocksRead() - before, 2) << link;
    }
    for (int link = 58; link >= 50; --link) {
        const int before = view->linkBlocksRead();
        shown.press(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(view->focusedLinkText(), QStringLiteral("link %1").arg(link));
        EXPECT_LE(view->linkBlocksRead() - before, 2) << link;
    }
}

// What a widget was asked to paint.
class LongTextPaintWatch : public QObject {
public:
    QRegion painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        return QObject::eventFilter(watched, event);
    }
};

// Tab from one link to the next draws the two marks again, not every line on screen: each line
// with its links is shaped again as it is drawn.
TEST(LongTextView, TabFromLinkToLinkRedrawsOnlyTheMarks)
{
    LongTextWindow shown;
    LongTextView* view = shown.page->view;
    QList<std::pair<int, QString>> links;
    for (int block = 0; block < 40; ++block)
        links.append({block, QString::number(block)});
    longTextWithLinks(*view, 400, links);
    shown.show();
    shown.before->setFocus(Qt::OtherFocusReason);
    shown.press(Qt::Key_Tab);
    shown.press(Qt::Key_Tab);
    ASSERT_EQ(view->focusedLinkText(), u"link 1"_qs);
    LongTextPiece* first = view->pieceView(0);
    ASSERT_NE(first, nullptr);
    ASSERT_GT(first->height(), shown.page->area.viewport()->height());
    LongTextPaintWatch watch;
    first->viewport()->installEventFilter(&watch);
    shown.press(Qt::Key_Tab);
    ASSERT_EQ(view->focusedLinkText(), u"link 2"_qs);
    EXPECT_FALSE(watch.painted.isEmpty());
    EXPECT_LE(watch.painted.boundingRect().height(), 4 * first->fontMetrics().lineSpacing());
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

// Where the letters of the text's first line lie, in the view's coordinates.
QRect longTextFirstLine(LongTextView& view)
{
    LongTextPiece* piece = view.pieceView(0);
    if (!piece)
        return {};
    const QTextLayout* layout = piece->document()->begin().layout();
    if (!layout || layout->lineCount() == 0)
        return {};
    const QRectF line = layout->lineAt(0).naturalTextRect().translated(layout->position());
    return line.toAlignedRect().translated(piece->viewport()->mapTo(&view, QPoint(0, 0)));
}

// How many pixels inside `area` differ between two looks of the same size.
int longTextChangedPixels(const QImage& a, const QImage& b, const QRect& area)
{
    int changed = 0;
    const QRect inside = area.intersected(a.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            changed += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    }
    return changed;
}

} // namespace

// Tabbed to, a reader's text shows the keyboard's ring outside its letters, a gap away from them,
// in either direction: the ring is drawn in the room around the view, follows it as the page
// changes and changes none of the text's pixels. With no room around the view, the ring runs along
// the edge of what is shown.
TEST(LongTextView, TheKeyboardRingSitsOutsideTheLetters)
{
    constexpr int kOutset = OuterFocusRing::kOutset;
    const struct {
        const char* what;
        Qt::LayoutDirection direction;
        int margin;
        QString paragraph;
    } cases[] = {
        {"left to right", Qt::LeftToRight, 16, QStringLiteral("Paragraph %1 of a text read by keyboard.")},
        {"right to left", Qt::RightToLeft, 16,
         QString::fromUtf8("الفقرة %1 من نص "
                           "يُقرأ بلوحة "
                           "المفاتيح.")},
        {"no room around", Qt::LeftToRight, 0, QStringLiteral("Paragraph %1 of a text read by keyboard.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LongTextWindow shown;
        shown.window.setLayoutDirection(c.direction);
        shown.page->area.widget()->layout()->setContentsMargins(c.margin, c.margin, c.margin, c.margin);
        LongTextView* view = shown.page->view;
        view->setKeyboardStop(true);
        QStringList paragraphs;
        for (int i = 0; i < 60; ++i)
            paragraphs.append(c.paragraph.arg(i));
        view->setBlocks(paragraphs);
        shown.show();
        shown.before->setFocus(Qt::OtherFocusReason);
        QWidget* viewport = shown.page->area.viewport();
        const QImage idle = viewport->grab().toImage();
        EXPECT_TRUE(view->focusRingArea().isEmpty());

        shown.press(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), view);
        const QRect ring = view->focusRingArea();
        const QImage ringed = viewport->grab().toImage();
        const QColor onSurface = ThemeContext::of(view).scheme.onSurface;
        const QRect line = longTextFirstLine(*view);
        ASSERT_FALSE(line.isEmpty());
        const int lineMiddle = view->mapTo(viewport, line.center()).y();
        if (c.margin == 0) {
            // Along the viewport's sides and the text's top, which is at the viewport's top.
            ASSERT_GT(view->height(), viewport->height());
            EXPECT_EQ(ring.topLeft(), QPoint(0, 0));
            EXPECT_EQ(ring.right(), view->width() - 1);
            EXPECT_EQ(ringed.pixelColor(0, lineMiddle).rgb(), onSurface.rgb());
            continue;
        }
        EXPECT_EQ(ring, view->rect().adjusted(-kOutset, -kOutset, kOutset, kOutset));
        // The ring's line is outside the letters, the gap between them on the side they start at.
        const QRect inside = ring.adjusted(OuterFocusRing::kLine, OuterFocusRing::kLine,
                                           -OuterFocusRing::kLine, -OuterFocusRing::kLine);
        EXPECT_TRUE(inside.contains(line)) << line.left() << " " << line.right();
        const bool leftToRight = c.direction == Qt::LeftToRight;
        EXPECT_GE(leftToRight ? line.left() - inside.left() : inside.right() - line.right(),
                  OuterFocusRing::kGap);
        EXPECT_GE(line.top() - inside.top(), OuterFocusRing::kGap);
        // On screen: the ring shows beside the first line and not a pixel of the text changed.
        const QRect textArea(view->mapTo(viewport, QPoint(0, 0)), view->size());
        const int ringX = leftToRight ? textArea.left() - kOutset + 1 : textArea.right() + kOutset - 1;
        EXPECT_EQ(ringed.pixelColor(ringX, lineMiddle).rgb(), onSurface.rgb());
        EXPECT_NE(idle.pixelColor(ringX, lineMiddle).rgb(), onSurface.rgb());
        EXPECT_EQ(longTextChangedPixels(idle, ringed, textArea), 0);

        // It follows the view as the window changes.
        shown.window.resize(360, 300);
        QApplication::processEvents();
        EXPECT_EQ(view->focusRingArea(), view->rect().adjusted(-kOutset, -kOutset, kOutset, kOutset));

        // And goes with the keyboard.
        shown.press(Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_EQ(QApplication::focusWidget(), shown.before);
        EXPECT_TRUE(view->focusRingArea().isEmpty());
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

namespace {

// "Block <n> of the text." for each block, over several pieces, in a page that scrolls.
QStringList longTextBlocks(int count)
{
    QStringList blocks;
    for (int i = 0; i < count; ++i)
        blocks.append(QStringLiteral("Block %1 of the text.").arg(i));
    return blocks;
}

// Sends a mouse move with the left button held to `piece` (which holds the mouse since the press).
void longTextDragTo(LongTextPiece* piece, QPoint global)
{
    const QPoint local = piece->viewport()->mapFromGlobal(global);
    QMouseEvent move(QEvent::MouseMove, local, global, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(piece->viewport(), &move);
    QApplication::processEvents();
}

// Scrolls so that the end of `piece` and the start of the next one are both on screen.
void longTextShowJoin(LongTextPage& page, int piece)
{
    for (int round = 0; round < 4; ++round) {
        LongTextPiece* next = page.view->pieceView(piece + 1);
        const int top = next ? next->y() : page.view->height() * (piece + 1) / page.view->pieceCount();
        page.scrollTo(top - page.area.viewport()->height() / 2);
        if (next && next->y() == top)
            break;
    }
}

} // namespace

// A drag from one piece into the next selects one range over both, shown in both; Copy takes it
// in order; Shift+click far down and Shift+Down extend it, and the pieces between that were never
// laid out give their text without being laid out.
TEST(LongTextView, ADragSelectsAcrossPiecesAndCopiesTheRangeInOrder)
{
    LongTextPage page(400, 300);
    const QStringList blocks = longTextBlocks(1000);
    page.view->setBlocks(blocks);
    ASSERT_GT(page.view->pieceCount(), 6);
    page.show();
    longTextShowJoin(page, 0);
    LongTextPiece* first = page.view->pieceView(0);
    LongTextPiece* second = page.view->pieceView(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const int firstBlocks = page.view->piece(0)->blockCount();

    // From the start of the first piece's last line to the middle of the next piece's second line.
    QTextCursor lastLine(first->document()->lastBlock());
    const QPoint from = first->cursorRect(lastLine).center() + QPoint(1, 0);
    QTextCursor secondLine(second->document()->findBlockByNumber(1));
    secondLine.movePosition(QTextCursor::NextWord);
    const QPoint to = second->cursorRect(secondLine).center();
    QTest::mousePress(first->viewport(), Qt::LeftButton, {}, from);
    longTextDragTo(first, second->viewport()->mapToGlobal(to));
    QTest::mouseRelease(first->viewport(), Qt::LeftButton, {},
                        first->viewport()->mapFromGlobal(second->viewport()->mapToGlobal(to)));
    const QString expected = blocks[firstBlocks - 1] + u'\n' + blocks[firstBlocks] + u'\n' +
                             blocks[firstBlocks + 1].left(secondLine.positionInBlock());
    EXPECT_EQ(page.view->selectedText(), expected);
    EXPECT_EQ(page.view->selectionAnchor().piece, 0);
    EXPECT_EQ(page.view->selectionHead().piece, 1);
    EXPECT_EQ(first->textCursor().selectedText(), blocks[firstBlocks - 1]);
    EXPECT_TRUE(second->textCursor().hasSelection());

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), expected);

    // Shift+Down takes the rest of that line and part of the next.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_TRUE(page.view->selectedText().startsWith(expected));
    EXPECT_TRUE(page.view->selectedText().contains(blocks[firstBlocks + 1] + u'\n'));
    EXPECT_EQ(page.view->selectionHead().piece, 1);

    // Shift+click near the end: the range runs on through pieces that never had a view.
    page.scrollTo(page.area.verticalScrollBar()->maximum());
    const int lastPiece = page.view->pieceCount() - 1;
    LongTextPiece* end = page.view->pieceView(lastPiece);
    ASSERT_NE(end, nullptr);
    QTextCursor lastBlock(end->document()->lastBlock());
    lastBlock.movePosition(QTextCursor::EndOfBlock);
    const QPoint pastTheEnd = end->cursorRect(lastBlock).center() + QPoint(10, 0);
    QTest::mouseClick(end->viewport(), Qt::LeftButton, Qt::ShiftModifier, pastTheEnd);
    const QString far = page.view->selectedText();
    EXPECT_TRUE(far.startsWith(expected));
    EXPECT_TRUE(far.endsWith(u'\n' + blocks.last())) << qPrintable(far.right(40));
    EXPECT_EQ(far.count(u'\n'), blocks.size() - firstBlocks);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), far);
    EXPECT_EQ(page.view->pieceView(3), nullptr);
    EXPECT_EQ(page.view->piece(3)->firstBlock().layout()->lineCount(), 0);

    // Ctrl+A: the whole text, every piece of it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(page.view->selectedText(), blocks.join(u'\n'));
    EXPECT_EQ(end->textCursor().selectedText(),
              end->document()->toPlainText().replace(u'\n', QChar::ParagraphSeparator));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), blocks.join(u'\n'));
    EXPECT_EQ(page.view->piece(3)->firstBlock().layout()->lineCount(), 0);

    // A plain click drops the selection.
    QTest::mouseClick(end->viewport(), Qt::LeftButton, {}, pastTheEnd);
    EXPECT_FALSE(page.view->hasSelectedText());
    EXPECT_FALSE(end->textCursor().hasSelection());
}

// The menu of a piece copies and selects the whole selection, not the piece's part of it.
TEST(LongTextView, TheMenuCopiesTheWholeSelection)
{
    LongTextPage page(400, 300);
    const QStringList blocks = longTextBlocks(400);
    page.view->setBlocks(blocks);
    page.show();
    longTextShowJoin(page, 0);
    LongTextPiece* second = page.view->pieceView(1);
    ASSERT_NE(second, nullptr);
    page.view->setSelection({0, 0}, {1, 5});
    const QString selected = page.view->selectedText();
    EXPECT_TRUE(selected.startsWith(blocks.first()));
    EXPECT_EQ(selected.right(6), u"\nBlock"_qs);

    const QPoint at = second->viewport()->rect().center();
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, second->viewport()->mapToGlobal(at));
    QApplication::sendEvent(second->viewport(), &request);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction* copy = menu->findChild<QAction*>(QStringLiteral("edit-copy"));
    QAction* all = menu->findChild<QAction*>(QStringLiteral("select-all"));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(all, nullptr);
    EXPECT_TRUE(copy->isEnabled());
    QApplication::clipboard()->clear();
    copy->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), selected);
    all->trigger();
    EXPECT_EQ(page.view->selectedText(), blocks.join(u'\n'));
    menu->close();
}

// Held past the page's lower edge, a drag scrolls the page and the selection follows.
TEST(LongTextView, ADragPastTheEdgeScrollsThePage)
{
    LongTextPage page(400, 300);
    page.view->setBlocks(longTextBlocks(1000));
    page.show();
    LongTextPiece* first = page.view->pieceView(0);
    ASSERT_NE(first, nullptr);
    QScrollBar* bar = page.area.verticalScrollBar();
    QTest::mousePress(first->viewport(), Qt::LeftButton, {}, QPoint(1, 5));
    const QPoint below = page.area.viewport()->mapToGlobal(QPoint(20, page.area.viewport()->height() + 30));
    longTextDragTo(first, below);
    EXPECT_TRUE(page.view->autoScrolling());
    const LongTextView::Spot head = page.view->selectionHead();
    EXPECT_TRUE(test::waitUntil([bar] { return bar->value() >= 200; }));
    EXPECT_GT(page.view->selectionHead(), head);
    QTest::mouseRelease(first->viewport(), Qt::LeftButton, {}, first->viewport()->mapFromGlobal(below));
    EXPECT_FALSE(page.view->autoScrolling());
    const int stopped = bar->value();
    QTest::qWait(50);
    EXPECT_EQ(bar->value(), stopped);
    // The selection runs from the first words to the line under the mouse, now far down.
    EXPECT_TRUE(page.view->selectedText().startsWith(u"Block 0 of the text.\nBlock 1"_qs))
        << qPrintable(page.view->selectedText().left(80));
}

namespace {

// The piece and character at the top left of the page's view.
LongTextView::Spot longTextTopSpot(const LongTextPage& page)
{
    QWidget* viewport = page.area.viewport();
    for (int index = 0; index < page.view->pieceCount(); ++index) {
        LongTextPiece* piece = page.view->pieceView(index);
        if (!piece)
            continue;
        const QPoint at = piece->viewport()->mapFrom(viewport, QPoint(4, 0));
        if (piece->viewport()->rect().contains(at))
            return {index, piece->cursorForPosition(at).position()};
    }
    return {-1, -1};
}

// Whether `spot` is on the line at the top of the page's view.
bool longTextOnTopLine(const LongTextPage& page, LongTextView::Spot spot)
{
    const LongTextView::Spot top = longTextTopSpot(page);
    if (top.piece != spot.piece)
        return false;
    const QTextBlock block = page.view->piece(spot.piece)->findBlock(spot.position);
    if (!block.contains(top.position))
        return false;
    const QTextLayout* layout = block.layout();
    return layout->lineForTextPosition(spot.position - block.position()).lineNumber() ==
           layout->lineForTextPosition(top.position - block.position()).lineNumber();
}

} // namespace

// The same passage stays at the top of the view across resizes of a text whose lines wrap: the
// line read is anchored before the heights change and found again once they are known, with only
// the pieces near it laid out; a reader at the very end stays at the end.
TEST(LongTextView, AResizeKeepsThePassageAtTheTop)
{
    LongTextPage page(800, 400);
    QStringList blocks;
    for (int i = 0; i < 2000; ++i)
        blocks.append(
            QStringLiteral("Paragraph %1: ").arg(i) +
            QStringLiteral("words that wrap over several lines of a narrow view ").repeated(1 + i % 5));
    page.view->setBlocks(blocks);
    page.show();
    QScrollBar* bar = page.area.verticalScrollBar();
    const auto settle = [] {
        for (int round = 0; round < 10; ++round)
            QApplication::processEvents();
    };
    const auto expectReadAtTop = [&page](LongTextView::Spot read) {
        EXPECT_TRUE(longTextOnTopLine(page, read))
            << "top " << longTextTopSpot(page).piece << ":" << longTextTopSpot(page).position << ", read "
            << read.piece << ":" << read.position;
        // What is on screen was laid out, not the whole text.
        EXPECT_LT(page.view->pieceViews().size(), page.view->pieceCount() / 8);
    };
    page.scrollTo(bar->maximum() / 2);
    settle();
    // At other widths this character sits inside a line: that line is to be at the top.
    const LongTextView::Spot read = longTextTopSpot(page);
    ASSERT_GE(read.piece, 1);

    // One resize at a time, each settling.
    for (const int width : {400, 800, 300, 800}) {
        SCOPED_TRACE(width);
        page.area.resize(width, 400);
        settle();
        expectReadAtTop(read);
    }

    // Several in a row before the heights are known, as a window dragged to its size gives.
    for (const int width : {600, 350, 900, 500}) {
        page.area.resize(width, 400);
        QApplication::processEvents();
    }
    settle();
    {
        SCOPED_TRACE("in a row");
        expectReadAtTop(read);
    }

    // Deep in a narrow view: a wider one is far shorter, and the page's range shrinks below where
    // it was scrolled before the text is placed again.
    page.area.resize(300, 400);
    settle();
    page.scrollTo(bar->maximum() * 9 / 10);
    settle();
    const LongTextView::Spot deep = longTextTopSpot(page);
    ASSERT_GE(deep.piece, 1);
    for (const int width : {800, 300}) {
        SCOPED_TRACE(width);
        page.area.resize(width, 400);
        settle();
        expectReadAtTop(deep);
    }

    // A reader at the very end stays at the end.
    page.scrollTo(bar->maximum());
    settle();
    for (const int width : {400, 800, 300}) {
        SCOPED_TRACE(width);
        page.area.resize(width, 400);
        settle();
        EXPECT_EQ(bar->value(), bar->maximum());
        LongTextPiece* last = page.view->pieceView(page.view->pieceCount() - 1);
        ASSERT_NE(last, nullptr);
        EXPECT_TRUE(page.area.viewport()->rect().contains(
            last->viewport()->mapTo(page.area.viewport(), QPoint(0, last->height() - 1))));
    }
}
