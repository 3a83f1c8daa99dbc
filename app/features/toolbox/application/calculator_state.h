#pragma once

#include "core/time/clock.h"
#include "features/toolbox/application/calculator_history_store.h"
#include "features/toolbox/domain/calculation/calculator.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velk {

class DashboardRecord;

// The calculator's working state for the run: the last calculation, the angle unit, Ans and the
// memory. Calculations that give a value go to the stored history.
class CalculatorState {
public:
    // What evaluateCalculator gave: exactly one of error and value is set.
    using Calculation = CalculatorResult;

    // `random` is the calculator's rand(): numbers from 0 up to but excluding 1; the system's
    // generator when none is given.
    CalculatorState(DashboardRecord& record, std::shared_ptr<CalculatorHistoryStore> history,
                    std::shared_ptr<const Clock> clock, std::function<double()> random,
                    std::function<void()> notify);

    const std::optional<QString>& calculatedExpression() const { return m_calculatedExpression; }
    const std::optional<Calculation>& calculation() const { return m_calculation; }
    CalculatorAngle calculatorAngle() const { return m_calculatorAngle; }
    std::optional<double> calculatorAnswer() const { return m_calculatorAnswer; }
    std::optional<double> calculatorMemory() const { return m_calculatorMemory; }
    QCoro::Task<> calculate(QString expression);
    std::optional<double> previewCalculation(const QString& expression) const;
    std::optional<Calculation> calculationFor(const QString& expression) const;
    void invalidateCalculation();
    void setCalculatorAngle(CalculatorAngle angle);
    void recallCalculation(const CalculatorHistoryEntry& entry);
    bool addToCalculatorMemory(double x);
    void clearCalculatorMemory();
    // The history the calculations are written to; its write queue is shared with the history page.
    std::shared_ptr<CalculatorHistoryStore> calculatorHistory() const { return m_history; }

private:
    DashboardRecord& m_record;
    std::shared_ptr<CalculatorHistoryStore> m_history;
    std::shared_ptr<const Clock> m_clock;
    std::function<double()> m_random;
    std::function<void()> m_notify;

    std::optional<QString> m_calculatedExpression;
    std::optional<Calculation> m_calculation;
    CalculatorAngle m_calculatorAngle = CalculatorAngle::degrees;
    std::optional<double> m_calculatorAnswer;
    std::optional<double> m_calculatorMemory;
};

} // namespace velk
