/*
 * Tests the date difference tool and the note editor against state that outlives the widgets.
 * Dates live in controller->dates(), where setDates() or a picker changes them and the tools
 * follow with their count, button texts and the offer to use the end date in the countdown. The
 * note being written lives in inputs->note(), apart from the saved one in controller->record();
 * comparing the two decides whether there is something to submit. Tests call load() before they
 * rely on saved data, and one shows its editor earlier to check that submitting waits for it.
 */
#include "core/localization/localization.h"
#include "features/toolbox/application/countdown_state.h"
#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/application/date_range_state.h"
#include "tools_fixture.h"

#include "features/toolbox/presentation/shared/tool_result.h"
#include "features/toolbox/presentation/shared/tool_view_parts.h"
#include "features/toolbox/presentation/tools/date_difference_tool.h"
#include "features/toolbox/presentation/tools/date_picker_dialog.h"
#include "features/toolbox/presentation/tools/note_editor.h"
#include "features/toolbox/presentation/tools/quick_note_tool.h"
#include "features/toolbox/presentation/tools/tool_text_fields.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QPushButton>

namespace velk::test {
namespace {

// Gives a local time on the full hour, midnight by default. Tests pass an hour to show that the
// time of day has no part in the count.
Instant localDay(int year, int month, int day, int hour = 0)
{
    return Instant::fromCivil(year, month, day, hour, 0, 0, 0, Instant::Local).value();
}

class DateDifferenceTest : public ToolsTest {};

TEST_F(DateDifferenceTest, CountsCalendarDays)
{
    load();
    auto* card = show(new DateDifferenceTool(controller.get(), inputs.get(), false));
    auto* page = show(new DateDifferenceTool(controller.get(), inputs.get(), true));
    // While no dates are set the card leaves its count empty, whereas the page already shows a
    // zero.
    EXPECT_EQ(card->countText(), QString());
    EXPECT_EQ(page->countText(), QStringLiteral("0 Days"));
    // The first case spans only 29 days and 2 hours, from 23:00 on 1 March to 01:00 on 31 March,
    // yet crosses 30 midnights and counts as 30. The second is 366 + 365 + 365 days for 2020 to
    // 2022 and 138 more up to 19 May, 1,234 in all. The unit stays "Days" for a count of one too.
    const struct {
        Instant start, end;
        const char* text;
    } cases[] = {
        {localDay(2026, 3, 1, 23), localDay(2026, 3, 31, 1), "30 Days"},
        {localDay(2020, 1, 1), localDay(2023, 5, 19), "1,234 Days"},
        {localDay(2026, 3, 1), localDay(2026, 3, 2), "1 Days"},
    };
    for (const auto& c : cases) {
        controller->dates().setDates(c.start, c.end);
        EXPECT_EQ(page->countText(), QString::fromUtf8(c.text));
        EXPECT_EQ(page->resultBar()->text(), QString::fromUtf8(c.text));
    }
    // The button text has two lines, the caption and then the date, and other tests split it at
    // the line break.
    EXPECT_TRUE(card->startButton()->text().startsWith(QStringLiteral("Start date\n")));
}

// One digit system on the screen: in Arabic, whose locale writes its own digits, the count is in
// ASCII digits like the dates on the buttons above it, grouped with a comma. Locales with ASCII
// digits keep their own grouping.
TEST_F(DateDifferenceTest, TheCountUsesTheDigitsOfTheDatesBesideIt)
{
    load();
    const struct {
        AppLanguage language;
        const char* count;
    } cases[] = {
        {AppLanguage::arabic, "1,234"},  {AppLanguage::egyptianArabic, "1,234"},
        {AppLanguage::bengali, "1,234"}, {AppLanguage::german, "1.234"},
        {AppLanguage::english, "1,234"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.language));
        // The language is set before the tool is made, so the page is built in it. The setting is
        // shared by the whole process and is put back to English after the loop; a failed EXPECT
        // does not leave the test, so that line is still reached.
        Localization::instance().setLanguage(c.language);
        auto* page = show(new DateDifferenceTool(controller.get(), inputs.get(), true));
        controller->dates().setDates(localDay(2020, 1, 1), localDay(2023, 5, 19));
        // The space after the number is part of the check, so that a longer number with the same
        // beginning does not pass. What follows is the translated unit, which is left out of the
        // comparison.
        EXPECT_TRUE(page->countText().startsWith(QString::fromUtf8(c.count) + u' '))
            << page->countText().toStdString();
        controller->dates().setDates(localDay(2026, 3, 1), localDay(2026, 3, 1));
        EXPECT_TRUE(page->countText().startsWith(QStringLiteral("0 "))) << page->countText().toStdString();
        // The buttons' dates are ASCII digits too.
        const QString start = page->startButton()->text();
        // isDigit() is true for decimal digits of every script, so a digit above 0x7f is one that
        // is not ASCII.
        for (const QChar ch : start)
            EXPECT_FALSE(ch.isDigit() && ch.unicode() > 0x7f) << start.toStdString();
    }
    Localization::instance().setLanguage(AppLanguage::english);
}

TEST_F(DateDifferenceTest, StartAfterEndMovesTheEndAndTheEndPickerStartsAtTheStart)
{
    load();
    auto* tool = show(new DateDifferenceTool(controller.get(), inputs.get(), true));
    controller->dates().setDates(localDay(2026, 3, 1), localDay(2026, 3, 10));
    // choose(true) opens the picker for the start date, choose(false) the one for the end date.
    tool->choose(true);
    ASSERT_TRUE(waitUntil([] { return openDialog() != nullptr; }));
    auto* picker = qobject_cast<DatePickerDialog*>(openDialog());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->calendar()->minimumDate(), QDate(1900, 1, 1));
    EXPECT_EQ(picker->calendar()->maximumDate(), QDate(2200, 12, 31));
    // 20 March lies after the end of 10 March. The end is moved along to the same day, so the
    // count goes from 9 days to 0 and does not turn negative.
    picker->calendar()->setSelectedDate(QDate(2026, 3, 20));
    QTest::mouseClick(picker->okButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return tool->countText() == QStringLiteral("0 Days"); }));
    EXPECT_EQ(controller->dates().endDate(), localDay(2026, 3, 20));

    tool->choose(false);
    ASSERT_TRUE(waitUntil([] { return openDialog() != nullptr; }));
    picker = qobject_cast<DatePickerDialog*>(openDialog());
    // The end picker begins at the chosen start, so an end before the start cannot be picked
    // there.
    EXPECT_EQ(picker->calendar()->minimumDate(), QDate(2026, 3, 20));
    QTest::mouseClick(picker->cancelButton(), Qt::LeftButton);
    drainEvents();
    // A cancelled picker leaves both dates as they were.
    EXPECT_EQ(tool->countText(), QStringLiteral("0 Days"));
}

