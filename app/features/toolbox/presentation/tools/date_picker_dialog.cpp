#include "features/toolbox/presentation/tools/date_picker_dialog.h"

#include "features/toolbox/presentation/shared/tool_feedback.h"
#include "features/toolbox/presentation/tools/tool_view_parts.h"

#include <QCalendarWidget>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace velk {

namespace date_picker_dialog_style {
constexpr int padding = 16;
constexpr int gap = 8;
} // namespace date_picker_dialog_style

DatePickerDialog::DatePickerDialog(QDate initial, QDate first, QDate last, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("datePicker"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(date_picker_dialog_style::padding, date_picker_dialog_style::padding, date_picker_dialog_style::padding, date_picker_dialog_style::padding);
    column->setSpacing(date_picker_dialog_style::gap);
    m_calendar = new QCalendarWidget(this);
    m_calendar->setObjectName(QStringLiteral("datePicker.calendar"));
    m_calendar->setLocale(QLocale());
    m_calendar->setFirstDayOfWeek(QLocale().firstDayOfWeek());
    m_calendar->setGridVisible(false);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setDateRange(first, last);
    m_calendar->setSelectedDate(qBound(first, initial, last));
    column->addWidget(m_calendar);

    const auto buttons = toolparts::addDialogButtons(this, column, date_picker_dialog_style::gap, QStringLiteral("datePicker"), false);
    m_cancel = buttons.cancel;
    m_ok = buttons.ok;

    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_calendar, &QCalendarWidget::activated, this, &QDialog::accept);
}

QDate DatePickerDialog::selectedDate() const { return m_calendar->selectedDate(); }

QCoro::Task<std::optional<QDate>> pickDate(QWidget* context, QDate initial, QDate first, QDate last)
{
    QPointer<QWidget> guard(context);
    auto* dialog = new DatePickerDialog(initial, first, last, context ? context->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    // Read when accepted: the dialog deletes itself once closed.
    auto chosen = std::make_shared<std::optional<QDate>>();
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, chosen] { *chosen = dialog->selectedDate(); });
    dialog->open();
    const int answer = co_await awaitDialog(dialog);
    if (answer != QDialog::Accepted || !guard)
        co_return std::nullopt;
    co_return *chosen;
}

} // namespace velk
