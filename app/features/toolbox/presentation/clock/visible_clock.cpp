/*
 * Hosts content built around a ticker and switches that ticker by two independent conditions:
 * whether the widget is visible and whether the application is in the foreground. Show and hide
 * events feed the first, the connected lifecycle the second. Showing also looks up the lifecycle,
 * unless a caller has set one.
 */
#include "features/toolbox/presentation/clock/visible_clock.h"

#include "core/app_services/app_lifecycle.h"
#include "features/toolbox/application/clock/clock_services.h"

#include <QVBoxLayout>

namespace velk {

VisibleClock::VisibleClock(Builder builder, VisibleClockTicker::Interval interval, bool enabled,
                           std::optional<Instant> stopAt, QWidget* parent)
    : QWidget(parent)
{
    const ClockServices& services = ClockServices::current();
    m_ticker = new VisibleClockTicker(services.clock, services.timers, this);
    // The ticker is configured before the builder runs, so content may read it while being built.
    // A builder may return null, which leaves the view empty.
    m_ticker->configure(interval, enabled, std::move(stopAt));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_content = builder(this, m_ticker);
    if (m_content)
        layout->addWidget(m_content);
}

void VisibleClock::configure(VisibleClockTicker::Interval interval, bool enabled,
                             std::optional<Instant> stopAt)
{
    m_ticker->configure(interval, enabled, std::move(stopAt));
}

void VisibleClock::setLifecycle(AppLifecycle* lifecycle)
{
    m_lifecycleGiven = true;
    // Dropping the old connection first keeps a former lifecycle from still driving the ticker.
    disconnect(m_lifecycleConnection);
    m_lifecycle = lifecycle;
    if (lifecycle) {
        m_lifecycleConnection =
            connect(lifecycle, &AppLifecycle::changed, this, [this](AppLifecycleState state) {
                m_ticker->setResumed(AppLifecycle::isForeground(state));
            });
        // The signal reports only later changes, so the present state is applied by hand.
        m_ticker->setResumed(lifecycle->isForeground());
    } else {
        // With no lifecycle to follow, the foreground condition counts as met.
        m_ticker->setResumed(true);
    }
}

void VisibleClock::findLifecycle()
{
    if (m_lifecycleGiven)
        return;
    if (AppLifecycle* lifecycle = AppLifecycle::of(this)) {
        if (lifecycle != m_lifecycle)
            setLifecycle(lifecycle);
        m_lifecycleGiven = false; // keep looking if the view moves to another root
    }
}

void VisibleClock::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    findLifecycle();
    syncVisibility();
}

void VisibleClock::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    syncVisibility();
}

void VisibleClock::syncVisibility()
{
    // Hidden covers every way the view leaves the screen: its page covered, its destination
    // switched away, its card scrolled out of a collapsed section.
    m_ticker->setTickersEnabled(isVisible());
}

} // namespace velk
