#include "core/app_services/transient_message_bar.h"
#include "core/localization/localization.h"
#include "core/widgets/app_empty_state.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/growing_text_view.h"
#include "core/widgets/long_text_view.h"
#include "core/widgets/safe_text.h"
#include "features/ai/presentation/assistant_markdown.h"
#include "features/assistant/presentation/assistant_message.h"
#include "features/assistant/presentation/assistant_progress.h"
#include "features/assistant/presentation/assistant_response_body.h"
#include "features/assistant/presentation/conversation_entries.h"
#include "features/assistant/presentation/conversation_view.h"

#include "screens_fixture.h"

#include <QApplication>
#include <QEnterEvent>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace velk::test {
namespace {

Instant localTime(int day, int hour, int minute, int second = 0)
{
    return Instant::fromDateTime(QDateTime(QDate(2026, 3, day), QTime(hour, minute, second), Qt::LocalTime));
}

class EntriesTest : public AssistantScreenTest {
protected:
    ConversationEntries* makeEntries()
    {
        ConversationEntryServices services;
        services.clipboard = clipboard;
        services.showSources = [this](QWidget*, const QList<WebsiteSource>& sources) {
            shownSources = sources;
        };
        entries = new ConversationEntries(state.get(), services, window.get());
        entries->setGeometry(0, 0, 800, 600);
        showWindow();
        return entries;
    }
    MessagePointer addMessage(Message message)
    {
        auto pointer = std::make_shared<const Message>(std::move(message));
        state->currentChat()->messages.append(pointer);
        return pointer;
    }
    // Lets the pending reply's repaint interval pass.
    void repaint()
    {
        timers->advance(std::chrono::milliseconds(40));
        drainEvents();
    }

    ConversationEntries* entries = nullptr;
    QList<WebsiteSource> shownSources;
};

TEST_F(EntriesTest, TimeButtonsShowWhereEntriesAreApart)
{
    const struct {
        const char* what;
        Instant first;
        Instant second;
        bool secondShowsTime;
    } cases[] = {
        {"same day, 300 s apart", localTime(2, 10, 0), localTime(2, 10, 5), false},
        {"same day, 301 s apart", localTime(2, 10, 0), localTime(2, 10, 5, 1), true},
        {"same day, an hour apart", localTime(2, 10, 0), localTime(2, 11, 0), true},
        {"another local day, 4 minutes apart", localTime(2, 23, 58), localTime(3, 0, 2), true},
    };
    // Both entries there when the list is made, and the second added to a shown list (a refresh
    // works out only the entries after those it knew).
    for (const bool later : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(later ? "added later" : "there from the start");
            TearDown();
            SetUp();
            const MessagePointer first = addMessage(Message::user(QStringLiteral("one"), c.first));
            MessagePointer second;
            if (!later)
                second = addMessage(Message::user(QStringLiteral("two"), c.second));
            makeEntries();
            if (later) {
                second = addMessage(Message::user(QStringLiteral("two"), c.second));
                entries->refresh();
                drainEvents();
            }
            EXPECT_TRUE(entries->timeButtonOf(first)) << "the first entry always shows its time";
            EXPECT_EQ(entries->timeButtonOf(second) != nullptr, c.secondShowsTime);
        }
    }
}

// A user's bubble grows with its text up to 82 % of the entry's width: a sentence that fits stays
// on one line, a short word keeps a small bubble, a long text takes the whole share.
TEST_F(EntriesTest, UserBubbleGrowsWithItsTextUpToItsShare)
{
    const QString sentence = QStringLiteral("Please compare the two offers for me.");
    const QString longText = sentence.repeated(20);
    const MessagePointer one = addMessage(Message::user(sentence, localTime(2, 10, 0)));
    const MessagePointer word = addMessage(Message::user(QStringLiteral("Hi"), localTime(2, 10, 1)));
    const MessagePointer many = addMessage(Message::user(longText, localTime(2, 10, 2)));
    makeEntries();
    drainEvents();
    for (const MessagePointer& message : {one, word, many})
        ASSERT_TRUE(entries->messageOf(message));
    const auto share = [](AssistantMessage* shown) {
        return int(shown->width() * AssistantMessage::kUserShare);
    };

    AssistantMessage* sentenceView = entries->messageOf(one);
    const QFontMetrics metrics(sentenceView->textLabel()->font());
    EXPECT_GT(share(sentenceView), metrics.horizontalAdvance(sentence) + 24)
        << "the case needs room for one line";
    EXPECT_GE(sentenceView->textLabel()->width(), metrics.horizontalAdvance(sentence));
    EXPECT_LE(sentenceView->bubble()->width(), share(sentenceView));
    EXPECT_LT(sentenceView->textLabel()->height(), 2 * metrics.lineSpacing()) << "one line, not folded";
    // At the end of the entry.
    EXPECT_EQ(sentenceView->bubble()->geometry().right(), sentenceView->width() - 1);

    AssistantMessage* wordView = entries->messageOf(word);
    EXPECT_LT(wordView->bubble()->width(), 80);

    AssistantMessage* longView = entries->messageOf(many);
    EXPECT_EQ(longView->bubble()->width(), share(longView));
}

// The entries measure a row before placing it: a user's entry gives its height for a width
// before it was ever that wide, and the bubble then placed at that width has that height. A
// height worked out from the width the entry had before moved the chat's end once it was placed.
TEST_F(EntriesTest, AUserEntrysHeightForAWidthHoldsBeforeItIsPlaced)
{
    showWindow();
    for (const int times : {1, 3, 30}) {
        SCOPED_TRACE(times);
        AssistantMessage::Parts parts;
        parts.text = QStringLiteral("Please compare the two offers for me. ").repeated(times).trimmed();
        parts.isUser = true;
        auto* message = new AssistantMessage(std::move(parts), nullptr, window.get());
        message->resize(120, 40);
        message->show();
        drainEvents();
        for (const int width : {720, 400, 720}) {
            SCOPED_TRACE(width);
            const int asked = message->heightForWidth(width);
            message->resize(width, asked);
            drainEvents();
            EXPECT_EQ(message->heightForWidth(width), asked);
            EXPECT_EQ(message->bubble()->geometry().bottom(), asked - 1);
            EXPECT_LE(message->bubble()->width(), int(width * AssistantMessage::kUserShare));
            EXPECT_EQ(message->bubble()->geometry().right(), width - 1);
        }
        delete message;
    }
}

TEST_F(EntriesTest, TimeButtonSwitchesTheDateFormat)
{
    const MessagePointer first = addMessage(Message::user(QStringLiteral("one"), localTime(2, 10, 0)));
    makeEntries();
    QPushButton* time = entries->timeButtonOf(first);
    ASSERT_TRUE(time);
    EXPECT_EQ(time->toolTip(), plainToolTip(QStringLiteral("Switch date format")));
    const QString shortForm = time->text();
    QTest::mouseClick(time, Qt::LeftButton);
    EXPECT_EQ(state->expandedTimestamps().count(first), 1u);
    EXPECT_NE(entries->timeButtonOf(first)->text(), shortForm);
    // The row is the same widget: the entry kept its identity.
    EXPECT_EQ(entries->timeButtonOf(first), time);
}

