#include "instruments_fixture.h"

#include "support/run_task.h"

#include "core/widgets/app_switch.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/filter_chip.h"
#include "core/widgets/limited_line_edit.h"
#include "core/widgets/safe_text.h"
#include "features/toolbox/presentation/checklist/checklist_content.h"
#include "features/toolbox/presentation/checklist/checklist_reminder_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace velk::test {
namespace {

const QTimeZone berlin(QByteArrayLiteral("Europe/Berlin"));

Instant utc(const char* text)
{
    return Instant::parse(QString::fromLatin1(text)).value();
}

ChecklistReminder reminderAt(Instant due, std::set<int> weekdays = {}, int minute = 600, bool enabled = true)
{
    ChecklistReminder reminder;
    reminder.dueAt = due;
    reminder.minute = minute;
    reminder.weekdays = std::move(weekdays);
    reminder.snooze = 5;
    reminder.sound = false;
    reminder.enabled = enabled;
    return reminder;
}

class ChecklistTest : public InstrumentsTest {
protected:
    void SetUp() override
    {
        InstrumentsTest::SetUp();
        clock->setLocalZone(berlin);
    }

    // Adds an item through the controller and waits for the save.
    ChecklistItem addItem(const QString& text, std::optional<ChecklistReminder> reminder = std::nullopt)
    {
        const bool saved = reminder ? finishTask(controller->addChecklistReminder(text, *reminder))
                                    : finishTask(controller->addChecklistItems({text}));
        EXPECT_TRUE(saved);
        return controller->library().checklist.last();
    }

