#pragma once

#include <QCoroTask>
#include <QDate>
#include <QDialog>

#include <optional>

class QCalendarWidget;
class QPushButton;

namespace velk {

class DatePickerGridRing;

// A calendar in a dialog: one day between a first and a last selectable day.
class DatePickerDialog : public QDialog {
    Q_OBJECT
public:
    DatePickerDialog(QDate initial, QDate first, QDate last, QWidget* parent = nullptr);

    QCalendarWidget* calendar() const { return m_calendar; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    QDate selectedDate() const;

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restyle();
    // The day grid's ring is for the keyboard: a press on a day hides it until keys move it.
    void markGridMouseFocus(bool byMouse);
    void fitDayNames();

    QCalendarWidget* m_calendar;
    QWidget* m_yearEdit = nullptr;
    QWidget* m_grid = nullptr;
    DatePickerGridRing* m_gridRing = nullptr;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

// Opens the picker over the context's window; the chosen day, or none when cancelled.
QCoro::Task<std::optional<QDate>> pickDate(QWidget* context, QDate initial, QDate first, QDate last);

} // namespace velk
