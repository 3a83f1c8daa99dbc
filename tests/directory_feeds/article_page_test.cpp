#include "article_page_rig.h"
#include "support/article_samples.h"
#include "support/run_task.h"

#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/keyboard_navigation.h"
#include "core/widgets/long_text_view.h"
#include "features/web_directory/application/website_updates.h"
#include "features/web_directory/presentation/article_text.h"
#include "features/web_directory/presentation/website_article_page.h"
#include "features/web_directory/presentation/website_metadata.h"
#include "support/fake_clipboard.h"
#include "support/fake_url_launcher.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QCoroSignal>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QRegion>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

using namespace velk;
using namespace velk::test;

namespace {

// Runs the turns that put the rest of a long article in, to its end.
void writeWhole(ArticleText& text)
{
    for (int turn = 0; turn < 1000 && !text.complete(); ++turn)
        QApplication::processEvents();
    ASSERT_TRUE(text.complete());
}

} // namespace

TEST(ArticleText, SplitsAtBlankLinesOnly)
{
    EXPECT_EQ(articleParagraphs(QStringLiteral("a\n \t\nb\nc")), QStringList({"a", "b\nc"}));
    EXPECT_EQ(articleParagraphs(QStringLiteral("a\r\n\r\nb\n\n\n  c  \n")), QStringList({"a", "b", "c"}));
    EXPECT_EQ(articleParagraphs(QStringLiteral(" \n\n ")), QStringList());
    // One read-only view holds every paragraph as plain text; single breaks stay in theirs.
    ArticleText text(QStringLiteral("<b>x</b>\n\ny\nz"));
    ASSERT_NE(text.view(), nullptr);
    EXPECT_TRUE(text.view()->textInteractionFlags() & Qt::TextSelectableByMouse);
    ASSERT_EQ(text.view()->pieceCount(), 1);
    EXPECT_EQ(text.view()->piece(0)->blockCount(), 2);
    EXPECT_EQ(text.view()->toPlainText(), QStringLiteral("<b>x</b>\ny\nz"));
    EXPECT_TRUE(text.complete());
}

TEST(ArticleText, ASelectionSpansParagraphs)
{
    // Paragraphs enough for several pieces of the text: Ctrl+A in one takes them all, and Copy
    // copies every paragraph in order, single breaks as line ends.
    QStringList paragraphs;
    for (int i = 0; i < 3 * LongTextView::kPieceBlocks; ++i)
        paragraphs.append(QStringLiteral("Paragraph %1.").arg(i));
    paragraphs[1] = QStringLiteral("Two lines\nin one paragraph.");
    ArticleText text(paragraphs.join(QStringLiteral("\n\n")));
    text.resize(400, 200);
    text.show();
    QApplication::setActiveWindow(&text);
    ASSERT_GE(text.view()->pieceCount(), 3);
    LongTextPiece* shown = text.view()->pieceView(0);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isReadOnly());
    shown->setFocus();
    QTest::mouseClick(shown->viewport(), Qt::LeftButton);
    QTest::keyClick(shown, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(text.view()->selectedText(), paragraphs.join(u'\n'));
    QTest::keyClick(shown, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), paragraphs.join(u'\n'));
}

