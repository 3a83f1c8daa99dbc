#pragma once

#include <QCoroTask>
#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

namespace velk {

class AppHeading;

// The dialog of a due checklist reminder. It computes nothing: it hands the answer (snooze or
// stop) to the acknowledge callback and closes when the callback reports it stored. Escape, the
// back action and a click outside do not close it. After a failed store the user may also close
// it without an answer, so a record that cannot be saved never locks the window; the reminder
// then stays armed.
class ChecklistReminderAlert : public QDialog {
    Q_OBJECT
public:
    // Snooze true, stop false; answers whether the answer was stored.
    using Acknowledge = std::function<QCoro::Task<bool>(bool snooze)>;
    // Result codes: Accepted after a stored answer, this one after closing unanswered.
    static constexpr int ClosedUnanswered = 2;
    // Its width range on the window's dimmed layer.
    static constexpr int kMinWidth = 320;
    static constexpr int kMaxWidth = 520;

    ChecklistReminderAlert(const QString& itemText, bool snoozeOffered, Acknowledge acknowledge,
                           QWidget* parent = nullptr);

    bool busy() const { return m_busy; }
    bool failed() const { return m_failed; }
    QPushButton* snoozeButton() const { return m_snooze; }
    QPushButton* stopButton() const { return m_stop; }
    QPushButton* closeButton() const { return m_close; }

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void answer(bool snooze);
    void refresh();
    void retranslate();

    Acknowledge m_acknowledge;
    bool m_busy = false;
    bool m_failed = false;
    bool m_closing = false;
    AppHeading* m_title;
    QLabel* m_text;
    QLabel* m_failure;
    QPushButton* m_close;
    QPushButton* m_snooze = nullptr;
    QPushButton* m_stop;
};

} // namespace velk