    ChecklistReminderDialog* reminderDialog()
    {
        ChecklistReminderDialog* dialog = nullptr;
        waitUntil([&] {
            return (dialog = qobject_cast<ChecklistReminderDialog*>(
                        dialogNamed(QStringLiteral("checklistReminder"))));
        });
        return dialog;
    }
    ChecklistEditor* editor()
    {
        ChecklistEditor* dialog = nullptr;
        waitUntil([&] {
            return (dialog = qobject_cast<ChecklistEditor*>(dialogNamed(QStringLiteral("checklist.editor"))));
        });
        return dialog;
    }
};

TEST_F(ChecklistTest, NewReminderStartsAtTheNextWholeMinuteAcrossMidnight)
{
    load();
    clock->set(utc("2026-03-31T21:59:30Z")); // 23:59:30 in Berlin (summer time)
    ChecklistReminderDialog dialog(QStringLiteral("Call"), std::nullopt);
    EXPECT_EQ(dialog.date(), QDate(2026, 4, 1));
    EXPECT_EQ(dialog.time(), QTime(0, 0));
    EXPECT_EQ(dialog.timeButton()->text(), QStringLiteral("00:00"));
    EXPECT_EQ(dialog.snooze(), 9);
    EXPECT_TRUE(dialog.sound());
    EXPECT_TRUE(dialog.reminderEnabled());
    EXPECT_EQ(dialog.enabledSwitch(), nullptr);
    // Linux plays no alert sound, so the switch is not offered; the value still goes out.
    EXPECT_EQ(dialog.soundSwitch(), nullptr);

    dialog.save();
    ASSERT_TRUE(dialog.result());
    EXPECT_EQ(dialog.result()->dueAt, utc("2026-03-31T22:00:00Z"));
    EXPECT_EQ(dialog.result()->minute, 0);
    EXPECT_TRUE(dialog.result()->weekdays.empty());
    EXPECT_TRUE(dialog.result()->sound);
    EXPECT_EQ(dialog.result()->snooze, 9);
}

TEST_F(ChecklistTest, ExistingRemindersOpenWithTheirValues)
{
    load();
    clock->set(utc("2026-03-02T09:15:40Z")); // 10:15:40 in Berlin
    {
        SCOPED_TRACE("one-shot, passed, disarmed");
        ChecklistReminderDialog dialog(QStringLiteral("a"),
                                       reminderAt(utc("2026-03-01T07:00:00Z"), {}, 480, false));
        EXPECT_EQ(dialog.date(), QDate(2026, 3, 2));
        EXPECT_EQ(dialog.time(), QTime(10, 16));
        ASSERT_NE(dialog.enabledSwitch(), nullptr);
        EXPECT_FALSE(dialog.enabledSwitch()->isChecked());
        EXPECT_EQ(dialog.snooze(), 5);
        EXPECT_FALSE(dialog.sound());
        EXPECT_EQ(dialog.snoozeChooser()->currentText(), QStringLiteral("5 Minutes"));
    }
    {
        SCOPED_TRACE("one-shot, ahead");
        ChecklistReminderDialog dialog(QStringLiteral("a"), reminderAt(utc("2026-03-05T16:45:00Z")));
        EXPECT_EQ(dialog.date(), QDate(2026, 3, 5));
        EXPECT_EQ(dialog.time(), QTime(17, 45));
    }
    {
        SCOPED_TRACE("weekly");
        ChecklistReminderDialog dialog(QStringLiteral("a"),
                                       reminderAt(utc("2026-02-01T06:30:00Z"), {1, 3}, 450));
        dialog.show();
        EXPECT_EQ(dialog.time(), QTime(7, 30));
        EXPECT_TRUE(dialog.dateButton()->isHidden());
        QList<int> chosen;
        for (int i = 0; i < dialog.chips().size(); ++i)
            if (dialog.chips().at(i)->isChecked())
                chosen.append(dialog.chipWeekdays().at(i));
        std::sort(chosen.begin(), chosen.end());
        EXPECT_EQ(chosen, (QList<int>{1, 3}));
    }
}

TEST_F(ChecklistTest, SavingWarnsOnlyForAnArmedPastOneShot)
{
    load();
    clock->set(utc("2026-03-02T09:16:05Z")); // 10:16:05 in Berlin
    {
        SCOPED_TRACE("armed one-shot in the past");
        ChecklistReminderDialog dialog(QStringLiteral("a"), std::nullopt);
        dialog.setTime(QTime(10, 16));
        dialog.setDate(QDate(2026, 3, 2));
        dialog.save();
        EXPECT_TRUE(dialog.pastTimeWarning());
        EXPECT_EQ(dialog.warningLine()->text(), QStringLiteral("Choose a time in the future."));
        EXPECT_FALSE(dialog.result());
        dialog.setWeekday(1, true); // any change clears the warning
        EXPECT_FALSE(dialog.pastTimeWarning());
    }
    {
        SCOPED_TRACE("weekdays chosen: the date plays no part");
        ChecklistReminderDialog dialog(QStringLiteral("a"), std::nullopt);
        dialog.setDate(QDate(2026, 3, 2));
        dialog.setTime(QTime(10, 16));
        dialog.setWeekday(1, true); // today is a Monday; 10:16 has passed, so next week
        dialog.save();
        EXPECT_FALSE(dialog.pastTimeWarning());
        ASSERT_TRUE(dialog.result());
        EXPECT_EQ(dialog.result()->dueAt, utc("2026-03-09T09:16:00Z"));
        EXPECT_EQ(dialog.result()->weekdays, (std::set<int>{1}));
    }
    {
        SCOPED_TRACE("disarmed with a past date");
        ChecklistReminderDialog dialog(QStringLiteral("a"),
                                       reminderAt(utc("2026-03-01T07:00:00Z"), {}, 480, false));
        dialog.setDate(QDate(2026, 3, 1));
        dialog.setTime(QTime(8, 0));
        dialog.save();
        EXPECT_FALSE(dialog.pastTimeWarning());
        ASSERT_TRUE(dialog.result());
        EXPECT_FALSE(dialog.result()->enabled);
        EXPECT_EQ(dialog.result()->dueAt, utc("2026-03-01T07:00:00Z"));
    }
}

TEST_F(ChecklistTest, OneShotInTheSpringGapMovesOnByTheGap)
{
    load();
    clock->set(utc("2026-03-20T09:00:00Z"));
    ChecklistReminderDialog dialog(QStringLiteral("a"), std::nullopt);
    dialog.setDate(QDate(2026, 3, 29));
    dialog.setTime(QTime(2, 30)); // Berlin skips 02:00 to 03:00 that night
    dialog.save();
    ASSERT_TRUE(dialog.result());
    EXPECT_EQ(dialog.result()->dueAt, utc("2026-03-29T01:30:00Z"));
    EXPECT_EQ(dialog.result()->minute, 150);
}

TEST_F(ChecklistTest, WeekdayChipsFollowTheLocalesFirstDay)
{
    const struct {
        const char* locale;
        QList<int> order;
        const char* firstLabel;
    } cases[] = {
        {"en", {7, 1, 2, 3, 4, 5, 6}, "Sun"},
        {"de", {1, 2, 3, 4, 5, 6, 7}, "Mo."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        Localization::instance().setLocale(LocaleTag(QString::fromLatin1(c.locale)));
        ChecklistReminderDialog dialog(QStringLiteral("a"), std::nullopt);
        EXPECT_EQ(dialog.chipWeekdays(), c.order);
        EXPECT_EQ(dialog.chips().first()->label(), QString::fromUtf8(c.firstLabel));
    }
    EXPECT_EQ(ChecklistReminderDialog::weekdayLabel(QStringLiteral("arz"), 1),
              ChecklistReminderDialog::weekdayLabel(QStringLiteral("ar"), 1));
    EXPECT_EQ(ChecklistReminderDialog::weekdayLabel(QStringLiteral("qqq"), 1), QStringLiteral("Mon"));
}

TEST_F(ChecklistTest, CancelAndEscapeStoreAndShowNothing)
{
    load();
    ChecklistItem item = addItem(QStringLiteral("Water plants"));
    auto* view = host(new ChecklistContent(controller.get(), true));
    const int writes = preferences->writeCount();
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        editChecklistReminder(view, controller.get(), item.text, item);
        ChecklistReminderDialog* dialog = reminderDialog();
        ASSERT_NE(dialog, nullptr);
        if (escape)
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            dialog->cancelButton()->click();
        EXPECT_TRUE(waitUntil([] { return !dialogNamed(QStringLiteral("checklistReminder")); }));
        drainEvents();
        EXPECT_EQ(preferences->writeCount(), writes);
        EXPECT_EQ(message(), QString());
        EXPECT_FALSE(controller->library().checklist.first().reminder);
    }
}

TEST_F(ChecklistTest, SavedReminderIsReportedAndAFailedOneToo)
{
    load();
    clock->set(utc("2026-03-02T09:00:00Z"));
    ChecklistItem item = addItem(QStringLiteral("Water plants"));
    auto* view = host(new ChecklistContent(controller.get(), true));

    editChecklistReminder(view, controller.get(), item.text, item);
    ChecklistReminderDialog* dialog = reminderDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->saveButton()->click();
    const bool reported = waitUntil([&] { return message() == QStringLiteral("Reminder saved"); });
    ASSERT_TRUE(reported) << message().toStdString() << " reminder "
                          << bool(controller->library().checklist.first().reminder) << " dialog "
                          << (dialogNamed(QStringLiteral("checklistReminder")) != nullptr) << " bar "
                          << (bar ? bar->text().toStdString() : "none");
    ASSERT_TRUE(controller->library().checklist.first().reminder);
    // The tile shows the due line once the reminder is armed.
    ChecklistTile* tile = view->tiles().first();
    EXPECT_TRUE(tile->reminderLine()->isVisibleTo(view));
    EXPECT_TRUE(tile->reminderLine()->text().endsWith(QStringLiteral(" · 10:01")));

    preferences->setWritesFail(true);
    item = controller->library().checklist.first();
    editChecklistReminder(view, controller.get(), item.text, item);
    dialog = reminderDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->saveButton()->click();
    EXPECT_TRUE(waitUntil([&] { return message() == QStringLiteral("Could not save. Please try again."); }));
    preferences->setWritesFail(false);
}

TEST_F(ChecklistTest, EmptyChecklistOnPageAndCard)
{
    load();
    auto* page = host(new ChecklistContent(controller.get(), true));
    auto* card = host(new ChecklistContent(controller.get(), false));
    ASSERT_NE(page->addButton(), nullptr);
    EXPECT_TRUE(page->addButton()->isVisibleTo(page));
    EXPECT_EQ(page->addButton()->button()->text(), QStringLiteral("Add item"));
    EXPECT_FALSE(page->addButton()->iconOnly());
    EXPECT_EQ(page->emptyText()->text(), QStringLiteral("Nothing saved here yet."));
    EXPECT_TRUE(page->emptyText()->isVisibleTo(page));
    EXPECT_EQ(card->addButton(), nullptr);
    EXPECT_TRUE(card->emptyText()->isVisibleTo(card));
    EXPECT_TRUE(card->tiles().isEmpty());
}

TEST_F(ChecklistTest, ReminderLineAndActionFollowDoneAndArmedState)
{
    load();
    clock->set(utc("2026-03-02T09:00:00Z"));
    addItem(QStringLiteral("armed"), reminderAt(utc("2026-03-03T08:00:00Z")));
    addItem(QStringLiteral("disarmed"), reminderAt(utc("2026-03-03T08:00:00Z"), {}, 540, false));
    ChecklistItem done = addItem(QStringLiteral("done"), reminderAt(utc("2026-03-03T08:00:00Z")));
    ASSERT_TRUE(finishTask(controller->updateChecklistItem(done.id, true)));
    auto* view = host(new ChecklistContent(controller.get(), true));
    ASSERT_EQ(view->tiles().size(), 3);
    const struct {
        int index;
        bool line;
        QList<ChecklistAction> actions;
        bool struck;
    } cases[] = {
        {0, true, {ChecklistAction::edit, ChecklistAction::reminder, ChecklistAction::deleteItem}, false},
        {1, false, {ChecklistAction::edit, ChecklistAction::reminder, ChecklistAction::deleteItem}, false},
        {2, false, {ChecklistAction::edit, ChecklistAction::deleteItem}, true},
    };
    for (const auto& c : cases) {
        ChecklistTile* tile = view->tiles().at(c.index);
        SCOPED_TRACE(tile->item().text.toStdString());
        EXPECT_EQ(tile->reminderLine()->isVisibleTo(view), c.line);
        EXPECT_EQ(tile->menuActions(), c.actions);
        EXPECT_EQ(tile->textLabel()->font().strikeOut(), c.struck);
        EXPECT_EQ(tile->doneBox()->isChecked(), c.struck);
        EXPECT_EQ(tile->doneBox()->accessibleName(), tile->item().text);
    }
    EXPECT_EQ(view->tiles().at(0)->reminderLine()->text(), QStringLiteral("Tue Mar 3 · 09:00"));

    // Ticking the armed item done switches its reminder off and drops the line.
    QTest::mouseClick(view->tiles().at(0)->doneBox(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return controller->library().checklist.first().done; }));
    EXPECT_FALSE(controller->library().checklist.first().reminder->enabled);
    EXPECT_FALSE(view->tiles().at(0)->reminderLine()->isVisibleTo(view));
}