TEST(ArticleText, ALongArticleIsShownWholeAPartATurn)
{
    // A 50,000-word article in 500 paragraphs, in a page that scrolls as the reader shows it.
    QStringList paragraphs;
    for (int i = 0; i < 500; ++i)
        paragraphs.append(QStringLiteral("Paragraph %1: ").arg(i) +
                          QStringLiteral("a sentence of the article that goes on. ").repeated(12) +
                          QStringLiteral("Its last words."));
    const QString article = paragraphs.join(QStringLiteral("\n\n"));
    QScrollArea page;
    page.setWidgetResizable(true);
    auto* text = new ArticleText(article);
    page.setWidget(text);
    page.resize(720, 400);
    page.show();
    EXPECT_EQ(text->paragraphs().size(), 500);
    // The first part is in at once; the rest follows a bounded part a turn.
    EXPECT_FALSE(text->complete());
    const auto blocksIn = [&] {
        int blocks = 0;
        for (int piece = 0; piece < text->view()->pieceCount(); ++piece)
            blocks += text->view()->piece(piece)->blockCount();
        return blocks;
    };
    int pieces = text->view()->pieceCount();
    int turns = 0;
    while (!text->complete() && turns < 1000) {
        QApplication::processEvents();
        EXPECT_LE(text->view()->pieceCount() - pieces, 20);
        pieces = text->view()->pieceCount();
        ++turns;
    }
    ASSERT_TRUE(text->complete());
    EXPECT_GT(turns, 1);
    EXPECT_EQ(blocksIn(), 500);
    EXPECT_EQ(text->view()->toPlainText(), paragraphs.join(u'\n'));
    EXPECT_GT(text->view()->pieceCount(), 10);
    EXPECT_LE(text->view()->pieceViews().size(), 3);
    // The view is as tall as its text at each width: narrower is taller, and nothing scrolls inside.
    const int wide = text->view()->heightForWidth(720);
    const int narrow = text->view()->heightForWidth(360);
    EXPECT_GT(narrow, wide);
    EXPECT_GT(wide, 1000);

    // The end of the text is laid out once the page gets there.
    page.setFocus();
    page.verticalScrollBar()->setValue(page.verticalScrollBar()->maximum());
    QApplication::processEvents();
    LongTextPiece* last = text->view()->pieceView(text->view()->pieceCount() - 1);
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->isVisible());
    EXPECT_EQ(last->document()->lastBlock().text(), paragraphs.last());
    EXPECT_EQ(text->view()->pieceView(0), nullptr);
    EXPECT_LE(text->view()->pieceViews().size(), 3);
}

// A paragraph of 99,000 letters without a space, or a letter with 99,000 combining marks, is
// folded into pieces of bounded size as a reply's text is: only the pieces near the screen are
// laid out, and the text comes back exactly as the article has it.
TEST(ArticleText, ALongParagraphIsFoldedIntoBoundedPieces)
{
    for (const QString& paragraph : {QString(99000, u'x'), u'a' + QString(99000, QChar(0x0301))}) {
        const QString article = QStringLiteral("Title\n\n") + paragraph + QStringLiteral("\n\nEnd.");
        QScrollArea page;
        page.setWidgetResizable(true);
        auto* text = new ArticleText(article);
        page.setWidget(text);
        page.resize(720, 400);
        page.show();
        writeWhole(*text);
        QApplication::processEvents();
        LongTextView* view = text->view();
        EXPECT_GT(view->pieceCount(), 20);
        int laidOut = 0;
        for (int piece = 0; piece < view->pieceCount(); ++piece) {
            EXPECT_LE(view->piece(piece)->characterCount(),
                      LongTextView::kPieceCharacters + 2 * kFoldedParagraph);
            for (QTextBlock block = view->piece(piece)->begin(); block.isValid(); block = block.next())
                EXPECT_LE(block.length() - 1, kFoldedParagraph);
            laidOut += view->piece(piece)->textWidth() > 0;
        }
        EXPECT_LE(laidOut, 3);
        EXPECT_LE(view->pieceViews().size(), 3);
        EXPECT_EQ(view->toPlainText(), QStringLiteral("Title\n") + paragraph + QStringLiteral("\nEnd."));
    }
}

TEST(ArticleText, OpeningLaysTheTextOutOnlyAtTheWidthItGets)
{
    // A view not yet placed is 100 wide: its size hint must not lay the text out there (many times
    // the lines of the real width) before the layout gives it its width.
    ArticleText text(QStringLiteral("A sentence of the article that goes on for a while. ").repeated(200));
    ASSERT_EQ(text.view()->width(), 100);
    text.view()->sizeHint();
    EXPECT_TRUE(text.view()->pieceViews().isEmpty());
    EXPECT_LE(text.view()->piece(0)->textWidth(), 0);
    text.resize(720, 400);
    text.show();
    ASSERT_NE(text.view()->pieceView(0), nullptr);
    EXPECT_EQ(text.view()->piece(0)->textWidth(), text.view()->width());
    // From then on the hint is the text's height at that width.
    EXPECT_EQ(text.view()->sizeHint().height(), text.view()->heightForWidth(text.view()->width()));
    EXPECT_GT(text.view()->sizeHint().height(), 400);
}

