/*
 * Drives the page through its buttons, field and chips and checks what it shows against what it
 * stores. Most tests run under reduced motion, where a cast is on screen when the click returns;
 * those about the toss itself turn motion on before they open the page. The order of a cast runs
 * through them all: the coins are drawn, the line is added when the toss lands, the session is
 * saved, and the page stops being busy. Tests therefore wait on isBusy before they read the store,
 * and on the dialog before they answer it.
 */
#include "iching_content_fixture.h"

#include "core/widgets/collapsible_section.h"
#include "core/widgets/filter_chip.h"
#include "core/widgets/limited_line_edit.h"
#include "features/wisdom/presentation/iching_cast.h"
#include "features/wisdom/presentation/iching_result.h"

#include <QCloseEvent>
#include <QLabel>
#include <QToolButton>
#include <QVariantAnimation>

namespace velk::test {
namespace {

// Counts the paints a widget receives.
class IChingPaintCounter : public QObject {
public:
    // The watched widget is also the parent, so the counter lives exactly as long as the widget
    // and needs no other owner.
    explicit IChingPaintCounter(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // False passes the event on, so the widget still paints as usual.
        return false;
    }
};

TEST_F(IChingPageTest, BlankQuestionShowsTheHintAndDrawsNothing)
{
    IChingContent* page = open();
    type(page, u"   "_qs);
    // These coins are 1, 1, 1 and must stay in the queue, since a blank question is turned down
    // before anything is drawn.
    queueLine(9);
    page->castButton()->click();
    drainEvents();
    EXPECT_TRUE(page->questionError()->isVisible());
    EXPECT_EQ(page->questionError()->text(), u"Enter a question to begin."_qs);
    EXPECT_TRUE(page->throws().isEmpty());
    EXPECT_FALSE(page->pending().has_value());
    // The coins queued for it are still there for the first real cast.
    type(page, u"Which way?"_qs);
    // Adds 1, 0, 0 behind the three coins left over. The cast takes the older ones, so the line is
    // a 9 and not the 7 asked for here; had the blank attempt drawn coins, the line would be the
    // 7.
    castLine(page, 7);
    EXPECT_EQ(page->throws().first().line(), IChingLine::oldYang);
    EXPECT_FALSE(page->questionError()->isVisible());
}

TEST_F(IChingPageTest, ReducedMotionRevealsEachCastAtOnceWithoutCancel)
{
    IChingContent* page = open();
    type(page, u"Should I move?"_qs);
    for (const int sum : {7, 8, 9}) {
        queueLine(sum);
        page->castButton()->click();
        // Checked straight after the click with no events run in between, so a toss that was
        // merely short would be caught here.
        EXPECT_FALSE(page->pending().has_value());
        EXPECT_FALSE(page->cancelButton()->isVisible());
        ASSERT_TRUE(waitUntil([page] { return !page->isBusy(); }));
    }
    ASSERT_EQ(page->throws().size(), 3);
    EXPECT_EQ(page->throws().at(2).line(), IChingLine::oldYang);
    // The button names the next line and the preview counts those done, so three throws give 4 on
    // the one and 3 on the other.
    EXPECT_EQ(page->castButton()->text(), u"Cast line 4 of 6"_qs);
    EXPECT_EQ(page->castPreview()->statusText(), u"3 of 6 lines cast"_qs);
    EXPECT_EQ(page->castPreview()->captionText(), u"Line 3 · 9 · Old yang · Moving"_qs);
    EXPECT_EQ(page->castPreview()->captionAccessibleText(), u"3 of 6 lines cast. Coins: 3, 3, 3"_qs);
    // The loop waited for each save to end, so the store must hold the same three throws as the
    // page.
    EXPECT_EQ(stored()->throws(), page->throws());
}

TEST_F(IChingPageTest, CancelDuringATossKeepsTheLineCount)
{
    // Motion has to be on, or the toss would be over before it could be cancelled.
    setReducedMotion(false);
    IChingContent* page = open();
    type(page, u"Ask"_qs);
    queueLine(7);
    page->castButton()->click();
    // During the toss the line is only pending: it is not among the throws yet, and the field and
    // reset are locked so that the session can't change beneath it.
    ASSERT_TRUE(page->pending().has_value());
    EXPECT_TRUE(page->cancelButton()->isVisible());
    EXPECT_FALSE(page->castButton()->isVisible());
    EXPECT_EQ(page->castPreview()->captionText(), u"Casting line 1…"_qs);
    EXPECT_FALSE(page->questionField()->isEnabled());
    EXPECT_FALSE(page->resetButton()->isEnabled());
    // Let the first toss land.
    ASSERT_TRUE(waitUntil([page] { return page->throws().size() == 1 && !page->isBusy(); }));
    EXPECT_FALSE(page->pending().has_value());

    // The coins for a 6 are 0, 0, 0. They are drawn at the click, so cancelling uses them up.
    queueLine(6);
    page->castButton()->click();
    ASSERT_TRUE(page->pending().has_value());
    EXPECT_EQ(page->castPreview()->captionText(), u"Casting line 2…"_qs);
    page->cancelButton()->click();
    EXPECT_FALSE(page->pending().has_value());
    EXPECT_EQ(page->castMotion()->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(page->throws().size(), 1);
    EXPECT_TRUE(page->castButton()->isVisible());
    EXPECT_EQ(page->castButton()->text(), u"Cast line 2 of 6"_qs);
    // Running the events gives a late landing its chance; the count must still be 1 afterwards, on
    // the page and in the store.
    drainEvents();
    EXPECT_EQ(page->throws().size(), 1);
    EXPECT_EQ(stored()->throws().size(), 1);

    // The next cast draws anew.
    queueLine(8);
    page->castButton()->click();
    ASSERT_TRUE(waitUntil([page] { return page->throws().size() == 2 && !page->isBusy(); }));
    EXPECT_EQ(page->throws().at(1).line(), IChingLine::youngYin);
}

TEST_F(IChingPageTest, TheTossRepaintsOnlyTheCoins)
{
    setReducedMotion(false);
    IChingContent* page = open();
    type(page, u"Ask"_qs);
    drainEvents();
    QWidget* questionCard = page->findChild<QWidget*>(u"iching.questionCard"_qs);
    ASSERT_NE(questionCard, nullptr);
    // Owned by the card through its parent, so it is not deleted here.
    auto* questionPaints = new IChingPaintCounter(questionCard);
    queueLine(8);
    page->castButton()->click();
    // The third of the three coins stands for them all.
    IChingCoinSlot* coin = page->castPreview()->coinSlots().at(2);
    EXPECT_TRUE(coin->isTossing());
    const int coinPaints = coin->paintCount();
    // The click itself changes the page, so the repaints it caused are let through before the
    // card's count is noted. Only later paints can then be blamed on the toss.
    drainEvents();
    const int questionBefore = questionPaints->count;
    // More than three further paints show that the coin is moving. The second condition ends the
    // wait if the toss lands first.
    ASSERT_TRUE(waitUntil([&] { return coin->paintCount() > coinPaints + 3 || !page->pending(); }));
    // Once the toss has landed the page may rightly repaint the card, so the counts are compared
    // only while it is still pending.
    if (page->pending()) {
        EXPECT_EQ(questionPaints->count, questionBefore);
    }
    page->cancelRoll();
    EXPECT_FALSE(coin->isTossing());
}

TEST_F(IChingPageTest, AfterTheFirstThrowTheQuestionAndThemeAreFixed)
{
    IChingContent* page = open();
    type(page, u"Work or rest?"_qs);
    page->themeChips().at(0)->click(); // work
    EXPECT_EQ(page->theme(), WisdomTheme::work);
    castLine(page, 7);
    EXPECT_TRUE(page->questionField()->isReadOnly());
    for (FilterChip* chip : page->themeChips())
        EXPECT_FALSE(chip->isEnabled());
    // Calls the page directly, past the disabled chips, to show that the page itself refuses a new
    // theme and does not rely on the chips being off.
    page->chooseTheme(WisdomTheme::love);
    EXPECT_EQ(page->theme(), WisdomTheme::work);
    EXPECT_TRUE(page->themeChips().at(0)->isChecked());
    EXPECT_TRUE(page->resetButton()->isEnabled());
    EXPECT_TRUE(page->history()->isVisible());
    EXPECT_EQ(stored()->theme(), WisdomTheme::work);
}

TEST_F(IChingPageTest, SixCastsShowTheResultAndReopeningRestoresIt)
{
    IChingContent* page = open();
    type(page, u"What next?"_qs);
    // All six sums are odd and so all six lines are yang, which makes the primary hexagram number
    // 1. The 9 in second place is an old yang, a moving line among resting ones.
    for (const int sum : {7, 9, 7, 7, 7, 7})
        castLine(page, sum);
    EXPECT_FALSE(page->castButton()->isVisible());
    EXPECT_FALSE(page->cancelButton()->isVisible());
    ASSERT_NE(page->result(), nullptr);
    const QString summary = page->result()->texts().summary();
    EXPECT_TRUE(summary.startsWith(u"Primary hexagram · 1 · Qián\n"_qs));
    EXPECT_EQ(page->result()->question(), u"What next?"_qs);
    // The throws and the summary are copied before the pop, so the comparison below needs nothing
    // from the page that was left.
    const QList<CoinThrow> cast = page->throws();

    ASSERT_TRUE(navigator->pop());
    drainEvents();
    // A second page on the same store has only the saved session to build from; equal throws and
    // an equal summary show that the result can be worked out again from it.
    IChingContent* again = open();
    EXPECT_EQ(again->throws(), cast);
    EXPECT_EQ(again->questionText(), u"What next?"_qs);
    ASSERT_NE(again->result(), nullptr);
    EXPECT_EQ(again->result()->texts().summary(), summary);
    EXPECT_FALSE(again->castButton()->isVisible());
    EXPECT_TRUE(again->questionField()->isReadOnly());
}

TEST_F(IChingPageTest, RestoredDraftShowsItsQuestionThemeAndReady)
{
    // Stored before the page opens, because the session is read by its first load. The empty list
    // of throws makes it a draft.
    preferences->putString(WisdomStore::ichingKey,
                           IChingSession(u"Kept?"_qs, WisdomTheme::people, {}).encode());
    IChingContent* page = open();
    EXPECT_EQ(page->questionField()->toPlainText(), u"Kept?"_qs);
    EXPECT_EQ(page->theme(), WisdomTheme::people);
    EXPECT_TRUE(page->themeChips().at(3)->isChecked());
    EXPECT_EQ(page->castPreview()->captionText(), u"Ready to cast"_qs);
    EXPECT_EQ(page->castButton()->text(), u"Cast line 1 of 6"_qs);
    EXPECT_TRUE(page->castButton()->isEnabled());
    // Filling the field from the store is no edit, so there is nothing to save yet. With no line
    // cast, the question also stays open to change.
    EXPECT_FALSE(page->isDirty());
    EXPECT_FALSE(page->questionField()->isReadOnly());
}

TEST_F(IChingPageTest, ResetIsOffOnAFreshPageAndOnOnceTextIsTyped)
{
    IChingContent* page = open();
    EXPECT_FALSE(page->resetButton()->isEnabled());
    EXPECT_EQ(page->resetButton()->accessibleName(), u"Start a new reading"_qs);
    type(page, u"x"_qs);
    EXPECT_TRUE(page->resetButton()->isEnabled());
    // The field is emptied again so that the chosen theme is the only change left when reset is
    // checked the last time.
    page->questionField()->clear();
    EXPECT_FALSE(page->resetButton()->isEnabled());
    page->themeChips().at(1)->click();
    EXPECT_TRUE(page->resetButton()->isEnabled());
}

TEST_F(IChingPageTest, ConfirmedResetClearsEverything)
{
    IChingContent* page = open();
    type(page, u"Start over?"_qs);
    page->themeChips().at(2)->click();
    castLine(page, 8);
    page->resetButton()->click();
    QDialog* dialog = nullptr;
    // The lambda stores the dialog it finds, so the pointer is valid once the wait succeeds.
    ASSERT_TRUE(waitUntil([&] { return (dialog = confirmDialog()) != nullptr; }));
    dialog->findChild<QPushButton*>(u"toolbox.confirm.accept"_qs)->click();
    // Waits for both, as the page is cleared and its work ended only when the stored session has
    // been removed.
    ASSERT_TRUE(waitUntil([page] { return page->throws().isEmpty() && !page->isBusy(); }));
    EXPECT_TRUE(page->questionText().isEmpty());
    EXPECT_EQ(page->theme(), WisdomTheme::life);
    // The key itself is gone, which is more than an empty session stored under it. The theme is
    // back at life, whatever was picked before.
    EXPECT_FALSE(preferences->contains(WisdomStore::ichingKey));
    EXPECT_FALSE(page->resetButton()->isEnabled());
    EXPECT_FALSE(page->questionField()->isReadOnly());
}

TEST_F(IChingPageTest, ConfirmedResetWithAFailingStoreKeepsTheCast)
{
    IChingContent* page = open();
    type(page, u"Keep this?"_qs);
    castLine(page, 9);
    // Set only after the cast, so the line is safely stored and just the removal fails.
    preferences->setWritesFail(true);
    page->resetButton()->click();
    QDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = confirmDialog()) != nullptr; }));
    dialog->findChild<QPushButton*>(u"toolbox.confirm.accept"_qs)->click();
    ASSERT_TRUE(waitUntil([this] { return !lastMessage().isEmpty(); }));
    ASSERT_TRUE(waitUntil([page] { return !page->isBusy(); }));
    EXPECT_EQ(lastMessage(), u"Could not save. Please try again."_qs);
    // The page clears nothing when the store can't, so screen and store still agree on the one
    // line and reset can be tried again.
    EXPECT_EQ(page->throws().size(), 1);
    EXPECT_EQ(page->questionText(), u"Keep this?"_qs);
    EXPECT_EQ(stored()->throws().size(), 1);
    EXPECT_TRUE(page->resetButton()->isEnabled());
}

