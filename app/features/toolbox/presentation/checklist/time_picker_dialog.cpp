/*
 * Builds a small dialog around one time field and wraps it in a coroutine that hands the picked
 * time back to its caller. pickTime makes the dialog on the context's window, passes it to the
 * scrim helper with a callback that reads the selection, and suspends until the helper has an
 * answer. Seconds are dropped both on the way in and on the way out.
 */
#include "features/toolbox/presentation/checklist/time_picker_dialog.h"

#include "core/localization/display_numbers.h"
#include "core/localization/localization.h"
#include "core/widgets/app_heading.h"
#include "core/widgets/await_dialog.h"
#include "core/widgets/dialog_scrim.h"
#include "core/widgets/tool_feedback.h"
#include "features/toolbox/presentation/shared/tool_view_parts.h"

#include <QPointer>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace velk {

namespace time_picker_dialog_style {
constexpr int padding = 16;
constexpr int gap = 8;
constexpr int minimumWidth = 240;
constexpr int maxWidth = 320;
constexpr int windowMargin = 16;
} // namespace time_picker_dialog_style

TimePickerDialog::TimePickerDialog(QTime initial, bool use24Hour, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("timePicker"));
    setMinimumWidth(time_picker_dialog_style::minimumWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(time_picker_dialog_style::padding, time_picker_dialog_style::padding,
                               time_picker_dialog_style::padding, time_picker_dialog_style::padding);
    column->setSpacing(time_picker_dialog_style::gap);
    setWindowTitle(l10n().checklistReminderTime());
    column->addWidget(new AppHeading(l10n().checklistReminderTime(), 2, 0, this));
    // Rebuilding the time from hour and minute cuts seconds and milliseconds, so 07:45:30 starts
    // as 07:45:00.
    m_edit = new QTimeEdit(QTime(initial.hour(), initial.minute()), this);
    m_edit->setObjectName(QStringLiteral("timePicker.time"));
    // The digits always run left to right, also in a right-to-left interface.
    m_edit->setLayoutDirection(Qt::LeftToRight);
    m_edit->setLocale(asciiDigitLocale());
    // Neither pattern has a seconds section, so seconds cannot be typed. 13:05 reads as 13:05 in
    // the first and as 1:05 with an afternoon marker in the second.
    m_edit->setDisplayFormat(use24Hour ? QStringLiteral("HH:mm") : QStringLiteral("h:mm AP"));
    column->addWidget(m_edit);

    const auto buttons = toolparts::addDialogButtons(this, column, time_picker_dialog_style::gap,
                                                     QStringLiteral("timePicker"), false);
    m_cancel = buttons.cancel;
    m_ok = buttons.ok;
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    m_edit->setFocus();
}

QTime TimePickerDialog::selectedTime() const
{
    const QTime time = m_edit->time();
    return QTime(time.hour(), time.minute());
}

QCoro::Task<std::optional<QTime>> pickTime(QWidget* context, QTime initial, bool use24Hour)
{
    // Without a window there is nothing to lay the dialog over, so the caller gets the same empty
    // result as after a cancel.
    if (!context || !context->window())
        co_return std::nullopt;
    auto* dialog = new TimePickerDialog(initial, use24Hour, context->window());
    // In the window on its own surface, as the date picker beside it.
    auto choosing =
        chooseOnScrim<QTime>(context, dialog,
                             {time_picker_dialog_style::maxWidth, time_picker_dialog_style::windowMargin,
                              /*pressBesideRejects=*/true},
                             dialog->editor(), [dialog] { return dialog->selectedTime(); });
    co_return co_await choosing;
}

} // namespace velk
