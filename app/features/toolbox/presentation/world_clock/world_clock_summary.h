#pragma once

#include "features/environment/domain/dashboard_location.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace velk {

class LocalClock;

// The local clock tile of the dashboard overview: on each minute the place's time, its compact
// date and its work status go to the tile the overview supplies, which ticks inside this view.
class WorldClockSummary : public QWidget {
    Q_OBJECT
public:
    struct Reading {
        QString time;
        QString date;
        QString status;
        bool working = false;
        friend bool operator==(const Reading&, const Reading&) = default;
    };
    using TileBuilder = std::function<void(const Reading& reading)>;

    WorldClockSummary(std::optional<DashboardLocation> location, QWidget* tile, TileBuilder tileBuilder,
                      QWidget* parent = nullptr);

    void setLocation(std::optional<DashboardLocation> location);
    const Reading& reading() const { return m_reading; }
    LocalClock* clock() const { return m_clock; }
    // Shows the last reading again (after the tile's other inputs changed).
    void rebuild();

private:
    LocalClock* m_clock;
    TileBuilder m_tileBuilder;
    Reading m_reading;
};

} // namespace velk
