/*
 * Checks what reaches the store when a question is left unfinished, a save fails or a page goes
 * away with work under way. The page saves on several triggers, such as the field losing focus, a
 * chosen theme, a cast or leaving, so each test takes care that only the trigger it is about can
 * explain the stored draft. Saves may end later than the call that starts them, so the store is
 * read after a wait. A toss that is cut short leaves no line; one that landed is kept.
 */
#include "iching_content_fixture.h"

#include "core/widgets/limited_line_edit.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMetaObject>

namespace velk::test {
namespace {

// A typed question survives every way of leaving: the page popped, the window closed, the
// application hidden or quitting. Covering the page with another one is not leaving it.
TEST_F(IChingPageTest, PoppingThePageSavesTheDraft)
{
    IChingContent* page = open();
    // Typed without the field's focus, so only leaving the page can save it.
    page->questionField()->setPlainText(u"Draft question"_qs);
    // Choosing a theme saves at once, question included, so the store has a first version before
    // the edit.
    page->chooseTheme(WisdomTheme::study);
    ASSERT_TRUE(waitUntil([this] { return stored().has_value(); }));
    EXPECT_EQ(stored()->theme(), WisdomTheme::study);
    // Edited after that save and without focus, which leaves the page dirty. The wait below
    // therefore looks for the new wording, as a stored value exists already.
    page->questionField()->setPlainText(u"Draft question, edited"_qs);
    ASSERT_TRUE(page->isDirty());
    ASSERT_TRUE(navigator->pop());
    ASSERT_TRUE(waitUntil([this] { return stored()->question() == u"Draft question, edited"_qs; }));
    EXPECT_EQ(stored()->theme(), WisdomTheme::study);
    EXPECT_TRUE(stored()->throws().isEmpty());
}

TEST_F(IChingPageTest, APagePushedOverItDoesNotCountAsLeaving)
{
    setReducedMotion(false);
    IChingContent* page = open();
    type(page, u"Covered"_qs);
    queueLine(9);
    page->castButton()->click();
    ASSERT_TRUE(page->pending().has_value());
    navigator->push(u"over"_qs, new QWidget);
    drainEvents();
    // The toss goes on under the cover and lands.
    EXPECT_TRUE(page->pending().has_value() || page->throws().size() == 1);
    ASSERT_TRUE(waitUntil([page] { return page->throws().size() == 1 && !page->isBusy(); }));
    ASSERT_TRUE(navigator->pop());
    drainEvents();
    // It is the same page that was covered, not one built again from the store.
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(stored()->throws().size(), 1);
}

TEST_F(IChingPageTest, ClosingTheWindowSavesTheDraft)
{
    IChingContent* page = open();
    type(page, u"Before closing"_qs);
    // With the focus still in the field, no loss of focus can have saved the text before the
    // window closes.
    ASSERT_TRUE(page->questionField()->hasFocus());
    // Closing only hides this window, so the fixture still owns it and the page is there to save.
    window->close();
    ASSERT_TRUE(waitUntil([this] { return stored().has_value(); }));
    EXPECT_EQ(stored()->question(), u"Before closing"_qs);
}

TEST_F(IChingPageTest, QuittingSavesTheDraft)
{
    IChingContent* page = open();
    type(page, u"Before quitting"_qs);
    ASSERT_TRUE(page->questionField()->hasFocus());
    // What QCoreApplication::quit announces; the test's application keeps running.
    QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
    ASSERT_TRUE(waitUntil([this] { return stored().has_value(); }));
    EXPECT_EQ(stored()->question(), u"Before quitting"_qs);
}

TEST_F(IChingPageTest, HidingTheApplicationCancelsTheTossAndSavesTheDraft)
{
    setReducedMotion(false);
    IChingContent* page = open();
    type(page, u"Hidden"_qs);
    queueLine(9);
    page->castButton()->click();
    ASSERT_TRUE(page->pending().has_value());
    // Casting saved the draft already; a later edit is impossible while tossing, so check the
    // toss is gone and nothing but the draft is kept.
    lifecycle->setState(AppLifecycleState::hidden);
    // No events run between the change of state and this check, so the toss has to be cancelled
    // within the call.
    EXPECT_FALSE(page->pending().has_value());
    EXPECT_TRUE(page->throws().isEmpty());
    ASSERT_TRUE(waitUntil([this] { return stored().has_value(); }));
    EXPECT_EQ(stored()->question(), u"Hidden"_qs);
    EXPECT_TRUE(stored()->throws().isEmpty());
    lifecycle->setState(AppLifecycleState::resumed);
}

TEST_F(IChingPageTest, PoppingDuringATossDropsTheToss)
{
    setReducedMotion(false);
    IChingContent* page = open();
    type(page, u"Leaving mid-toss"_qs);
    queueLine(6);
    page->castButton()->click();
    ASSERT_TRUE(page->pending().has_value());
    ASSERT_TRUE(navigator->pop());
    // Read before the events run, as the popped page may be deleted once they do.
    EXPECT_FALSE(page->pending().has_value());
    drainEvents();
    ASSERT_TRUE(waitUntil([this] { return stored().has_value(); }));
    // The coins were drawn, but the toss had not landed, so only the question is stored.
    EXPECT_TRUE(stored()->throws().isEmpty());
}

TEST_F(IChingPageTest, AFailedDraftSaveIsRetriedOnTheNextTrigger)
{
    IChingContent* page = open();
    preferences->setWritesFail(true);
    type(page, u"Retry me"_qs);
    // Losing focus starts the save that fails.
    page->questionField()->clearFocus();
    ASSERT_TRUE(waitUntil([this] { return !lastMessage().isEmpty(); }));
    EXPECT_EQ(lastMessage(), u"Could not save. Please try again."_qs);
    // The page stays dirty after the failure, and that is what makes the next trigger save again.
    ASSERT_TRUE(waitUntil([page] { return page->isDirty(); }));
    preferences->setWritesFail(false);
    // The field has to get the focus back first, since only a field that has it can lose it.
    page->questionField()->setFocus();
    page->questionField()->clearFocus();
    ASSERT_TRUE(waitUntil([this] { return stored().has_value(); }));
    EXPECT_EQ(stored()->question(), u"Retry me"_qs);
}

TEST_F(IChingPageTest, AFailedLineSaveKeepsTheLineOnScreen)
{
    IChingContent* page = open();
    type(page, u"Fails"_qs);
    page->questionField()->clearFocus();
    // The draft is stored while writes still work, so the store has a session to look into later
    // and its empty list of throws shows that just the line is missing.
    ASSERT_TRUE(waitUntil([this] { return stored().has_value(); }));
    preferences->setWritesFail(true);
    // The helper's wait ends here too, because a failed save also ends the busy state and the line
    // was added before it.
    castLine(page, 8);
    EXPECT_EQ(page->throws().size(), 1);
    EXPECT_EQ(lastMessage(), u"Could not save. Please try again."_qs);
    EXPECT_TRUE(stored()->throws().isEmpty());
}

TEST_F(IChingPageTest, ResultsArrivingAfterThePageClosedAreDropped)
{
    // A load that ends after the page is gone.
    preferences->putString(WisdomStore::ichingKey, IChingSession(u"Late"_qs, WisdomTheme::work, {}).encode());
    preferences->setReadsHeld(true);
    {
        auto* page = new IChingContent(nullptr, {});
        navigator->push(u"iching"_qs, page);
        drainEvents();
        ASSERT_TRUE(page->isBusy());
        // The page goes while its load is still held. The inner block keeps its pointer out of
        // reach afterwards.
        navigator->pop();
        drainEvents();
    }
    preferences->releaseReads();
    // Later reads pass straight through again, which the open below needs in order to finish.
    preferences->setReadsHeld(false);
    drainEvents();

    // A line whose save ends after the page is gone.
    IChingContent* page = open();
    EXPECT_EQ(page->questionText(), u"Late"_qs);
    preferences->setWritesHeld(true);
    queueLine(7);
    page->castButton()->click();
    // Under reduced motion the line has landed already, so it is the held save that keeps the page
    // busy.
    ASSERT_TRUE(page->isBusy());
    ASSERT_TRUE(navigator->pop());
    drainEvents();
    preferences->releaseWrites();
    preferences->setWritesHeld(false);
    // Only the page's own reaction is dropped. The write still goes through, so the line is
    // stored, and no message appears for a page that is gone.
    ASSERT_TRUE(waitUntil([this] { return stored().has_value() && stored()->throws().size() == 1; }));
    EXPECT_TRUE(lastMessage().isEmpty());
}

} // namespace
} // namespace velk::test
