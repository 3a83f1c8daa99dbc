#pragma once

#include "core/time/instant.h"

#include <QDate>
#include <QDialog>
#include <QStringView>
#include <QTime>

#include <chrono>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace velk {

// The clock reading of a birth time, "14:30" or "7:05" (white space around it allowed); none for
// anything else, 24:00 included.
std::optional<QTime> parseBirthClock(QStringView text);
// The birth instant in UTC: the date at the clock reading, minus the offset.
Instant zodiacBirthInstant(QDate date, QTime clock, std::chrono::minutes offset);
// Asks for the clock time and UTC offset at birth; OK checks both fields and closes with the
// birth instant.
class ZodiacBirthTimeDialog : public QDialog {
    Q_OBJECT
public:
    ZodiacBirthTimeDialog(QDate birthDate, QWidget* parent = nullptr);

    QDate birthDate() const { return m_date; }
    // Set once OK closed the dialog with two valid fields.
    std::optional<Instant> instant() const { return m_instant; }

    QLineEdit* timeField() const { return m_time; }
    QLineEdit* offsetField() const { return m_offset; }
    QLabel* timeError() const { return m_timeError; }
    QLabel* offsetError() const { return m_offsetError; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

    // What OK does: checks both fields, shows what is wrong, and accepts when both are right.
    void submit();

private:
    QDate m_date;
    std::optional<Instant> m_instant;
    QLineEdit* m_time;
    QLineEdit* m_offset;
    QLabel* m_timeError;
    QLabel* m_offsetError;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

} // namespace velk