TEST_F(EntriesTest, LiveReplyReadsWhatTheModelIsDoing)
{
    makeEntries();
    send(QStringLiteral("hello"));
    RequestPointer request = lastRequest();
    ASSERT_TRUE(request);
    AssistantMessage* live = entries->liveReply();
    ASSERT_TRUE(live);
    EXPECT_EQ(live->progress()->label(), QStringLiteral("Waiting for the model…"));
    EXPECT_FALSE(live->progress()->expanded());
    // The user's entry being answered shows above the live reply.
    ASSERT_EQ(entries->rows().size(), 2);

    request->update(QString(), QStringLiteral("Thinking about greetings"));
    repaint();
    EXPECT_EQ(live->progress()->label(), QStringLiteral("Analyzing…"));
    EXPECT_TRUE(live->progress()->expanded());

    request->update(QStringLiteral("Hi"), QString());
    repaint();
    EXPECT_EQ(live->progress()->label(), QStringLiteral("Writing reply…"));
    EXPECT_FALSE(live->progress()->expanded());
    EXPECT_EQ(live->text(), QStringLiteral("Hi"));
    EXPECT_EQ(live->textView()->toPlainText(), QStringLiteral("Hi"));

    // The user's choice wins over the automatic closing.
    live->progress()->toggle();
    request->update(QStringLiteral(" there"), QStringLiteral(" more"));
    repaint();
    EXPECT_TRUE(live->progress()->expanded());
}

TEST_F(EntriesTest, ImageRequestReadsGeneratingImage)
{
    storeModels({imageModel(QStringLiteral("img"))}, QStringLiteral("img"));
    makeEntries();
    send(QStringLiteral("a red boat"));
    ASSERT_TRUE(lastRequest());
    repaint();
    ASSERT_TRUE(entries->liveReply());
    EXPECT_EQ(entries->liveReply()->progress()->label(), QStringLiteral("Generating image…"));
}

TEST_F(EntriesTest, FinishedReplyShowsReasoningCollapsedOnlyWhenThere)
{
    const struct {
        const char* what;
        QString reasoning;
        bool card;
    } cases[] = {
        {"blank reasoning", QStringLiteral("  \n"), false},
        {"reasoning", QStringLiteral("Because."), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        AssistantReply reply = replyOf(QStringLiteral("Answer"));
        reply.reasoning = c.reasoning;
        const MessagePointer answer = addMessage(Message::assistant(
            reply, QUrl(QStringLiteral("http://127.0.0.1:1/v1")), std::nullopt, localTime(2, 10, 0)));
        makeEntries();
        AssistantMessage* message = entries->messageOf(answer);
        ASSERT_TRUE(message);
        EXPECT_FALSE(message->isUser());
        ASSERT_TRUE(message->body());
        EXPECT_EQ(message->progress() != nullptr, c.card);
        if (message->progress()) {
            EXPECT_EQ(message->progress()->label(), QStringLiteral("Analysis from model"));
            EXPECT_FALSE(message->progress()->expanded());
            EXPECT_FALSE(message->progress()->spinning());
        }
    }
}

TEST_F(EntriesTest, UserActionsShowOnHoverFocusOrAfterACopy)
{
    const MessagePointer question =
        addMessage(Message::user(QStringLiteral("question"), localTime(2, 10, 0)));
    const MessagePointer answer = addMessage(Message::assistant(replyOf(QStringLiteral("answer")),
                                                                QUrl(QStringLiteral("http://127.0.0.1:1/v1")),
                                                                std::nullopt, localTime(2, 10, 1)));
    makeEntries();
    AssistantMessage* user = entries->messageOf(question);
    AssistantMessage* assistant = entries->messageOf(answer);
    ASSERT_TRUE(user && assistant);
    EXPECT_TRUE(assistant->actionsVisible());
    EXPECT_FALSE(user->actionsVisible());
    // Hidden but present: still accessible and clickable.
    EXPECT_TRUE(user->copyButton()->isVisible());
    EXPECT_EQ(user->copyButton()->toolTip(), plainToolTip(QStringLiteral("Copy message")));

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(user, &enter);
    EXPECT_TRUE(user->actionsVisible());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(user, &leave);
    EXPECT_FALSE(user->actionsVisible());

    window->activateWindow();
    user->copyButton()->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(waitUntil([&] { return user->actionsVisible(); }));
    user->copyButton()->clearFocus();
    EXPECT_TRUE(waitUntil([&] { return !user->actionsVisible(); }));

    QTest::mouseClick(user->copyButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return user->copied(); }));
    EXPECT_EQ(clipboard->current, QStringLiteral("question"));
    EXPECT_TRUE(user->actionsVisible());
    EXPECT_EQ(user->copyButton()->toolTip(), plainToolTip(QStringLiteral("Copied")));
}

TEST_F(EntriesTest, CopyFailureShowsTheMessageAndKeepsTheButton)
{
    auto* bar = new TransientMessageBar(window.get());
    const MessagePointer question =
        addMessage(Message::user(QStringLiteral("question"), localTime(2, 10, 0)));
    makeEntries();
    clipboard->refuseWrites = true;
    AssistantMessage* user = entries->messageOf(question);
    ASSERT_TRUE(user);
    QTest::mouseClick(user->copyButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return bar->isShowing(); }));
    EXPECT_EQ(bar->text(), QStringLiteral("Couldn’t copy the message. Try again."));
    EXPECT_FALSE(user->copied());
    EXPECT_EQ(user->copyButton()->toolTip(), plainToolTip(QStringLiteral("Copy message")));
}

TEST_F(EntriesTest, SourcesButtonOpensTheReplysSources)
{
    AssistantReply reply = replyOf(QStringLiteral("See the sources."));
    reply.sources.append(*WebsiteSource::restore(QStringLiteral("https://example.org/a")));
    const MessagePointer answer = addMessage(Message::assistant(
        reply, QUrl(QStringLiteral("http://127.0.0.1:1/v1")), std::nullopt, localTime(2, 10, 0)));
    makeEntries();
    AssistantMessage* message = entries->messageOf(answer);
    ASSERT_TRUE(message && message->sourcesButton());
    EXPECT_EQ(message->sourcesButton()->toolTip(), plainToolTip(QStringLiteral("AI sources")));
    QTest::mouseClick(message->sourcesButton(), Qt::LeftButton);
    EXPECT_EQ(shownSources, reply.sources);
}

TEST_F(EntriesTest, EntriesKeepTheirWidgetsWhileRepliesArrive)
{
    makeEntries();
    exchange(QStringLiteral("first"), QStringLiteral("one"));
    const MessagePointer firstQuestion = state->currentChat()->messages.first();
    QWidget* kept = entries->rowOf(firstQuestion);
    ASSERT_TRUE(kept);
    exchange(QStringLiteral("second"), QStringLiteral("two"));
    EXPECT_EQ(entries->rowOf(firstQuestion), kept);
    EXPECT_EQ(entries->rows().size(), 4);
    EXPECT_FALSE(entries->liveReply() && entries->liveReply()->isVisible());
}

// A chat of `count` entries, a question and a three-line answer in turn, a minute apart.
QList<MessagePointer> seedLongChat(const ChatPointer& chat, int count, int day = 2)
{
    QList<MessagePointer> added;
    for (int i = 0; i < count; ++i) {
        const Instant time = localTime(day, 8 + i / 60, i % 60);
        const QString text = QStringLiteral("Entry %1\nsecond line\nthird line").arg(i);
        auto message = std::make_shared<const Message>(
            i % 2 == 0 ? Message::user(text, time)
                       : Message::assistant(replyOf(text), QUrl(QStringLiteral("http://127.0.0.1:1/v1")),
                                            std::nullopt, time));
        chat->messages.append(message);
        added.append(message);
    }
    return added;
}

