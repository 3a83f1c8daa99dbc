#pragma once

#include "features/toolbox/application/tool_inputs.h"
#include "features/toolbox/domain/dashboard_tool.h"

#include <QWidget>

#include <functional>

namespace velk {

class AppLifecycle;

// Hosts the compass and the level on a card and on the full page. It follows whether its view is
// shown and the application is in the foreground, and stops any sensor reading when either ends.
// On the desktop no motion sensor is read: the compass works from typed coordinates, the level
// from typed rises and distance.
class DeviceToolContent : public QWidget {
    Q_OBJECT
public:
    // The device instruments' views, made with the values the instruments take.
    using CompassView = std::function<QWidget*(const ToolInputs::Compass& compass, bool expanded, QWidget* parent)>;
    using LevelView = std::function<QWidget*(const ToolInputs::Level& level, bool expanded, QWidget* parent)>;

    DeviceToolContent(DashboardTool tool, bool expanded, ToolInputs::Compass compass, ToolInputs::Level level,
                      bool autoMeasure, QWidget* parent = nullptr);
    ~DeviceToolContent() override;

    QWidget* content() const { return m_content; }
    bool visibleState() const { return m_visible; }
    bool foreground() const { return m_foreground; }
    bool autoMeasure() const { return m_autoMeasure; }
    // Sensor reads started so far; always none on the desktop.
    int readingsStarted() const { return m_readingsStarted; }
    void setAutoMeasure(bool autoMeasure);
    void setLifecycle(AppLifecycle* lifecycle);

    // Where the two views come from, once the device instruments provide them; until then the
    // host shows the plain "not available yet" view.
    static void setViews(CompassView compass, LevelView level);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void sync();
    void stop();

    DashboardTool m_tool;
    bool m_autoMeasure;
    QWidget* m_content = nullptr;
    bool m_visible = false;
    bool m_foreground = true;
    int m_readingsStarted = 0;
    QMetaObject::Connection m_lifecycleConnection;
};

} // namespace velk
