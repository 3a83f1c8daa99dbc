#include "design_test_support.h"

#include "core/widgets/growing_text_view.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QDesktopServices>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QVBoxLayout>

#include <climits>
#include <memory>

#include <gtest/gtest.h>

using namespace velk;

namespace {

// A column as the pages have one: the view stretched to the width, room left below it.
struct Column {
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    GrowingTextView* view = new GrowingTextView(host.get());
    QLineEdit* after = new QLineEdit(host.get());

    explicit Column(int width = 400, int height = 3000)
    {
        auto* layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        layout->addWidget(after);
        layout->addStretch(1);
        host->resize(width, height);
    }
    void show()
    {
        host->show();
        settle();
    }
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    int laidOutHeight() const
    {
        return int(std::ceil(view->document()->documentLayout()->documentSize().height()));
    }
};

// Counts layouts of the whole text: each one reports the whole document as changed.
struct WholeLayouts {
    int count = 0;
    QMetaObject::Connection connection;
    explicit WholeLayouts(QTextDocument* document)
    {
        connection = QObject::connect(document->documentLayout(), &QAbstractTextDocumentLayout::update,
                                      [this](const QRectF& rect) {
                                          if (rect.width() >= INT_MAX / 2)
                                              ++count;
                                      });
    }
    ~WholeLayouts() { QObject::disconnect(connection); }
};

QString paragraphs(int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out.append(
            QStringLiteral("Paragraph %1 of a text that runs over a few lines at the widths tried here.")
                .arg(i));
    return out.join(u'\n');
}

} // namespace

TEST(GrowingTextView, HeightFollowsTheWidthAndTheText)
{
    Column column;
    column.view->setPlainText(paragraphs(3));
    column.show();
    const int wide = column.view->height();
    EXPECT_EQ(wide, column.laidOutHeight());
    EXPECT_EQ(column.view->document()->textWidth(), 400);

    // trend: +1 taller than the step before, -1 shorter, 0 either.
    const struct {
        const char* what;
        int width;
        QString text;
        int trend;
    } steps[] = {
        {"narrower", 200, paragraphs(3), +1},  {"wider again", 400, paragraphs(3), -1},
        {"more text", 400, paragraphs(9), +1}, {"less text", 400, paragraphs(1), -1},
        {"no text", 400, QString(), -1},       {"text again, narrow", 250, paragraphs(4), +1},
    };
    int previous = wide;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        column.host->resize(step.width, column.host->height());
        if (column.view->toPlainText() != step.text)
            column.view->setPlainText(step.text);
        Column::settle();
        // As tall as the text at the width it has, so nothing scrolls inside it.
        EXPECT_EQ(column.view->width(), step.width);
        EXPECT_EQ(column.view->document()->textWidth(), step.width);
        EXPECT_EQ(column.view->height(), column.laidOutHeight());
        EXPECT_EQ(column.view->verticalScrollBar()->maximum(), 0);
        // What follows the view sits right under it.
        EXPECT_EQ(column.after->y(), column.view->geometry().bottom() + 1 + column.host->layout()->spacing());
        if (step.trend > 0) {
            EXPECT_GT(column.view->height(), previous);
        } else if (step.trend < 0) {
            EXPECT_LT(column.view->height(), previous);
        }
        previous = column.view->height();
    }
}