// The built rows sit one under the other without gaps or overlaps, inside the content.
void expectRowsStacked(ConversationEntries* entries)
{
    const QList<QWidget*> rows = entries->rows();
    for (qsizetype i = 1; i < rows.size(); ++i) {
        if (rows[i - 1]->geometry().bottom() + 1 == rows[i]->y())
            continue;
        // Rows kept out of view (the focus, the live reply) leave a gap of unbuilt entries.
        EXPECT_LT(rows[i - 1]->geometry().bottom(), rows[i]->y()) << "row " << i;
    }
}

bool entryRowInView(ConversationEntries* entries, QWidget* row)
{
    const QRect shown(row->mapTo(entries->viewport(), QPoint(0, 0)), row->size());
    return entries->viewport()->rect().intersects(shown);
}

TEST_F(EntriesTest, LongChatBuildsOnlyTheEntriesNearTheView)
{
    const QList<MessagePointer> chat = seedLongChat(state->currentChat(), 500);
    makeEntries();
    EXPECT_EQ(entries->entryCount(), 500);
    EXPECT_EQ(entries->distanceFromBottom(), 0);
    const qsizetype atBottom = entries->rows().size();
    EXPECT_GT(atBottom, 3);
    EXPECT_LT(atBottom, 60);
    ASSERT_TRUE(entries->rowOf(chat.last()));
    EXPECT_TRUE(entryRowInView(entries, entries->rowOf(chat.last())));
    EXPECT_FALSE(entries->rowOf(chat.first()));
    expectRowsStacked(entries);

    // Scrolling to the top builds the oldest entries and drops the newest.
    entries->verticalScrollBar()->setValue(0);
    drainEvents();
    ASSERT_TRUE(entries->rowOf(chat.first()));
    EXPECT_TRUE(entryRowInView(entries, entries->rowOf(chat.first())));
    EXPECT_EQ(entries->rowOf(chat.first())->mapTo(entries->viewport(), QPoint(0, 0)).y(), 0);
    EXPECT_FALSE(entries->rowOf(chat.last()));
    EXPECT_LT(entries->rows().size(), 60);
    expectRowsStacked(entries);
    EXPECT_TRUE(entries->timeButtonOf(chat.first())) << "the first entry always shows its time";

    // And back at the bottom the newest entry ends just above the composer's room.
    entries->verticalScrollBar()->setValue(entries->verticalScrollBar()->maximum());
    drainEvents();
    QWidget* last = entries->rowOf(chat.last());
    ASSERT_TRUE(last);
    EXPECT_EQ(last->mapTo(entries->viewport(), QPoint(0, last->height())).y(),
              entries->viewport()->height() - entries->bottomInset());
}

// Entries far from the view keep their data, not their widgets: walking a 500-entry chat from
// the bottom to the top never holds more widgets than the rows near the view need, and an entry
// scrolled back into view is built again with the same text.
TEST_F(EntriesTest, ALongChatHoldsWidgetsOnlyForTheEntriesNearTheView)
{
    const QList<MessagePointer> chat = seedLongChat(state->currentChat(), 500);
    makeEntries();
    drainEvents(20);
    const auto alive = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return entries->widget()->findChildren<QWidget*>().size();
    };
    const qsizetype atBottom = alive();
    const qsizetype builtAtBottom = entries->rows().size();
    ASSERT_GT(builtAtBottom, 0);
    // However many widgets an entry takes, the chat holds them for the built rows only.
    const qsizetype perRow = atBottom / builtAtBottom + 1;
    QPointer<QWidget> newest = entries->rowOf(chat.last());
    ASSERT_TRUE(newest);
    const QString newestText = entries->messageOf(chat.last())->text();
    EXPECT_EQ(newestText, chat.last()->text);

    // Built rows lie in the view or the margin around it (half a screen, at least 200).
    QScrollBar* bar = entries->verticalScrollBar();
    const int margin = std::max(200, entries->viewport()->height() / 2);
    qsizetype most = atBottom;
    for (int value = bar->maximum(); value > 0; value -= entries->viewport()->height()) {
        bar->setValue(value);
        drainEvents(20);
        most = std::max(most, alive());
        const QRect band(0, -margin, entries->viewport()->width(),
                         entries->viewport()->height() + 2 * margin);
        for (QWidget* row : entries->rows()) {
            // The entry holding the focus stays built wherever it is.
            if (row->isAncestorOf(QApplication::focusWidget()))
                continue;
            EXPECT_TRUE(QRect(row->mapTo(entries->viewport(), QPoint(0, 0)), row->size()).intersects(band))
                << "at " << value;
        }
        EXPECT_LT(entries->rows().size(), 60) << "at " << value;
    }
    bar->setValue(0);
    drainEvents(20);
    EXPECT_TRUE(entries->rowOf(chat.first()));
    EXPECT_FALSE(newest) << "the newest entry's widgets are gone far from the view";
    EXPECT_LE(most, 60 * perRow);

    // Back at the bottom the newest entry is built anew, with its text.
    bar->setValue(bar->maximum());
    drainEvents(20);
    ASSERT_TRUE(entries->messageOf(chat.last()));
    EXPECT_EQ(entries->messageOf(chat.last())->text(), newestText);
    EXPECT_LE(alive(), 60 * perRow);
}

TEST_F(EntriesTest, SendInALongChatBuildsOnlyTheNewEntries)
{
    const QList<MessagePointer> chat = seedLongChat(state->currentChat(), 300);
    makeEntries();
    QHash<const Message*, QWidget*> before;
    for (const MessagePointer& message : chat) {
        if (QWidget* row = entries->rowOf(message))
            before.insert(message.get(), row);
    }

    exchange(QStringLiteral("one more"), QStringLiteral("answer"));
    drainEvents();
    EXPECT_EQ(entries->entryCount(), 302);
    EXPECT_EQ(entries->distanceFromBottom(), 0);
    const QList<MessagePointer>& messages = state->currentChat()->messages;
    ASSERT_TRUE(entries->rowOf(messages[300]) && entries->rowOf(messages[301]));
    EXPECT_EQ(entries->messageOf(messages[301])->text(), QStringLiteral("answer"));
    // Every older entry still in view kept its widget; only rows at the edge of the built range
    // may come and go as the live reply grows and gives way to the answer.
    int madeOlder = 0;
    for (const MessagePointer& message : chat) {
        QWidget* row = entries->rowOf(message);
        if (!row)
            continue;
        if (entryRowInView(entries, row)) {
            EXPECT_EQ(row, before.value(message.get())) << "an entry in view was built again";
        }
        if (!before.contains(message.get()))
            ++madeOlder;
    }
    EXPECT_LE(madeOlder, 1);
    EXPECT_LT(entries->rows().size(), 60);
}