TEST_F(DateDifferenceTest, TomorrowOffersUseInCountdown)
{
    load();
    QList<DashboardTool> opened;
    // Stands in for the code that opens another tool and notes which one was asked for. The
    // co_return makes the lambda a coroutine, as the QCoro::Task<> it returns needs, and the task
    // ends without waiting for anything.
    inputs->openTool = [&](QWidget*, DashboardTool tool) -> QCoro::Task<> {
        opened.append(tool);
        co_return;
    };
    auto* tool = show(new DateDifferenceTool(controller.get(), inputs.get(), true));
    EXPECT_TRUE(tool->countdownButton()->isHidden()); // both today
    const QDate today = clock->nowLocal().toDateTime().date();
    const QDate tomorrow = today.addDays(1);
    // The end is given as 15:00 tomorrow, while the target expected below is tomorrow at midnight:
    // the countdown runs to the start of the day, whatever hour the date carries.
    controller->dates().setDates(localDay(today.year(), today.month(), today.day()),
                                 localDay(tomorrow.year(), tomorrow.month(), tomorrow.day(), 15));
    ASSERT_FALSE(tool->countdownButton()->isHidden());
    QTest::mouseClick(tool->countdownButton(), Qt::LeftButton);
    // The target is optional, so its presence is checked before it is read.
    ASSERT_TRUE(controller->countdown().countdownTarget());
    EXPECT_EQ(*controller->countdown().countdownTarget(),
              localDay(tomorrow.year(), tomorrow.month(), tomorrow.day()));
    EXPECT_EQ(opened, QList<DashboardTool>{DashboardTool::countdown});

    // Without an opener there is no such action.
    inputs->openTool = nullptr;
    // Setting the same dates again gives the tool a change to react to after the opener was taken
    // away. The end is still tomorrow, so the missing opener alone accounts for the hidden button.
    controller->dates().setDates(controller->dates().startDate(), controller->dates().endDate());
    EXPECT_TRUE(tool->countdownButton()->isHidden());
}