TEST(WebsiteArticlePage, LoadsThenShowsTheText)
{
    ArticlePageTestRig rig;
    rig.open(articlePageTestEntry(QStringLiteral("https://news.example.org/a")));
    EXPECT_EQ(rig.shared->fetches, 1);
    EXPECT_EQ(rig.page->articleState(), WebsiteArticlePage::ArticleState::pending);
    EXPECT_EQ(rig.page->statusLabel()->text(), QStringLiteral("Loading article…"));
    EXPECT_TRUE(rig.page->statusLabel()->isVisible());
    EXPECT_FALSE(rig.page->retryButton()->isVisible());
    ASSERT_NE(rig.page->summarySection(), nullptr);
    EXPECT_TRUE(rig.page->summarySection()->isVisible());
    rig.answer(QStringLiteral("First paragraph.\n\nSecond paragraph."));
    EXPECT_EQ(rig.page->articleState(), WebsiteArticlePage::ArticleState::arrived);
    EXPECT_FALSE(rig.page->statusLabel()->isVisible());
    EXPECT_FALSE(rig.page->summarySection()->isVisible());
    auto* article = rig.page->findChild<ArticleText*>(QStringLiteral("articleText"));
    ASSERT_NE(article, nullptr);
    EXPECT_EQ(article->paragraphs(), QStringList({"First paragraph.", "Second paragraph."}));
    // The page grows with the text and scrolls as a whole.
    QCoreApplication::processEvents();
    EXPECT_GE(article->view()->height(), article->view()->heightForWidth(article->view()->width()) - 1);
}

// The number of the paragraph ("¶12 ...") whose line is at the top of the reader's page; -1 when
// no laid out text is drawn there.
int articleParagraphAtTop(const LongTextView* text, QWidget* viewport)
{
    for (int index = 0; index < text->pieceCount(); ++index) {
        LongTextPiece* piece = text->pieceView(index);
        if (!piece || !piece->isVisible())
            continue;
        const QPoint at = piece->viewport()->mapFrom(
            viewport, QPoint(piece->viewport()->mapTo(viewport, QPoint(4, 0)).x(), 0));
        if (!piece->viewport()->rect().contains(at))
            continue;
        const QString paragraph =
            piece->document()->findBlock(piece->cursorForPosition(at).position()).text();
        const qsizetype end = paragraph.indexOf(u' ');
        return paragraph.startsWith(u'¶') && end > 1 ? paragraph.mid(1, end - 1).toInt() : -1;
    }
    return -1;
}

// Narrowed (or widened) while it shows the middle of an article, the reader keeps the paragraph at
// the top of its page and draws it in the turns that follow, with no scroll of the reader's own.
TEST(WebsiteArticlePage, AResizedReaderKeepsItsPlaceAndDrawsAtOnce)
{
    QStringList paragraphs;
    for (int i = 0; i < 40; ++i)
        paragraphs.append(
            QStringLiteral("¶%1 ").arg(i) +
            QStringLiteral("A sentence of the article that goes on for a while. ").repeated(1 + i % 7));
    for (const int width : {400, 600, 800, 1280}) {
        SCOPED_TRACE(width);
        ArticlePageTestRig rig;
        rig.open(articlePageTestEntry(QStringLiteral("https://news.example.org/a")));
        rig.answer(paragraphs.join(QStringLiteral("\n\n")));
        auto* article = rig.page->findChild<ArticleText*>(QStringLiteral("articleText"));
        ASSERT_NE(article, nullptr);
        auto* scroll = rig.page->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        const auto settle = [] {
            for (int turn = 0; turn < 5; ++turn)
                QApplication::processEvents();
        };
        rig.page->resize(1000, 720);
        settle();
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
        settle();
        const int read = articleParagraphAtTop(article->view(), scroll->viewport());
        ASSERT_GT(read, 5);
        ASSERT_LT(read, 35);

        rig.page->resize(width, 720);
        settle();
        EXPECT_EQ(articleParagraphAtTop(article->view(), scroll->viewport()), read);
        // The part of the text the page shows is drawn: pieces with their views cover it.
        LongTextView* view = article->view();
        const QRect shown = QRect(view->mapFrom(scroll->viewport(), QPoint(0, 0)), scroll->viewport()->size())
                                .intersected(view->rect());
        ASSERT_FALSE(shown.isEmpty());
        QRegion drawn;
        for (LongTextPiece* piece : view->pieceViews()) {
            if (piece->isVisible())
                drawn += piece->geometry();
        }
        EXPECT_TRUE((QRegion(shown) - drawn).isEmpty());
    }
}

