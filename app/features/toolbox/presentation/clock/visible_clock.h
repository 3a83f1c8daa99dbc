#pragma once

#include "features/toolbox/application/clock/visible_clock_ticker.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace velk {

class AppLifecycle;

// A view whose content shows a time that moves on by itself (clocks, the countdown, the
// stopwatch). The content is made once with the ticker and redraws on its nowChanged(); the timer
// runs only while this view is shown, the application is in the foreground and ticking is enabled.
class VisibleClock : public QWidget {
    Q_OBJECT
public:
    using Builder = std::function<QWidget*(QWidget* parent, VisibleClockTicker* ticker)>;

    VisibleClock(Builder builder, VisibleClockTicker::Interval interval, bool enabled,
                 std::optional<Instant> stopAt = std::nullopt, QWidget* parent = nullptr);

    VisibleClockTicker* ticker() const { return m_ticker; }
    QWidget* content() const { return m_content; }

    // Same values keep the timer and its phase.
    void configure(VisibleClockTicker::Interval interval, bool enabled, std::optional<Instant> stopAt);
    // The lifecycle to follow; by default the application root's, found when first shown.
    void setLifecycle(AppLifecycle* lifecycle);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void findLifecycle();
    void syncVisibility();

    VisibleClockTicker* m_ticker;
    QWidget* m_content;
    QPointer<AppLifecycle> m_lifecycle;
    QMetaObject::Connection m_lifecycleConnection;
    bool m_lifecycleGiven = false;
};

} // namespace velk