// Until the user sets them, both dates are today by the clock: a window left open over midnight
// starts from the new day. Set dates stay, and "Use in countdown" goes once their day has come.
TEST_F(DateDifferenceTest, UnsetDatesFollowTheClockOverMidnight)
{
    // Puts the clock at 23:59 on 2 March, 23:00 plus 59 minutes in microseconds, and does so
    // before load() and before the tool reads the date.
    clock->set(localDay(2026, 3, 2, 23).addMicroseconds(59LL * 60 * 1000000));
    load();
    QList<DashboardTool> opened;
    // The countdown button needs an opener to show at all, so without one the checks for it below
    // would say nothing about the dates.
    inputs->openTool = [&](QWidget*, DashboardTool tool) -> QCoro::Task<> {
        opened.append(tool);
        co_return;
    };
    auto* tool = show(new DateDifferenceTool(controller.get(), inputs.get(), true));
    // Takes the part after the first line break, which is the date without its translated caption.
    const auto dateLine = [](QPushButton* button) { return button->text().section(u'\n', 1); };
    EXPECT_EQ(dateLine(tool->startButton()), toolparts::compactDate(QDate(2026, 3, 2)));

    const std::chrono::minutes twoMinutes(2);
    // Two minutes from 23:59 lead to 00:01 on 3 March. The clock moves before the timers, so that
    // a timer that fires already sees the new day.
    clock->advance(std::chrono::microseconds(twoMinutes).count());
    timers->advance(twoMinutes);
    EXPECT_EQ(dateLine(tool->startButton()), toolparts::compactDate(QDate(2026, 3, 3)));
    EXPECT_EQ(dateLine(tool->endButton()), toolparts::compactDate(QDate(2026, 3, 3)));
    // The state itself has to move to the new day as well, not just the text on the buttons.
    EXPECT_EQ(controller->dates().startDate().toDateTime().date(), QDate(2026, 3, 3));
    EXPECT_EQ(tool->countText(), QStringLiteral("0 Days"));

    controller->dates().setDates(localDay(2026, 3, 3), localDay(2026, 3, 4));
    EXPECT_FALSE(tool->countdownButton()->isHidden());
    const std::chrono::hours aDay(24);
    // It is now 00:01 on 4 March, the chosen end date. The dates and the count of one day stay,
    // but the end is no longer ahead, so the button goes.
    clock->advance(std::chrono::microseconds(aDay).count());
    timers->advance(aDay);
    EXPECT_EQ(dateLine(tool->startButton()), toolparts::compactDate(QDate(2026, 3, 3)));
    EXPECT_EQ(tool->countText(), QStringLiteral("1 Days"));
    EXPECT_TRUE(tool->countdownButton()->isHidden());
}

class NoteEditorTest : public ToolsTest {
protected:
    // Saves straight through the record, without an editor, and runs the task to its end. A failed
    // ASSERT returns from this helper and not from the test that called it.
    void saveNote(const QString& text) { ASSERT_TRUE(completes(controller->record().saveNote(text))); }
};

TEST_F(NoteEditorTest, SubmitWaitsForLoadAndSavesTypedNote)
{
    // The editor is shown before load() on purpose. Until the saved note is known there is nothing
    // to compare the typed text with, and the text typed in the meantime must survive the loading.
    auto* editor = show(new NoteEditor(controller.get(), inputs->note(), true, false));
    QTest::keyClicks(editor->field(), QStringLiteral("milk"));
    EXPECT_FALSE(editor->submitButton()->isEnabled()); // not loaded yet
    load();
    EXPECT_TRUE(editor->submitButton()->isEnabled());
    QTest::mouseClick(editor->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return controller->record().note() == QStringLiteral("milk"); }));
    // The record can hold the new note while the editor is still busy, so the end of saving is
    // awaited separately before the button is checked.
    EXPECT_TRUE(waitUntil([&] { return !editor->saving(); }));
    EXPECT_FALSE(editor->submitButton()->isEnabled()); // equal to the saved note
}

TEST_F(NoteEditorTest, BlankNeverStartsANote)
{
    load();
    auto* editor = show(new NoteEditor(controller.get(), inputs->note(), false, false));
    // Spaces alone do not count as a note. One letter after them is enough, although the text
    // still begins with the spaces.
    QTest::keyClicks(editor->field(), QStringLiteral("   "));
    EXPECT_FALSE(editor->submitButton()->isEnabled());
    QTest::keyClicks(editor->field(), QStringLiteral("a"));
    EXPECT_TRUE(editor->submitButton()->isEnabled());
}