TEST_F(ChecklistTest, EditorTrimsAndRefusesBlankText)
{
    load();
    auto* view = host(new ChecklistContent(controller.get(), true));
    view->addButton()->button()->click();
    ChecklistEditor* dialog = editor();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->field()->hasFocus() || dialog->focusWidget() == dialog->field());
    QTest::keyClicks(dialog->field(), QStringLiteral("   "));
    EXPECT_FALSE(dialog->saveButton()->isEnabled());
    QTest::keyClick(dialog->field(), Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    dialog->field()->clear();
    QTest::keyClicks(dialog->field(), QStringLiteral(" a "));
    EXPECT_TRUE(dialog->saveButton()->isEnabled());
    QTest::keyClick(dialog->field(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return controller->library().checklist.size() == 1; }));
    EXPECT_EQ(controller->library().checklist.first().text, QStringLiteral("a"));
    ASSERT_EQ(view->tiles().size(), 1);
    EXPECT_EQ(view->tiles().first()->textLabel()->text(), QStringLiteral("a"));

    // Editing keeps the item and changes its text.
    view->runAction(controller->library().checklist.first(), ChecklistAction::edit);
    dialog = editor();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->field()->text(), QStringLiteral("a"));
    dialog->field()->setText(QStringLiteral("b"));
    dialog->saveButton()->click();
    ASSERT_TRUE(
        waitUntil([&] { return controller->library().checklist.first().text == QStringLiteral("b"); }));
}