TEST(GrowingTextView, ALongTextIsLaidOutOncePerWidth)
{
    // An article's page, open before its text arrives: a column that scrolls as a whole.
    QScrollArea page;
    page.setWidgetResizable(true);
    page.setFrameShape(QFrame::NoFrame);
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    page.setWidget(column);
    page.resize(600, 400);
    page.show();
    Column::settle();

    auto* view = new GrowingTextView;
    QString text;
    for (int i = 0; i < 40; ++i)
        text += paragraphs(20) + u'\n';
    view->setPlainText(text);
    const auto laidOutHeight = [view] {
        return int(std::ceil(view->document()->documentLayout()->documentSize().height()));
    };
    // Not yet placed: asking for a hint lays nothing out at a guessed width.
    WholeLayouts layouts(view->document());
    view->sizeHint();
    view->minimumSizeHint();
    EXPECT_EQ(layouts.count, 0);

    // The text arrives: laid out at the page's width, and at the width the scroll bar leaves.
    layout->insertWidget(0, view);
    Column::settle();
    EXPECT_LE(layouts.count, 2);
    EXPECT_EQ(view->document()->textWidth(), view->width());
    EXPECT_EQ(view->height(), laidOutHeight());
    ASSERT_GT(page.verticalScrollBar()->maximum(), 0);

    // Each new width lays the text out once; the text edit's own layout on resize is left out.
    const int widths[] = {580, 560, 530, 500, 470, 520, 600};
    for (const int width : widths) {
        SCOPED_TRACE(width);
        layouts.count = 0;
        page.resize(width, page.height());
        Column::settle();
        EXPECT_EQ(layouts.count, 1);
        EXPECT_EQ(view->document()->textWidth(), view->width());
        EXPECT_EQ(view->height(), laidOutHeight());
    }
    // Another height of the page, scrolling it, or asking again at the same width lays nothing out.
    layouts.count = 0;
    page.resize(page.width(), page.height() + 100);
    Column::settle();
    page.verticalScrollBar()->setValue(page.verticalScrollBar()->maximum() / 2);
    Column::settle();
    view->heightForWidth(view->width());
    view->sizeHint();
    view->repaint();
    EXPECT_EQ(layouts.count, 0);
}

TEST(GrowingTextView, InAScrollingPageTheHeightIsTheTextsAtEachWidth)
{
    // The page asks for heights at several widths while it places the view; the view ends as
    // tall as its text laid out afresh at the width it got.
    const QString text = QStringLiteral(
        "Recent · Dec 1, 2026\n\nEvidence\nSomething people asked for in a long forum thread about tally "
        "counters.\n\nProblem\nCounting by hand loses the count.");
    for (const int width : {800, 400, 360, 330}) {
        SCOPED_TRACE(width);
        QScrollArea page;
        page.setWidgetResizable(true);
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(16, 16, 16, 16);
        auto* view = new GrowingTextView(column);
        view->setPlainText(text);
        layout->addWidget(view);
        layout->addStretch(1);
        page.setWidget(column);
        page.resize(width, 900);
        page.show();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        std::unique_ptr<QTextDocument> fresh(view->document()->clone());
        fresh->setTextWidth(view->width());
        EXPECT_EQ(view->height(), int(std::ceil(fresh->size().height())));
        EXPECT_EQ(view->heightForWidth(view->width()), view->height());
    }
}

TEST(GrowingTextView, AHeightAskedAtAnotherWidthDoesNotMoveTheShownText)
{
    Column column;
    column.view->setPlainText(paragraphs(5));
    column.show();
    const int shown = column.view->height();
    const int narrow = column.view->heightForWidth(150);
    EXPECT_GT(narrow, shown);
    // Painted at its own width, and still as tall as the text there.
    column.view->repaint();
    Column::settle();
    EXPECT_EQ(column.view->document()->textWidth(), 400);
    EXPECT_EQ(column.view->height(), shown);
    EXPECT_EQ(column.view->height(), column.laidOutHeight());
}

