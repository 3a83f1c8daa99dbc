#pragma once

#include "features/environment/domain/dashboard_environment.h"
#include "features/toolbox/domain/clock/clock_region.h"
#include "features/toolbox/presentation/environment/weather_source_links.h"

#include <QList>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace velk {

// The office overview's weather strip: the current temperature and weather, the forecast days
// from the region's today on (at most three) and when the forecast was made.
class BusinessForecast : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxDays = 3;

    BusinessForecast(const DashboardEnvironment& environment, const ClockRegion& region,
                     const WallTime& regionalTime, bool busy, std::function<void()> update,
                     WeatherSourceLinks::OpenWebsite openWebsite = {}, QWidget* parent = nullptr);

    // The days shown: those not before the region's date, in order, at most three.
    static QList<DashboardForecastDay> shownDays(const DashboardEnvironment& environment,
                                                 const WallTime& regionalTime);

    QToolButton* updateButton() const { return m_update; }
    QLabel* summaryLine() const { return m_summary; }
    QLabel* messageLine() const { return m_message; }
    QList<QWidget*> dayColumns() const { return m_days; }
    QLabel* updatedLine() const { return m_updated; }
    // The forecast service's credit, when there are days or a summary to credit.
    WeatherSourceLinks* credits() const { return m_credits; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QToolButton* m_update;
    QLabel* m_summary;
    QLabel* m_message = nullptr;
    QList<QWidget*> m_days;
    QLabel* m_updated = nullptr;
    WeatherSourceLinks* m_credits = nullptr;
};

} // namespace velk