TEST_F(EntriesTest, SendBuildsTheQuestionAtOnceAndTheLiveReplyOnTheNextTurn)
{
    seedLongChat(state->currentChat(), 300);
    makeEntries();
    // Room for the composer, as in the workspace: the live reply's place is then in view.
    entries->setBottomInset(120);
    drainEvents();
    const QList<QWidget*> before = entries->rows();

    state->draft()->setText(QStringLiteral("one more"));
    auto outcome = startTask(state->sendFlow().sendMessage());
    // The key press's turn: the question's row only.
    ASSERT_TRUE(state->pendingReply());
    const MessagePointer question = state->pendingReply()->message();
    ASSERT_TRUE(entries->rowOf(question));
    EXPECT_FALSE(entries->liveReply());
    for (QWidget* row : entries->rows()) {
        EXPECT_TRUE(row == entries->rowOf(question) || before.contains(row))
            << "only the new entry was built";
    }

    drainEvents();
    ASSERT_TRUE(entries->liveReply());
    EXPECT_TRUE(entryRowInView(entries, entries->liveReply()));
    EXPECT_EQ(entries->distanceFromBottom(), 0);
    state->sendFlow().cancelMessage();
    drainEvents();
}

TEST_F(EntriesTest, TheTurnThatEndsASendBuildsNoRowAndTheLiveReplyHoldsTheAnswersPlace)
{
    seedLongChat(state->currentChat(), 300);
    makeEntries();
    entries->setBottomInset(120);
    drainEvents();
    auto outcome = send(QStringLiteral("one more"));
    drainEvents();
    ASSERT_TRUE(entries->liveReply());
    const QPointer<QWidget> liveRow = entries->liveReply()->parentWidget();
    const QList<QWidget*> before = entries->rows();
    ASSERT_TRUE(before.contains(liveRow.data()));

    // Read in the last handler of the changes that end the send, after the entries' own.
    QList<QWidget*> atEnd;
    bool answerBuiltAtEnd = true;
    bool liveShownAtEnd = false;
    bool liveInViewAtEnd = false;
    QRect liveAtEnd;
    QObject::connect(state.get(), &AssistantWorkspaceState::changed, entries, [&] {
        if (state->pendingReply() || !liveRow)
            return;
        answerBuiltAtEnd = entries->rowOf(state->currentChat()->messages.last()) != nullptr;
        atEnd = entries->rows();
        liveShownAtEnd = liveRow->isVisible();
        liveInViewAtEnd = entryRowInView(entries, liveRow);
        liveAtEnd = liveRow->geometry();
    });
    lastRequest()->answer(replyOf(QStringLiteral("answer")));
    ASSERT_TRUE(finishes(outcome));

    EXPECT_FALSE(answerBuiltAtEnd);
    for (QWidget* row : atEnd)
        EXPECT_TRUE(before.contains(row)) << "a row was built in the turn that ended the send";
    EXPECT_TRUE(liveShownAtEnd);
    EXPECT_TRUE(liveInViewAtEnd);

    drainEvents();
    const MessagePointer answer = state->currentChat()->messages.last();
    QWidget* answerRow = entries->rowOf(answer);
    ASSERT_TRUE(answerRow);
    EXPECT_EQ(entries->messageOf(answer)->text(), QStringLiteral("answer"));
    EXPECT_EQ(answerRow->y(), liveAtEnd.y());
    EXPECT_TRUE(!liveRow || !liveRow->isVisible());
    EXPECT_FALSE(entries->rows().contains(liveRow.data()));
    EXPECT_EQ(entries->distanceFromBottom(), 0);
    expectRowsStacked(entries);
}

TEST_F(EntriesTest, AReplyEndingOutOfViewLeavesNoStandInBehind)
{
    seedLongChat(state->currentChat(), 300);
    makeEntries();
    entries->setBottomInset(120);
    drainEvents();
    auto outcome = send(QStringLiteral("one more"));
    drainEvents();
    ASSERT_TRUE(entries->liveReply());
    const QPointer<QWidget> liveRow = entries->liveReply()->parentWidget();
    entries->verticalScrollBar()->setValue(0);
    drainEvents();
    ASSERT_FALSE(entryRowInView(entries, liveRow));

    lastRequest()->answer(replyOf(QStringLiteral("answer")));
    ASSERT_TRUE(finishes(outcome));
    drainEvents();
    EXPECT_FALSE(entries->rowOf(state->currentChat()->messages.last()));
    EXPECT_TRUE(!liveRow || !liveRow->isVisible());
    EXPECT_EQ(entries->verticalScrollBar()->value(), 0);
    expectRowsStacked(entries);
}

TEST_F(EntriesTest, OpeningALongChatBuildsTheNewestEntryFirstThenOneATurn)
{
    makeEntries();
    auto chat = std::make_shared<Chat>();
    const QList<MessagePointer> messages = seedLongChat(chat, 500);
    state->switchChat(chat);
    // The switch's own turn builds one row: the newest entry, at the bottom of the view.
    ASSERT_EQ(entries->rows().size(), 1);
    EXPECT_EQ(entries->rowOf(messages.last()), entries->rows().first());
    EXPECT_TRUE(entryRowInView(entries, entries->rowOf(messages.last())));

    drainEvents();
    // Later turns fill the view upwards and then the margin, without moving the newest entry.
    EXPECT_GT(entries->rows().size(), 3);
    EXPECT_LT(entries->rows().size(), 60);
    EXPECT_EQ(entries->distanceFromBottom(), 0);
    QWidget* last = entries->rowOf(messages.last());
    ASSERT_TRUE(last);
    EXPECT_EQ(last->mapTo(entries->viewport(), QPoint(0, last->height())).y(),
              entries->viewport()->height() - entries->bottomInset());
    expectRowsStacked(entries);
}

TEST_F(EntriesTest, PositionFromTheBottomIsKeptPerChat)
{
    const ChatPointer firstChat = state->currentChat();
    const QList<MessagePointer> first = seedLongChat(firstChat, 200);
    state->rememberActive();
    makeEntries();
    QScrollBar* bar = entries->verticalScrollBar();
    bar->setValue(bar->maximum() - 1500);
    // Entries below the view measured at their real heights move the end, not what is shown.
    drainEvents();
    const int distance = entries->distanceFromBottom();
    EXPECT_GT(distance, 1000);

    const ChatPointer other = std::make_shared<Chat>();
    seedLongChat(other, 50, 3);
    state->switchChat(other);
    drainEvents();
    EXPECT_EQ(entries->distanceFromBottom(), 0) << "a chat not seen before starts at its newest entry";
    EXPECT_FALSE(entries->rowOf(first.last()));

    state->switchChat(firstChat);
    drainEvents();
    EXPECT_EQ(entries->distanceFromBottom(), distance);
    bool someInView = false;
    for (const MessagePointer& message : first)
        someInView =
            someInView || (entries->rowOf(message) && entryRowInView(entries, entries->rowOf(message)));
    EXPECT_TRUE(someInView);
}

