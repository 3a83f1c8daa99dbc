#pragma once

#include "core/widgets/eliding_combo_box.h"
#include "features/toolbox/domain/dashboard_profile.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <chrono>

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace velk {

class DashboardController;
class ElidedLabel;
class ToolReadout;
class VisibleClock;

// "04:59", or "1:05:09" from an hour on; a started second counts as whole, so 0.4 s reads "00:01".
QString countdownText(std::chrono::microseconds left);
// A preset of the choice list: "5 Minutes", with the number before the word in the word's own
// reading order whatever the window's direction.
QString countdownPresetLabel(int minutes, const QString& word, Qt::LayoutDirection window);

// The countdown: a chosen duration counted down to zero, or a count down to a date chosen in the
// date difference tool. All its state is the controller's; the view shows it, ticking once a
// second while a countdown runs and the view is on screen.
class CountdownTool : public QWidget {
    Q_OBJECT
public:
    // The value of the choice list's entries: the target date, preset minutes, custom.
    static constexpr int targetEntry = 0;
    static constexpr int customEntry = -1;

    CountdownTool(DashboardController* controller, DashboardProfile profile, bool expanded, bool sideBySide,
                  QWidget* parent = nullptr);

    QString remainingText() const;
    bool showsFinished() const;
    QComboBox* choiceList() const { return m_choices; }
    // The values of the list's entries in order, and the selected one.
    QList<int> choiceValues() const;
    int selectedChoice() const;
    QPushButton* startButton() const { return m_start; }
    QToolButton* resetButton() const { return m_reset; }
    VisibleClock* clock() const { return m_clock; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void restyle();
    void choose(int index);
    QCoro::Task<> chooseCustom();

    QPointer<DashboardController> m_controller;
    bool m_expanded;
    bool m_sideBySide;
    bool m_officeStyle;
    VisibleClock* m_clock;
    ElidedLabel* m_description;
    ToolReadout* m_remaining;
    QLabel* m_finished;
    ElidingComboBox* m_choices;
    QPushButton* m_start;
    QToolButton* m_reset;
    QWidget* m_actions = nullptr;
    QList<int> m_values;
    bool m_running = false;
};

} // namespace velk
