// The instruments' working state kept by DashboardController for the run.
#include "features/toolbox/application/dashboard_controller.h"

#include <cmath>

namespace velk {

// ---------------------------------------------------------------- calculator

QCoro::Task<> DashboardController::calculate(QString expression)
{
    // Copied once, so the history entry names the unit the value was computed in.
    const CalculatorAngle angle = m_calculatorAngle;
    // The previous Ans goes in before it is replaced: with Ans at 4, adding 1 to it gives 5, and 5
    // is what the next calculation sees.
    const CalculatorResult result =
        evaluateCalculator(expression, angle, m_calculatorAnswer, m_services.random);
    m_calculatedExpression = expression;
    m_calculation = result;
    if (result.value)
        m_calculatorAnswer = result.value;
    recordUse(DashboardTool::calculator);
    if (!result.value)
        co_return;
    // The value, Ans and recorded use are already in place here, so a failed history write reaches
    // the caller without undoing them.
    CalculatorHistoryEntry entry{expression, *result.value, angle, m_services.clock->now().toUtc()};
    const auto history = m_services.calculatorHistory;
    auto addTask = history->add(std::move(entry));
    co_await addTask;
}

std::optional<double> DashboardController::previewCalculation(const QString& expression) const
{
    // Without a generator and without storing anything, this can run on each edit of the text and
    // leave Ans alone.
    const CalculatorResult result = evaluateCalculator(expression, m_calculatorAngle, m_calculatorAnswer, {});
    if (result.error)
        return std::nullopt;
    return result.value;
}

std::optional<DashboardController::Calculation>
DashboardController::calculationFor(const QString& expression) const
{
    // The text must match exactly; an added space is enough to get no result.
    if (m_calculatedExpression && *m_calculatedExpression == expression)
        return m_calculation;
    return std::nullopt;
}

void DashboardController::invalidateCalculation()
{
    // Both go together, so no result is left without the expression it belongs to. There is no
    // notification here; the caller sends one if it needs it.
    m_calculatedExpression.reset();
    m_calculation.reset();
}

void DashboardController::setCalculatorAngle(CalculatorAngle angle)
{
    invalidateCalculation();
    m_calculatorAngle = angle;
    notify();
}

void DashboardController::recallCalculation(const CalculatorHistoryEntry& entry)
{
    m_calculatedExpression = entry.expression;
    // The empty first member says there was no error. Angle and Ans are restored too, so the next
    // calculation continues from the entry.
    m_calculation = Calculation{std::nullopt, entry.value};
    m_calculatorAngle = entry.angle;
    m_calculatorAnswer = entry.value;
    notify();
}

bool DashboardController::addToCalculatorMemory(double x)
{
    const double sum = m_calculatorMemory.value_or(0.0) + x;
    // Checked before storing, so the memory never becomes infinite or NaN; false tells the caller
    // that nothing changed.
    if (!std::isfinite(sum))
        return false;
    m_calculatorMemory = sum;
    notify();
    return true;
}

void DashboardController::clearCalculatorMemory()
{
    m_calculatorMemory.reset();
    notify();
}

// ---------------------------------------------------------------- converter and dates

void DashboardController::setLengthUnits(LengthUnit from, LengthUnit to)
{
    m_lengthFrom = from;
    m_lengthTo = to;
    recordUse(DashboardTool::converter);
}

void DashboardController::setDates(const Instant& start, const Instant& end)
{
    m_startDate = start;
    m_endDate = end;
    recordUse(DashboardTool::dateDifference);
}

// ---------------------------------------------------------------- dice

void DashboardController::roll(std::optional<DiceSetup> setup)
{
    // Before the record is loaded, or with the dice turned off, a roll leaves setup, list and
    // count untouched.
    if (!m_loaded || !isToolEnabled(DashboardTool::dice))
        return;
    if (setup)
        m_diceSetup = *setup;
    QList<DiceRoll> rolls{m_diceSetup.roll(*m_services.secureRandom)};
    // The new roll goes ahead of the nine latest, so the list holds at most ten, newest first. The
    // count below goes on rising: after twelve rolls it has grown by twelve while ten are listed.
    rolls.append(m_diceRolls.mid(0, 9));
    m_diceRolls = rolls;
    ++m_diceRollCount;
    recordUse(DashboardTool::dice);
}

void DashboardController::configureDice(const DiceSetup& setup)
{
    m_diceSetup = setup;
    notify();
}

// ---------------------------------------------------------------- countdown

DashboardController::Duration DashboardController::timeRemaining(const Instant& at) const
{
    // The end instant decides while running, the saved remainder otherwise. Two seconds past the
    // end the difference is -2 s, which is returned as zero.
    const Duration left = m_timerEndsAt ? Duration(m_timerEndsAt->microsecondsSince(at)) : m_timerRemaining;
    return left < Duration::zero() ? Duration::zero() : left;
}

void DashboardController::setTimer(Duration duration, std::optional<QString> description)
{
    m_timerDuration = duration;
    // Cleared before resetTimer, which would otherwise take the remaining time from the old
    // target.
    m_countdownTarget.reset();
    m_timerDescription = std::move(description);
    resetTimer();
}

void DashboardController::prepareCountdownTo(const Instant& target)
{
    m_countdownTarget = target;
    m_timerDescription.reset();
    resetTimer();
}

void DashboardController::resetTimer()
{
    m_timerEndsAt.reset();
    if (m_countdownTarget) {
        // Measured from now, so a target already passed leaves zero rather than a negative time.
        const Duration left(m_countdownTarget->microsecondsSince(now()));
        m_timerRemaining = left < Duration::zero() ? Duration::zero() : left;
    } else {
        m_timerRemaining = m_timerDuration;
    }
    notify();
}

void DashboardController::toggleTimer()
{
    const Instant at = now();
    const Duration left = timeRemaining(at);
    const Duration oneMicrosecond(1);
    // Pausing saves the time left before dropping the end instant: stopped at 10:03 with an end at
    // 10:05, it keeps two minutes.
    if (m_timerEndsAt && left >= oneMicrosecond) {
        m_timerRemaining = left;
        m_timerEndsAt.reset();
        notify();
        return;
    }
    if (!m_countdownTarget) {
        const Duration run = left < oneMicrosecond ? m_timerDuration : left;
        m_timerEndsAt = at.addMicroseconds(run.count());
    } else {
        // A target that is now or in the past cannot be started, and the attempt is not recorded
        // as a use.
        if (!(at < *m_countdownTarget))
            return;
        m_timerEndsAt = *m_countdownTarget;
    }
    recordUse(DashboardTool::countdown);
}

// ---------------------------------------------------------------- stopwatch

bool DashboardController::stopwatchRunning() const
{
    return m_stopwatch.running();
}

DashboardController::Duration DashboardController::stopwatchElapsed() const
{
    return m_stopwatch.elapsed();
}

bool DashboardController::hasStoppedStopwatchSession() const
{
    // The session flag tells a stopped stopwatch from one that was never started or has been
    // reset.
    return m_stopwatchSession && !m_stopwatch.running();
}

void DashboardController::toggleStopwatch()
{
    if (m_stopwatch.running()) {
        m_stopwatch.stop();
    } else {
        // Stopping leaves this set, so a stopped session can be resumed with its laps.
        m_stopwatchSession = true;
        m_stopwatch.start();
    }
    recordUse(DashboardTool::stopwatch);
}

void DashboardController::addLap()
{
    if (!m_stopwatch.running())
        return;
    // Laps are kept newest first, so the first one holds the previous total. A lap taken at 50 s
    // after one at 30 s is made from 50 and 30; the first lap is made from its time and zero.
    const Duration previous = m_stopwatchLaps.isEmpty() ? Duration::zero() : m_stopwatchLaps.first().total();
    m_stopwatchLaps.prepend(StopwatchLap(m_stopwatch.elapsed(), previous));
    notify();
}

void DashboardController::disposeLaps()
{
    // A lap's note lives as long as a screen still holds a copy of the lap; the list lets go.
    m_stopwatchLaps.clear();
}

void DashboardController::resetStopwatch()
{
    m_stopwatch.reset();
    // Cleared along with the time and the laps before the single notification, so listeners see
    // the whole reset at once.
    m_stopwatchSession = false;
    disposeLaps();
    notify();
}

void DashboardController::clearStopwatchHistory()
{
    // Laps of a running stopwatch cannot be cleared here. The elapsed time and the session stay,
    // unlike in a reset.
    if (m_stopwatch.running() || m_stopwatchLaps.isEmpty())
        return;
    disposeLaps();
    notify();
}

// ---------------------------------------------------------------- world clock

void DashboardController::setClockCity(int index, WorldClockCity city)
{
    // With three zones, indexes 0 to 2 are accepted; others are ignored, as is any call before the
    // record is loaded.
    if (!m_loaded || index < 0 || index >= m_clockZones.size())
        return;
    // Choosing the city already shown is not counted as a use.
    if (m_clockZones.at(index) == city)
        return;
    QList<WorldClockCity> zones = m_clockZones;
    zones[index] = city;
    m_clockZones = zones;
    recordUse(DashboardTool::worldClock);
}

} // namespace velk
