/*
 * Drives the zodiac page through real clicks, keys and dialogs, and checks what it shows against
 * what it stores. The fixture supplies a settable clock and an in-memory preferences store whose
 * reads and writes can be held back or made to fail, so the order of asynchronous work is under
 * the test's control. A typical test stores a birth date, opens the page, waits until it has
 * settled, acts, and waits again for the screen or the store to change. The birth date decides the
 * signs; one sign gives a reading at once, while two ask for a birth time first. Daily and weekly
 * readings are kept under separate keys.
 */
#include "fortune_zodiac_fixture.h"

#include "core/widgets/dialog_scrim.h"
#include "core/widgets/filter_chip.h"
#include "core/widgets/keyboard_navigation.h"
#include "features/toolbox/presentation/shared/tool_result.h"
#include "features/toolbox/presentation/tools/date_picker_dialog.h"
#include "features/wisdom/data/wisdom_store.h"
#include "features/wisdom/presentation/wisdom_ai_page.h"
#include "features/wisdom/presentation/wisdom_card.h"
#include "features/wisdom/presentation/wisdom_motion.h"
#include "features/wisdom/presentation/wisdom_tool_glyph.h"
#include "features/wisdom/presentation/zodiac_content.h"
#include "features/wisdom/presentation/zodiac_texts.h"
#include "features/wisdom/presentation/zodiac_wheel.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <tuple>

namespace velk::test {
namespace {

// These must match the keys the page uses: open() plants a birth date under the first, and the
// other two tell when a reading has been saved.
const QString zodiacBirthKey = QStringLiteral("velk.wisdom.birthDate.v1");
const QString zodiacDailyKey = QStringLiteral("velk.wisdom.zodiac.daily.v1");
const QString zodiacWeeklyKey = QStringLiteral("velk.wisdom.zodiac.weekly.v1");

class ZodiacPageTest : public FortuneZodiacPageTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, as the clock and the store used by these tests belong to
        // the base fixture.
        FortuneZodiacPageTest::SetUp();
        // The fixed day is what makes texts such as "Cancer · 2026-01-05" and the picker's latest
        // date predictable.
        clock->set(at("2026-01-05T09:00:00.000Z"));
    }

    // Leaves the page loaded and idle. Without an argument the store is not touched, so a date
    // saved earlier in the same test is picked up again.
    ZodiacContent* open(const char* birthDate = nullptr)
    {
        // Stored before the page is built, because the page reads the date while it loads.
        if (birthDate)
            preferences->putString(zodiacBirthKey, QString::fromUtf8(birthDate));
        page = show(new ZodiacContent(nullptr));
        EXPECT_TRUE(settled());
        return page;
    }
    bool settled()
    {
        // The comma expression runs a few more events once loading has ended and then yields true.
        // If the wait times out, or there is no page, the result is false and nothing more is
        // drained.
        return waitUntil([this] { return page && !page->loading(); }) && (drainEvents(10), true);
    }
    QString firstResultLine() const
    {
        // The result text has several lines, and the first holds the sign and the dates. Without a
        // result bar the answer is an empty string, so a comparison fails instead of crashing.
        return page->resultBar() ? page->resultBar()->text().section(QLatin1Char('\n'), 0, 0) : QString();
    }

    // Opens the birth-time dialog, types both fields and presses OK; the dialog when it stays open.
    ZodiacBirthTimeDialog* check(const QString& time, const QString& offset)
    {
        EXPECT_TRUE(page->checkButton()->isVisible());
        QTest::mouseClick(page->checkButton(), Qt::LeftButton);
        ZodiacBirthTimeDialog* dialog = nullptr;
        // The condition also fetches the pointer, so dialog is set by the time the wait succeeds.
        EXPECT_TRUE(waitUntil([&] { return (dialog = page->birthTimeDialog()) && dialog->isVisible(); }));
        if (!dialog)
            return nullptr;
        dialog->timeField()->setText(time);
        dialog->offsetField()->setText(offset);
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        drainEvents(10);
        // The page is asked again instead of using the earlier pointer, since an accepted dialog
        // may be gone by now. Null therefore means the input was accepted, or that no dialog ever
        // opened, which the expectation above reports.
        return page->birthTimeDialog() && page->birthTimeDialog()->isVisible() ? page->birthTimeDialog()
                                                                               : nullptr;
    }

