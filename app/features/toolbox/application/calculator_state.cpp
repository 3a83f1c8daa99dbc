/*
 * Evaluates expressions with the current angle unit and Ans, and keeps the last expression beside
 * its result so a screen can ask whether its text has already been worked out. A calculation
 * updates this state first and writes history last, while a preview reads the same inputs and
 * stores nothing.
 */
#include "features/toolbox/application/calculator_state.h"

#include "features/toolbox/application/dashboard_record.h"

#include <QRandomGenerator>

#include <cmath>

namespace velk {

CalculatorState::CalculatorState(DashboardRecord& record, std::shared_ptr<CalculatorHistoryStore> history,
                                 std::shared_ptr<const Clock> clock, std::function<double()> random,
                                 std::function<void()> notify)
    : m_record(record), m_history(std::move(history)), m_clock(std::move(clock)), m_random(std::move(random)),
      m_notify(std::move(notify))
{
    if (!m_random)
        m_random = [] { return QRandomGenerator::global()->generateDouble(); };
}

QCoro::Task<> CalculatorState::calculate(QString expression)
{
    const CalculatorAngle angle = m_calculatorAngle;
    const CalculatorResult result = evaluateCalculator(expression, angle, m_calculatorAnswer, m_random);
    // A failed result is kept as well, so calculationFor can hand back its error, while Ans stays
    // at the last value.
    m_calculatedExpression = expression;
    m_calculation = result;
    if (result.value)
        m_calculatorAnswer = result.value;
    m_record.recordUse(DashboardTool::calculator);
    if (!result.value)
        co_return;
    CalculatorHistoryEntry entry{expression, *result.value, angle, m_clock->now().toUtc()};
    // The local copy keeps the store alive while the write is awaited; no member is touched after
    // that.
    const auto history = m_history;
    auto addTask = history->add(std::move(entry));
    co_await addTask;
}

std::optional<double> CalculatorState::previewCalculation(const QString& expression) const
{
    // The empty generator means a preview draws no number from m_random.
    const CalculatorResult result = evaluateCalculator(expression, m_calculatorAngle, m_calculatorAnswer, {});
    if (result.error)
        return std::nullopt;
    return result.value;
}

std::optional<CalculatorState::Calculation> CalculatorState::calculationFor(const QString& expression) const
{
    if (m_calculatedExpression && *m_calculatedExpression == expression)
        return m_calculation;
    return std::nullopt;
}

void CalculatorState::invalidateCalculation()
{
    m_calculatedExpression.reset();
    m_calculation.reset();
}

void CalculatorState::setCalculatorAngle(CalculatorAngle angle)
{
    // A result holds for one unit only: the sine of 90 is 1 in degrees but about 0.894 in radians.
    invalidateCalculation();
    m_calculatorAngle = angle;
    m_notify();
}

void CalculatorState::recallCalculation(const CalculatorHistoryEntry& entry)
{
    m_calculatedExpression = entry.expression;
    // The stored value is taken without evaluating again, so a recalled random result stays the
    // same.
    m_calculation = Calculation{std::nullopt, entry.value};
    m_calculatorAngle = entry.angle;
    m_calculatorAnswer = entry.value;
    m_notify();
}

bool CalculatorState::addToCalculatorMemory(double x)
{
    // An empty memory counts as 0. A sum that overflows, such as 1e308 + 1e308, is refused and the
    // old memory stays.
    const double sum = m_calculatorMemory.value_or(0.0) + x;
    if (!std::isfinite(sum))
        return false;
    m_calculatorMemory = sum;
    m_notify();
    return true;
}

void CalculatorState::clearCalculatorMemory()
{
    m_calculatorMemory.reset();
    m_notify();
}

} // namespace velk