// At a narrow width, where the heading above it wraps, the page gives the text the height it needs,
// left to right and right to left, whether the text came at that width or the page was narrowed
// after, and with the keyboard's ring around it: its last paragraph is shown whole, and the page's
// rows stay in their order, clear of each other.
TEST(WebsiteArticlePage, ANarrowPageShowsTheWholeText)
{
    KeyboardNavigation::install();
    const QString english = velk::test::twoParagraphArticle();
    const QString arabic = velk::test::twoParagraphArabicArticle();
    const auto settle = [](int turns) {
        for (int turn = 0; turn < turns; ++turn)
            QApplication::processEvents();
    };
    const struct {
        const char* what;
        bool narrowedAfter;
        bool ringed;
    } cases[] = {
        {"came narrow", false, false},
        {"narrowed after", true, false},
        {"came narrow, reached by Tab", false, true},
    };
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message()
                         << (direction == Qt::RightToLeft ? "right to left, " : "left to right, ") << c.what);
            QApplication::setLayoutDirection(direction);
            ArticlePageTestRig rig;
            rig.open(articlePageTestEntry(QStringLiteral("https://news.example.org/a")));
            if (!c.narrowedAfter)
                rig.page->resize(400, 560);
            settle(5);
            rig.answer(direction == Qt::RightToLeft ? arabic : english);
            auto* article = rig.page->findChild<ArticleText*>(QStringLiteral("articleText"));
            ASSERT_NE(article, nullptr);
            LongTextView* view = article->view();
            if (c.ringed) {
                // Right as the text comes, before the page has laid it out.
                QApplication::setActiveWindow(rig.page.get());
                auto* open = rig.page->findChild<QWidget*>(QStringLiteral("openOriginal"));
                ASSERT_NE(open, nullptr);
                open->setFocus(Qt::TabFocusReason);
                QTest::keyClick(open, Qt::Key_Tab);
                ASSERT_EQ(QApplication::focusWidget(), view);
            }
            settle(5);
            rig.page->resize(400, 560);
            settle(20);
            ASSERT_LT(view->width(), 400);
            EXPECT_GE(view->height(), view->heightForWidth(view->width()));
            ASSERT_GT(view->pieceCount(), 0);
            LongTextPiece* last = view->pieceView(view->pieceCount() - 1);
            ASSERT_NE(last, nullptr);
            QTextDocument* document = last->document();
            const QRectF block = document->documentLayout()->blockBoundingRect(document->lastBlock());
            ASSERT_EQ(document->lastBlock().text(), article->paragraphs().last());
            const int bottom =
                last->viewport()->mapTo(view, QPoint(0, int(std::ceil(block.bottom())) - 1)).y();
            // Inside the view, and not cut off by the page around it.
            EXPECT_LT(bottom, view->height());
            EXPECT_TRUE(view->visibleRegion().contains(QPoint(view->width() / 2, bottom)));
            // Title, details, the link to the original, the divider and the text, one below the other.
            const QLayout* rows = article->parentWidget()->parentWidget()->layout();
            ASSERT_NE(rows, nullptr);
            for (int row = 1; row < rows->count(); ++row) {
                const QWidget* above = rows->itemAt(row - 1)->widget();
                const QWidget* below = rows->itemAt(row)->widget();
                ASSERT_TRUE(above && below);
                EXPECT_GT(below->geometry().top(), above->geometry().bottom()) << row;
            }
        }
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

TEST(WebsiteArticlePage, UnavailableOffersRetryAndTheSummary)
{
    ArticlePageTestRig rig;
    rig.open(articlePageTestEntry(QStringLiteral("https://news.example.org/a")));
    rig.answer(std::nullopt);
    EXPECT_EQ(rig.page->statusLabel()->text(), QStringLiteral("The full article could not be loaded."));
    EXPECT_TRUE(rig.page->retryButton()->isVisible());
    EXPECT_EQ(rig.page->retryButton()->text(), QStringLiteral("Retry"));
    EXPECT_TRUE(rig.page->summarySection()->isVisible());
    QTest::mouseClick(rig.page->retryButton(), Qt::LeftButton);
    EXPECT_EQ(rig.shared->fetches, 2);
    EXPECT_EQ(rig.page->statusLabel()->text(), QStringLiteral("Loading article…"));
    EXPECT_FALSE(rig.page->retryButton()->isVisible());
}

