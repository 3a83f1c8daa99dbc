#pragma once

#include "core/system/observable_value.h"
#include "features/toolbox/application/dashboard_controller_services.h"
#include "features/toolbox/domain/dashboard_tool.h"

#include <QCoroTask>
#include <QObject>

#include <memory>
#include <optional>

namespace velk {

class CalculatorState;
class ConverterState;
class CountdownState;
class DashboardLocationTracker;
class DashboardRecord;
class DateRangeState;
class DiceState;
class StopwatchState;

// The toolbox's one holder of shared state, by concern: the saved record (order, modes, use,
// library, clocks), location and environment, and each instrument's working state for the run.
// Screens take the concern they use, change it only through its operations and refresh on
// changed(), which is emitted on every visible change of any of them.
class DashboardController : public QObject {
    Q_OBJECT
public:
    explicit DashboardController(DashboardControllerServices services, QObject* parent = nullptr);
    ~DashboardController() override;

    DashboardRecord& record() { return *m_record; }
    const DashboardRecord& record() const { return *m_record; }
    DashboardLocationTracker& location() { return *m_location; }
    const DashboardLocationTracker& location() const { return *m_location; }
    CalculatorState& calculator() { return *m_calculator; }
    const CalculatorState& calculator() const { return *m_calculator; }
    ConverterState& converter() { return *m_converter; }
    const ConverterState& converter() const { return *m_converter; }
    DateRangeState& dates() { return *m_dates; }
    const DateRangeState& dates() const { return *m_dates; }
    DiceState& dice() { return *m_dice; }
    const DiceState& dice() const { return *m_dice; }
    CountdownState& countdown() { return *m_countdown; }
    const CountdownState& countdown() const { return *m_countdown; }
    StopwatchState& stopwatch() { return *m_stopwatch; }
    const StopwatchState& stopwatch() const { return *m_stopwatch; }

    // The tool that the picker asks the dashboard to reveal.
    ObservableValue<std::optional<DashboardTool>>* selectedTool() const { return m_selectedTool; }

    // Reads the record once; following the location starts after it when the user chose it.
    QCoro::Task<> load();
    void dispose();
    bool disposed() const;

signals:
    void changed();

private:
    void notify();

    // The record first: every other concern refers to it, so it goes last.
    std::unique_ptr<DashboardRecord> m_record;
    std::unique_ptr<DashboardLocationTracker> m_location;
    std::unique_ptr<CalculatorState> m_calculator;
    std::unique_ptr<ConverterState> m_converter;
    std::unique_ptr<DateRangeState> m_dates;
    std::unique_ptr<DiceState> m_dice;
    std::unique_ptr<CountdownState> m_countdown;
    std::unique_ptr<StopwatchState> m_stopwatch;
    ObservableValue<std::optional<DashboardTool>>* m_selectedTool;
};

} // namespace velk
