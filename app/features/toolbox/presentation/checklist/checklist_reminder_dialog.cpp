/*
 * Builds the form that sets a reminder on a checklist item and stores what the user chose.
 * editChecklistReminder() opens the dialog, waits for its result and passes it to the controller's
 * record, as an update of the given item or as a new one made from the text. Inside the dialog the
 * member fields hold the state: the setters change a field and call refresh(), which writes the
 * fields back into the widgets. save() turns the fields into a due instant and accepts only if
 * that lies ahead or the reminder is switched off. The pickers and the saving are coroutines, so
 * after each wait they check that what they still need exists.
 */
#include "features/toolbox/presentation/checklist/checklist_reminder_dialog.h"

#include "core/app_services/transient_message_bar.h"
#include "core/design/app_button_styles.h"
#include "core/design/app_icons.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/display_numbers.h"
#include "core/localization/localization.h"
#include "core/widgets/app_heading.h"
#include "core/widgets/app_switch.h"
#include "core/widgets/await_dialog.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/filter_chip.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/safe_text.h"
#include "core/widgets/tool_feedback.h"
#include "features/toolbox/application/clock/clock_services.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/domain/clock/zone_database.h"
#include "features/toolbox/presentation/checklist/time_picker_dialog.h"
#include "features/toolbox/presentation/shared/tool_view_parts.h"
#include "features/toolbox/presentation/tools/date_picker_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velk {

namespace checklist_reminder_dialog_style {
constexpr int padding = 24;
constexpr int sectionGap = 16;
constexpr int gap = 8;
constexpr int chipGap = 8;
// As wide as its chips ask, from this to maxWidth, in a window that has the room.
constexpr int width = 400;
constexpr int maxWidth = 560;
constexpr int windowMargin = 16;
constexpr int maxTextLines = 3;
constexpr int buttonIcon = 18;
constexpr int switchGap = 12;
// Room for the whole form on a usual screen before the content scrolls.
constexpr int bodyMinHeight = 360;
// The last day a reminder can be set for.
constexpr int lastYear = 2200;
} // namespace checklist_reminder_dialog_style

namespace {

// The wall date and time of an instant in the zone.
QDateTime reminderWallTime(const Instant& at, const QTimeZone& zone)
{
    return QDateTime::fromMSecsSinceEpoch(at.millisecondsSinceEpoch(), zone);
}

// The 24-hour form pads the hour, so five past eight shows as 08:05; the other form is left to
// displayTime().
QString reminderTimeOfDay(QTime time, bool use24Hour)
{
    if (use24Hour)
        return time.toString(u"HH:mm");
    return displayTime(time);
}

// A switch with its label before it, the whole row one line.
QWidget* reminderSwitchRow(QWidget* parent, AppSwitch* toggle, QLabel** label)
{
    // The label is handed back through the pointer without text, because the caller sets its
    // wording again on every language change. The switch arrives without a parent and gets the row
    // as its owner here.
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(checklist_reminder_dialog_style::switchGap);
    *label = toolparts::label(row);
    (*label)->setWordWrap(true);
    layout->addWidget(*label, 1);
    toggle->setParent(row);
    layout->addWidget(toggle, 0, Qt::AlignVCenter);
    return row;
}

} // namespace

QList<int> ChecklistReminderDialog::weekdayOrder(const QLocale& locale)
{
    // Qt counts Monday 1 … Sunday 7; modulo 7 makes Sunday 0, the index the chips start from.
    const int first = int(locale.firstDayOfWeek()) % 7;
    // Gives ISO weekdays, Monday 1 to Sunday 7, starting from the locale's first day. With Sunday
    // first, `first` is 0 and the terms are 6 % 7 + 1 = 7, then 7 % 7 + 1 = 1, up to 6. With
    // Monday first, `first` is 1 and the list runs 1 to 7.
    QList<int> order;
    for (int i = 0; i < 7; ++i)
        order.append((first + 6 + i) % 7 + 1);
    return order;
}