TEST_F(IChingPageTest, DeclinedResetChangesNothing)
{
    IChingContent* page = open();
    type(page, u"Stay"_qs);
    castLine(page, 7);
    page->resetButton()->click();
    QDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = confirmDialog()) != nullptr; }));
    // Rejecting the dialog counts as no, so both the line and its stored copy stay.
    dialog->reject();
    drainEvents();
    EXPECT_EQ(page->throws().size(), 1);
    EXPECT_TRUE(preferences->contains(WisdomStore::ichingKey));
}

TEST_F(IChingPageTest, AFailedRestoreSaysSoAndStartsEmpty)
{
    // A sound session is stored, so the empty page below comes from the failing read and not from
    // a lack of data.
    preferences->putString(WisdomStore::ichingKey, IChingSession(u"Lost"_qs, WisdomTheme::love, {}).encode());
    preferences->setReadsFail(true);
    IChingContent* page = open();
    EXPECT_EQ(lastMessage(), u"Could not restore the last cast."_qs);
    EXPECT_TRUE(page->questionText().isEmpty());
    // A failed load still has to end the busy state, or the field would stay locked.
    EXPECT_FALSE(page->isBusy());
    EXPECT_TRUE(page->questionField()->isEnabled());
}

TEST_F(IChingPageTest, NothingIsEnabledWhileTheFirstLoadRuns)
{
    // Held before the page is made, since its first load starts on its own. The open helper would
    // wait for that load, so the page is pushed by hand, with an empty frame builder.
    preferences->setReadsHeld(true);
    auto* page = new IChingContent(nullptr, {});
    navigator->push(u"iching"_qs, page);
    drainEvents();
    EXPECT_TRUE(page->isBusy());
    EXPECT_FALSE(page->questionField()->isEnabled());
    EXPECT_FALSE(page->castButton()->isEnabled());
    EXPECT_FALSE(page->themeChips().first()->isEnabled());
    EXPECT_FALSE(page->resetButton()->isEnabled());
    preferences->releaseReads();
    ASSERT_TRUE(waitUntil([page] { return !page->isBusy(); }));
    // The question is still empty here. The button is on all the same, because a blank question is
    // answered by the hint and not by a disabled button.
    EXPECT_TRUE(page->castButton()->isEnabled());
}

} // namespace
} // namespace velk::test

