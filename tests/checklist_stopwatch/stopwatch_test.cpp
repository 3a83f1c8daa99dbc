/*
 * Tests the stopwatch from its duration texts and localized labels up to the card and page views,
 * their lap tiles, the large display and the saving of laps into the note. A view test calls
 * load(), hosts one or two StopwatchContent views on the shared controller, starts the stopwatch
 * and moves time by hand, so expected texts can be exact. Input goes through a view's buttons and
 * fields or straight to the controller, and results are read back from both sides. Saves and
 * confirmed resets are waited for before their outcome is checked.
 */
#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/application/stopwatch_state.h"
#include "instruments_fixture.h"

#include "support/run_task.h"

#include "core/widgets/app_switch.h"
#include "features/toolbox/application/quick_note_sync.h"
#include "features/toolbox/presentation/clock/visible_clock.h"
#include "features/toolbox/presentation/stopwatch/stopwatch_content.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace velk::test {
namespace {

using namespace std::chrono_literals;
using std::chrono::microseconds;

// The fraction is cut rather than rounded, so a readout can't show time that has not passed yet:
// 59,999,999 us gives 59.99 with two digits, not 01:00.00. Hours run on past a day, so 90,000 s
// reads 25:00:00.00, and they take a third figure at 360,000 s.
TEST(StopwatchDuration, CutsTheFractionAndNeverWrapsHours)
{
    const struct {
        microseconds elapsed;
        // Number of decimals. With 0 the decimal point goes too, and the seconds are still cut:
        // 65,999,999 us reads 00:01:05.
        int digits;
        const char* text;
    } cases[] = {
        {0us, 2, "00:00:00.00"},
        {59'999'999us, 2, "00:00:59.99"},
        {59'999'999us, 6, "00:00:59.999999"},
        {90'000s, 2, "25:00:00.00"},
        {1us, 6, "00:00:00.000001"},
        {65'999'999us, 0, "00:01:05"},
        {3'723'456'789us, 2, "01:02:03.45"},
        {3'723'456'789us, 6, "01:02:03.456789"},
        {360'000s, 2, "100:00:00.00"},
    };
    for (const auto& c : cases) {
        // Names the expected text when a row fails, since all rows share one assertion.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(duration(c.elapsed, c.digits), QString::fromLatin1(c.text));
    }
}

// The script subtag alone decides between the two Chinese texts. A region without a script does
// not count, so zh with TW gets the simplified form, and a language without its own texts here,
// such as de, falls back to English.
TEST(StopwatchTexts, PickTheScriptOfChinese)
{
    EXPECT_EQ(StopwatchTexts::forLocale(LocaleTag(QStringLiteral("zh"), QStringLiteral("Hant"))).history,
              QStringLiteral("圈速歷史"));
    EXPECT_EQ(StopwatchTexts::forLocale(LocaleTag(QStringLiteral("zh"), {}, QStringLiteral("TW"))).history,
              QStringLiteral("圈速历史"));
    EXPECT_EQ(StopwatchTexts::forLocale(LocaleTag(QStringLiteral("zh"), QStringLiteral("Hans"))).history,
              QStringLiteral("圈速历史"));
    EXPECT_EQ(StopwatchTexts::forLocale(LocaleTag(QStringLiteral("de"))).history,
              QStringLiteral("Lap history"));
}

// Adds lap helpers that go through the controller, so they serve the card, the page or both at
// once, whichever a test has hosted.
class StopwatchTest : public InstrumentsTest {
protected:
    // Time moves first and the lap is taken after, so on a running stopwatch the new lap's split
    // is exactly the given time, provided nothing else has run since the last lap.
    void lapAfter(microseconds by)
    {
        run(by);
        controller->stopwatch().addLap();
        drainEvents();
    }
    // Marks in tile order, which is newest lap first; a lap without a mark gives an empty string,
    // so the list is as long as the tile list.
    QStringList marks(StopwatchContent* view)
    {
        QStringList marks;
        for (StopwatchLapTile* tile : view->lapTiles())
            marks.append(tile->mark());
        return marks;
    }
};

// The same readout is followed through both motion settings without being rebuilt: the ticker's
// interval and the number of decimals must change while the stopwatch is running.
TEST_F(StopwatchTest, ReadoutTicksWhileRunningAndShowsWholeSecondsUnderReducedMotion)
{
    load();
    auto* view = host(new StopwatchContent(controller.get(), false, inputs->note()));
    QLabel* elapsed = view->findChild<QLabel*>(QStringLiteral("stopwatch.elapsed"));
    ASSERT_NE(elapsed, nullptr);
    EXPECT_EQ(elapsed->text(), QStringLiteral("00:00:00.00"));
    view->startButton()->click();
    EXPECT_EQ(view->startButton()->text(), QStringLiteral("Pause"));
    EXPECT_TRUE(view->readout()->clock()->ticker()->ticking());
    EXPECT_EQ(view->readout()->clock()->ticker()->interval(), 40ms);
    run(1'234'567us);
    // 1,234,567 us cut to two decimals is 1.23 s. The accessible name has to follow the visible
    // text.
    EXPECT_EQ(elapsed->text(), QStringLiteral("00:00:01.23"));
    EXPECT_EQ(elapsed->accessibleName(), QStringLiteral("00:00:01.23"));

    PlatformAppearance::Overrides reduced;
    reduced.reducedMotion = true;
    reduced.use24HourFormat = true;
    // Set while the stopwatch runs, so the view has to react to the change itself. The interval
    // goes from 40 ms to a full second, as there are no decimals left to refresh.
    PlatformAppearance::instance().setOverrides(reduced);
    EXPECT_EQ(view->readout()->clock()->ticker()->interval(), 1000ms);
    run(64'765'432us); // 65.999999 s in all
    EXPECT_EQ(elapsed->text(), QStringLiteral("00:01:05"));

    view->startButton()->click();
    EXPECT_FALSE(view->readout()->clock()->ticker()->ticking());
    EXPECT_EQ(view->startButton()->text(), QStringLiteral("Start"));
}

// Marks depend on all laps together, so an older lap's mark can change when a new one arrives.
// Splits of 5 s and 5 s leave both unmarked; adding 3 s makes the newest the fastest and both
// equal laps the slowest.
TEST_F(StopwatchTest, LapsAreMarkedOnlyWhenTheyDiffer)
{
    load();
    auto* page = host(new StopwatchContent(controller.get(), true, inputs->note()));
    EXPECT_FALSE(page->lapButton()->isEnabled());
    page->startButton()->click();
    EXPECT_TRUE(page->lapButton()->isEnabled());
    lapAfter(5s);
    EXPECT_EQ(marks(page), QStringList{QString()});
    lapAfter(5s);
    EXPECT_EQ(marks(page), (QStringList{QString(), QString()}));
    lapAfter(3s);
    EXPECT_EQ(marks(page), (QStringList{QStringLiteral("Fastest lap"), QStringLiteral("Slowest lap"),
                                        QStringLiteral("Slowest lap")}));
    StopwatchLapTile* newest = page->lapTiles().first();
    EXPECT_EQ(newest->title(), QStringLiteral("Lap 3"));
    EXPECT_EQ(newest->splitText(), QStringLiteral("00:00:03.00"));
    // The total adds up the splits: 5 + 5 + 3 = 13 s.
    EXPECT_EQ(newest->totalLine(), QStringLiteral("Elapsed  00:00:13.00"));
}

// Side by side with their note fields, laps with and without a mark set their lines alike.
TEST_F(StopwatchTest, WideLapsKeepTheirLinesTogetherWithOrWithoutAMark)
{
    load();
    auto* page = host(new StopwatchContent(controller.get(), true, inputs->note()), 900);
    page->startButton()->click();
    // Three different splits give one tile of each kind. Newest first, 7 s is the slowest, 6 s has
    // no mark and 5 s is the fastest.
    for (const microseconds split : {5s, 6s, 7s})
        lapAfter(split);
    drainEvents();
    const QList<StopwatchLapTile*> tiles = page->lapTiles();
    ASSERT_EQ(marks(page),
              (QStringList{QStringLiteral("Slowest lap"), QString(), QStringLiteral("Fastest lap")}));
    // Where each lap's total line stands below its title.
    QList<int> totals;
    for (StopwatchLapTile* tile : tiles) {
        const auto* total = tile->findChild<QWidget*>(QStringLiteral("stopwatch.lap.total"));
        ASSERT_NE(total, nullptr);
        // Mapped into the tile's own coordinates, because the tiles themselves stand at different
        // places on the page.
        totals.append(total->mapTo(tile, QPoint()).y());
    }
    EXPECT_EQ(totals, QList<int>(tiles.size(), totals.first()));
}

// The card keeps a single tile that moves on to the latest lap, while the page lists them all. The
// card also has no switch for the large display, so callers must expect null there.
TEST_F(StopwatchTest, CardShowsTheNewestLapOnly)
{
    load();
    auto* card = host(new StopwatchContent(controller.get(), false, inputs->note()));
    card->startButton()->click();
    for (int i = 0; i < 5; ++i)
        lapAfter(1s + microseconds(i));
    ASSERT_EQ(card->lapTiles().size(), 1);
    EXPECT_EQ(card->lapTiles().first()->title(), QStringLiteral("Lap 5"));
    EXPECT_EQ(card->largeSwitch(), nullptr);
}

// Both views edit one note per lap, held by the lap itself, so typing in either field shows in the
// other and in the controller at once.
TEST_F(StopwatchTest, NotesAreSharedAndSurviveNewLaps)
{
    load();
    auto* card = host(new StopwatchContent(controller.get(), false, inputs->note()));
    auto* page = host(new StopwatchContent(controller.get(), true, inputs->note()));
    card->startButton()->click();
    lapAfter(2s);
    QLineEdit* cardField = card->lapTiles().first()->note()->field();
    cardField->setFocus();
    QTest::keyClicks(cardField, QStringLiteral("windy"));
    QLineEdit* pageField = page->lapTiles().first()->note()->field();
    EXPECT_EQ(pageField->text(), QStringLiteral("windy"));
    QTest::keyClicks(pageField, QStringLiteral("!"));
    EXPECT_EQ(cardField->text(), QStringLiteral("windy!"));
    EXPECT_EQ(controller->stopwatch().stopwatchLaps().first().note().text(), QStringLiteral("windy!"));

    // A new lap keeps the page's tile, its text and cursor.
    pageField->setFocus();
    pageField->setCursorPosition(2);
    StopwatchLapTile* pageTile = page->lapTiles().first();
    lapAfter(3s);
    ASSERT_EQ(page->lapTiles().size(), 2);
    // The new lap takes index 0 and the old tile moves to index 1. It must be the same object: a
    // rebuilt tile would lose the cursor position and the focus.
    EXPECT_EQ(page->lapTiles().at(1), pageTile);
    EXPECT_EQ(pageTile->title(), QStringLiteral("Lap 1"));
    EXPECT_EQ(pageField->text(), QStringLiteral("windy!"));
    EXPECT_EQ(pageField->cursorPosition(), 2);
    // Qt gives a widget keyboard focus only in an active window, and a test window may not become
    // active, so an inactive window passes as well.
    EXPECT_TRUE(pageField->hasFocus() || QApplication::focusWidget() == pageField ||
                !pageField->window()->isActiveWindow());
}

// The reset comes from the card while the page's field has focus and holds text, so the laps
// vanish under a field still in use in another view.
TEST_F(StopwatchTest, ResetWhileNoteFieldsShowTheLapRunsClean)
{
    load();
    auto* card = host(new StopwatchContent(controller.get(), false, inputs->note()));
    auto* page = host(new StopwatchContent(controller.get(), true, inputs->note()));
    page->startButton()->click();
    lapAfter(2s);
    QLineEdit* pageField = page->lapTiles().first()->note()->field();
    pageField->setFocus();
    QTest::keyClicks(pageField, QStringLiteral("a"));
    card->resetButton()->click();
    answerConfirm(true);
    ASSERT_TRUE(waitUntil([&] { return controller->stopwatch().stopwatchLaps().isEmpty(); }));
    drainEvents();
    // Objects passed to deleteLater may outlive ordinary event processing. Sending the deferred
    // deletes here destroys them now, so a dangling use would show up within this test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(card->lapTiles().isEmpty());
    EXPECT_TRUE(page->lapTiles().isEmpty());
    EXPECT_EQ(controller->stopwatch().stopwatchElapsed(), 0us);
    // The stopwatch goes on working after the fields let go.
    page->startButton()->click();
    lapAfter(1s);
    // The new first lap starts with an empty note; the text typed for the old first lap must not
    // return.
    EXPECT_EQ(page->lapTiles().first()->note()->field()->text(), QString());
}

// Without laps a reset acts at once and also stops the stopwatch. With laps it asks first, and
// cancelling leaves laps, time and running state untouched.
TEST_F(StopwatchTest, ResetAsksOnlyWithLaps)
{
    load();
    auto* page = host(new StopwatchContent(controller.get(), true, inputs->note()));
    page->startButton()->click();
    run(2s);
    page->resetButton()->click();
    drainEvents();
    EXPECT_EQ(dialogNamed(QStringLiteral("toolbox.confirm")), nullptr);
    EXPECT_EQ(controller->stopwatch().stopwatchElapsed(), 0us);
    EXPECT_FALSE(controller->stopwatch().stopwatchRunning());

    page->startButton()->click();
    lapAfter(2s);
    page->resetButton()->click();
    answerConfirm(false);
    EXPECT_EQ(controller->stopwatch().stopwatchLaps().size(), 1);
    // Exactly 2 s also shows that the first reset went back to zero; otherwise this would be 4 s.
    EXPECT_EQ(controller->stopwatch().stopwatchElapsed(), 2s);
    EXPECT_TRUE(controller->stopwatch().stopwatchRunning());
}

// Pausing moves the lap tiles into the history panel. Clearing there removes the laps but not the
// elapsed time: 1.5 s for the lap plus 0.5 s after it stays 2.00.
TEST_F(StopwatchTest, StoppingShowsHistoryAndClearingKeepsTheTime)
{
    load();
    auto* page = host(new StopwatchContent(controller.get(), true, inputs->note()));
    EXPECT_FALSE(page->historyShown());
    page->startButton()->click();
    lapAfter(1'500'000us);
    run(500ms);
    page->startButton()->click(); // pause
    ASSERT_TRUE(page->historyShown());
    StopwatchHistory* history = page->history();
    EXPECT_EQ(history->findChild<QLabel*>(QString(), Qt::FindChildrenRecursively) != nullptr, true);
    EXPECT_EQ(history->totalText(), QStringLiteral("00:00:02.00"));
    EXPECT_EQ(page->lapTiles().size(), 1);
    EXPECT_TRUE(page->lapTiles().first()->isVisibleTo(history));
    EXPECT_TRUE(history->clearButton()->isEnabled());
    EXPECT_FALSE(history->emptyText()->isVisibleTo(history));

    history->clearButton()->click();
    answerConfirm(true);
    ASSERT_TRUE(waitUntil([&] { return controller->stopwatch().stopwatchLaps().isEmpty(); }));
    // An emptied history stays open and shows its placeholder text; it is starting the stopwatch
    // that closes it.
    EXPECT_TRUE(page->historyShown());
    EXPECT_EQ(history->totalText(), QStringLiteral("00:00:02.00"));
    EXPECT_TRUE(history->emptyText()->isVisibleTo(history));
    EXPECT_EQ(history->emptyText()->text(), QStringLiteral("No laps recorded."));
    EXPECT_FALSE(history->clearButton()->isEnabled());

    // Starting again leaves history mode; the tiles come back to the content.
    page->startButton()->click();
    EXPECT_FALSE(page->historyShown());
    lapAfter(1s);
    ASSERT_EQ(page->lapTiles().size(), 1);
    EXPECT_TRUE(page->lapTiles().first()->isVisibleTo(page));
}

// Both ways of closing run in turn on the same page, so the second pass also checks that the
// display can be opened again.
TEST_F(StopwatchTest, LargeDisplayClosesByEscapeOrAClickOnTheDigits)
{
    load();
    // Under reduced motion the switch's thumb jumps, so where it rests can be read at once.
    PlatformAppearance::Overrides still;
    still.reducedMotion = true;
    PlatformAppearance::instance().setOverrides(still);
    auto* page = host(new StopwatchContent(controller.get(), true, inputs->note()));
    page->startButton()->click();
    for (bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "click");
        page->largeSwitch()->click();
        ASSERT_TRUE(page->largeDisplayOpen());
        EXPECT_TRUE(page->largeSwitch()->isChecked());
        auto* large = qobject_cast<StopwatchLargeDisplay*>(nav->topPage());
        ASSERT_NE(large, nullptr);
        EXPECT_TRUE(large->lapButton()->isEnabled());
        large->lapButton()->click();
        // The label's text carries zero-width spaces, which allow a line break between digits
        // without showing. They must stay out of the accessible name and of text(), or readers of
        // either would get hidden characters.
        EXPECT_EQ(large->readout()->label()->accessibleName(), large->readout()->text());
        EXPECT_TRUE(large->readout()->label()->text().contains(QChar(0x200B)));
        EXPECT_FALSE(large->readout()->text().contains(QChar(0x200B)));
        if (escape)
            QTest::keyClick(large, Qt::Key_Escape);
        else
            QTest::mouseClick(large->readout()->label(), Qt::LeftButton);
        drainEvents();
        // Depth 0 means the root page alone is left. The switch must follow the closing even
        // though it was not clicked.
        EXPECT_EQ(nav->depth(), 0);
        EXPECT_FALSE(page->largeDisplayOpen());
        EXPECT_FALSE(page->largeSwitch()->isChecked());
        EXPECT_EQ(page->largeSwitch()->thumbPosition(), 0);
    }
    // One lap was taken from the large display in each pass, both on the page's own stopwatch.
    EXPECT_EQ(controller->stopwatch().stopwatchLaps().size(), 2);
}

// The lap block uses six decimals and is set off from the existing note by a blank line. The
// button is enabled only once there is a lap to write.
TEST_F(StopwatchTest, AppendWritesTheLapBlockToTheNote)
{
    load();
    auto sync = std::make_unique<QuickNoteSync>(controller.get(), inputs->note());
    ASSERT_TRUE(finishTask(controller->record().saveNote(QStringLiteral("a"))));
    // The sync has carried the saved note into the input field, which the append then has to keep
    // in step with.
    ASSERT_EQ(inputs->note()->text(), QStringLiteral("a"));

    auto* page = host(new StopwatchContent(controller.get(), true, inputs->note()));
    ASSERT_NE(page->appendButton(), nullptr);
    EXPECT_FALSE(page->appendButton()->isEnabled());
    page->startButton()->click();
    lapAfter(61'500'000us);
    EXPECT_TRUE(page->appendButton()->isEnabled());
    page->appendButton()->click();
    const QString expected =
        QStringLiteral("a\n\nStopwatch\nLap 1  00:01:01.500000  Elapsed  00:01:01.500000");
    ASSERT_TRUE(waitUntil([&] { return message() == QStringLiteral("Note saved"); }));
    EXPECT_EQ(controller->record().note(), expected);
    // The home page's sync copied it; the block is not added twice.
    EXPECT_EQ(inputs->note()->text(), expected);
    EXPECT_TRUE(page->appendButton()->isEnabled());
}

TEST_F(StopwatchTest, TextTypedDuringTheSaveIsKeptWithTheBlockOnce)
{
    load();
    auto sync = std::make_unique<QuickNoteSync>(controller.get(), inputs->note());
    auto* card = host(new StopwatchContent(controller.get(), false, inputs->note()));
    // Hosted last on purpose: message() reads the bar of the latest host() call, and the save is
    // started from this page.
    auto* page = host(new StopwatchContent(controller.get(), true, inputs->note()));
    page->startButton()->click();
    lapAfter(61'500'000us);
    // Held writes keep the save unfinished, which gives the test time to look at the busy state
    // and to type into the note.
    preferences->setWritesHeld(true);
    page->appendButton()->click();
    drainEvents();
    EXPECT_TRUE(page->noteSaveRunning());
    EXPECT_FALSE(page->appendButton()->isEnabled());
    // The pending state is asked per controller, not per view, which is how the card knows to
    // leave the page's save alone.
    EXPECT_TRUE(StopwatchContent::noteSavePending(controller.get()));
    // Another screen of the same controller does nothing meanwhile.
    card->appendToNote();
    EXPECT_FALSE(card->noteSaveRunning());
    inputs->note()->setTextFromUser(QStringLiteral("typed"));
    preferences->setWritesHeld(false);
    preferences->releaseWrites();
    ASSERT_TRUE(waitUntil([&] { return message() == QStringLiteral("Note saved"); }));
    const QString block = QStringLiteral("Stopwatch\nLap 1  00:01:01.500000  Elapsed  00:01:01.500000");
    // "Note saved" speaks of what the field shows.
    EXPECT_EQ(inputs->note()->text(), QStringLiteral("typed\n\n") + block);
    EXPECT_EQ(controller->record().note(), inputs->note()->text());
    EXPECT_FALSE(StopwatchContent::noteSavePending(controller.get()));
}

// A note typed into the field and not saved yet is saved with the laps, so what the field shows
// after "Note saved" is what a restart reads.
TEST_F(StopwatchTest, AnUnsavedTypedNoteIsSavedWithTheLaps)
{
    load();
    auto sync = std::make_unique<QuickNoteSync>(controller.get(), inputs->note());
    ASSERT_TRUE(finishTask(controller->record().saveNote(QStringLiteral("stored"))));
    // Changes the field only, so the record still holds the older text when the append starts.
    inputs->note()->setTextFromUser(QStringLiteral("stored, then typed"));
    auto* page = host(new StopwatchContent(controller.get(), true, inputs->note()));
    page->startButton()->click();
    lapAfter(61'500'000us);
    page->appendButton()->click();
    ASSERT_TRUE(waitUntil([&] { return message() == QStringLiteral("Note saved"); }));
    const QString expected =
        QStringLiteral("stored, then typed\n\nStopwatch\nLap 1  00:01:01.500000  Elapsed  00:01:01.500000");
    EXPECT_EQ(inputs->note()->text(), expected);
    EXPECT_EQ(controller->record().note(), expected);

    // A restart reads the same note from the store.
    DashboardStore restarted(*preferences);
    EXPECT_EQ(finishTask(restarted.load()).note, expected);
}

TEST_F(StopwatchTest, AppendRefusesANoteOverTheLimit)
{
    load();
    const QString block = QStringLiteral("Stopwatch\nLap 1  00:01:01.500000  Elapsed  00:01:01.500000");
    // The block has 58 characters and the blank line before it adds 2, so 19,940 + 60 = 20,000
    // still fits and 19,941 + 60 = 20,001 is refused.
    ASSERT_EQ(block.size() + 2, 60);
    for (int length : {19940, 19941}) {
        SCOPED_TRACE(length);
        // A family emoji is one character however many code units it takes.
        QString note;
        note.reserve(length * 11);
        for (int i = 0; i < length; ++i)
            note +=
                i % 2 ? QStringLiteral("x") : QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
        ASSERT_TRUE(finishTask(controller->record().saveNote(note)));
        // Begins each round stopped, at zero and without laps. Otherwise the second round's start
        // button would pause the stopwatch and the block would hold more than Lap 1.
        controller->stopwatch().resetStopwatch();
        auto* page = host(new StopwatchContent(controller.get(), true, inputs->note()));
        page->startButton()->click();
        lapAfter(61'500'000us);
        page->appendButton()->click();
        if (length == 19940) {
            ASSERT_TRUE(waitUntil([&] { return message() == QStringLiteral("Note saved"); }));
            EXPECT_EQ(controller->record().note(), note + QStringLiteral("\n\n") + block);
        } else {
            ASSERT_TRUE(
                waitUntil([&] { return message() == QStringLiteral("Shorten the text and try again."); }));
            // A refused append leaves the stored note as it was, with no part of the block added.
            EXPECT_EQ(controller->record().note(), note);
        }
    }
}

} // namespace
} // namespace velk::test
