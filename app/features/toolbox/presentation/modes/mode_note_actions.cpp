/*
 * Turns the quick note's text into checklist items, a reminder task or a countdown, each started
 * by a button and run as a coroutine. The handlers share one shape: they copy the trimmed note
 * first, return quietly when the controller, record or text is not ready, and after a wait check
 * that the panel still exists before touching it. A busy flag blocks both checklist paths while
 * either runs; the countdown path does not consult it. Note edits, controller changes and flag
 * changes all end in refresh, which sets the buttons' state.
 */
#include "features/toolbox/presentation/modes/mode_note_actions.h"

#include "core/app_services/transient_message_bar.h"
#include "core/localization/localization.h"
#include "core/localization/qt_translations.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/safe_text.h"
#include "core/widgets/tool_feedback.h"
#include "features/toolbox/application/clock/clock_services.h"
#include "features/toolbox/application/countdown_state.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/application/text_model.h"
#include "features/toolbox/domain/scenario/suggested_duration.h"
#include "features/toolbox/domain/tool_operations.h"
#include "features/toolbox/presentation/checklist/checklist_reminder_dialog.h"
#include "features/toolbox/presentation/modes/mode_parts.h"

#include <QApplication>
#include <QPushButton>

#include <algorithm>

namespace velk {

namespace mode_note_actions_style {
constexpr int gap = 8;
} // namespace mode_note_actions_style

namespace {

// Clears focus from whichever widget in the application holds it, not just one inside this row.
// With nothing focused, focusWidget returns null and this does nothing.
void dropKeyboardFocus()
{
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
}

} // namespace

ModeNoteActions::ModeNoteActions(DashboardController* controller, TextModel* note,
                                 DurationChooser chooseDuration, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_note(note), m_chooseDuration(std::move(chooseDuration))
{
    setObjectName(QStringLiteral("notes.actions"));
    auto* flow = new FlowLayout(this, mode_note_actions_style::gap, mode_note_actions_style::gap);
    flow->setContentsMargins(0, 0, 0, 0);
    m_checklist = modeparts::iconTextButton(this, QStringLiteral("notes.toChecklist"), ButtonKind::text,
                                            AppIcon::modeChecklistAdd);
    m_schedule = modeparts::iconTextButton(this, QStringLiteral("notes.schedule"), ButtonKind::text,
                                           AppIcon::modeSchedule);
    m_countdown = modeparts::iconTextButton(this, QStringLiteral("notes.toCountdown"), ButtonKind::text,
                                            AppIcon::toolCountdown);
    for (QPushButton* button : {m_checklist, m_schedule, m_countdown})
        flow->addWidget(button);

    connect(m_checklist, &QPushButton::clicked, this, [this] { addChecklist(); });
    connect(m_schedule, &QPushButton::clicked, this, [this] { scheduleTask(); });
    connect(m_countdown, &QPushButton::clicked, this, [this] { handoffCountdown(); });
    if (m_note)
        connect(m_note, &TextModel::textChanged, this, &ModeNoteActions::refresh);
    if (m_controller)
        connect(m_controller, &DashboardController::changed, this, &ModeNoteActions::refresh);
    // The buttons are created without text; their labels come from this callback alone.
    bindRetranslate(this, [this] {
        m_checklist->setText(escapeMnemonic(l10n().modeNoteToChecklist()));
        m_schedule->setText(escapeMnemonic(l10n().checklistReminder()));
        m_countdown->setText(escapeMnemonic(l10n().modeNoteToTimer()));
    });
    // The signals above report later changes only, so the starting state has to be computed here.
    refresh();
}

// Gives an empty string both for a missing note model and for a note of blanks, so callers need a
// single isEmpty test.
QString ModeNoteActions::trimmedNote() const
{
    return m_note ? m_note->text().trimmed() : QString();
}

void ModeNoteActions::setBusy(bool busy)
{
    m_busy = busy;
    refresh();
}

// A tool switched off hides its buttons, while a record still loading or an empty note only
// disables them. Both checklist buttons depend on the checklist tool, because scheduling also
// works on a checklist item.
void ModeNoteActions::refresh()
{
    const bool checklist = m_controller && m_controller->record().isToolEnabled(DashboardTool::checklist);
    const bool countdown = m_controller && m_controller->record().isToolEnabled(DashboardTool::countdown);
    const bool ready = m_controller && m_controller->record().loaded() && !trimmedNote().isEmpty();
    m_checklist->setVisible(checklist);
    m_schedule->setVisible(checklist);
    m_countdown->setVisible(countdown);
    m_checklist->setEnabled(ready && !m_busy);
    m_schedule->setEnabled(ready && !m_busy);
    m_countdown->setEnabled(ready);
}

QCoro::Task<> ModeNoteActions::addChecklist()
{
    const QString note = trimmedNote();
    if (!m_controller || !m_controller->record().loaded() || note.isEmpty() || m_busy)
        co_return;
    // The limits apply after the split: a note of 51 resulting lines, or one with a single line of
    // 301 QChar units, is refused as a whole. Nothing is cut down to fit and nothing is saved in
    // part.
    const QStringList lines = checklistLines(note);
    const bool tooLong = std::any_of(lines.begin(), lines.end(),
                                     [](const QString& line) { return line.size() > maxLineLength; });
    if (lines.size() > maxLines || tooLong) {
        TransientMessageBar::show(this, l10n().toolInvalidInput());
        co_return;
    }
    // The widget can be destroyed while the save is pending, so the code after the wait goes
    // through this guarded pointer and not through this.
    QPointer<ModeNoteActions> self(this);
    QPointer<DashboardController> controller = m_controller;
    // Set before the save starts, so that a second click cannot add the same lines again.
    setBusy(true);
    QCoro::Task<bool> adding = controller->record().addChecklistItems(lines);
    const bool saved = co_await adding;
    if (!modeparts::stillShown(self))
        co_return;
    // Released for a failed save as well, otherwise both checklist buttons would stay disabled.
    self->setBusy(false);
    TransientMessageBar::show(self, saved ? l10n().modeChecklistAdded() : l10n().personalSaveFailed());
}

QCoro::Task<> ModeNoteActions::scheduleTask()
{
    const QString note = trimmedNote();
    if (!m_controller || !m_controller->record().loaded() || note.isEmpty() || m_busy)
        co_return;
    // The whole note becomes one task text here, so the line limit applies to all of it, line
    // breaks included.
    if (note.size() > maxLineLength) {
        TransientMessageBar::show(this, l10n().toolInvalidInput());
        co_return;
    }
    // An open task with exactly this text gets the reminder instead of a twin.
    std::optional<ChecklistItem> existing;
    // The match is exact and case sensitive, and the first open item wins. A finished task with
    // the same text is passed over, so the dialog then gets no existing item.
    for (const ChecklistItem& item : m_controller->record().library().checklist) {
        if (!item.done && item.text == note) {
            existing = item;
            break;
        }
    }
    dropKeyboardFocus();
    QPointer<ModeNoteActions> self(this);
    setBusy(true);
    QCoro::Task<> editing = editChecklistReminder(this, m_controller, note, existing);
    co_await editing;
    if (modeparts::stillShown(self))
        self->setBusy(false);
}

QCoro::Task<> ModeNoteActions::handoffCountdown()
{
    const QString note = trimmedNote();
    if (!m_controller || !m_controller->record().loaded() || note.isEmpty() || !m_chooseDuration)
        co_return;
    dropKeyboardFocus();
    QPointer<ModeNoteActions> self(this);
    // The suggestion is worked out from the note, with the current timer length passed along as
    // the second input. The note was copied above, so edits made while the chooser is open do not
    // reach the countdown's description.
    QCoro::Task<std::optional<Duration>> choosing =
        m_chooseDuration(this, suggestedDuration(note, m_controller->countdown().timerDuration()));
    const std::optional<Duration> chosen = co_await choosing;
    // An empty result means the user cancelled. The controller is tested again because it can go
    // away separately from this widget.
    if (!modeparts::stillShown(self) || !chosen || !self->m_controller)
        co_return;
    const std::optional<Instant>& endsAt = self->m_controller->countdown().timerEndsAt();
    // Only an end time still in the future needs the question; an expired or unset timer is
    // replaced without asking.
    if (endsAt && *endsAt > ClockServices::current().clock->now()) {
        QCoro::Task<bool> asking = confirmToolChange(self, l10n().modeTimerReplace(), toolkitTexts::ok());
        const bool replace = co_await asking;
        // The confirmation is a second wait, so widget and controller have to be checked once more
        // before the timer is set.
        if (!replace || !modeparts::stillShown(self) || !self->m_controller)
            co_return;
    }
    self->m_controller->countdown().setTimer(*chosen, note);
    TransientMessageBar::show(self, l10n().modeTimerPrepared());
}

} // namespace velk