namespace velk::test {
namespace {

// The request for a question goes as soon as one is typed, not only with the next cast; clearing
// the field again does not bring it back before another cast is asked for.
TEST_F(IChingPageTest, TheRequestForAQuestionGoesOnceOneIsTyped)
{
    IChingContent* page = open();
    page->castButton()->click();
    drainEvents();
    ASSERT_TRUE(page->questionError()->isVisible());
    // One letter is enough to take the request away, with no events run and no cast in between.
    type(page, u"W"_qs);
    EXPECT_FALSE(page->questionError()->isVisible());
    page->questionField()->clear();
    EXPECT_FALSE(page->questionError()->isVisible());
    page->castButton()->click();
    drainEvents();
    EXPECT_TRUE(page->questionError()->isVisible());
    // White space is no question.
    type(page, u"  "_qs);
    EXPECT_TRUE(page->questionError()->isVisible());
}

// In a right-to-left window the English placeholder reads from the left with its question mark
// last, and the field follows what is typed into it; the counter under it stays with the window.
TEST_F(IChingPageTest, ThePlaceholderAndTheQuestionRunInTheirOwnDirection)
{
    // Language and direction are separate settings and both are made before the page opens, so it
    // is built right to left from the start.
    Localization::instance().setLanguage(AppLanguage::arabic);
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    IChingContent* page = open();
    LimitedPlainTextEdit* field = page->questionField();
    EXPECT_EQ(field->placeholderText(), u"What can I do to move forward?"_qs);
    EXPECT_EQ(field->layoutDirection(), Qt::LeftToRight);
    // Only the field turns to the left; its parent keeps the direction of the window.
    EXPECT_EQ(field->parentWidget()->layoutDirection(), Qt::RightToLeft);

    // The placeholder's ink starts at the left of the field.
    const QImage ink = field->viewport()->grab().toImage();
    // A pixel near the lower right corner, away from the text, gives the background colour to
    // compare with.
    const QRgb ground = ink.pixel(ink.width() - 2, ink.height() - 2);
    int first = -1;
    // Goes column by column from the left and stops at the first pixel that differs; the outer
    // condition ends the search once the inner loop has found one. Only the upper half is
    // searched, as the placeholder starts at the top. In a field 400 pixels wide the ink would
    // have to begin before pixel 100.
    for (int x = 0; x < ink.width() && first < 0; ++x)
        for (int y = 0; y < ink.height() / 2; ++y)
            if (ink.pixel(x, y) != ground) {
                first = x;
                break;
            }
    EXPECT_GE(first, 0);
    EXPECT_LT(first, ink.width() / 4) << first << " of " << ink.width();

    // Arabic letters turn the field to the right, and clearing it brings back the direction of the
    // placeholder.
    type(page, QStringLiteral("\u0645\u0627\u0630\u0627 \u0623\u0641\u0639\u0644\u061f"));
    EXPECT_EQ(field->layoutDirection(), Qt::RightToLeft);
    field->clear();
    EXPECT_EQ(field->layoutDirection(), Qt::LeftToRight);
    type(page, u"Which way?"_qs);
    EXPECT_EQ(field->layoutDirection(), Qt::LeftToRight);

    // Back in a left-to-right window the field follows it.
    field->clear();
    Localization::instance().setLanguage(AppLanguage::english);
    // The layout direction belongs to the whole application and SetUp does not set it, so it has
    // to be put back here for the tests that follow.
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    drainEvents();
    EXPECT_EQ(field->layoutDirection(), Qt::LeftToRight);
    // Arabic text runs from the right in this window too, so the typed text decides and not the
    // window.
    type(page, QStringLiteral("\u0645\u0627\u0630\u0627"));
    EXPECT_EQ(field->layoutDirection(), Qt::RightToLeft);
}

// Space on the cast button casts a line each time: the keyboard stays on the button through the
// cast, its save and the history it adds, so six presses cast the six lines.
TEST_F(IChingPageTest, TheKeyboardStaysOnTheCastButtonFromLineToLine)
{
    IChingContent* content = open();
    type(content, QStringLiteral("Will it rain?"));
    window->activateWindow();
    // A widget has the keyboard focus only in the active window, so the window is made active
    // before the button is asked to take it.
    QApplication::setActiveWindow(window.get());
    content->castButton()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(content->castButton()->hasFocus());
    for (int line = 1; line <= 6; ++line) {
        SCOPED_TRACE(line);
        queueLine(7);
        // The key goes to whichever widget has the focus and not to the button by name. If the
        // focus had moved, no line would be cast and the wait below would fail.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return content->throws().size() == line && !content->isBusy(); }));
        drainEvents();
        // The sixth line hides the button, so the focus can be expected there only after the first
        // five.
        if (line < 6) {
            EXPECT_EQ(QApplication::focusWidget(), content->castButton());
        }
    }
    EXPECT_EQ(content->throws().size(), 6);
}

} // namespace
} // namespace velk::test