    // The page under test. Tests that delete it have to clear or replace this pointer before it is
    // used again.
    ZodiacContent* page = nullptr;
};

TEST_F(ZodiacPageTest, ClearSignShowsItsReadingWithoutACheck)
{
    open("1990-07-15");
    // The whole of this day lies inside one sign, so the birth time makes no difference and the
    // page does not ask for it.
    EXPECT_EQ(page->signs(), QList<ZodiacSign>{ZodiacSign::cancer});
    ASSERT_NE(page->sunSignLine(), nullptr);
    EXPECT_EQ(page->sunSignLine()->text(), QStringLiteral("Sun sign · Cancer · 90°–120°"));
    EXPECT_FALSE(page->checkButton()->isVisible());
    EXPECT_FALSE(page->possibleLine()->isVisible());
    ASSERT_NE(page->readingView(), nullptr);
    EXPECT_TRUE(page->periodRow()->isVisible());
    EXPECT_TRUE(page->dailyChip()->isChecked());
    EXPECT_EQ(firstResultLine(), QStringLiteral("Cancer · 2026-01-05"));
    ASSERT_NE(page->keyLine(), nullptr);
    // The key reads edition, sign, period, date. It names the reading exactly and ends the shared
    // text as well.
    EXPECT_EQ(page->keyLine()->text(), QStringLiteral("velk-zodiac-editorial-1/cancer/daily/2026-01-05"));
    // The reading is on screen before it is saved, so the store is waited for separately.
    ASSERT_TRUE(waitUntil([&] { return preferences->contains(zodiacDailyKey); }));
    EXPECT_EQ(page->dateButton()->text(), QStringLiteral("Jul 15, 1990"));
    EXPECT_TRUE(page->clearButton()->isVisible());
}

TEST_F(ZodiacPageTest, BoundaryDateWaitsForTheBirthTime)
{
    // On this day the Sun passes 270°, where Sagittarius ends and Capricorn begins, so the date
    // alone allows both signs.
    open("2025-12-21");
    EXPECT_EQ(page->possibleLine()->text(),
              QStringLiteral(
                  "Possible signs · Sagittarius / Capricorn. Add your birth time and UTC offset to check."));
    EXPECT_TRUE(page->possibleLine()->isVisible());
    EXPECT_TRUE(page->checkButton()->isVisible());
    EXPECT_NE(page->bothSigns(), nullptr);
    // No sign may be picked for the user: the reading, the period chips and the sign line stay
    // away until the time is known.
    EXPECT_EQ(page->readingView(), nullptr);
    EXPECT_FALSE(page->periodRow()->isVisible());
    EXPECT_EQ(page->sunSignLine(), nullptr);
    // Gives a write that should not happen the time to show up before the store is checked.
    drainEvents(10);
    EXPECT_FALSE(preferences->contains(zodiacDailyKey)) << "no reading without one sign";
}