// A streaming reply is followed only while the view is at the end: scrolled up, what the reader
// sees stays where it is as the reply grows below; scrolled back to the end, the end is followed
// again.
TEST_F(EntriesTest, AStreamingReplyIsFollowedOnlyWhileTheViewIsAtTheEnd)
{
    seedLongChat(state->currentChat(), 40);
    makeEntries();
    send(QStringLiteral("a long answer, please"));
    RequestPointer request = lastRequest();
    ASSERT_TRUE(request);
    int line = 0;
    const auto stream = [&](int lines) {
        QString more;
        for (int i = 0; i < lines; ++i, ++line)
            more +=
                QStringLiteral("Line %1 of the reply, long enough to take a good part of a row.\n").arg(line);
        request->update(more);
        repaint();
    };
    stream(60);
    AssistantMessage* live = entries->liveReply();
    ASSERT_TRUE(live);
    QScrollBar* bar = entries->verticalScrollBar();
    EXPECT_EQ(entries->distanceFromBottom(), 0);

    // Some way up, into the reply: new text arrives below without moving what is read.
    bar->setValue(bar->value() - 400);
    drainEvents();
    ASSERT_GT(entries->distanceFromBottom(), 0);
    const int read = live->mapTo(entries->viewport(), QPoint(0, 0)).y();
    const int value = bar->value();
    for (int update = 0; update < 5; ++update) {
        stream(40);
        EXPECT_EQ(live->mapTo(entries->viewport(), QPoint(0, 0)).y(), read) << "update " << update;
    }
    EXPECT_EQ(bar->value(), value);
    EXPECT_GT(entries->distanceFromBottom(), 1000);

    // Back at the end, the end is followed again.
    bar->setValue(bar->maximum());
    drainEvents();
    for (int update = 0; update < 3; ++update) {
        stream(40);
        EXPECT_EQ(entries->distanceFromBottom(), 0) << "update " << update;
    }
    state->sendFlow().cancelMessage();
    drainEvents();
}

// A message sent while the view is scrolled up comes into view, and its reply then follows the end
// as a reply sent from the end does.
TEST_F(EntriesTest, AMessageSentWhileScrolledUpComesIntoView)
{
    seedLongChat(state->currentChat(), 40);
    makeEntries();
    QScrollBar* bar = entries->verticalScrollBar();
    bar->setValue(0);
    drainEvents();
    ASSERT_GT(entries->distanceFromBottom(), 1000);

    send(QStringLiteral("the newest question"));
    RequestPointer request = lastRequest();
    ASSERT_TRUE(request);
    repaint();
    EXPECT_EQ(entries->distanceFromBottom(), 0);
    const MessagePointer question = state->pendingReply()->message();
    ASSERT_TRUE(entries->rowOf(question));
    EXPECT_TRUE(entryRowInView(entries, entries->rowOf(question)));
    for (int update = 0; update < 3; ++update) {
        request->update(
            QStringLiteral("A line of the reply that keeps coming.\n").repeated(20 * (update + 1)));
        repaint();
        EXPECT_EQ(entries->distanceFromBottom(), 0) << "update " << update;
    }
    state->sendFlow().cancelMessage();
    drainEvents();
}

// Runs turns until `markdown` is written whole, calling `eachTurn` after each. A long reply is parsed on
// a pool thread first, so no count of turns bounds the wait (a turn with nothing to do returns at
// once, and a slow build's parse outlasted 100,000 of them), and no time does either: the writing
// ends however busy the machine is.
int runUntilWritten(AssistantMarkdown* markdown, const std::function<void()>& eachTurn = {})
{
    // Wakes a turn that waits for the pool, so it looks again.
    QTimer wake;
    wake.start(5);
    int turns = 0;
    while (!markdown->complete()) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ++turns;
        if (eachTurn)
            eachTurn();
    }
    return turns;
}

// Opening a chat whose last reply is very long shows the reply's end at once: while the reply is
// written, slice after slice, no passage of it is shown on the way; the first placing after the
// writing shows its end, and the heights settling above do not move what is shown.
TEST_F(EntriesTest, OpeningAChatAtALongReplyShowsItsEndAtOnce)
{
    makeEntries();
    auto chat = std::make_shared<Chat>();
    seedLongChat(chat, 6);
    QString content;
    for (int i = 0; i < 20000; ++i)
        content += QStringLiteral("Paragraph %1 of the reply.\n\n").arg(i);
    const auto reply = std::make_shared<const Message>(Message::assistant(
        replyOf(content), QUrl(QStringLiteral("http://127.0.0.1:1/v1")), std::nullopt, localTime(2, 9, 0)));
    chat->messages.append(reply);
    state->switchChat(chat);
    AssistantMessage* message = entries->messageOf(reply);
    ASSERT_TRUE(message && message->body() && message->body()->markdown());
    AssistantMarkdown* markdown = message->body()->markdown();

    // The growing end of the text (its last pieces) never has a view while it is written.
    int endsShownWhileWriting = 0;
    const int turns = runUntilWritten(markdown, [&] {
        const int pieces = markdown->pieceCount();
        if (!markdown->complete() && pieces > 2)
            endsShownWhileWriting += int(markdown->pieceView(pieces - 1) || markdown->pieceView(pieces - 2));
    });
    ASSERT_TRUE(markdown->complete());
    EXPECT_GT(turns, 2) << "the reply is written over several turns";
    EXPECT_EQ(endsShownWhileWriting, 0);

    // The first placing: the end of the reply, at the end of the view.
    drainEvents();
    const int last = markdown->pieceCount() - 1;
    LongTextPiece* end = markdown->pieceView(last);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(entries->distanceFromBottom(), 0);
    EXPECT_TRUE(entryRowInView(entries, end));
    EXPECT_TRUE(end->document()->toPlainText().endsWith(QStringLiteral("Paragraph 19999 of the reply.")));
    const QPoint endOnScreen = end->mapTo(entries->viewport(), QPoint(0, end->height()));
    EXPECT_LE(endOnScreen.y(), entries->viewport()->height());
    EXPECT_GT(endOnScreen.y(), 0);

    // Later rounds of measuring leave it where it is.
    for (int round = 0; round < 5; ++round)
        drainEvents();
    EXPECT_EQ(markdown->pieceView(last), end);
    EXPECT_EQ(end->mapTo(entries->viewport(), QPoint(0, end->height())), endOnScreen);
    EXPECT_LE(markdown->pieceViews().size(), 4);
}

// The piece and character of a long text at the top left of the conversation's view.
LongTextView::Spot topSpotOf(const LongTextView* text, QWidget* viewport)
{
    for (int index = 0; index < text->pieceCount(); ++index) {
        LongTextPiece* piece = text->pieceView(index);
        if (!piece)
            continue;
        const QPoint left = piece->viewport()->mapTo(viewport, QPoint(4, 0));
        const QPoint at = piece->viewport()->mapFrom(viewport, QPoint(left.x(), 0));
        if (piece->viewport()->rect().contains(at))
            return {index, piece->cursorForPosition(at).position()};
    }
    return {-1, -1};
}

// Whether `spot` is on the line of the text at the top of the conversation's view.
bool onTopLine(const LongTextView* text, QWidget* viewport, LongTextView::Spot spot)
{
    const LongTextView::Spot top = topSpotOf(text, viewport);
    if (top.piece != spot.piece)
        return false;
    const QTextBlock block = text->piece(spot.piece)->findBlock(spot.position);
    if (!block.contains(top.position))
        return false;
    const QTextLayout* layout = block.layout();
    return layout->lineForTextPosition(spot.position - block.position()).lineNumber() ==
           layout->lineForTextPosition(top.position - block.position()).lineNumber();
}