TEST_F(ChecklistTest, EditorCountsGraphemesUpTo300)
{
    ChecklistEditor dialog(QStringLiteral("Add item"), QString());
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    QString text;
    for (int i = 0; i < 299; ++i)
        text += QLatin1Char('x');
    dialog.field()->setText(text);
    dialog.field()->end(false);
    dialog.field()->insert(family);
    EXPECT_EQ(dialog.field()->length(), 300);
    EXPECT_TRUE(dialog.field()->text().endsWith(family));
    QTest::keyClicks(dialog.field(), QStringLiteral("y"));
    EXPECT_EQ(dialog.field()->length(), 300);
    EXPECT_FALSE(dialog.field()->text().endsWith(QLatin1Char('y')));
    EXPECT_EQ(dialog.counter()->text(), QStringLiteral("300/300"));
}

TEST_F(ChecklistTest, DecliningTheDeleteKeepsTheItem)
{
    load();
    addItem(QStringLiteral("keep me"));
    auto* view = host(new ChecklistContent(controller.get(), true));
    view->tiles().first()->action(ChecklistAction::deleteItem)->trigger();
    answerConfirm(false);
    drainEvents();
    EXPECT_EQ(controller->library().checklist.size(), 1);
    view->tiles().first()->action(ChecklistAction::deleteItem)->trigger();
    answerConfirm(true);
    ASSERT_TRUE(waitUntil([&] { return controller->library().checklist.isEmpty(); }));
    EXPECT_TRUE(view->tiles().isEmpty());
    EXPECT_TRUE(view->emptyText()->isVisibleTo(view));
}

