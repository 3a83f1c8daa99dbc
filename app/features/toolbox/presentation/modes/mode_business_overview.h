#pragma once

#include "features/environment/domain/dashboard_location.h"
#include "features/toolbox/presentation/clock/local_clock.h"
#include "features/toolbox/presentation/environment/weather_source_links.h"
#include "features/toolbox/presentation/shared/mode_panel.h"

#include <QBoxLayout>
#include <QPointer>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

namespace velk {

class AppLocalizations;
class BusinessForecast;
class DashboardController;
class ToolReadout;

// The office mode's lead panel: the local clock of the user's place with its date, offset, work
// status and office hours, the next open task, reminder and countdown, the place's coordinates
// and a three-day weather strip. Rebuilt from the controller on every change and on each minute
// while shown in the foreground (its clock shows hours and minutes, so it wakes only when they
// change).
class ModeBusinessOverview : public ModePanel {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds tick{60'000};

    ModeBusinessOverview(DashboardController* controller, bool wide, std::function<void()> addTask,
                         QWidget* parent = nullptr);

    // The title: the place label ("Near …" for a device fix), its country, or only its time zone.
    static QString placeSummary(const AppLocalizations& texts,
                                const std::optional<DashboardLocation>& location);

    // The task box's countdown line: only for a running countdown with a description; a countdown
    // to a set instant shows that time in the region, with its date when it is not today there.
    struct CountdownLine {
        QString label;
        QString text;
    };
    static std::optional<CountdownLine> countdownLine(const AppLocalizations& texts,
                                                      const std::optional<Instant>& endsAt, bool target,
                                                      const std::optional<QString>& description,
                                                      const LocalClock::Reading& reading);

    bool wide() const { return m_wide; }
    // Whether the clock and the task box stand side by side now (wide, and room for both).
    bool pairSideBySide() const { return m_pair && m_pair->direction() == QBoxLayout::LeftToRight; }
    bool hasAddTask() const { return bool(m_addTask); }
    // Where the weather credit opens its page; the overview draws again with it.
    void setOpenWebsite(WeatherSourceLinks::OpenWebsite openWebsite);
    LocalClock* clock() const { return m_clock; }
    QToolButton* settingsButton() const { return m_settings; }
    QLabel* clockLabel() const { return m_clockLabel; }
    ToolReadout* timeReadout() const { return m_time; }
    QLabel* dateLine() const { return m_date; }
    QLabel* statusLine() const { return m_status; }
    QLabel* hoursLine() const { return m_hours; }
    QWidget* taskBox() const { return m_taskBox; }
    QLabel* taskLine() const { return m_task; }
    QPushButton* addTaskButton() const { return m_add; }
    QLabel* reminderLine() const { return m_reminder; }
    QLabel* countdownLabel() const { return m_countdownLabel; }
    QLabel* countdownLine() const { return m_countdown; }
    QWidget* coordinates() const { return m_coordinates; }
    BusinessForecast* forecast() const { return m_forecast; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onControllerChanged();
    void placePair();
    void rebuild();
    QWidget* buildClock(QWidget* parent);
    QWidget* buildTaskBox(QWidget* parent);
    QWidget* buildCoordinates(QWidget* parent, const DashboardLocation& location);

    QPointer<DashboardController> m_controller;
    bool m_wide;
    std::function<void()> m_addTask;
    WeatherSourceLinks::OpenWebsite m_openWebsite;
    QToolButton* m_settings = nullptr;
    LocalClock* m_clock = nullptr;
    QWidget* m_sections = nullptr;
    QWidget* m_content = nullptr;
    QBoxLayout* m_pair = nullptr;

    QLabel* m_clockLabel = nullptr;
    ToolReadout* m_time = nullptr;
    QLabel* m_date = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_hours = nullptr;
    QWidget* m_taskBox = nullptr;
    QLabel* m_task = nullptr;
    QPushButton* m_add = nullptr;
    QLabel* m_reminder = nullptr;
    QLabel* m_countdownLabel = nullptr;
    QLabel* m_countdown = nullptr;
    QWidget* m_coordinates = nullptr;
    BusinessForecast* m_forecast = nullptr;
};

} // namespace velk