// Resizing the conversation keeps the passage of a long reply at the top of the view (its lines
// wrap at every width, so no distance in pixels keeps it), and a reader at the end stays there.
// The last widening (300 to 800) first gives the reply an estimate too short to reach the entries'
// own anchor: the view sits at the end of that range for a while without being at the end.
TEST_F(EntriesTest, AResizeKeepsThePassageOfALongReplyAtTheTop)
{
    makeEntries();
    auto chat = std::make_shared<Chat>();
    seedLongChat(chat, 4);
    QString content;
    for (int i = 0; i < 3000; ++i)
        content +=
            QStringLiteral("Paragraph %1: ").arg(i) +
            QStringLiteral("words that wrap over several lines of a narrow view ").repeated(1 + i % 5) +
            QStringLiteral("\n\n");
    const auto reply = std::make_shared<const Message>(Message::assistant(
        replyOf(content), QUrl(QStringLiteral("http://127.0.0.1:1/v1")), std::nullopt, localTime(2, 9, 0)));
    chat->messages.append(reply);
    state->switchChat(chat);
    AssistantMessage* message = entries->messageOf(reply);
    ASSERT_TRUE(message && message->body() && message->body()->markdown());
    AssistantMarkdown* markdown = message->body()->markdown();
    runUntilWritten(markdown);
    ASSERT_TRUE(markdown->complete());
    const auto settle = [this] {
        for (int round = 0; round < 5; ++round)
            drainEvents();
    };
    settle();
    QScrollBar* bar = entries->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    settle();
    const LongTextView::Spot read = topSpotOf(markdown, entries->viewport());
    ASSERT_GE(read.piece, 1);

    for (const int width : {400, 800, 300, 800}) {
        SCOPED_TRACE(width);
        entries->resize(width, 600);
        settle();
        ASSERT_EQ(entries->messageOf(reply), message);
        EXPECT_TRUE(onTopLine(markdown, entries->viewport(), read))
            << "top " << topSpotOf(markdown, entries->viewport()).piece << ":"
            << topSpotOf(markdown, entries->viewport()).position << ", read " << read.piece << ":"
            << read.position;
        EXPECT_LT(markdown->pieceViews().size(), markdown->pieceCount() / 8);
    }

    bar->setValue(bar->maximum());
    settle();
    for (const int width : {400, 800}) {
        SCOPED_TRACE(width);
        entries->resize(width, 600);
        settle();
        EXPECT_EQ(entries->distanceFromBottom(), 0);
    }
}

// The number of the paragraph ("§12 ...") whose line is at the top of the conversation's view.
int topParagraphOf(const LongTextView* text, QWidget* viewport)
{
    const LongTextView::Spot top = topSpotOf(text, viewport);
    if (top.piece < 0)
        return -1;
    // Streamed plain text keeps the empty lines between paragraphs: the next one is read.
    QTextBlock block = text->piece(top.piece)->findBlock(top.position);
    qsizetype into = top.position - block.position();
    while (block.isValid() && block.text().trimmed().isEmpty()) {
        block = block.next();
        into = 0;
    }
    // A block may hold several paragraphs: the one the top line is in.
    const QString paragraph = block.text();
    qsizetype sign = paragraph.lastIndexOf(u'§', into);
    if (sign < 0)
        sign = paragraph.indexOf(u'§');
    if (sign < 0)
        return -1;
    qsizetype end = sign + 1;
    while (end < paragraph.size() && paragraph[end].isDigit())
        ++end;
    return paragraph.mid(sign + 1, end - sign - 1).toInt();
}

// A long reply that ends while the reader is scrolled up into it keeps the passage read at the top:
// the finished reply, written out in its own formats (marks gone, lines wrapped anew), shows the
// same paragraph where the streamed text showed it, and the view does not run to the reply's end.
// In a chat with earlier entries, and as the first reply of a new chat right after the start.
class ReplyEndTest : public EntriesTest {
protected:
    void readInsideAReplyAsItEnds(int earlier);
};

TEST_F(ReplyEndTest, AReplyEndingWhileReadInsideItKeepsThePassageAtTheTop)
{
    readInsideAReplyAsItEnds(4);
}

TEST_F(ReplyEndTest, TheFirstReplyAfterAStartEndingWhileReadInsideItKeepsThePassage)
{
    readInsideAReplyAsItEnds(0);
}

void ReplyEndTest::readInsideAReplyAsItEnds(int earlier)
{
    seedLongChat(state->currentChat(), earlier);
    makeEntries();
    auto outcome = send(QStringLiteral("a long answer, please"));
    RequestPointer request = lastRequest();
    ASSERT_TRUE(request);
    QString content;
    for (int i = 0; i < 1500; ++i)
        content +=
            QStringLiteral("§%1 has **marked** words and `code`, enough of them to wrap in the view.\n\n")
                .arg(i);
    request->update(content);
    repaint();
    AssistantMessage* live = entries->liveReply();
    ASSERT_TRUE(live && live->textView());
    const auto settle = [this] {
        for (int round = 0; round < 5; ++round)
            drainEvents();
    };
    settle();
    QScrollBar* bar = entries->verticalScrollBar();
    for (const double share : {0.5, 0.2}) {
        SCOPED_TRACE(share);
        bar->setValue(int(bar->maximum() * share));
        settle();
        ASSERT_TRUE(entries->liveReply());
        const int read = topParagraphOf(entries->liveReply()->textView(), entries->viewport());
        ASSERT_GT(read, 10);
        ASSERT_LT(read, 1400);
        if (share < 0.5)
            break;
        // Reading on while it streams keeps the place, as before.
        request->update(QStringLiteral("§1500 one more.\n\n"));
        repaint();
        settle();
        EXPECT_EQ(topParagraphOf(entries->liveReply()->textView(), entries->viewport()), read);
    }
    const int read = topParagraphOf(entries->liveReply()->textView(), entries->viewport());

    request->answer(replyOf(content + QStringLiteral("§1500 one more.\n\n")));
    ASSERT_TRUE(finishes(outcome));
    drainEvents();
    const MessagePointer answer = state->currentChat()->messages.last();
    AssistantMessage* message = entries->messageOf(answer);
    ASSERT_TRUE(message && message->body() && message->body()->markdown());
    AssistantMarkdown* markdown = message->body()->markdown();
    runUntilWritten(markdown);
    ASSERT_TRUE(markdown->complete());
    settle();
    EXPECT_GT(entries->distanceFromBottom(), 0);
    EXPECT_EQ(topParagraphOf(markdown, entries->viewport()), read);
    // Still there once the heights around it have settled.
    settle();
    EXPECT_EQ(topParagraphOf(markdown, entries->viewport()), read);
}

// A language change writes every entry again; the line of a long reply at the top of the view is
// still at the top once its reply is written anew, as across a resize.
TEST_F(EntriesTest, ALanguageChangeKeepsThePassageOfALongReplyAtTheTop)
{
    makeEntries();
    auto chat = std::make_shared<Chat>();
    seedLongChat(chat, 4);
    QString content;
    for (int i = 0; i < 3000; ++i)
        content += QStringLiteral("§%1: ").arg(i) +
                   QStringLiteral("words that wrap over several lines of the view ").repeated(1 + i % 5) +
                   QStringLiteral("\n\n");
    const auto reply = std::make_shared<const Message>(Message::assistant(
        replyOf(content), QUrl(QStringLiteral("http://127.0.0.1:1/v1")), std::nullopt, localTime(2, 9, 0)));
    chat->messages.append(reply);
    state->switchChat(chat);
    AssistantMessage* message = entries->messageOf(reply);
    ASSERT_TRUE(message && message->body() && message->body()->markdown());
    runUntilWritten(message->body()->markdown());
    const auto settle = [this] {
        for (int round = 0; round < 5; ++round)
            drainEvents();
    };
    settle();
    QScrollBar* bar = entries->verticalScrollBar();
    bar->setValue(bar->maximum() / 3);
    settle();
    const LongTextView::Spot read = topSpotOf(message->body()->markdown(), entries->viewport());
    ASSERT_GE(read.piece, 1);

    for (const AppLanguage language : {AppLanguage::german, AppLanguage::english}) {
        SCOPED_TRACE(int(language));
        Localization::instance().setLanguage(language);
        drainEvents();
        message = entries->messageOf(reply);
        ASSERT_TRUE(message && message->body() && message->body()->markdown());
        AssistantMarkdown* markdown = message->body()->markdown();
        runUntilWritten(markdown);
        ASSERT_TRUE(markdown->complete());
        settle();
        EXPECT_TRUE(onTopLine(markdown, entries->viewport(), read))
            << "top " << topSpotOf(markdown, entries->viewport()).piece << ":"
            << topSpotOf(markdown, entries->viewport()).position << ", read " << read.piece << ":"
            << read.position;
    }
    Localization::instance().setLanguage(AppLanguage::english);
}

