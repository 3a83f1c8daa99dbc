/*
 * Tests the countdown from its text helpers up to the whole widget. Clicks and picked list entries
 * change the state behind controller->countdown(), and the tests read the result back from that
 * state and from the text, list and buttons of the tool. Tools made from the same controller show
 * the same timer, so a start on one turns the button of another into Pause. Time is driven by hand
 * through clock and timers, which must move together. Tests that go through the controller call
 * load() first; the text and duration dialog tests need no loaded data.
 */
#include "features/toolbox/application/countdown_state.h"
#include "tools_fixture.h"

#include "features/toolbox/presentation/clock/visible_clock.h"
#include "features/toolbox/presentation/tools/countdown_duration_picker.h"
#include "features/toolbox/presentation/tools/countdown_tool.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace velk::test {
namespace {

using namespace std::chrono_literals;
using std::chrono::microseconds;

// A started second counts as a whole one: 299.2 s left reads 05:00 and 0.4 s reads 00:01, so the
// display reaches zero when the time is up and not a second early. What is left under one
// millisecond counts as nothing: 999 µs gives 00:00, 1000 µs gives 00:01. Negative time reads
// 00:00, and hours appear from 3600 s on and do not wrap at 24.
TEST(CountdownText, RoundsStartedSecondsUp)
{
    const struct {
        microseconds left;
        const char* text;
    } cases[] = {
        {microseconds(299'200'000), "05:00"},
        {microseconds(400'000), "00:01"},
        {3725s, "1:02:05"},
        {0s, "00:00"},
        {microseconds(-5), "00:00"},
        {microseconds(999), "00:00"},
        {microseconds(1000), "00:01"},
        {59min + 59s, "59:59"},
        {3600s, "1:00:00"},
        {25h, "25:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(countdownText(c.left), QString::fromUtf8(c.text));
    }
}

// The number leads in the word's own reading order: in an Arabic window an untranslated English
// word must not read "Minutes 5", and the number of an Arabic word sits on its right.
TEST(CountdownPresetLabel, TheNumberLeadsInTheWordsOwnOrder)
{
    const QString arabic = QStringLiteral("\u062f\u0642\u0627\u0626\u0642");
    // A direction mark is expected where the word and the window read in opposite ways: U+200E
    // before "5 Minutes" in a right-to-left window, U+200F before the Arabic label in a
    // left-to-right one. Where both agree the label has no mark, so an exact comparison also
    // catches a needless one.
    const struct {
        QString word;
        Qt::LayoutDirection window;
        QString label;
    } cases[] = {
        {QStringLiteral("Minutes"), Qt::LeftToRight, QStringLiteral("5 Minutes")},
        {QStringLiteral("Minutes"), Qt::RightToLeft, QStringLiteral("\u200e5 Minutes")},
        {arabic, Qt::RightToLeft, QStringLiteral("5 ") + arabic},
        {arabic, Qt::LeftToRight, QStringLiteral("\u200f5 ") + arabic},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        EXPECT_EQ(countdownPresetLabel(5, c.word, c.window), c.label);
    }
}

class CountdownToolTest : public ToolsTest {
protected:
    // Builds the tool on the fixture's controller, so several tools made in one test follow one
    // timer. The tests call the tool with expanded false a card and the one with true a page.
    CountdownTool* make(bool expanded = false, bool sideBySide = false)
    {
        return show(new CountdownTool(controller.get(), DashboardProfile::general, expanded, sideBySide));
    }
    // Moves the clock and the timers in steps of 100 ms, because the clock says what time it is
    // and the timers make the tool look. The clock takes microseconds, hence 100'000, and goes
    // first so that a timer that fires finds the new time. The span is rounded up to whole steps:
    // 1500 ms takes 15 steps, 250 ms would take 3.
    void advance(std::chrono::milliseconds by)
    {
        for (auto done = 0ms; done < by; done += 100ms) {
            clock->advance(100'000);
            timers->advance(100ms);
        }
    }
};

TEST_F(CountdownToolTest, FirstStartSelectsFiveMinutes)
{
    load();
    // Covers the two layouts in turn: a card side by side, then an expanded page that is not.
    for (bool expanded : {false, true}) {
        CountdownTool* tool = make(expanded, !expanded);
        EXPECT_EQ(tool->remainingText(), QStringLiteral("05:00"));
        EXPECT_EQ(tool->selectedChoice(), 5);
        EXPECT_EQ(tool->choiceList()->currentText(), QStringLiteral("5 Minutes"));
        EXPECT_EQ(tool->choiceValues(), (QList<int>{1, 3, 5, 10, 25, -1}));
        EXPECT_TRUE(tool->startButton()->isEnabled());
        EXPECT_FALSE(tool->showsFinished());
    }
}

TEST_F(CountdownToolTest, RunsTicksAndFinishes)
{
    load();
    CountdownTool* card = make();
    CountdownTool* page = make(true);
    controller->countdown().setTimer(1min);
    QTest::mouseClick(card->startButton(), Qt::LeftButton);
    EXPECT_EQ(page->startButton()->accessibleName(), QStringLiteral("Pause"));
    EXPECT_FALSE(card->choiceList()->isEnabled());
    // 60 s less 1.5 s leaves 58.5 s, which is shown rounded up as 00:59 on both tools.
    advance(1500ms);
    EXPECT_EQ(card->remainingText(), QStringLiteral("00:59"));
    EXPECT_EQ(page->remainingText(), QStringLiteral("00:59"));
    QTest::mouseClick(page->startButton(), Qt::LeftButton); // pause
    // Three seconds pass while paused and must not be taken from the 58.5 s left.
    advance(3s);
    EXPECT_EQ(card->remainingText(), QStringLiteral("00:59"));
    EXPECT_TRUE(card->choiceList()->isEnabled());
    QTest::mouseClick(page->startButton(), Qt::LeftButton);
    // 60 s is more than the 58.5 s left, so the timer runs out on the way. The ticker must then
    // stop, and Start must be usable again because this timer has a duration to start from.
    advance(60s);
    EXPECT_EQ(card->remainingText(), QStringLiteral("00:00"));
    EXPECT_TRUE(card->showsFinished());
    EXPECT_FALSE(card->clock()->ticker()->ticking());
    EXPECT_EQ(card->startButton()->accessibleName(), QStringLiteral("Start"));
    EXPECT_TRUE(card->startButton()->isEnabled());
}

TEST_F(CountdownToolTest, SevenMinutesSelectsCustomAndPresetsSetTheTimer)
{
    load();
    CountdownTool* tool = make();
    controller->countdown().setTimer(7min);
    // Seven minutes is not among the presets 1, 3, 5, 10 and 25, so the list falls back to its
    // custom entry while the text shows the real duration.
    EXPECT_EQ(tool->selectedChoice(), CountdownTool::customEntry);
    EXPECT_EQ(tool->remainingText(), QStringLiteral("07:00"));
    // QComboBox sends activated for a choice by the user and not for setCurrentIndex, so the
    // signal is emitted here in place of a pick. The index is looked up by value, as the position
    // of a preset depends on which entries the list has.
    emit tool->choiceList()->activated(int(tool->choiceValues().indexOf(25)));
    EXPECT_EQ(controller->countdown().timerDuration(), microseconds(25min));
    EXPECT_EQ(tool->remainingText(), QStringLiteral("25:00"));
}

TEST_F(CountdownToolTest, CustomEntryOpensTheDialogAndUsesItsDuration)
{
    load();
    CountdownTool* tool = make();
    emit tool->choiceList()->activated(int(tool->choiceValues().indexOf(CountdownTool::customEntry)));
    // The dialog may open after the signal has returned, so the test waits for it.
    ASSERT_TRUE(waitUntil([] { return openDialog() != nullptr; }));
    auto* picker = qobject_cast<CountdownDurationPicker*>(openDialog());
    ASSERT_NE(picker, nullptr);
    // Inside the tool's window, on its dimmed layer, with the keyboard in the minutes.
    EXPECT_FALSE(picker->isWindow());
    EXPECT_EQ(picker->window(), tool->window());
    EXPECT_EQ(QApplication::focusWidget(), picker->minutesField());
    // The digit must stand alone in the field: 7 typed minutes and 30 seconds make 7 * 60 + 30 =
    // 450 s, while a digit left in front of the 7 would give another duration.
    QTest::keyClicks(picker->minutesField(), QStringLiteral("7"));
    QTest::keyClicks(picker->secondsField(), QStringLiteral("30"));
    QTest::mouseClick(picker->okButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return controller->countdown().timerDuration() == microseconds(450s); }));
    EXPECT_EQ(tool->remainingText(), QStringLiteral("07:30"));
    EXPECT_EQ(tool->selectedChoice(), CountdownTool::customEntry);
}

// Keys on the closed list step through its entries; End reached "Custom duration" and opened its
// dialog. The dialog opens only when the entry is picked from the open list.
TEST_F(CountdownToolTest, KeysOnTheClosedListNeverOpenTheDialog)
{
    load();
    CountdownTool* tool = make(true);
    QComboBox* list = tool->choiceList();
    list->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(list->hasFocus());
    // One step down from the selected 5 is the preset 10, which is applied to the timer at once.
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(controller->countdown().timerDuration(), microseconds(10min));
    // End is pressed twice, since the second press starts from wherever the first one left the
    // list. After both the selection and the timer are still at 10 minutes.
    for (const Qt::Key key : {Qt::Key_End, Qt::Key_End}) {
        QTest::keyClick(list, key);
        // A dialog that opens late would be missed without this, and the check for none would pass
        // too early.
        drainEvents();
        EXPECT_EQ(openDialog(), nullptr) << key;
        EXPECT_EQ(controller->countdown().timerDuration(), microseconds(10min)) << key;
        EXPECT_EQ(tool->selectedChoice(), 10) << key;
    }

    // Opened, the list takes the entry with Return.
    QTest::keyClick(list, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return list->view()->isVisible(); }));
    QTest::keyClick(list->view(), Qt::Key_End);
    QTest::keyClick(list->view(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([] { return openDialog() != nullptr; }));
    EXPECT_NE(qobject_cast<CountdownDurationPicker*>(openDialog()), nullptr);
    // Rejecting the dialog and draining the events lets the pick end before the fixture is torn
    // down.
    openDialog()->reject();
    drainEvents();
}

// The longest duration is 1440 minutes, and one second more is refused. Seconds stop at 59: 60 is
// an error and is not carried over into a minute. An empty or all-zero entry only disables OK,
// with no message, because nothing wrong has been typed yet.
TEST_F(CountdownToolTest, DurationDialogValidation)
{
    const struct {
        const char* minutes;
        const char* seconds;
        bool valid;
        bool message;
    } cases[] = {
        {"1440", "", true, false}, {"1440", "1", false, true}, {"", "60", false, true},
        {"9999", "", false, true}, {"", "", false, false},     {"0", "0", false, false},
        {"0", "59", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.minutes) + "/" + c.seconds);
        // A new picker for each case, started from zero, keeps the typed digits of one case out of
        // the next.
        CountdownDurationPicker picker(0s);
        QTest::keyClicks(picker.minutesField(), QString::fromUtf8(c.minutes));
        QTest::keyClicks(picker.secondsField(), QString::fromUtf8(c.seconds));
        EXPECT_EQ(picker.entryValid(), c.valid);
        EXPECT_EQ(picker.okButton()->isEnabled(), c.valid);
        EXPECT_EQ(!picker.invalidLine()->isHidden(), c.message);
        if (c.message) {
            EXPECT_EQ(picker.invalidLine()->text(), QStringLiteral("Check the input and try again."));
        }
    }
    // A fifth digit cannot be typed; an initial duration fills the fields.
    CountdownDurationPicker picker(90s);
    EXPECT_EQ(picker.minutesField()->text(), QStringLiteral("1"));
    EXPECT_EQ(picker.secondsField()->text(), QStringLiteral("30"));
    picker.minutesField()->clear();
    QTest::keyClicks(picker.minutesField(), QStringLiteral("12345"));
    EXPECT_EQ(picker.minutesField()->text(), QStringLiteral("1234"));
    // A whole number of minutes leaves the seconds field empty instead of filling in a 0.
    CountdownDurationPicker five(5min);
    EXPECT_EQ(five.minutesField()->text(), QStringLiteral("5"));
    EXPECT_TRUE(five.secondsField()->text().isEmpty());
}

TEST_F(CountdownToolTest, TargetDateIsSelectedAndPassedTargetDisablesStart)
{
    load();
    CountdownTool* tool = make(true);
    // The target is taken from the test clock, three seconds ahead, so that advance() can carry
    // the time past it.
    const Instant target = clock->nowLocal().addMicroseconds(3'000'000);
    controller->countdown().prepareCountdownTo(target);
    EXPECT_EQ(tool->choiceValues().first(), CountdownTool::targetEntry);
    EXPECT_EQ(tool->selectedChoice(), CountdownTool::targetEntry);
    EXPECT_TRUE(tool->startButton()->isEnabled());
    QTest::mouseClick(tool->startButton(), Qt::LeftButton);
    // The end time is optional and is read through * below, so the test stops here if the timer
    // did not start.
    ASSERT_TRUE(controller->countdown().timerEndsAt());
    EXPECT_EQ(*controller->countdown().timerEndsAt(), target);
    advance(4s);
    EXPECT_EQ(tool->remainingText(), QStringLiteral("00:00"));
    EXPECT_TRUE(tool->showsFinished());
    EXPECT_FALSE(tool->startButton()->isEnabled());
    // Reset does not bring Start back, because the target itself lies in the past and there is no
    // time left to count.
    QTest::mouseClick(tool->resetButton(), Qt::LeftButton);
    EXPECT_FALSE(tool->startButton()->isEnabled());
    // A preset drops the target.
    emit tool->choiceList()->activated(int(tool->choiceValues().indexOf(1)));
    EXPECT_TRUE(tool->startButton()->isEnabled());
    EXPECT_FALSE(tool->choiceValues().contains(CountdownTool::targetEntry));
}

} // namespace
} // namespace velk::test