TEST_F(ZodiacPageTest, BirthTimeCheckSettlesOrKeepsBothSigns)
{
    open("2025-12-21");
    // The offset is subtracted to get UTC: 05:30 at -04:30 is 10:00, well before the crossing;
    // 20:00 at +00:00 is well after it; 18:00 at +03:00 is 15:00, too near the crossing for the
    // model to tell.
    const struct {
        const char* time;
        const char* offset;
        QList<ZodiacSign> signs;
        bool boundary;
    } cases[] = {
        {"05:30", "-04:30", {ZodiacSign::sagittarius}, false},
        {"20:00", "+00:00", {ZodiacSign::capricorn}, false},
        {"18:00", "+03:00", {ZodiacSign::sagittarius, ZodiacSign::capricorn}, true},
    };
    // The cases run on one page in turn, so each check also has to replace the answer of the one
    // before it.
    for (const auto& c : cases) {
        // Null from check() means the dialog closed. An undecided sign is still valid input and
        // must not hold the form open.
        EXPECT_EQ(check(QString::fromUtf8(c.time), QString::fromUtf8(c.offset)), nullptr) << c.time;
        ASSERT_TRUE(waitUntil([&] { return page->birthInstant().has_value(); }));
        EXPECT_EQ(page->signs(), c.signs) << c.time;
        EXPECT_TRUE(page->checkButton()->isVisible()) << "the user can check again";
        if (c.boundary) {
            EXPECT_EQ(page->possibleLine()->text(),
                      QStringLiteral(
                          "Possible signs · Sagittarius / Capricorn. The Sun was too close to a boundary "
                          "for this model to decide."));
            // The reading from the preceding case has to disappear once the sign is open again.
            EXPECT_EQ(page->readingView(), nullptr);
        } else {
            ASSERT_NE(page->readingView(), nullptr) << c.time;
            EXPECT_FALSE(page->possibleLine()->isVisible());
            EXPECT_TRUE(firstResultLine().startsWith(wisdomText(zodiacSignTitle(c.signs.first())) +
                                                     QStringLiteral(" · ")));
        }
    }
    // Goes from the undecided case back to a settled one, so the page is shown to recover from it.
    check(QStringLiteral("05:30"), QStringLiteral("-04:30"));
    ASSERT_NE(page->instantLine(), nullptr);
    // 269.78° is about 0.22° short of 270°. At roughly one degree a day the Sun needs some five
    // more hours, so 10:00 UTC is still Sagittarius.
    EXPECT_EQ(page->instantLine()->text(), QStringLiteral("2025-12-21 10:00 UTC · λ ≈ 269.78°"));
    EXPECT_EQ(page->signs(), QList<ZodiacSign>{ZodiacSign::sagittarius});
}

TEST_F(ZodiacPageTest, BirthTimeDialogValidatesOnOk)
{
    open("2025-12-21");
    // 24:00 is one minute past the last valid time, and UTC+8 lacks the sign, hours and minutes
    // form. An empty error text means that the field was accepted; the last case shows that both
    // errors can appear at once.
    const struct {
        const char* time;
        const char* offset;
        const char* timeError;
        const char* offsetError;
    } cases[] = {
        {"24:00", "+00:00", "Enter a time in 24-hour format.", ""},
        {"12:00", "UTC+8", "", "Use an offset such as +08:00."},
        {"", "", "Enter a time in 24-hour format.", "Use an offset such as +08:00."},
    };
    for (const auto& c : cases) {
        ZodiacBirthTimeDialog* dialog = check(QString::fromUtf8(c.time), QString::fromUtf8(c.offset));
        ASSERT_NE(dialog, nullptr) << "an invalid field keeps the dialog open";
        EXPECT_EQ(dialog->timeError()->text(), QString::fromUtf8(c.timeError));
        EXPECT_EQ(dialog->offsetError()->text(), QString::fromUtf8(c.offsetError));
        // Times and offsets read from left to right in every language, so the field fixes its own
        // direction.
        EXPECT_EQ(dialog->timeField()->layoutDirection(), Qt::LeftToRight);
        // Cancelled so that the next case opens a fresh form, and to see that leaving it sets no
        // birth instant.
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        drainEvents();
        EXPECT_FALSE(page->birthInstant());
    }
}

// The form shows on a dimmed layer inside the window, not in a window of its own, with the keyboard
// in the time field; Escape cancels it and the keyboard goes back to the button that opened it.
TEST_F(ZodiacPageTest, TheBirthTimeDialogOpensInsideTheWindowAndEscapeHandsTheKeyboardBack)
{
    open("2025-12-21");
    root->activateWindow();
    // QApplication::focusWidget() is null while the application has no active window, so the focus
    // checks below depend on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
    QTest::mouseClick(page->checkButton(), Qt::LeftButton);
    // A QPointer turns null when its object is deleted, which is how the end of the dialog is
    // noticed after Escape.
    QPointer<ZodiacBirthTimeDialog> dialog;
    ASSERT_TRUE(waitUntil([&] { return (dialog = page->birthTimeDialog()) && dialog->isVisible(); }));
    EXPECT_FALSE(dialog->isWindow());
    EXPECT_EQ(dialog->window(), root.get());
    auto* scrim = qobject_cast<DialogScrim*>(dialog->parentWidget());
    ASSERT_NE(scrim, nullptr);
    EXPECT_EQ(scrim->geometry(), root->rect());
    // The dialog's geometry is relative to the scrim. The scrim fills the window, as just checked,
    // so the two rectangles share one origin.
    EXPECT_TRUE(root->rect().contains(dialog->geometry()));
    EXPECT_EQ(QApplication::focusWidget(), dialog->timeField());

    // A valid time is typed first, so the missing birth instant afterwards shows that Escape drops
    // what was entered.
    QTest::keyClicks(dialog->timeField(), QStringLiteral("05:30"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !dialog; }));
    EXPECT_FALSE(page->birthInstant());
    EXPECT_EQ(QApplication::focusWidget(), page->checkButton());
}

