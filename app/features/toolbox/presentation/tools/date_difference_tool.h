#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>

class QBoxLayout;
class QPushButton;

namespace velk {

class DashboardController;
class TimerHandle;
class ToolInputs;
class ToolResult;
namespace toolparts {
class FitLine;
}

// The date difference: calendar days from a start date to an end date, and a way to count down
// to the end date. On a card only the two dates; the count and its actions on the full page.
class DateDifferenceTool : public QWidget {
    Q_OBJECT
public:
    DateDifferenceTool(DashboardController* controller, ToolInputs* inputs, bool expanded,
                       QWidget* parent = nullptr);
    ~DateDifferenceTool() override;

    QPushButton* startButton() const { return m_startButton; }
    QPushButton* endButton() const { return m_endButton; }
    // "30 Days" (full page only).
    QString countText() const;
    ToolResult* resultBar() const { return m_result; }
    QPushButton* countdownButton() const { return m_countdown; }
    bool sideBySide() const;

    // Runs the picker for one of the dates (what pressing its button does).
    QCoro::Task<> choose(bool start);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void restyle();
    void useInCountdown();
    void placeButtons();
    // Refreshes again at the next local midnight: today's dates and "Use in countdown" follow it.
    void watchForTheNextDay();

    QPointer<DashboardController> m_controller;
    QPointer<ToolInputs> m_inputs;
    bool m_expanded;
    QBoxLayout* m_buttonRow;
    QPushButton* m_startButton;
    QPushButton* m_endButton;
    toolparts::FitLine* m_count = nullptr;
    ToolResult* m_result = nullptr;
    QPushButton* m_countdown = nullptr;
    std::unique_ptr<TimerHandle> m_nextDay;
};

} // namespace velk
