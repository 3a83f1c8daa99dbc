#pragma once

#include "features/toolbox/domain/checklist/checklist_reminder.h"
#include "features/toolbox/domain/checklist_item.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QTime>
#include <QTimeZone>

#include <optional>
#include <set>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace velk {

class AppSwitch;
class DashboardController;
class FilterChip;

// Sets or changes the reminder of one checklist item: a one-time date and time, or a time of day
// repeated on chosen weekdays, with a snooze length, the alert sound and, for an existing
// reminder, whether it is armed. Saving gives the reminder; Cancel and Escape give nothing.
class ChecklistReminderDialog : public QDialog {
    Q_OBJECT
public:
    ChecklistReminderDialog(const QString& itemText, std::optional<ChecklistReminder> existing,
                            QWidget* parent = nullptr);

    // The ISO weekdays of the seven chips, starting with the locale's first day of the week.
    static QList<int> weekdayOrder(const QLocale& locale);
    // The chip label of an ISO weekday in a UI language, with the fallbacks for languages the
    // date data does not know ("arz" reads as "ar", any other as "en").
    static QString weekdayLabel(const QString& language, int isoWeekday);

    // The state the dialog edits.
    const QDateTime& first() const { return m_first; }
    QDate date() const { return m_date; }
    QTime time() const { return m_time; }
    const std::set<int>& weekdays() const { return m_weekdays; }
    int snooze() const { return m_snooze; }
    bool sound() const { return m_sound; }
    bool reminderEnabled() const { return m_enabled; }
    bool pastTimeWarning() const { return m_warning; }
    // What Save returned, once it did.
    const std::optional<ChecklistReminder>& result() const { return m_result; }

    // What the pickers and controls set.
    void setDate(QDate date);
    void setTime(QTime time);
    void setWeekday(int isoWeekday, bool chosen);
    void setSnooze(int minutes);
    void setReminderEnabled(bool enabled);
    // Closes with the reminder, or sets the past-time warning and stays open.
    void save();

    QPushButton* timeButton() const { return m_timeButton; }
    QPushButton* dateButton() const { return m_dateButton; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    // Null for a new reminder.
    AppSwitch* enabledSwitch() const { return m_enabledSwitch; }
    // Null where reminders play no sound.
    AppSwitch* soundSwitch() const { return m_soundSwitch; }
    const QList<FilterChip*>& chips() const { return m_chips; }
    const QList<int>& chipWeekdays() const { return m_chipWeekdays; }
    QComboBox* snoozeChooser() const { return m_snoozeChooser; }
    QLabel* warningLine() const { return m_warningLine; }
    QScrollArea* bodyScroll() const { return m_scroll; }

private:
    QCoro::Task<> chooseTime();
    QCoro::Task<> chooseDate();
    void refresh();

    QTimeZone m_zone;
    QDateTime m_first;
    QDate m_date;
    QTime m_time;
    std::set<int> m_weekdays;
    int m_snooze = 9;
    bool m_sound = true;
    bool m_enabled = true;
    bool m_warning = false;
    std::optional<ChecklistReminder> m_result;
    bool m_use24Hour = true;

    QPushButton* m_timeButton;
    QPushButton* m_dateButton;
    QPushButton* m_save;
    QPushButton* m_cancel;
    AppSwitch* m_enabledSwitch = nullptr;
    AppSwitch* m_soundSwitch = nullptr;
    QList<FilterChip*> m_chips;
    QList<int> m_chipWeekdays;
    QComboBox* m_snoozeChooser;
    QLabel* m_warningLine;
    QScrollArea* m_scroll;
};

// Opens the reminder dialog for an item (none for a new one made with `text`) and stores what it
// returns through the controller, then reports "saved" or the failure while the context lives.
QCoro::Task<> editChecklistReminder(QWidget* context, DashboardController* controller, QString text,
                                    std::optional<ChecklistItem> item);

} // namespace velk