TEST_F(ChecklistTest, TilesKeepTheirIdentityAcrossChanges)
{
    load();
    ChecklistItem first = addItem(QStringLiteral("one"));
    auto* view = host(new ChecklistContent(controller.get(), true));
    ChecklistTile* tile = view->tile(first.id);
    ASSERT_NE(tile, nullptr);
    addItem(QStringLiteral("two"));
    EXPECT_EQ(view->tile(first.id), tile);
    EXPECT_EQ(view->tiles().size(), 2);
    EXPECT_EQ(view->tiles().at(1)->item().text, QStringLiteral("two"));
}

TEST_F(ChecklistTest, AddButtonDropsItsLabelWhenNarrow)
{
    load();
    auto* button = host(new ChecklistAddButton(controller.get(), 400));
    const int needed = int(std::ceil(button->labelWidth())) + ChecklistAddButton::kLabelExtra;
    button->setAvailableWidth(needed);
    EXPECT_FALSE(button->iconOnly());
    EXPECT_EQ(button->button()->text(), QStringLiteral("Add item"));
    button->setAvailableWidth(needed - 2);
    EXPECT_TRUE(button->iconOnly());
    EXPECT_TRUE(button->button()->text().isEmpty());
    EXPECT_EQ(button->button()->toolTip(), plainToolTip(QStringLiteral("Add item")));
    EXPECT_FALSE(button->button()->icon().isNull());
}

} // namespace
} // namespace velk::test

namespace velk::test {
namespace {

// A long item wraps inside its row: an unbroken word breaks instead of running off the page, and
// a multi-line item gets the height of all its lines.
TEST_F(ChecklistTest, LongItemsWrapInsideTheirRows)
{
    load();
    const QString word(300, QLatin1Char('w'));
    const QString lines = QStringLiteral("first line\nsecond line\nthird line\nfourth line");
    addItem(word);
    addItem(lines);
    auto* view = host(new ChecklistContent(controller.get(), true));
    ASSERT_EQ(view->tiles().size(), 2);
    for (ChecklistTile* tile : view->tiles()) {
        ElidedLabel* text = tile->textLabel();
        SCOPED_TRACE(text->text().left(10).toStdString());
        EXPECT_LE(tile->mapTo(view, QPoint(tile->width(), 0)).x(), view->width());
        EXPECT_GE(text->height(), text->heightForWidth(text->width()));
        EXPECT_FALSE(text->isElided());
        EXPECT_GE(text->visibleLines().size(), 2);
    }
}

// Renders the list with long items and the add dialog, light, dark and Arabic, 800 and 400 wide,
// for looking at them; run with --gtest_also_run_disabled_tests. Pictures go to
// $VELK_GALLERY_DIR or the temp folder.
TEST_F(ChecklistTest, DISABLED_ListAndAddDialogRender)
{
    const QString dir = qEnvironmentVariable("VELK_GALLERY_DIR", QDir::tempPath() + QStringLiteral("/velk-checklist"));
    QDir().mkpath(dir);
    load();
    addItem(QString(300, QLatin1Char('w')));
    addItem(QStringLiteral("Buy bread, milk, eggs and something for the weekend trip to the lake house"));
    for (const char* look : {"light", "dark", "arabic"}) {
        for (const int width : {800, 400}) {
            const bool arabic = QLatin1String(look) == QLatin1String("arabic");
            ThemeContext::instance().apply(QLatin1String(look) == QLatin1String("dark") ? Brightness::dark : Brightness::light);
            if (arabic)
                Localization::instance().setLanguage(AppLanguage::arabic);
            QGuiApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
            auto* view = host(new ChecklistContent(controller.get(), true), width);
            drainEvents();
            const QString name = QStringLiteral("%1-%2").arg(QLatin1String(look)).arg(width);
            view->window()->grab().save(dir + QStringLiteral("/list-") + name + QStringLiteral(".png"));
            view->addButton()->button()->click();
            if (ChecklistEditor* dialog = editor()) {
                drainEvents();
                dialog->grab().save(dir + QStringLiteral("/add-") + name + QStringLiteral(".png"));
                dialog->reject();
                drainEvents();
            }
            Localization::instance().setLanguage(AppLanguage::english);
            QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        }
    }
    ThemeContext::instance().apply(Brightness::light);
}

} // namespace
} // namespace velk::test
