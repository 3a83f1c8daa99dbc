#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QPushButton;

namespace velk {

class DashboardController;
class TextModel;

// The office mode's row under the quick note: the note's lines into the checklist, the note as a
// scheduled checklist task, or the note as the countdown's description with a length read from it.
class ModeNoteActions : public QWidget {
    Q_OBJECT
public:
    using Duration = std::chrono::microseconds;
    // Asks the user for a countdown length starting at the suggestion; none when cancelled.
    using DurationChooser =
        std::function<QCoro::Task<std::optional<Duration>>(QWidget* context, Duration suggested)>;

    // Lines and line length the checklist takes from one note.
    static constexpr int maxLines = 50;
    static constexpr int maxLineLength = 300;

    ModeNoteActions(DashboardController* controller, TextModel* note, DurationChooser chooseDuration,
                    QWidget* parent = nullptr);

    QPushButton* checklistButton() const { return m_checklist; }
    QPushButton* scheduleButton() const { return m_schedule; }
    QPushButton* countdownButton() const { return m_countdown; }
    bool busy() const { return m_busy; }

    QCoro::Task<> addChecklist();
    QCoro::Task<> scheduleTask();
    QCoro::Task<> handoffCountdown();

private:
    QString trimmedNote() const;
    void setBusy(bool busy);
    void refresh();

    QPointer<DashboardController> m_controller;
    QPointer<TextModel> m_note;
    DurationChooser m_chooseDuration;
    bool m_busy = false;
    QPushButton* m_checklist;
    QPushButton* m_schedule;
    QPushButton* m_countdown;
};

} // namespace velk
