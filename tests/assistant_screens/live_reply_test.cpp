#include "core/design/theme_context.h"
#include "core/widgets/long_text_view.h"
#include "features/assistant/application/assistant_workspace_state.h"
#include "features/assistant/presentation/assistant_message.h"
#include "features/assistant/presentation/assistant_progress.h"
#include "features/assistant/presentation/conversation_entries.h"

#include "screens_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QImage>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <cstdlib>

namespace velk::test {
namespace {

// What each change of a document did: where, how much went, how much came.
struct LiveReplyChanges {
    explicit LiveReplyChanges(QTextDocument* document)
    {
        QObject::connect(document, &QTextDocument::contentsChange, document,
                         [this](int position, int removed, int added) {
                             changes.append({position, removed, added});
                         });
    }
    QList<QList<int>> changes;
};

int longestParagraph(const QTextDocument* document)
{
    int longest = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        longest = std::max(longest, block.length() - 1);
    return longest;
}

int longestParagraph(const LongTextView* view)
{
    int longest = 0;
    for (int piece = 0; piece < view->pieceCount(); ++piece)
        longest = std::max(longest, longestParagraph(view->piece(piece)));
    return longest;
}

// A streamed update costs what came with it: the text already shown is left as it is and only the
// new piece is written (a reply used to be laid out whole every 32 ms), in paragraphs folded short
// however long the model's lines run.
TEST_F(AssistantScreenTest, TheLiveReplyAndItsReasoningOnlyGrowAtTheirEnds)
{
    AssistantMessage::Parts parts;
    parts.progress = new AssistantProgress(AssistantProgress::Values{{}, true, false, false});
    auto* live = new AssistantMessage(std::move(parts), nullptr, window.get());
    live->resize(600, 400);
    showWindow();
    ASSERT_NE(live->textView(), nullptr);
    auto* reasoning = live->progress()->reasoningView();

    QString text = QString(5000, u'x');
    QString thought = QStringLiteral("thinking ").repeated(400);
    live->setText(text);
    live->progress()->setValues({thought, true, true, false});
    // The text went into bounded pieces; the last one takes what comes next.
    const int pieces = live->textView()->pieceCount();
    EXPECT_EQ(pieces, 2);
    QTextDocument* last = live->textView()->piece(pieces - 1);
    const int firstRevision = live->textView()->piece(0)->revision();
    const QString lastBefore = last->toPlainText();
    ASSERT_EQ(reasoning->pieceCount(), 1);
    // Opened, so the reasoning is laid out and its document reports each change.
    live->progress()->toggle();
    drainEvents();
    ASSERT_NE(reasoning->pieceView(0), nullptr);
    LiveReplyChanges thoughtChanges(reasoning->piece(0));
    const int shownThought = reasoning->piece(0)->characterCount();

    text += QStringLiteral("yyyy");
    thought += QStringLiteral("more");
    live->setText(text);
    live->progress()->setValues({thought, true, true, false});
    // The full piece is left as it was; the last one took the new text at its end.
    EXPECT_EQ(live->textView()->piece(0)->revision(), firstRevision);
    // (Its paragraph was full: the new text folds into the next.)
    EXPECT_TRUE(last->toPlainText().startsWith(lastBefore));
    EXPECT_EQ(last->toPlainText().remove(u'\n'), QString(lastBefore).remove(u'\n') + QStringLiteral("yyyy"));
    ASSERT_FALSE(thoughtChanges.changes.isEmpty());
    for (const QList<int>& change : std::as_const(thoughtChanges.changes)) {
        EXPECT_EQ(change[1], 0);
        EXPECT_GE(change[0], shownThought - 2);
    }
    EXPECT_EQ(live->text(), text);
    EXPECT_EQ(live->textView()->toPlainText().remove(u'\n'), text);
    EXPECT_EQ(live->textView()->pieceCount(), pieces);
    EXPECT_LE(longestParagraph(live->textView()), kFoldedParagraph);
    EXPECT_LE(longestParagraph(reasoning), kFoldedParagraph);

    // Text that is no continuation (a reply that starts over) replaces what is shown.
    live->setText(QStringLiteral("new"));
    EXPECT_EQ(live->textView()->toPlainText(), QStringLiteral("new"));
    live->progress()->setValues({QStringLiteral("other"), true, true, false});
    EXPECT_EQ(reasoning->toPlainText(), QStringLiteral("other"));
}

// Reasoning streamed without a line break or a space goes into folded pieces like the reply, and
// the card keeps no share of the stream's text: the stream appends to its own copy in place
// instead of copying megabytes on every update.
TEST_F(AssistantScreenTest, StreamedReasoningIsNotKeptByTheCard)
{
    auto* progress = new AssistantProgress(AssistantProgress::Values{{}, true, false, false}, window.get());
    progress->setGeometry(0, 0, 600, 400);
    showWindow();
    QString thought;
    for (int update = 0; update < 50; ++update) {
        thought += QString(4096, QChar(u'a' + update % 26));
        progress->setValues({thought, true, false, false});
        EXPECT_TRUE(thought.isDetached()) << update;
    }
    drainEvents();
    LongTextView* reasoning = progress->reasoningView();
    EXPECT_EQ(reasoning->toPlainText(), thought);
    EXPECT_GT(reasoning->pieceCount(), 5);
    EXPECT_LE(longestParagraph(reasoning), kFoldedParagraph);
    EXPECT_TRUE(progress->hasReasoning());
    EXPECT_EQ(progress->label(), QStringLiteral("Analyzing…"));

    // The same text again changes nothing; a text of the same length that is another is written anew.
    const int pieces = reasoning->pieceCount();
    progress->setValues({thought, true, false, false});
    EXPECT_EQ(reasoning->pieceCount(), pieces);
    QString other = thought;
    other[0] = u'z';
    other[other.size() - 1] = u'z';
    progress->setValues({other, true, false, false});
    EXPECT_EQ(reasoning->toPlainText(), other);
    // Blank reasoning is none.
    progress->setValues({QStringLiteral("  \n "), true, false, false});
    EXPECT_FALSE(progress->hasReasoning());
    EXPECT_EQ(progress->label(), QStringLiteral("Waiting for the model…"));
}

// Right to left, "Analysis from model" (English where the language has no text of its own) sits
// beside the sign at the leading edge, not at the far side of the row.
TEST_F(AssistantScreenTest, TheProgressTitleSitsBesideItsSignRightToLeft)
{
    window->setLayoutDirection(Qt::RightToLeft);
    auto* progress =
        new AssistantProgress(AssistantProgress::Values{u"Because."_qs, false, true, false}, window.get());
    progress->setGeometry(0, 0, 600, 120);
    showWindow();
    drainEvents();
    QLabel* title = progress->title();
    ASSERT_FALSE(title->text().isEmpty());
    const QImage shot = title->grab().toImage();
    const QRgb background = shot.pixel(0, 0);
    int last = -1;
    int first = -1;
    for (int x = 0; x < shot.width(); ++x)
        for (int y = 0; y < shot.height(); ++y)
            if (shot.pixel(x, y) != background) {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
    ASSERT_GE(first, 0);
    EXPECT_GE(last, title->width() - 4);
    EXPECT_GT(first, title->width() / 4);
    // The sign is at the right, beside the title.
    EXPECT_GE(title->geometry().right(), progress->width() / 2);
}

// Long reasoning opens in an area at most 176 high that keeps its newest lines in view while the
// model thinks, lays out only what the area shows, closes when the reply starts and opens again
// on a tap; its text can be selected and copied.
TEST_F(AssistantScreenTest, LongReasoningOpensInABoundedAreaThatFollowsItsEnd)
{
    auto* progress = new AssistantProgress(AssistantProgress::Values{{}, true, false, false}, window.get());
    progress->setGeometry(0, 0, 600, 400);
    showWindow();
    QString thought;
    for (int line = 0; thought.size() < 300000; ++line) {
        thought += QStringLiteral("Thought %1 about the question, with some words.\n").arg(line);
        if (line % 200 == 0)
            progress->setValues({thought, true, false, false});
    }
    progress->setValues({thought, true, false, false});
    drainEvents();
    EXPECT_TRUE(progress->expanded());
    QScrollArea* area = progress->reasoningArea();
    ASSERT_TRUE(waitUntil([area] { return area->height() == AssistantProgress::kReasoningMaxHeight; }));
    EXPECT_TRUE(area->isVisible());
    QScrollBar* bar = area->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    LongTextView* reasoning = progress->reasoningView();
    EXPECT_EQ(reasoning->toPlainText().remove(u'\n'), QString(thought).remove(u'\n'));
    EXPECT_GT(reasoning->pieceCount(), 20);
    EXPECT_LE(reasoning->pieceViews().size(), 3);
    LongTextPiece* last = reasoning->pieceView(reasoning->pieceCount() - 1);
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->isVisible());

    // Copying from the reasoning.
    last->selectAll();
    last->copy();
    const QString copied = QApplication::clipboard()->text();
    EXPECT_TRUE(QString(thought).remove(u'\n').endsWith(QString(copied).remove(u'\n')))
        << qPrintable(copied.right(200));

    // The reply text starts: the reasoning closes by itself; a tap opens it again.
    progress->setValues({thought, true, true, false});
    EXPECT_FALSE(progress->expanded());
    EXPECT_TRUE(waitUntil([area] { return !area->isVisible(); }));
    progress->toggle();
    EXPECT_TRUE(progress->expanded());
    EXPECT_TRUE(waitUntil([area] { return area->height() == AssistantProgress::kReasoningMaxHeight; }));

    // A short reasoning takes only its own height.
    auto* brief =
        new AssistantProgress(AssistantProgress::Values{u"Because."_qs, true, false, false}, window.get());
    brief->setGeometry(0, 0, 600, 200);
    brief->show();
    drainEvents();
    EXPECT_TRUE(brief->reasoningArea()->isVisible());
    EXPECT_LT(brief->reasoningArea()->height(), 40);
    EXPECT_GT(brief->reasoningArea()->height(), 10);
}

// The "Analysis from model" card takes Tab to open its reasoning and shows a ring while it has it.
TEST_F(AssistantScreenTest, TheAnalysisCardShowsWhereTheKeyboardIs)
{
    auto* before = new QPushButton(QStringLiteral("Before"), window.get());
    before->setGeometry(0, 0, 100, 30);
    auto* progress =
        new AssistantProgress(AssistantProgress::Values{u"Because."_qs, false, true, false}, window.get());
    progress->setGeometry(0, 40, 600, 80);
    showWindow();
    before->setFocus(Qt::TabFocusReason);
    drainEvents();
    const QImage unfocused = progress->grab().toImage();
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(progress->hasFocus());
    drainEvents();
    const QImage focused = progress->grab().toImage();
    // The ring follows the card's edge, on its left side too (where the label sits after the sign).
    const QColor ring = ThemeContext::of(progress).scheme.onSurface;
    const int middle = (progress->height() - 8) / 2;
    EXPECT_NE(unfocused.pixelColor(1, middle), focused.pixelColor(1, middle));
    EXPECT_LT(std::abs(focused.pixelColor(1, middle).lightness() - ring.lightness()), 40);
    QTest::keyClick(progress, Qt::Key_Space);
    EXPECT_TRUE(progress->expanded());
}

// The time and usage buttons are text buttons (no fill) as wide as their text.
TEST_F(AssistantScreenTest, TimeAndUsageAreTextButtons)
{
    ModelUsageRecord record;
    record.model = QStringLiteral("alpha");
    record.total = 1234;
    QPushButton* usage = replyUsageButton(record, {}, window.get());
    EXPECT_EQ(usage->property("appButton").toString(), QStringLiteral("text"));

    const auto entry = std::make_shared<const Message>(
        Message::user(QStringLiteral("one"), Instant::fromDateTime(QDateTime::currentDateTime())));
    state->currentChat()->messages.append(entry);
    auto* entries = new ConversationEntries(state.get(), {}, window.get());
    entries->setGeometry(0, 0, 800, 600);
    showWindow();
    QPushButton* time = entries->timeButtonOf(entry);
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->property("appButton").toString(), QStringLiteral("text"));
    EXPECT_LE(time->width(), time->sizeHint().width() + 1);
}

} // namespace
} // namespace velk::test
