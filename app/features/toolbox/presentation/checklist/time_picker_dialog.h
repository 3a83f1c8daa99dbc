#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QTime>

#include <optional>

class QPushButton;
class QTimeEdit;

namespace velk {

// The desktop's time picker: hours and minutes in a small titled dialog inside the window, in
// 24-hour form when the platform asks for it.
class TimePickerDialog : public QDialog {
    Q_OBJECT
public:
    TimePickerDialog(QTime initial, bool use24Hour, QWidget* parent = nullptr);

    QTimeEdit* editor() const { return m_edit; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    // Hour and minute; seconds are always zero.
    QTime selectedTime() const;

private:
    QTimeEdit* m_edit;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

// Opens the picker over the context's window; the chosen time, or none when cancelled.
QCoro::Task<std::optional<QTime>> pickTime(QWidget* context, QTime initial, bool use24Hour);

} // namespace velk