// The fields take the room their lines need at the dialog's width: measured by a size hint that
// counts the intro on fewer lines, a scroll bar came up in a dialog with room to spare, narrowed the
// intro and stayed. The two errors' lines fit as well.
TEST_F(ZodiacPageTest, TheBirthTimeDialogShowsItsFieldsWhole)
{
    open("2025-12-21");
    // Two empty fields bring up both error lines at once, the tallest state of the form.
    ZodiacBirthTimeDialog* dialog = check(QString(), QString());
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->offsetError()->isVisible());
    auto* scroll = dialog->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_LE(scroll->widget()->height(), scroll->viewport()->height());
    // A maximum of 0 means there is nothing to scroll, which also covers a bar that is merely
    // hidden.
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
}

TEST_F(ZodiacPageTest, TheBirthInstantIsNeverStored)
{
    open("2025-12-21");
    check(QStringLiteral("05:30"), QStringLiteral("-04:30"));
    // Waits until something has been saved after the check; searching the store any earlier would
    // prove little.
    ASSERT_TRUE(waitUntil([&] { return preferences->contains(zodiacDailyKey); }));
    drainEvents(10);
    // Searches each stored value for the local time, the offset and the UTC time they work out to,
    // so no form of the instant slips through under another key.
    for (const QString& key : preferences->keys()) {
        const QString value = preferences->string(key).value_or(QString());
        EXPECT_FALSE(value.contains(QStringLiteral("10:00"))) << key.toStdString();
        EXPECT_FALSE(value.contains(QStringLiteral("05:30"))) << key.toStdString();
        EXPECT_FALSE(value.contains(QStringLiteral("-04:30"))) << key.toStdString();
    }
    EXPECT_EQ(preferences->string(zodiacBirthKey), QStringLiteral("2025-12-21"));
    // Reopened, the page knows only the date again.
    delete page;
    drainEvents();
    // Opened without an argument, so the date comes from the store as it would after a restart.
    open();
    EXPECT_FALSE(page->birthInstant());
    // The earlier check had settled on one sign. Both are back because the time that decided it
    // was not kept.
    EXPECT_EQ(page->signs().size(), 2);
}

TEST_F(ZodiacPageTest, PickerOffersNineteenHundredToTodayAndSavesTheDate)
{
    open();
    EXPECT_EQ(page->dateButton()->text(), QStringLiteral("Set birth date"));
    EXPECT_FALSE(page->clearButton()->isVisible());
    QTest::mouseClick(page->dateButton(), Qt::LeftButton);
    DatePickerDialog* picker = nullptr;
    // The button opens the picker asynchronously, and the condition keeps the pointer for the
    // checks that follow.
    ASSERT_TRUE(waitUntil([&] { return (picker = openDialog<DatePickerDialog>({})) != nullptr; }));
    EXPECT_EQ(picker->calendar()->minimumDate(), QDate(1900, 1, 1));
    // The latest date is the fixture clock's day and not the machine's, so the test gives the same
    // result on any day.
    EXPECT_EQ(picker->calendar()->maximumDate(), QDate(2026, 1, 5));
    // The date the picker starts on when no birth date is set yet.
    EXPECT_EQ(picker->selectedDate(), QDate(2001, 1, 1));
    picker->calendar()->setSelectedDate(QDate(1990, 7, 15));
    QTest::mouseClick(picker->okButton(), Qt::LeftButton);
    // Waiting for the date alone is not enough: the save goes on after the choice, and the page
    // counts as loading until it ends.
    ASSERT_TRUE(waitUntil([&] { return page->birthDate() == QDate(1990, 7, 15) && !page->loading(); }));
    EXPECT_EQ(preferences->string(zodiacBirthKey), QStringLiteral("1990-07-15"));
    ASSERT_TRUE(waitUntil([&] { return page->readingView() != nullptr; }));
    EXPECT_EQ(firstResultLine(), QStringLiteral("Cancer · 2026-01-05"));

    // With a date set the picker opens on it.
    QTest::mouseClick(page->dateButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return (picker = openDialog<DatePickerDialog>({})) != nullptr; }));
    EXPECT_EQ(picker->selectedDate(), QDate(1990, 7, 15));
    picker->reject();
    drainEvents();
}