TEST(GrowingTextView, SelectionSpansParagraphsWithTheStandardMenu)
{
    Column column;
    column.view->setPlainText(QStringLiteral("First paragraph.\nSecond paragraph."));
    column.show();
    QTextDocument* document = column.view->document();
    const QRectF last = document->documentLayout()->blockBoundingRect(document->lastBlock());
    // Click into the first word, shift-click after the last one.
    QTest::mouseClick(column.view->viewport(), Qt::LeftButton, {}, QPoint(2, 4));
    QTest::mouseClick(column.view->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      QPoint(int(last.right()) - 1, int(last.center().y())));
    EXPECT_EQ(column.view->textCursor().selection().toPlainText(),
              QStringLiteral("First paragraph.\nSecond paragraph."));
    // By keyboard as well.
    column.view->setFocus();
    QTest::keyClick(column.view, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(column.view, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_TRUE(column.view->textCursor().hasSelection());

    // Copy and Select All, nothing that would change the text.
    std::unique_ptr<QMenu> menu(column.view->createStandardContextMenu());
    QStringList names;
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            names.append(action->objectName());
    EXPECT_TRUE(names.contains(QStringLiteral("edit-copy")));
    EXPECT_TRUE(names.contains(QStringLiteral("select-all")));
    EXPECT_FALSE(names.contains(QStringLiteral("edit-paste")));
    EXPECT_FALSE(names.contains(QStringLiteral("edit-cut")));
    EXPECT_TRUE(column.view->isReadOnly());
}

// Receives the addresses the desktop would open.
class OpenedLinks : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

TEST(GrowingTextView, LinksInTheTextLeadNowhere)
{
    OpenedLinks links;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &links, "open");
    Column column;
    QTextCursor cursor(column.view->document());
    QTextCharFormat anchor;
    anchor.setAnchor(true);
    anchor.setAnchorHref(QStringLiteral("https://example.com/x"));
    cursor.insertText(QStringLiteral("a link at the start"), anchor);
    cursor.insertText(QStringLiteral(" and words after it"), QTextCharFormat());
    column.show();

    EXPECT_FALSE(column.view->textInteractionFlags() & Qt::LinksAccessibleByMouse);
    EXPECT_FALSE(column.view->textInteractionFlags() & Qt::LinksAccessibleByKeyboard);
    QTest::mouseClick(column.view->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
    Column::settle();
    EXPECT_TRUE(links.opened.isEmpty());
    EXPECT_EQ(column.view->viewport()->cursor().shape(), Qt::IBeamCursor);
    // Tab leaves the view instead of stepping through its links.
    column.host->activateWindow();
    column.view->setFocus();
    QTest::keyClick(column.view, Qt::Key_Tab);
    EXPECT_TRUE(column.after->hasFocus());
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

TEST(GrowingTextView, WheelTurnsAreLeftToThePage)
{
    // The view never scrolls or zooms itself: a turn it does not take goes on to the page around it.
    Column column(300, 200);
    column.view->setPlainText(paragraphs(20));
    column.show();
    const QPoint at = column.view->viewport()->rect().center();
    const QPointF global = column.view->viewport()->mapToGlobal(QPointF(at));
    const qreal pointSize = column.view->font().pointSizeF();
    for (const Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
        for (const int delta : {-120, 120}) {
            QWheelEvent turn(QPointF(at), global, QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                             Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(column.view->viewport(), &turn);
            EXPECT_FALSE(turn.isAccepted());
        }
    }
    EXPECT_EQ(column.view->verticalScrollBar()->value(), 0);
    EXPECT_EQ(column.view->font().pointSizeF(), pointSize);
}

TEST(GrowingTextView, EachParagraphRunsInItsOwnDirection)
{
    const QString arabic = QString::fromUtf8("هذه فقرة قصيرة بالعربية");
    const QString latin = QStringLiteral("A short Latin paragraph");
    for (const Qt::LayoutDirection window : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(window == Qt::RightToLeft ? "right to left" : "left to right");
        Column column;
        column.host->setLayoutDirection(window);
        column.view->setPlainText(arabic + u'\n' + latin);
        column.show();
        QTextDocument* document = column.view->document();
        const QTextBlock first = document->firstBlock();
        const QTextBlock second = first.next();
        EXPECT_EQ(first.textDirection(), Qt::RightToLeft);
        EXPECT_EQ(second.textDirection(), Qt::LeftToRight);
        // The Arabic line starts at the right edge, the Latin one at the left.
        EXPECT_NEAR(first.layout()->lineAt(0).cursorToX(0), column.view->width(), 1);
        EXPECT_NEAR(second.layout()->lineAt(0).cursorToX(0), 0, 1);
    }
}

namespace {

QStringList sliceBlocks(int count)
{
    QStringList blocks;
    const QString sentence = QStringLiteral("A sentence of a long article, of ordinary words and length. ");
    for (int i = 0; i < count; ++i)
        blocks.append(QStringLiteral("%1. ").arg(i) + sentence.repeated(3));
    return blocks;
}

} // namespace

TEST(GrowingTextView, ALongTextGoesInAScreenAtATimeBetweenEvents)
{
    // In a page that scrolls as a whole, as the reader has it.
    Column column(720, 900);
    QScrollArea page;
    page.setWidgetResizable(true);
    page.setFrameShape(QFrame::NoFrame);
    page.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    page.setWidget(column.host.release());
    page.resize(720, 900);
    page.show();
    Column::settle();
    // Far more than a screen: the first part is in at once, the rest follows on later turns.
    const QStringList blocks = sliceBlocks(1200);
    QTextBlockFormat gap;
    gap.setBottomMargin(12);
    int filled = 0;
    QObject::connect(column.view, &GrowingTextView::filled, [&filled] { ++filled; });
    column.view->setBlocksInSlices(blocks, gap, QTextBlockFormat());
    const qsizetype first = column.view->toPlainText().size();
    EXPECT_TRUE(column.view->isFilling());
    EXPECT_GE(first, GrowingTextView::kFirstSliceCharacters);
    EXPECT_LT(first, GrowingTextView::kFirstSliceCharacters + 2 * blocks.first().size());
    // The text shows from its start while the rest goes in.
    EXPECT_EQ(column.view->textCursor().position(), 0);
    QCoreApplication::processEvents();
    EXPECT_GT(column.view->toPlainText().size(), first);

    ASSERT_TRUE(test::waitUntil([&] { return !column.view->isFilling(); }));
    Column::settle();
    EXPECT_EQ(filled, 1);
    EXPECT_EQ(column.view->toPlainText(), blocks.join(u'\n'));
    QTextDocument* document = column.view->document();
    ASSERT_EQ(document->blockCount(), blocks.size());
    EXPECT_EQ(document->firstBlock().blockFormat().bottomMargin(), 12);
    EXPECT_EQ(document->findBlockByNumber(600).blockFormat().bottomMargin(), 12);
    EXPECT_EQ(document->lastBlock().blockFormat().bottomMargin(), 0);
    // Then it is as tall as all of its text, like any other.
    EXPECT_EQ(column.view->height(), column.laidOutHeight());
    EXPECT_EQ(column.after->y(), column.view->geometry().bottom() + 1 + page.widget()->layout()->spacing());
}

TEST(GrowingTextView, OtherTextDropsWhatHasNotGoneInYet)
{
    Column column;
    column.show();
    int filled = 0;
    QObject::connect(column.view, &GrowingTextView::filled, [&filled] { ++filled; });
    column.view->setBlocksInSlices(sliceBlocks(1200));
    ASSERT_TRUE(column.view->isFilling());
    column.view->setPlainText(QStringLiteral("Something else"));
    Column::settle();
    EXPECT_FALSE(column.view->isFilling());
    EXPECT_EQ(column.view->toPlainText(), QStringLiteral("Something else"));
    EXPECT_EQ(filled, 0);

    // A new fill replaces one in progress, and finishing puts everything in at once.
    column.view->setBlocksInSlices(sliceBlocks(1200));
    column.view->setBlocksInSlices(sliceBlocks(3));
    EXPECT_FALSE(column.view->isFilling());
    EXPECT_EQ(column.view->toPlainText(), sliceBlocks(3).join(u'\n'));
    column.view->setBlocksInSlices(sliceBlocks(1200));
    column.view->finishFilling();
    EXPECT_FALSE(column.view->isFilling());
    EXPECT_EQ(column.view->toPlainText(), sliceBlocks(1200).join(u'\n'));
    Column::settle();
    EXPECT_EQ(filled, 2);
    // No blocks: an empty text.
    column.view->setBlocksInSlices({});
    EXPECT_EQ(column.view->toPlainText(), QString());
    EXPECT_EQ(filled, 3);
}

#include "growing_text_view_test.moc"

// Text from outside is folded into paragraphs no view takes long to lay out: after a space near
// the fold when there is one, else at the fold; line ends stay paragraph ends.
TEST(InsertFoldedText, FoldsLongParagraphsAndKeepsLineEnds)
{
    const struct {
        const char* what;
        QString text;
        int fold;
        QStringList blocks;
    } cases[] = {
        {"short lines", QStringLiteral("ab\ncd"), 10, {"ab", "cd"}},
        {"no space", QStringLiteral("abcdefghij"), 4, {"abcd", "efgh", "ij"}},
        {"a space near the fold", QStringLiteral("abc defgh"), 6, {"abc ", "defgh"}},
        {"a trailing line end", QStringLiteral("ab\n"), 10, {"ab", ""}},
        {"empty lines", QStringLiteral("a\n\nb"), 10, {"a", "", "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTextDocument document;
        QTextCursor cursor(&document);
        insertFoldedText(cursor, c.text, QTextCharFormat(), c.fold);
        QStringList blocks;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
            blocks.append(block.text());
        EXPECT_EQ(blocks, c.blocks);
    }

    // Appending goes on in the paragraph the text ended in, up to the fold.
    QTextDocument document;
    QTextCursor cursor(&document);
    insertFoldedText(cursor, QStringLiteral("abc"), QTextCharFormat(), 5);
    insertFoldedText(cursor, QStringLiteral("defg"), QTextCharFormat(), 5);
    EXPECT_EQ(document.toPlainText(), QStringLiteral("abcde\nfg"));
}

namespace {

// The longest grapheme cluster of `text`, in UTF-16 units: what the layout keeps whole.
qsizetype longestCluster(const QString& text)
{
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    qsizetype longest = 0;
    qsizetype from = 0;
    for (qsizetype to = clusters.toNextBoundary(); to != -1; to = clusters.toNextBoundary()) {
        longest = std::max(longest, to - from);
        from = to;
    }
    return longest;
}

} // namespace

// Whatever a character is made of, no paragraph holds a unit longer than kFoldedCluster: emoji
// joined by thousands of joiners, a letter under thousands of marks, joiners and marks mixed, all
// cut between or inside characters; ordinary characters are never cut. Streamed a piece at a time
// it comes out the same, and the text reads back as it went in.
TEST(InsertFoldedText, FoldsBetweenCharactersAndCutsOnlyOverlongOnes)
{
    const QString man = QString::fromUtf8("\U0001F468");
    const QString woman = QString::fromUtf8("\U0001F469");
    const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    const QString joined = QString(QChar(0x200D)) + woman;
    const QString marked = QStringLiteral("e") + QString(30, QChar(0x0301));
    const struct {
        const char* what;
        QString text;
        // The pieces it streams in: whole repeats of this many units.
        qsizetype piece;
        // Every paragraph holds whole repeats of this (none: no such claim).
        QString whole;
    } cases[] = {
        {"a joiner chain", man + joined.repeated(10000), joined.size(), {}},
        {"a letter under marks", u'a' + QString(5000, QChar(0x0301)), 1, {}},
        {"letters with 30 marks each", marked.repeated(400), marked.size(), marked},
        {"joiners and marks mixed", u'a' + QStringLiteral("\u200C\u0301\u200D").repeated(3000), 3, {}},
        {"family emoji", family.repeated(600), family.size(), family},
        // Streamed a UTF-16 unit at a time, the halves of an emoji come in separate pieces.
        {"a joiner chain a unit at a time", man + joined.repeated(2000), 1, {}},
    };
    for (const auto& c : cases) {
        for (const bool streamed : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (streamed ? ", streamed" : ", at once"));
            QTextDocument document;
            QTextCursor cursor(&document);
            if (streamed) {
                for (qsizetype at = 0; at < c.text.size(); at += c.piece)
                    insertFoldedText(cursor,
                                     QStringView(c.text).sliced(at, std::min(c.piece, c.text.size() - at)),
                                     QTextCharFormat());
            } else {
                insertFoldedText(cursor, c.text, QTextCharFormat());
            }
            EXPECT_EQ(unfoldedText(document), c.text);
            for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
                const QString text = block.text();
                EXPECT_LE(text.size(), kFoldedParagraph);
                EXPECT_LE(longestCluster(text), kFoldedCluster) << block.blockNumber();
                if (!c.whole.isEmpty()) {
                    EXPECT_EQ(text.size() % c.whole.size(), 0) << block.blockNumber();
                }
                if (!text.isEmpty()) {
                    EXPECT_FALSE(text.front().isLowSurrogate()) << block.blockNumber();
                    EXPECT_FALSE(text.back().isHighSurrogate()) << block.blockNumber();
                }
            }
        }
    }
}
