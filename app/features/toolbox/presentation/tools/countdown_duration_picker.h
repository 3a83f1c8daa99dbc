#pragma once

#include <QCoroTask>
#include <QDialog>

#include <chrono>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace velk {

// The countdown's custom duration dialog: minutes (up to 1440) and seconds (up to 59), at most 4
// digits each, more than zero and at most a day in total. OK gives the duration; Cancel, Escape
// and closing give none.
class CountdownDurationPicker : public QDialog {
    Q_OBJECT
public:
    using Duration = std::chrono::microseconds;

    CountdownDurationPicker(Duration initial, QWidget* parent = nullptr);

    std::optional<int> minutes() const { return m_minutes; }
    std::optional<int> seconds() const { return m_seconds; }
    bool entryValid() const;
    Duration total() const;

    QLineEdit* minutesField() const { return m_minutesField; }
    QLineEdit* secondsField() const { return m_secondsField; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    // The invalid-entry line, shown only for a wrong entry that is not all zero.
    QLabel* invalidLine() const { return m_invalid; }

private:
    void refresh();
    void fitToContent();

    std::optional<int> m_minutes;
    std::optional<int> m_seconds;
    QLineEdit* m_minutesField;
    QLineEdit* m_secondsField;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QLabel* m_invalid;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_body = nullptr;
    bool m_fitted = false;
};

// Opens the dialog over the context's window and completes with the chosen duration, or none.
QCoro::Task<std::optional<std::chrono::microseconds>>
pickCountdownDuration(QWidget* context, std::chrono::microseconds initial);

} // namespace velk