// The picker opens inside the window; once the chosen date is saved the keyboard is back on the
// date button (greyed while the date saved), not on a section below it.
TEST_F(ZodiacPageTest, AfterChoosingABirthDateTheKeyboardIsBackOnTheDateButton)
{
    KeyboardNavigation::install();
    open();
    root->activateWindow();
    drainEvents();
    // The picker is opened from the keyboard here, with the focus set as the Tab key would set it.
    page->dateButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(page->dateButton(), Qt::Key_Space);
    DatePickerDialog* picker = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (picker = openDialog<DatePickerDialog>({})) != nullptr; }));
    EXPECT_FALSE(picker->isWindow());
    EXPECT_EQ(picker->window(), root.get());
    picker->calendar()->setSelectedDate(QDate(1990, 7, 15));
    picker->okButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(picker->okButton(), Qt::Key_Space);
    // The button is disabled while the date is saved, and a disabled widget loses the focus, so
    // the focus is looked at after the page has settled.
    ASSERT_TRUE(waitUntil([&] { return page->birthDate() == QDate(1990, 7, 15) && !page->loading(); }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(QApplication::focusWidget(), page->dateButton());
}

TEST_F(ZodiacPageTest, ClearingTheBirthDateRemovesBothStoredReadings)
{
    open("1990-07-15");
    // Both readings have to be in the store before the clear; otherwise their absence at the end
    // would say nothing.
    ASSERT_TRUE(waitUntil([&] { return preferences->contains(zodiacDailyKey); }));
    QTest::mouseClick(page->weeklyChip(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return preferences->contains(zodiacWeeklyKey); }));
    QTest::mouseClick(page->clearButton(), Qt::LeftButton);
    // Clearing asks first. Nothing is removed until the question is answered with yes.
    ASSERT_TRUE(answerConfirm(true));
    ASSERT_TRUE(waitUntil([&] { return !page->birthDate() && !page->loading(); }));
    EXPECT_FALSE(preferences->contains(zodiacBirthKey));
    EXPECT_FALSE(preferences->contains(zodiacDailyKey));
    EXPECT_FALSE(preferences->contains(zodiacWeeklyKey));
    EXPECT_EQ(page->readingView(), nullptr);
    EXPECT_EQ(page->basis(), nullptr);
    EXPECT_EQ(page->dateButton()->text(), QStringLiteral("Set birth date"));
}

TEST_F(ZodiacPageTest, ResumingOnALaterDayMovesTheDailyReading)
{
    open("1990-07-15");
    ASSERT_TRUE(waitUntil([&] { return preferences->contains(zodiacDailyKey); }));
    // Moves the clock two days on while the page stays open. The page takes up the new day when
    // the application resumes.
    clock->set(at("2026-01-07T09:00:00.000Z"));
    lifecycle->setState(AppLifecycleState::hidden);
    lifecycle->setState(AppLifecycleState::resumed);
    ASSERT_TRUE(waitUntil([&] { return firstResultLine() == QStringLiteral("Cancer · 2026-01-07"); }));
    // The screen changes first and the save follows, so the store has a wait of its own.
    ASSERT_TRUE(waitUntil([&] {
        return preferences->string(zodiacDailyKey)
            .value_or(QString())
            .contains(QStringLiteral("cancer/daily/2026-01-07"));
    }));
}