// Runs turns until every built entry's text is written whole and the rows have stayed the same for a
// few turns: the entries near the view are built one a turn and each long reply is parsed on a pool
// thread first, so neither a count of turns nor a time bounds the wait.
void runUntilEntriesWritten(ConversationEntries* entries)
{
    QTimer wake;
    wake.start(5);
    QList<QWidget*> before;
    int quiet = 0;
    while (quiet < 4) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const QList<QWidget*> rows = entries->rows();
        bool written = true;
        for (QWidget* row : rows) {
            for (const AssistantMarkdown* markdown : row->findChildren<AssistantMarkdown*>())
                written = written && markdown->complete();
        }
        quiet = written && rows == before ? quiet + 1 : 0;
        before = rows;
    }
}

// A chat of several long replies: a change to Arabic (and back) writes them all again, and the reader
// inside the middle one still reads the same line at the top of the view once it is written anew.
TEST_F(EntriesTest, ALanguageChangeKeepsThePlaceInsideOneOfSeveralLongReplies)
{
    makeEntries();
    auto chat = std::make_shared<Chat>();
    QList<MessagePointer> replies;
    for (int r = 0; r < 3; ++r) {
        chat->messages.append(std::make_shared<const Message>(
            Message::user(QStringLiteral("question %1").arg(r), localTime(2, 9 + r, 0))));
        QString content;
        for (int i = 0; i < 3000; ++i)
            content += QStringLiteral("§%1: ").arg(r * 10000 + i) +
                       QStringLiteral("words that wrap over several lines of the view ").repeated(1 + i % 5) +
                       QStringLiteral("\n\n");
        replies.append(std::make_shared<const Message>(
            Message::assistant(replyOf(content), QUrl(QStringLiteral("http://127.0.0.1:1/v1")), std::nullopt,
                               localTime(2, 9 + r, 1))));
        chat->messages.append(replies.last());
    }
    state->switchChat(chat);
    runUntilEntriesWritten(entries);
    QScrollBar* bar = entries->verticalScrollBar();
    // Into the middle reply: the entries shown tell whether it is above or below the view.
    const auto inView = [this](const MessagePointer& entry) {
        return entries->rowOf(entry) && entryRowInView(entries, entries->rowOf(entry));
    };
    // Heights change as entries are measured, so each step goes from where the view is; the step
    // halves whenever the view passes the reply.
    int step = bar->maximum() / 4;
    int direction = -1;
    for (int tries = 0; !inView(replies[1]); ++tries) {
        ASSERT_LT(tries, 200);
        const int wanted = inView(replies[0]) || inView(chat->messages[2]) ? 1 : -1;
        if (wanted != direction)
            step = std::max(1, step / 2);
        direction = wanted;
        bar->setValue(bar->value() + direction * step);
        runUntilEntriesWritten(entries);
    }
    QWidget* row = entries->rowOf(replies[1]);
    bar->setValue(row->y() + row->height() / 2);
    runUntilEntriesWritten(entries);
    AssistantMessage* message = entries->messageOf(replies[1]);
    ASSERT_TRUE(message && message->body() && message->body()->markdown());
    ASSERT_TRUE(entryRowInView(entries, entries->rowOf(replies[1])));
    const LongTextView::Spot read = topSpotOf(message->body()->markdown(), entries->viewport());
    ASSERT_GE(read.piece, 1);
    const int paragraph = topParagraphOf(message->body()->markdown(), entries->viewport());
    ASSERT_GT(paragraph, 10000);
    ASSERT_LT(paragraph, 20000);

    for (const AppLanguage language : {AppLanguage::arabic, AppLanguage::english}) {
        SCOPED_TRACE(int(language));
        Localization::instance().setLanguage(language);
        runUntilEntriesWritten(entries);
        message = entries->messageOf(replies[1]);
        ASSERT_TRUE(message && message->body() && message->body()->markdown());
        AssistantMarkdown* markdown = message->body()->markdown();
        EXPECT_GT(entries->distanceFromBottom(), 0);
        EXPECT_EQ(topParagraphOf(markdown, entries->viewport()), paragraph);
        EXPECT_TRUE(onTopLine(markdown, entries->viewport(), read))
            << "top " << topSpotOf(markdown, entries->viewport()).piece << ":"
            << topSpotOf(markdown, entries->viewport()).position << ", read " << read.piece << ":"
            << read.position;
    }
    Localization::instance().setLanguage(AppLanguage::english);
}

TEST_F(EntriesTest, KeyboardWalksTheBuiltEntriesTopToBottom)
{
    const QList<MessagePointer> chat = seedLongChat(state->currentChat(), 300);
    makeEntries();
    // Scrolling up builds rows above the ones made first.
    QScrollBar* bar = entries->verticalScrollBar();
    for (int step = 0; step < 6; ++step) {
        bar->setValue(bar->value() - entries->viewport()->height() / 2);
        drainEvents();
    }
    const QList<QWidget*> rows = entries->rows();
    ASSERT_GT(rows.size(), 6);
    const auto rowIndex = [&rows](QWidget* widget) -> qsizetype {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows[i]->isAncestorOf(widget))
                return i;
        }
        return -1;
    };
    QWidget* start = nullptr;
    for (QWidget* child : rows.first()->findChildren<QWidget*>()) {
        if (child->focusPolicy() & Qt::TabFocus) {
            start = child;
            break;
        }
    }
    ASSERT_TRUE(start);
    qsizetype reached = 0;
    QWidget* walker = start;
    for (int steps = 0; steps < 2000; ++steps) {
        walker = walker->nextInFocusChain();
        const qsizetype index = rowIndex(walker);
        if (index < 0 || !(walker->focusPolicy() & Qt::TabFocus))
            continue;
        if (walker == start)
            break;
        EXPECT_GE(index, reached) << "focus went back up from row " << reached << " to row " << index;
        reached = std::max(reached, index);
    }
    EXPECT_EQ(reached, rows.size() - 1);
}