TEST_F(NoteEditorTest, ClearingAsksBeforeDeleting)
{
    load();
    saveNote(QStringLiteral("x"));
    // The draft is set to the saved text by hand, so that the editor starts with nothing to submit
    // and the deletion below is the only change.
    inputs->note()->setText(QStringLiteral("x"));
    auto* editor = show(new NoteEditor(controller.get(), inputs->note(), true, false));
    editor->field()->selectAll();
    QTest::keyClick(editor->field(), Qt::Key_Delete);
    ASSERT_TRUE(inputs->note()->text().isEmpty());
    // An empty draft can be submitted here because a saved note exists, and submitting it means
    // deleting that note.
    ASSERT_TRUE(editor->submitButton()->isEnabled());

    QTest::mouseClick(editor->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] { return openDialog() != nullptr; }));
    EXPECT_TRUE(openDialog()->findChildren<QLabel*>().size() > 0);
    bool asked = false;
    for (QLabel* label : openDialog()->findChildren<QLabel*>())
        asked = asked || label->text() == QStringLiteral("Remove the selected item from this device?");
    EXPECT_TRUE(asked);
    openDialog()->reject();
    // Declining must end the saving state and keep the saved note. The draft stays empty and so
    // still differs from it, which is why submit is enabled for a second try.
    ASSERT_TRUE(waitUntil([&] { return !editor->saving(); }));
    EXPECT_EQ(controller->record().note(), QStringLiteral("x"));
    EXPECT_TRUE(editor->submitButton()->isEnabled());

    QTest::mouseClick(editor->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] { return openDialog() != nullptr; }));
    QPushButton* confirm = nullptr;
    // The button is found by its English text, so this relies on the test running in English.
    for (QPushButton* button : openDialog()->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Delete"))
            confirm = button;
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return controller->record().note().isEmpty() && !editor->saving(); }));
}

TEST_F(NoteEditorTest, CounterCountsGraphemesAndGuardsTheLimit)
{
    load();
    auto* editor = show(new NoteEditor(controller.get(), inputs->note(), true, false));
    // Four emoji joined by U+200D are seven code points and eleven UTF-16 units, but one character
    // to the reader, and the counter has to say 1.
    const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    inputs->note()->setText(family);
    EXPECT_EQ(editor->counter()->text(), QStringLiteral("1/20000"));

    // Text from elsewhere may pass the limit: it is kept whole, shown in the error colour and
    // cannot be submitted.
    inputs->note()->setText(QString(20001, QLatin1Char('a')));
    EXPECT_EQ(editor->counter()->text(), QStringLiteral("20001/20000"));
    EXPECT_TRUE(editor->counterOverLimit());
    EXPECT_EQ(editor->counter()->palette().color(QPalette::WindowText),
              ThemeContext::of(editor).scheme.error);
    EXPECT_FALSE(editor->submitButton()->isEnabled());
    EXPECT_EQ(editor->field()->toPlainText().size(), 20001);
    // Typing more is refused; deleting is not.
    editor->field()->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor->field(), QStringLiteral("b"));
    EXPECT_EQ(inputs->note()->text().size(), 20001);
    // One deletion leads from 20001 back to 20000. The limit itself is allowed, so the error state
    // ends and the note can be submitted.
    QTest::keyClick(editor->field(), Qt::Key_Backspace);
    EXPECT_EQ(editor->counter()->text(), QStringLiteral("20000/20000"));
    EXPECT_FALSE(editor->counterOverLimit());
    EXPECT_TRUE(editor->submitButton()->isEnabled());
}

TEST_F(NoteEditorTest, QuickNoteToolIsTheEditorOutsideTheOfficeMode)
{
    load();
    auto* tool = show(
        new QuickNoteTool(controller.get(), inputs.get(), DashboardProfile::general, false, false, nullptr));
    EXPECT_NE(tool->editor(), nullptr);
    EXPECT_EQ(tool->noteActions(), nullptr);
    // Nothing is submitted here: the second tool gets the text through the shared draft in inputs
    // and not from a saved note.
    QTest::keyClicks(tool->editor()->field(), QStringLiteral("shared"));
    auto* page = show(
        new QuickNoteTool(controller.get(), inputs.get(), DashboardProfile::general, true, false, nullptr));
    EXPECT_EQ(page->editor()->field()->toPlainText(), QStringLiteral("shared"));
}

} // namespace
} // namespace velk::test