TEST_F(ZodiacPageTest, WeeklyReadingIsAnchoredOnMonday)
{
    // A Sunday, the last day of its week: the Monday it belongs to is six days back, 2025-05-19.
    // The clock is set before the page opens, so that the page starts on this day.
    clock->set(at("2025-05-25T09:00:00.000Z"));
    open("1990-07-15");
    QTest::mouseClick(page->weeklyChip(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->period() == ZodiacPeriod::weekly && page->readingView(); }));
    EXPECT_EQ(firstResultLine(), QStringLiteral("Cancer · 2025-05-19 – 2025-05-25"));
    ASSERT_NE(page->keyLine(), nullptr);
    // The key carries the Monday and not the current day, so each day of the week leads to the
    // same stored reading.
    EXPECT_TRUE(page->keyLine()->text().endsWith(QStringLiteral("cancer/weekly/2025-05-19")));
    ASSERT_NE(page->periodDates(), nullptr);
    EXPECT_EQ(page->periodDates()->text(), QStringLiteral("May 19, 2025 – May 25, 2025"));
    EXPECT_TRUE(page->resultBar()->text().endsWith(QStringLiteral("cancer/weekly/2025-05-19")));
}

TEST_F(ZodiacPageTest, PeriodChangeWithMotionShowsThePreparingCardFirst)
{
    open("1990-07-15");
    // The setting has to be in place before the click, as it decides whether the change of period
    // goes through the preparing card.
    setMotion(false);
    QTest::mouseClick(page->weeklyChip(), Qt::LeftButton);
    // Checked straight after the click with no events in between, so the card has to be up before
    // the handler returns.
    EXPECT_TRUE(page->preparing());
    ASSERT_NE(page->activity(), nullptr);
    EXPECT_EQ(page->readingView(), nullptr);
    auto* activity = qobject_cast<WisdomActivity*>(page->activity());
    ASSERT_NE(activity, nullptr);
    QPushButton* cancel = activity->cancelButton();
    ASSERT_NE(cancel, nullptr);
    // Cancel ends the wait and not the change: the preparing card goes and the reading takes its
    // place.
    QTest::mouseClick(cancel, Qt::LeftButton);
    drainEvents();
    EXPECT_FALSE(page->preparing());
    EXPECT_NE(page->readingView(), nullptr) << "cancel shows the reading at once";
}

TEST_F(ZodiacPageTest, AStoredReadingWinsOverTheFreshOne)
{
    // Serves as the pattern for the stored reading: sign, date and period have to match what the
    // page will look for, or it would not use the stored one.
    const ZodiacReading fresh =
        ZodiacReading::editorial(ZodiacSign::cancer, QDate(2026, 1, 5), ZodiacPeriod::daily);
    std::array<BilingualText, 6> texts = fresh.texts();
    texts[0] = {QStringLiteral("Kept work text"), QStringLiteral("保留")};
    // Differs from the fresh reading in its edition and in its first text, so it is plain which of
    // the two is shown.
    const ZodiacReading kept(ZodiacSign::cancer, fresh.date(), ZodiacPeriod::daily,
                             QStringLiteral("velk-zodiac-editorial-0"), fresh.action(), texts);
    // Saved before the page opens, so it is found when the page looks for today's reading.
    preferences->putString(zodiacDailyKey, kept.encode());
    open("1990-07-15");
    ASSERT_TRUE(waitUntil([&] { return page->shownReading() == kept; }));
    ASSERT_NE(page->keyLine(), nullptr);
    EXPECT_EQ(page->keyLine()->text(), QStringLiteral("velk-zodiac-editorial-0/cancer/daily/2026-01-05"));
    EXPECT_TRUE(page->resultBar()->text().contains(QStringLiteral("Kept work text")));
}

TEST_F(ZodiacPageTest, AReadingStoredAfterThePageClosedIsDropped)
{
    open("1990-07-15");
    ASSERT_TRUE(waitUntil([&] { return preferences->contains(zodiacDailyKey); }));
    // With reads held back, the request for the weekly reading stops halfway, which leaves time to
    // close the page under it.
    preferences->setReadsHeld(true);
    QTest::mouseClick(page->weeklyChip(), Qt::LeftButton);
    // Makes sure the request is really under way; deleting the page too early would test nothing.
    ASSERT_TRUE(waitUntil([&] { return preferences->heldReads() > 0; }));
    delete page;
    page = nullptr;
    // The hold is lifted before the waiting reads are released, so that reads which follow from
    // them are not caught in turn.
    preferences->setReadsHeld(false);
    preferences->releaseReads();
    drainEvents(20);
    // The store still keeps what was asked; nothing of the closed page runs.
    EXPECT_TRUE(waitUntil([&] { return preferences->contains(zodiacWeeklyKey); }));
}