QString ChecklistReminderDialog::weekdayLabel(const QString& language, int isoWeekday)
{
    // QLocale doesn't fail on a code it has no data for but falls back to the C locale, so that
    // result is what marks a code as unknown. Without the test such a language would silently get
    // the C locale's day names.
    const auto known = [](const QString& code) {
        const QLocale locale(code);
        return locale.language() != QLocale::C && locale.language() != QLocale::AnyLanguage;
    };
    // An unknown "arz" borrows the Arabic day names and any other unknown code the English ones. A
    // known code is used as it is, "arz" included.
    QString name = language;
    if (!known(name))
        name = language == QLatin1String("arz") ? QStringLiteral("ar") : QStringLiteral("en");
    return QLocale(name).dayName(isoWeekday, QLocale::ShortFormat);
}

ChecklistReminderDialog::ChecklistReminderDialog(const QString& itemText,
                                                 std::optional<ChecklistReminder> existing, QWidget* parent)
    : QDialog(parent)
{
    namespace checklist_reminder_dialog_style = checklist_reminder_dialog_style;
    setObjectName(QStringLiteral("checklistReminder"));
    // Read once, so the time button and the time picker agree on the format for as long as the
    // dialog is open.
    m_use24Hour = PlatformAppearance::instance().use24HourFormat();

    // The starting values, taken once.
    const ClockServices& services = ClockServices::current();
    // The zone is kept for the dialog's lifetime: save() resolves the chosen wall time in the same
    // zone the starting values were shown in.
    m_zone = services.clock->localZone();
    const Instant now = services.clock->now();
    // Also the lower bound of the date picker, which therefore stays at the day the dialog was
    // opened.
    m_first = reminderWallTime(now, m_zone);
    // The default is the next whole minute, since the current one has already begun and save()
    // would refuse it. At 14:07:30 that is 14 * 60 + 7 + 1 = 848, or 14:08. At 23:59 the sum
    // reaches 1440, so the date moves on a day and the minute becomes 0.
    QDate soonDate = m_first.date();
    int soonMinute = m_first.time().hour() * 60 + m_first.time().minute() + 1;
    if (soonMinute >= 24 * 60) {
        soonDate = soonDate.addDays(1);
        soonMinute -= 24 * 60;
    }
    QDate initialDate = soonDate;
    QTime initialTime(soonMinute / 60, soonMinute % 60);
    // Only a due time still ahead is offered again. An overdue reminder starts from the next
    // minute instead, so its form doesn't open with a time that save() turns down.
    if (existing && existing->dueAt > now) {
        const QDateTime due = reminderWallTime(existing->dueAt, m_zone);
        initialDate = due.date();
        initialTime = QTime(due.time().hour(), due.time().minute());
    }
    m_date = initialDate;
    m_time = initialTime;
    // A weekly reminder takes its time from the stored minute of the day rather than from dueAt:
    // 510 gives 510 / 60 = 8 and 510 % 60 = 30, so 08:30. This also holds when dueAt has passed
    // and the default above was chosen.
    if (existing) {
        if (!existing->weekdays.empty())
            m_time = QTime(existing->minute / 60, existing->minute % 60);
        m_weekdays = existing->weekdays;
        m_snooze = existing->snooze;
        m_sound = existing->sound;
        m_enabled = existing->enabled;
    }

    const AppTheme& theme = ThemeContext::of(parent ? parent : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(
        checklist_reminder_dialog_style::padding, checklist_reminder_dialog_style::padding,
        checklist_reminder_dialog_style::padding, checklist_reminder_dialog_style::padding);
    column->setSpacing(checklist_reminder_dialog_style::sectionGap);
    auto* title = new AppHeading(QString(), 2, 0, this);
    column->addWidget(title);

    // Kept in a member because refresh() fits the scroll area to its body again whenever the texts
    // or the visible rows change.
    auto* scroll = m_scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The body follows the viewport's width, so with no horizontal scroll bar the flow layouts and
    // wrapped labels break into more lines instead of being cut off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(scroll);
    auto* content = new QVBoxLayout(body);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(checklist_reminder_dialog_style::gap);

    auto* text = new ElidedLabel(itemText, body);
    text->setObjectName(QStringLiteral("checklistReminder.text"));
    text->setMaxLines(checklist_reminder_dialog_style::maxTextLines);
    text->setTextStyle(theme.text.bodyLarge);
    content->addWidget(text);

    QLabel* enabledLabel = nullptr;
    // A new reminder gets no such switch, so m_enabledSwitch and enabledLabel are used only behind
    // a null check. The switch is set before it is connected: otherwise setChecked() could reach
    // refresh() while the buttons and the snooze list are not built yet.
    if (existing) {
        m_enabledSwitch = new AppSwitch;
        m_enabledSwitch->setObjectName(QStringLiteral("checklistReminder.enabled"));
        m_enabledSwitch->setChecked(m_enabled);
        content->addWidget(reminderSwitchRow(body, m_enabledSwitch, &enabledLabel));
        connect(m_enabledSwitch, &AppSwitch::toggled, this, &ChecklistReminderDialog::setReminderEnabled);
    }

    auto* pickers = new QWidget(body);
    auto* pickerFlow =
        new FlowLayout(pickers, checklist_reminder_dialog_style::gap, checklist_reminder_dialog_style::gap);
    pickerFlow->setContentsMargins(0, 0, 0, 0);
    m_timeButton = new QPushButton(pickers);
    m_timeButton->setObjectName(QStringLiteral("checklistReminder.time"));
    AppButtonStyles::setKind(m_timeButton, ButtonKind::outlined);
    // Push buttons in a QDialog are auto-default, so Enter could open a picker. Turning that off
    // here and on the date button keeps Enter away from both.
    m_timeButton->setAutoDefault(false);
    m_dateButton = new QPushButton(pickers);
    m_dateButton->setObjectName(QStringLiteral("checklistReminder.date"));
    AppButtonStyles::setKind(m_dateButton, ButtonKind::outlined);
    m_dateButton->setAutoDefault(false);
    pickerFlow->addWidget(m_timeButton);
    pickerFlow->addWidget(m_dateButton);
    content->addWidget(pickers);
    connect(m_timeButton, &QPushButton::clicked, this, [this] { chooseTime(); });
    connect(m_dateButton, &QPushButton::clicked, this, [this] { chooseDate(); });

    m_warningLine = toolparts::errorLine(body, QStringLiteral("checklistReminder.warning"));
    content->addWidget(m_warningLine);

    auto* repeat = new AppHeading(QString(), 3, 0, body);
    content->addWidget(repeat);
    auto* chipRow = new QWidget(body);
    auto* chipFlow = new FlowLayout(chipRow, checklist_reminder_dialog_style::chipGap,
                                    checklist_reminder_dialog_style::chipGap);
    chipFlow->setContentsMargins(0, 0, 0, 0);
    const LocaleTag ui = Localization::instance().locale();
    // m_chipWeekdays and m_chips run in parallel: refresh() finds the weekday of chip i at index
    // i, so both must be filled in the same order.
    m_chipWeekdays = weekdayOrder(QLocale(ui.toLanguageTag()));
    for (int weekday : std::as_const(m_chipWeekdays)) {
        auto* chip = new FilterChip(weekdayLabel(ui.language(), weekday), chipRow);
        chip->setObjectName(QStringLiteral("checklistReminder.weekday.%1").arg(weekday));
        chip->setCheckable(true);
        // Checked before the connection below, so the starting weekdays don't run setWeekday() and
        // with it refresh() before the snooze list exists.
        chip->setChecked(m_weekdays.count(weekday) > 0);
        connect(chip, &FilterChip::toggled, this, [this, weekday](bool on) { setWeekday(weekday, on); });
        chipFlow->addWidget(chip);
        m_chips.append(chip);
    }
    content->addWidget(chipRow);

    auto* snoozeCaption = toolparts::label(body);
    toolparts::setLabelStyle(snoozeCaption, theme.text.bodySmall, theme.scheme.onSurfaceVariant);
    m_snoozeChooser = new QComboBox(body);
    m_snoozeChooser->setObjectName(QStringLiteral("checklistReminder.snooze"));
    snoozeCaption->setBuddy(m_snoozeChooser);
    content->addWidget(snoozeCaption);
    // Leading alignment keeps the box at its own width instead of stretching it across the form,
    // and puts it on the right in right-to-left layouts.
    content->addWidget(m_snoozeChooser, 0, Qt::AlignLeading);
    // activated fires only on a choice by the user, not when code changes the index. Refilling the
    // list or selecting in refresh() therefore never overwrites m_snooze.
    connect(m_snoozeChooser, &QComboBox::activated, this,
            [this](int index) { setSnooze(m_snoozeChooser->itemData(index).toInt()); });

    QLabel* soundLabel = nullptr;
    // Without sound support there is no switch, and m_sound keeps the value it started with, so
    // saving an existing reminder leaves its sound setting as it was.
    if (supportsReminderSound()) {
        m_soundSwitch = new AppSwitch;
        m_soundSwitch->setObjectName(QStringLiteral("checklistReminder.sound"));
        m_soundSwitch->setChecked(m_sound);
        content->addWidget(reminderSwitchRow(body, m_soundSwitch, &soundLabel));
        // Nothing else in the form depends on the sound, so this sets the field without a refresh.
        connect(m_soundSwitch, &AppSwitch::toggled, this, [this](bool on) { m_sound = on; });
    }

    auto* foreground = toolparts::label(body, QStringLiteral("checklistReminder.foreground"));
    foreground->setWordWrap(true);
    toolparts::setLabelStyle(foreground, theme.text.bodySmall, theme.scheme.onSurfaceVariant);
    content->addWidget(foreground);
    content->addStretch(1);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
    // Its chips and notes wrap at the dialog's width, and the warning takes a line of its own.
    keepScrollBodyFitted(scroll, checklist_reminder_dialog_style::bodyMinHeight);

    const auto buttons = toolparts::addDialogButtons(this, column, checklist_reminder_dialog_style::gap,
                                                     QStringLiteral("checklistReminder"), false);
    m_cancel = buttons.cancel;
    m_save = buttons.ok;
    connect(m_save, &QPushButton::clicked, this, &ChecklistReminderDialog::save);

    // Captures the local pointers by value, since the lambda outlives the constructor.
    // enabledLabel and soundLabel are null when their rows were not built.
    bindRetranslate(this, [=, this] {
        setWindowTitle(l10n().checklistReminder());
        title->setText(l10n().checklistReminder());
        repeat->setText(l10n().checklistReminderRepeat());
        snoozeCaption->setText(l10n().checklistReminderSnooze());
        m_snoozeChooser->setAccessibleName(l10n().checklistReminderSnooze());
        if (enabledLabel) {
            enabledLabel->setText(l10n().checklistReminderEnabled());
            m_enabledSwitch->setAccessibleName(l10n().checklistReminderEnabled());
        }
        if (soundLabel) {
            soundLabel->setText(l10n().checklistReminderSound());
            m_soundSwitch->setAccessibleName(l10n().checklistReminderSound());
        }
        foreground->setText(l10n().checklistReminderForeground());
        m_save->setText(escapeMnemonic(l10n().toolSave()));
        // The labels hold translated words, so the list is rebuilt, with the minutes kept as item
        // data. clear() also drops the selection, which the refresh() at the end restores from
        // m_snooze.
        m_snoozeChooser->clear();
        for (int minutes : ChecklistReminder::snoozeChoices) {
            const QString label =
                minutes == 0
                    ? l10n().checklistReminderOff()
                    : numberBeforeWord(displayInteger(minutes), l10n().toolTimerMinutes(), layoutDirection());
            m_snoozeChooser->addItem(label, minutes);
        }
        refresh();
    });
    // The icons are drawn in the theme's primary colour, so they have to be made again when the
    // theme changes.
    onThemeChanged(this, [this] {
        const AppTheme& t = ThemeContext::of(this);
        // Inside the window it has no window's own background.
        fillDialogBackground(this, t);
        m_timeButton->setIcon(AppIcons::icon(AppIcon::timeOfDay, t.scheme.primary, QColor(),
                                             checklist_reminder_dialog_style::buttonIcon));
        m_dateButton->setIcon(AppIcons::icon(AppIcon::calendar, t.scheme.primary, QColor(),
                                             checklist_reminder_dialog_style::buttonIcon));
    });
}

void ChecklistReminderDialog::setDate(QDate date)
{
    // The warning belongs to the values save() last tested, so changing the date, time, weekdays
    // or enabled state takes it away until the next attempt.
    m_date = date;
    m_warning = false;
    refresh();
}

void ChecklistReminderDialog::setTime(QTime time)
{
    // Seconds are dropped, so a reminder falls on a whole minute and matches the minute of the day
    // that save() stores.
    m_time = QTime(time.hour(), time.minute());
    m_warning = false;
    refresh();
}

void ChecklistReminderDialog::setWeekday(int isoWeekday, bool chosen)
{
    if (chosen)
        m_weekdays.insert(isoWeekday);
    else
        m_weekdays.erase(isoWeekday);
    m_warning = false;
    refresh();
}

void ChecklistReminderDialog::setSnooze(int minutes)
{
    // The warning stays, because the snooze length has no part in whether the due time has passed.
    m_snooze = minutes;
    refresh();
}

void ChecklistReminderDialog::setReminderEnabled(bool enabled)
{
    m_enabled = enabled;
    m_warning = false;
    refresh();
}

void ChecklistReminderDialog::refresh()
{
    m_timeButton->setText(reminderTimeOfDay(m_time, m_use24Hour));
    m_dateButton->setText(toolparts::compactDate(m_date));
    // With weekdays chosen the date comes from the next matching day, so the button has no use.
    // m_date is kept, and the same date shows again once the last weekday is cleared.
    m_dateButton->setVisible(m_weekdays.empty());
    for (int i = 0; i < m_chips.size(); ++i) {
        const bool chosen = m_weekdays.count(m_chipWeekdays.at(i)) > 0;
        if (m_chips.at(i)->isChecked() != chosen) {
            // Without the block, setChecked() would emit toggled and run setWeekday(), which
            // clears m_warning and calls refresh() again from within itself.
            const QSignalBlocker block(m_chips.at(i));
            m_chips.at(i)->setChecked(chosen);
        }
    }
    // Set back unblocked, so the switch slides its thumb; setting the same value again is a no-op.
    if (m_enabledSwitch && m_enabledSwitch->isChecked() != m_enabled)
        m_enabledSwitch->setChecked(m_enabled);
    // A value that isn't among the choices gives -1, and passing that on would empty the box, so
    // the selection is then left alone.
    const int index = m_snoozeChooser->findData(m_snooze);
    if (index >= 0)
        m_snoozeChooser->setCurrentIndex(index);
    toolparts::showError(m_warningLine, m_warning ? l10n().modeTimerFuture() : QString());
    // Measured at once, not on the next layout pass: the texts are in from the first refresh.
    fitScrollBody(m_scroll, checklist_reminder_dialog_style::bodyMinHeight);
}

void ChecklistReminderDialog::save()
{
    // Read anew rather than taken from the opening: a form opened at 14:07 offers 14:08, which has
    // passed if it is saved at 14:09.
    const Instant now = ClockServices::current().clock->now();
    // Minute of the day, 0 to 1439: 18:45 gives 18 * 60 + 45 = 1125. The constructor splits it
    // back into hour and minute when a weekly reminder is edited.
    const int minute = m_time.hour() * 60 + m_time.minute();
    Instant due;
    if (m_weekdays.empty()) {
        // A time the clocks skip moves on by the gap; a doubled one is due the first time round.
        due = Instant::fromMillisecondsSinceEpoch(
            resolveWallTime(m_date, QTime(m_time.hour(), m_time.minute()), m_zone), Instant::Local);
    } else {
        due = ChecklistReminder::nextWeekly(now.toLocal(), minute, m_weekdays, m_zone);
    }
    // A due time equal to now is refused too. A reminder that is switched off skips the test, so
    // an old one can be turned off without first moving its date. On refusal the dialog stays open
    // and m_result is untouched.
    if (m_enabled && due <= now) {
        m_warning = true;
        refresh();
        return;
    }
    ChecklistReminder reminder;
    reminder.dueAt = due;
    reminder.minute = minute;
    reminder.weekdays = m_weekdays;
    reminder.snooze = m_snooze;
    reminder.sound = m_sound;
    reminder.enabled = m_enabled;
    // Set before accept(), because the caller reads the result as the dialog is accepted.
    m_result = reminder;
    accept();
}

QCoro::Task<> ChecklistReminderDialog::chooseTime()
{
    // The dialog may be deleted while the picker is open, so after the wait the code goes through
    // the QPointer and not through `this`. A cancelled picker or a dialog closed in the meantime
    // changes nothing.
    QPointer<ChecklistReminderDialog> self(this);
    auto pickTimeTask = pickTime(this, m_time, m_use24Hour);
    const std::optional<QTime> picked = co_await pickTimeTask;
    if (!self || !picked || !self->isVisible())
        co_return;
    self->setTime(*picked);
}

QCoro::Task<> ChecklistReminderDialog::chooseDate()
{
    QPointer<ChecklistReminderDialog> self(this);
    // The range runs from the day the dialog was opened to 31 December 2200. Today stays
    // selectable even if m_time has already passed, as save() tests date and time together.
    auto pickDateTask =
        pickDate(this, m_date, m_first.date(), QDate(checklist_reminder_dialog_style::lastYear, 12, 31));
    const std::optional<QDate> picked = co_await pickDateTask;
    if (!self || !picked || !self->isVisible())
        co_return;
    self->setDate(*picked);
}

// The text and item are taken by value, so the coroutine owns copies that last across its waits;
// references could dangle once the caller returns. The two raw pointers get a QPointer each for
// the same reason.
QCoro::Task<> editChecklistReminder(QWidget* context, DashboardController* controller, QString text,
                                    std::optional<ChecklistItem> item)
{
    QPointer<QWidget> guard(context);
    QPointer<DashboardController> owner(controller);
    std::optional<ChecklistReminder> existing;
    if (item && item->reminder)
        existing = *item->reminder;
    if (!context || !context->window())
        co_return;
    auto* dialog = new ChecklistReminderDialog(text, existing, context->window());
    // Over the page, dimmed behind, as the app's other dialogs; read as it is accepted, before it
    // deletes itself.
    auto choosing = chooseOnScrim<std::optional<ChecklistReminder>>(
        context, dialog,
        {checklist_reminder_dialog_style::maxWidth, checklist_reminder_dialog_style::windowMargin,
         /*pressBesideRejects=*/true, checklist_reminder_dialog_style::width},
        nullptr, [dialog] { return dialog->result(); });
    // The outer optional comes from the wait and the inner one from the dialog's result(). If
    // either is empty, or the page or controller has gone meanwhile, nothing is stored.
    const std::optional<std::optional<ChecklistReminder>> chosen = co_await choosing;
    if (!chosen || !*chosen || !guard || !owner)
        co_return;
    const ChecklistReminder& reminder = **chosen;
    // `reminder` refers into `chosen`, which lives in the coroutine's frame and so stays valid
    // while the save is awaited.
    auto saving = item ? owner->record().updateChecklistReminder(*item, reminder)
                       : owner->record().addChecklistReminder(text, reminder);
    const bool saved = co_await saving;
    // Only the page is checked again, as the message needs it and the controller is no longer
    // used. If the page has gone, the outcome is simply not shown.
    if (!guard)
        co_return;
    TransientMessageBar::show(guard, saved ? l10n().checklistReminderSaved() : l10n().personalSaveFailed());
}

} // namespace velk