TEST_F(EntriesTest, FocusedEntryStaysBuiltOutOfView)
{
    const QList<MessagePointer> chat = seedLongChat(state->currentChat(), 300);
    makeEntries();
    window->activateWindow();
    AssistantMessage* newest = entries->messageOf(chat.last());
    ASSERT_TRUE(newest && newest->copyButton());
    newest->copyButton()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return newest->copyButton()->hasFocus(); }));

    entries->verticalScrollBar()->setValue(0);
    drainEvents();
    ASSERT_TRUE(entries->rowOf(chat.first()));
    EXPECT_EQ(entries->messageOf(chat.last()), newest);
    EXPECT_TRUE(newest->copyButton()->hasFocus());
    expectRowsStacked(entries);
}

TEST_F(EntriesTest, OpenedReasoningOpensAgainWhenTheEntryIsBuiltAnew)
{
    AssistantReply reply = replyOf(QStringLiteral("Answer"));
    reply.reasoning = QStringLiteral("Because.");
    const MessagePointer answer = addMessage(Message::assistant(
        reply, QUrl(QStringLiteral("http://127.0.0.1:1/v1")), std::nullopt, localTime(2, 7, 0)));
    seedLongChat(state->currentChat(), 300);
    makeEntries();
    QScrollBar* bar = entries->verticalScrollBar();
    bar->setValue(0);
    drainEvents();
    AssistantMessage* shown = entries->messageOf(answer);
    ASSERT_TRUE(shown && shown->progress());
    EXPECT_FALSE(shown->progress()->expanded());
    shown->progress()->toggle();
    ASSERT_TRUE(shown->progress()->expanded());

    bar->setValue(bar->maximum());
    drainEvents();
    ASSERT_FALSE(entries->rowOf(answer));
    bar->setValue(0);
    drainEvents();
    shown = entries->messageOf(answer);
    ASSERT_TRUE(shown && shown->progress());
    EXPECT_TRUE(shown->progress()->expanded());
}

TEST_F(EntriesTest, DropOverlayOnlyWhileTheDropCanLand)
{
    AssistantConversation::Services services;
    services.entries.clipboard = clipboard;
    auto* conversation = new AssistantConversation(state.get(), services, window.get());
    conversation->setGeometry(0, 0, 800, 600);
    showWindow();
    state->dropHover()->setValue(true);
    drainEvents();
    EXPECT_TRUE(conversation->dropEnabled());
    EXPECT_TRUE(conversation->overlayShown());

    send(QStringLiteral("question"));
    drainEvents();
    EXPECT_FALSE(conversation->dropEnabled());
    EXPECT_FALSE(conversation->overlayShown());
}

TEST_F(EntriesTest, ModelRequiredNoticeCarriesTheSettingsLink)
{
    storeModels({});
    AssistantConversation::Services services;
    int links = 0;
    services.settingsLink = [&links](std::function<void()>) {
        ++links;
        return new QPushButton(QStringLiteral("Model settings"));
    };
    auto* conversation = new AssistantConversation(state.get(), services, window.get());
    conversation->setGeometry(0, 0, 800, 600);
    showWindow();
    state->draft()->setText(QStringLiteral("hello"));
    auto sending = startTask(state->sendFlow().sendMessage());
    EXPECT_TRUE(waitUntil([&] { return sending->done; }));
    drainEvents();
    EXPECT_TRUE(conversation->noticeShown());
    EXPECT_EQ(conversation->notice()->text(),
              QStringLiteral("Choose a default chat model in Model settings."));
    EXPECT_EQ(links, 1);
    ASSERT_TRUE(conversation->notice()->action());
    EXPECT_EQ(conversation->composer()->field()->toPlainText(), QStringLiteral("hello"));
    // The notice sits above the composer.
    EXPECT_LE(conversation->notice()->mapTo(conversation, QPoint(0, conversation->notice()->height())).y(),
              conversation->composer()->y());
}

// A notice takes the height of its own text: a two-line one after a one-line one shows its
// second line above the composer rather than behind it, and a shorter one after it shrinks back.
TEST_F(EntriesTest, ANoticeTakesTheHeightOfItsOwnText)
{
    AssistantConversation::Services services;
    auto* conversation = new AssistantConversation(state.get(), services, window.get());
    conversation->setGeometry(0, 0, 400, 600);
    showWindow();
    FloatingNotice* notice = conversation->notice();
    auto* box = qobject_cast<QScrollArea*>(notice->parentWidget()->parentWidget()->parentWidget());
    ASSERT_NE(box, nullptr);
    const auto show = [&](ChatNotice which) {
        state->currentChat()->error = ChatError::of(which);
        emit state->changed();
        drainEvents();
        ASSERT_TRUE(conversation->noticeShown());
    };
    const auto expectWhole = [&] {
        const int wanted = notice->heightForWidth(notice->width());
        EXPECT_EQ(notice->height(), wanted);
        EXPECT_GE(box->viewport()->height(), wanted);
        EXPECT_LE(box->mapTo(conversation, QPoint(0, box->height())).y(), conversation->composer()->y());
    };
    show(ChatNotice::attachmentLimit);
    const int oneLine = box->height();
    expectWhole();
    show(ChatNotice::attachmentFailed);
    EXPECT_GT(box->height(), oneLine);
    expectWhole();
    show(ChatNotice::attachmentLimit);
    EXPECT_EQ(box->height(), oneLine);
    expectWhole();
}

// In a short window the empty state keeps its message under its icon; squeezed into the room
// above the composer, the two were drawn over each other.
TEST_F(EntriesTest, AShortWindowKeepsTheEmptyMessageUnderItsIcon)
{
    AssistantConversation::Services services;
    auto* conversation = new AssistantConversation(state.get(), services, window.get());
    conversation->setGeometry(0, 0, 400, 260);
    showWindow();
    AppEmptyState* empty = conversation->emptyState();
    ASSERT_TRUE(empty->isVisible());
    const QRect badge(empty->badge()->mapTo(conversation, QPoint()), empty->badge()->size());
    const QRect message(empty->messageLabel()->mapTo(conversation, QPoint()), empty->messageLabel()->size());
    EXPECT_GE(message.top(), badge.bottom() + AppEmptyState::kIconToMessage)
        << message.top() << " " << badge.bottom();
    EXPECT_GE(message.height(), empty->messageLabel()->minimumSizeHint().height());
}

TEST_F(EntriesTest, NarrowHeaderOffersPanesAndWideHidesAnEmptyTitle)
{
    AssistantConversation::Services services;
    auto* conversation = new AssistantConversation(state.get(), services, window.get());
    conversation->setGeometry(0, 0, 600, 600);
    showWindow();
    EXPECT_TRUE(conversation->header()->isVisible());
    EXPECT_TRUE(conversation->headerTitle().isEmpty());
    QStringList tips;
    for (QToolButton* button : conversation->headerButtons())
        tips.append(button->isVisible() ? button->accessibleName() : QString());
    EXPECT_EQ(tips, (QStringList{"Chat history", "New chat", "Analysis"}));
    EXPECT_TRUE(conversation->emptyState()->isVisible());
    EXPECT_EQ(conversation->emptyState()->message(), QStringLiteral("Type below to start a chat."));

    conversation->setWide(true);
    EXPECT_FALSE(conversation->header()->isVisible());
    state->setDraft(QStringLiteral("Trip plans\nmore"));
    state->addMessage();
    drainEvents();
    EXPECT_TRUE(conversation->header()->isVisible());
    EXPECT_EQ(conversation->headerTitle(), QStringLiteral("Trip plans"));
    for (QToolButton* button : conversation->headerButtons())
        EXPECT_FALSE(button->isVisible());
}

} // namespace
} // namespace velk::test