TEST_F(ZodiacPageTest, BirthDateSaveWaitsForQueuedReadingWrites)
{
    open("1990-07-15");
    ASSERT_TRUE(waitUntil([&] { return preferences->contains(zodiacDailyKey); }));
    // Lets the work of opening finish, so the count of held writes below starts from nothing.
    drainEvents(10);
    preferences->setWritesHeld(true);
    QTest::mouseClick(page->weeklyChip(), Qt::LeftButton);
    // The one held write is the weekly reading, which now blocks whatever is queued behind it.
    ASSERT_TRUE(waitUntil([&] { return preferences->heldWrites() == 1; }));
    QTest::mouseClick(page->clearButton(), Qt::LeftButton);
    ASSERT_TRUE(answerConfirm(true));
    drainEvents(10);
    // The clear has been confirmed but cannot run yet. Meanwhile the page counts as loading and
    // its chips are disabled, so no further reading can be asked for.
    EXPECT_TRUE(page->loading());
    EXPECT_FALSE(page->weeklyChip()->isEnabled());
    EXPECT_EQ(preferences->heldWrites(), 1) << "the clear waits for the reading write";
    preferences->setWritesHeld(false);
    preferences->releaseWrites();
    ASSERT_TRUE(waitUntil([&] { return !page->loading(); }));
    // In the other order the late write would bring back the weekly reading for a birth date that
    // no longer exists.
    EXPECT_FALSE(preferences->contains(zodiacWeeklyKey)) << "the clear ran after the write";
    EXPECT_FALSE(preferences->contains(zodiacBirthKey));
}

TEST_F(ZodiacPageTest, FailedLoadOffersRetryAndAFailedSaveKeepsTheDate)
{
    // Set before the page exists, because the page reads its data as soon as it opens.
    preferences->setReadsFail(true);
    page = show(new ZodiacContent(nullptr));
    // A failed load has to end the loading state too, or this wait would never succeed.
    ASSERT_TRUE(settled());
    EXPECT_TRUE(page->loadFailed());
    EXPECT_TRUE(page->loadError()->isVisible());
    // The date button does double duty: after a failed load it reads "Retry", and a click on it
    // loads again instead of opening the picker.
    EXPECT_EQ(page->dateButton()->text(), QStringLiteral("Retry"));
    preferences->setReadsFail(false);
    preferences->putString(zodiacBirthKey, QStringLiteral("1990-07-15"));
    QTest::mouseClick(page->dateButton(), Qt::LeftButton);
    ASSERT_TRUE(settled());
    EXPECT_FALSE(page->loadFailed());
    EXPECT_EQ(page->birthDate(), QDate(1990, 7, 15));

    // Lets the saves started by the successful load finish before writes begin to fail, so the
    // message below belongs to the clear.
    drainEvents(10);
    preferences->setWritesFail(true);
    QTest::mouseClick(page->clearButton(), Qt::LeftButton);
    ASSERT_TRUE(answerConfirm(true));
    ASSERT_TRUE(waitUntil([&] { return message() == QStringLiteral("Could not save. Please try again."); }));
    ASSERT_TRUE(settled());
    // The page keeps the date and its reading when the store refuses the clear, so the screen
    // still matches what is saved.
    EXPECT_EQ(page->birthDate(), QDate(1990, 7, 15));
    EXPECT_NE(page->readingView(), nullptr);
}

} // namespace
} // namespace velk::test

namespace velk::test {
namespace {

TEST_F(ZodiacPageTest, ReadingShowsTheSignsDialAndHandsItsResultToTheInterpretation)
{
    open("1990-07-15");
    ASSERT_NE(page->wheel(), nullptr);
    EXPECT_EQ(page->wheel()->sign(), ZodiacSign::cancer);
    auto* ai = page->readingView()->findChild<WisdomAiButton*>();
    ASSERT_NE(ai, nullptr);
    EXPECT_EQ(ai->context().interpretation, WisdomInterpretation::zodiac);
    // The assistant gets the same data that zodiacLocalResult() gives for the shown reading, in
    // the language of the page.
    EXPECT_EQ(ai->context().localResult, zodiacLocalResult(*page->shownReading(), u"en"));
    EXPECT_NE(qobject_cast<WisdomResultReveal*>(page->readingView()), nullptr);
}

} // namespace
} // namespace velk::test

