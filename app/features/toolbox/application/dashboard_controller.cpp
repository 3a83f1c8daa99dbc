/*
 * Builds the record and the instrument states around it, and joins their notifications into one
 * changed() signal. Disposal ends in a fixed order that starts with the record, because the
 * record's disposed flag is what silences notify() and makes a second dispose() return at once.
 */
#include "features/toolbox/application/dashboard_controller.h"

#include "features/toolbox/application/calculator_state.h"
#include "features/toolbox/application/converter_state.h"
#include "features/toolbox/application/countdown_state.h"
#include "features/toolbox/application/dashboard_location_tracker.h"
#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/application/date_range_state.h"
#include "features/toolbox/application/dice_state.h"
#include "features/toolbox/application/stopwatch_state.h"

namespace velk {

DashboardController::DashboardController(DashboardControllerServices services, QObject* parent)
    : QObject(parent),
      m_record(std::make_unique<DashboardRecord>(services.store, services.clock, [this] { notify(); })),
      m_location(std::make_unique<DashboardLocationTracker>(*m_record, services.environment)),
      m_calculator(std::make_unique<CalculatorState>(*m_record, services.calculatorHistory, services.clock,
                                                     services.random, [this] { notify(); })),
      m_converter(std::make_unique<ConverterState>(*m_record)),
      m_dates(std::make_unique<DateRangeState>(*m_record)),
      m_dice(std::make_unique<DiceState>(*m_record, services.secureRandom, [this] { notify(); })),
      m_countdown(std::make_unique<CountdownState>(*m_record, [this] { notify(); })),
      m_stopwatch(std::make_unique<StopwatchState>(*m_record, services.monotonic, [this] { notify(); })),
      m_selectedTool(new ObservableValue<std::optional<DashboardTool>>(std::nullopt, this))
{
    // A running stopwatch or countdown is in use, whatever its last recorded use.
    m_record->setInUse([this](DashboardTool tool, const Instant& at) {
        // Set once both states exist, since it reads them. The instant matters only to the
        // countdown, which stops being in use when its end is reached; the stopwatch counts until
        // it is stopped.
        return (tool == DashboardTool::stopwatch && m_stopwatch->stopwatchRunning()) ||
               (tool == DashboardTool::countdown && m_countdown->runningAt(at));
    });
}

DashboardController::~DashboardController()
{
    if (!disposed())
        dispose();
}

bool DashboardController::disposed() const
{
    return m_record->disposed();
}

void DashboardController::notify()
{
    // Work that finishes after disposal may still call this, and must not reach the screens.
    if (!m_record->disposed())
        emit changed();
}

QCoro::Task<> DashboardController::load()
{
    return m_record->load([location = m_location.get()] { location->trackLocation(); });
}

void DashboardController::dispose()
{
    if (disposed())
        return;
    // Goes first so that clearing the laps and stopping the location below emit no change.
    m_record->dispose();
    if (m_selectedTool) {
        // Deletion waits for the event loop, as a signal of this object may still be running;
        // selectedTool() gives null from here on.
        m_selectedTool->deleteLater();
        m_selectedTool = nullptr;
    }
    m_stopwatch->disposeLaps();
    m_location->stopLocation();
    // Drops every receiver of changed(), including those that outlive the controller.
    disconnect(this, &DashboardController::changed, nullptr, nullptr);
}

} // namespace velk