TEST(WebsiteArticlePage, ABodyOrAnExcludedAddressMakesNoRequest)
{
    ArticlePageTestRig withBody;
    withBody.open(articlePageTestEntry(QStringLiteral("https://news.example.org/a"), true));
    EXPECT_EQ(withBody.shared->fetches, 0);
    EXPECT_EQ(withBody.page->articleState(), WebsiteArticlePage::ArticleState::arrived);

    ArticlePageTestRig excluded;
    excluded.open(articlePageTestEntry(QStringLiteral("https://newsroom.apple.com/x")));
    EXPECT_EQ(excluded.shared->fetches, 0);
    EXPECT_EQ(excluded.page->articleState(), WebsiteArticlePage::ArticleState::refused);
    EXPECT_FALSE(excluded.page->statusLabel()->isVisible());
    EXPECT_FALSE(excluded.page->retryButton()->isVisible());
    EXPECT_TRUE(excluded.page->summarySection()->isVisible());
}

TEST(WebsiteArticlePage, ClosingCancelsAndReducedMotionHidesTheBar)
{
    PlatformAppearance::Overrides overrides;
    overrides.reducedMotion = true;
    PlatformAppearance::instance().setOverrides(overrides);
    ArticlePageTestRig rig;
    rig.open(articlePageTestEntry(QStringLiteral("https://news.example.org/a")));
    EXPECT_FALSE(rig.page->progressBar()->isVisible());
    PlatformAppearance::instance().setOverrides({});
    EXPECT_TRUE(rig.page->progressBar()->isVisible());
    rig.page.reset();
    EXPECT_EQ(rig.shared->cancels, 1);
    rig.shared->answer = QStringLiteral("late");
    rig.shared->gate->arrive();
    QCoreApplication::processEvents();
}

// A reader who never touches the mouse: Tab reaches the text after the page's buttons, it shows
// its ring, Ctrl+A selects all of it and the page keys move the page.
TEST(WebsiteArticlePage, TheTextIsReachedAndReadByKeyboard)
{
    KeyboardNavigation::install();
    ArticlePageTestRig rig;
    QStringList paragraphs;
    for (int i = 0; i < 80; ++i)
        paragraphs.append(
            QStringLiteral("Paragraph %1 of a long article that the page has to scroll through.").arg(i));
    rig.open(articlePageTestEntry(QStringLiteral("https://news.example.org/a")));
    rig.answer(paragraphs.join(QStringLiteral("\n\n")));
    QApplication::setActiveWindow(rig.page.get());
    QCoreApplication::processEvents();
    auto* article = rig.page->findChild<ArticleText*>(QStringLiteral("articleText"));
    ASSERT_NE(article, nullptr);
    LongTextView* text = article->view();
    auto* back = rig.page->findChild<QWidget*>(QStringLiteral("back"));
    auto* open = rig.page->findChild<QWidget*>(QStringLiteral("openOriginal"));
    ASSERT_NE(back, nullptr);
    ASSERT_NE(open, nullptr);
    back->setFocus(Qt::TabFocusReason);
    const auto press = [](int key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
        QCoreApplication::processEvents();
    };
    QScrollBar* bar = rig.page->findChild<QScrollArea*>()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), open);
    // Taking the keyboard moves no page: the text starts in view.
    const int before = bar->value();
    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), text);
    EXPECT_EQ(bar->value(), before);

    // The ring around the text (where it is drawn is the next test's).
    EXPECT_FALSE(text->focusRingArea().isEmpty());

    press(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(text->selectedText(), text->toPlainText());

    const int top = bar->value();
    press(Qt::Key_PageDown);
    EXPECT_GT(bar->value(), top);
    EXPECT_EQ(QApplication::focusWidget(), text);
    press(Qt::Key_End);
    EXPECT_EQ(bar->value(), bar->maximum());
    press(Qt::Key_Home);
    EXPECT_EQ(bar->value(), bar->minimum());
    // The selection stays as Ctrl+A left it while the page moves.
    EXPECT_EQ(text->selectedText(), text->toPlainText());

    // Shift+Tab goes back to the page's buttons, and the ring goes with the keyboard.
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), open);
    EXPECT_TRUE(text->focusRingArea().isEmpty());

    // Clicked into, or from Back, the page keys move the page too, Home and End with Ctrl as well.
    LongTextPiece* piece = text->pieceView(0);
    ASSERT_NE(piece, nullptr);
    QTest::mouseClick(piece->viewport(), Qt::LeftButton, {}, QPoint(8, 8));
    QCoreApplication::processEvents();
    for (QWidget* from : {static_cast<QWidget*>(piece), back}) {
        SCOPED_TRACE(from == back ? "back" : "text");
        from->setFocus(Qt::MouseFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), from);
        bar->setValue(0);
        press(Qt::Key_PageDown);
        EXPECT_GT(bar->value(), 0);
        const int down = bar->value();
        press(Qt::Key_PageUp);
        EXPECT_LT(bar->value(), down);
        press(Qt::Key_End);
        EXPECT_EQ(bar->value(), bar->maximum());
        press(Qt::Key_Home);
        EXPECT_EQ(bar->value(), bar->minimum());
        press(Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(bar->value(), bar->maximum());
        press(Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(bar->value(), bar->minimum());
    }
}