namespace velk::test {
namespace {

TEST_F(ZodiacPageTest, AReadingThatNoLongerMatchesThePageIsDropped)
{
    open("1990-07-15");
    ASSERT_TRUE(waitUntil([&] { return preferences->contains(zodiacDailyKey); }));
    drainEvents(10);
    preferences->setReadsHeld(true);
    QTest::mouseClick(page->weeklyChip(), Qt::LeftButton);
    // The weekly request is now stuck on its one read, so the page can be switched back before the
    // answer arrives.
    ASSERT_TRUE(waitUntil([&] { return preferences->heldReads() == 1; }));
    // Back to daily while the weekly answer is still on its way. From here on, that answer no
    // longer fits the page.
    QTest::mouseClick(page->dailyChip(), Qt::LeftButton);
    EXPECT_EQ(page->period(), ZodiacPeriod::daily);
    preferences->setReadsHeld(false);
    preferences->releaseReads();
    // The late reading is still saved under its own key, which also shows that its request has run
    // to the end before the page is checked.
    ASSERT_TRUE(waitUntil([&] { return preferences->contains(zodiacWeeklyKey); }));
    drainEvents(20);
    // shownReading() may be empty, so it is checked before it is dereferenced below.
    ASSERT_TRUE(page->shownReading());
    EXPECT_EQ(page->shownReading()->period(), ZodiacPeriod::daily) << "the weekly reading came too late";
    EXPECT_EQ(firstResultLine(), QStringLiteral("Cancer · 2026-01-05"));
}

} // namespace
} // namespace velk::test

namespace velk::test {
namespace {

// The motif of the birth-date card lies under its intro sentence, never behind it, with and
// without a birth date, at the narrowest window and in right to left.
TEST_F(ZodiacPageTest, TheWatermarkKeepsClearOfTheIntro)
{
    // The cast gives each tuple the same type. A bare nullptr would make a tuple of another type,
    // and the braced list could then not be deduced.
    for (const auto& [birthDate, width, rtl] :
         {std::tuple{(const char*)nullptr, 720, false}, std::tuple{"1990-07-15", 720, false},
          std::tuple{(const char*)nullptr, 400, false}, std::tuple{"1990-06-21", 400, true}}) {
        SCOPED_TRACE(width);
        // The layout direction belongs to the whole application, so it is set in each round and
        // put back after the loop.
        QGuiApplication::setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        // open() with a null date leaves the store alone, so a date from the round before would
        // otherwise still be there.
        preferences->erase(zodiacBirthKey);
        open(birthDate);
        // The window is resized after the page has opened, so the intro wraps anew and the motif
        // has to follow it down.
        root->resize(width, 900);
        drainEvents(10);
        auto* card = page->findChild<WisdomCard*>(QStringLiteral("wisdom.zodiac.birth"));
        ASSERT_NE(card, nullptr);
        WisdomWatermark* watermark = card->watermark();
        ASSERT_NE(watermark, nullptr);
        auto* intro = page->findChild<QLabel*>(QStringLiteral("wisdom.zodiac.intro"));
        ASSERT_TRUE(intro && intro->isVisible());
        // The intro's box is moved into the watermark's coordinates, the ones in which motifBox()
        // and motifArea() are given.
        const QRect introBox(intro->mapTo(watermark, QPoint(0, 0)), intro->size());
        const std::optional<QRectF> motif = watermark->motifBox();
        // There may be no motif at all, for instance when too little room is left for one, and
        // then nothing can overlap.
        if (motif) {
            EXPECT_FALSE(motif->intersects(QRectF(introBox)))
                << motif->top() << " under " << introBox.bottom();
        }
        // Holds with or without a motif: the area set aside for it must not begin above the
        // intro's last row of pixels.
        EXPECT_GE(watermark->motifArea().top(), introBox.bottom());
    }
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

} // namespace
} // namespace velk::test