// The text's ring is drawn in the page's margin, a gap outside the letters, left to right and right
// to left: it changes none of the text's pixels, and the text stays in line with the title.
TEST(WebsiteArticlePage, TheTextsRingSitsClearOfItsLetters)
{
    KeyboardNavigation::install();
    const struct {
        Qt::LayoutDirection direction;
        QString paragraph;
    } cases[] = {
        {Qt::LeftToRight,
         QStringLiteral("Paragraph %1 of the article, long enough to wrap across the column.")},
        {Qt::RightToLeft,
         QStringLiteral("\u0627\u0644\u0641\u0642\u0631\u0629 %1 \u0645\u0646 "
                        "\u0627\u0644\u0645\u0642\u0627\u0644\u060c \u0637\u0648\u064a\u0644\u0629 "
                        "\u0628\u0645\u0627 \u064a\u0643\u0641\u064a.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.direction == Qt::RightToLeft ? "right to left" : "left to right");
        QApplication::setLayoutDirection(c.direction);
        ArticlePageTestRig rig;
        QStringList paragraphs;
        for (int i = 0; i < 6; ++i)
            paragraphs.append(c.paragraph.arg(i));
        rig.open(articlePageTestEntry(QStringLiteral("https://news.example.org/a")));
        rig.answer(paragraphs.join(QStringLiteral("\n\n")));
        QApplication::setActiveWindow(rig.page.get());
        QCoreApplication::processEvents();
        auto* article = rig.page->findChild<ArticleText*>(QStringLiteral("articleText"));
        auto* title = rig.page->findChild<QWidget*>(QStringLiteral("articleTitle"));
        auto* open = rig.page->findChild<QWidget*>(QStringLiteral("openOriginal"));
        ASSERT_NE(article, nullptr);
        ASSERT_NE(title, nullptr);
        ASSERT_NE(open, nullptr);
        LongTextView* text = article->view();
        QWidget* page = rig.page.get();
        const QImage idle = page->grab().toImage();

        open->setFocus(Qt::TabFocusReason);
        QTest::keyClick(open, Qt::Key_Tab);
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), text);
        const QImage ringed = page->grab().toImage();
        constexpr int kOutset = OuterFocusRing::kOutset;
        EXPECT_EQ(text->focusRingArea(), text->rect().adjusted(-kOutset, -kOutset, kOutset, kOutset));

        const QRect textArea(text->mapTo(page, QPoint(0, 0)), text->size());
        const QRect titleArea(title->mapTo(page, QPoint(0, 0)), title->size());
        const bool leftToRight = c.direction == Qt::LeftToRight;
        EXPECT_EQ(leftToRight ? textArea.left() : textArea.right(),
                  leftToRight ? titleArea.left() : titleArea.right());
        int changed = 0;
        for (int y = textArea.top(); y <= std::min(textArea.bottom(), ringed.height() - 1); ++y) {
            for (int x = textArea.left(); x <= textArea.right(); ++x)
                changed += idle.pixel(x, y) != ringed.pixel(x, y) ? 1 : 0;
        }
        EXPECT_EQ(changed, 0);
        // Beside the first line, in the margin on the side the lines start at.
        const QColor ring = ThemeContext::of(text).scheme.onSurface;
        const int ringX = leftToRight ? textArea.left() - kOutset + 1 : textArea.right() + kOutset - 1;
        const int firstLine = textArea.top() + text->fontMetrics().lineSpacing() / 2;
        EXPECT_EQ(ringed.pixelColor(ringX, firstLine).rgb(), ring.rgb());
        EXPECT_NE(idle.pixelColor(ringX, firstLine).rgb(), ring.rgb());
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

TEST(WebsiteMetadataTest, DateTimeIsInTheGivenZoneAndFollowsTheHourPreference)
{
    // 09:22 UTC is 15:07 in Kathmandu (UTC+5:45), whatever zone the machine itself is in.
    const Instant time = *Instant::fromCivil(2024, 3, 5, 9, 22, 0, 0, Instant::Utc);
    const QTimeZone kathmandu("Asia/Kathmandu");
    ASSERT_TRUE(kathmandu.isValid());
    struct Case {
        QTimeZone zone;
        bool use24;
        QString shows;
        QString notShown;
    };
    const Case cases[] = {
        {kathmandu, true, QStringLiteral("15:07"), QStringLiteral("9:22")},
        {kathmandu, false, QStringLiteral("3:07"), QStringLiteral("9:22")},
        {QTimeZone::utc(), true, QStringLiteral("9:22"), QStringLiteral("15:07")},
    };
    for (const Case& c : cases) {
        PlatformAppearance::Overrides overrides;
        overrides.use24HourFormat = c.use24;
        PlatformAppearance::instance().setOverrides(overrides);
        const QString text = websiteDateTime(time, c.zone);
        EXPECT_TRUE(text.contains(c.shows)) << text.toStdString();
        EXPECT_FALSE(text.contains(c.notShown)) << text.toStdString();
    }
    PlatformAppearance::instance().setOverrides({});
}

// The site updates' dates and times are ASCII digits in every language, as the toolbox's are: in
// Arabic, whose locale writes Arabic-Indic digits, too, with its own date order kept.
TEST(WebsiteMetadataTest, DateTimeIsInAsciiDigitsInArabic)
{
    const Instant time = *Instant::fromCivil(2024, 3, 5, 9, 22, 0, 0, Instant::Utc);
    PlatformAppearance::Overrides overrides;
    overrides.use24HourFormat = true;
    PlatformAppearance::instance().setOverrides(overrides);
    for (const AppLanguage language :
         {AppLanguage::arabic, AppLanguage::egyptianArabic, AppLanguage::bengali}) {
        SCOPED_TRACE(appLanguageName(language).toStdString());
        Localization::instance().setLanguage(language);
        const QString text = websiteDateTime(time, QTimeZone::utc());
        EXPECT_TRUE(text.contains(QStringLiteral("9:22"))) << text.toStdString();
        EXPECT_TRUE(text.startsWith(QStringLiteral("5"))) << text.toStdString();
        for (const QChar c : text)
            EXPECT_FALSE(c.isDigit() && c.unicode() > 0x7f) << text.toStdString();
    }
    Localization::instance().setLanguage(AppLanguage::english);
    PlatformAppearance::instance().setOverrides({});
}

// A theme change re-polishes every widget while it walks a list made beforehand: the article view,
// shown with a long text, must come through switches both ways.
TEST(ArticleTextThemeSwitch, SurvivesSwitchesWhileShown)
{
    const QString text = QStringLiteral("A paragraph of the article.\n\n").repeated(5000);
    ArticleText view(text);
    view.resize(600, 800);
    view.show();
    writeWhole(view);
    QApplication::processEvents();
    const QString before = view.view()->toPlainText();
    for (const Brightness brightness : {Brightness::dark, Brightness::light}) {
        ThemeContext::instance().apply(brightness);
        QApplication::processEvents();
    }
    EXPECT_EQ(view.view()->toPlainText(), before);
    EXPECT_TRUE(view.isVisible());
}
