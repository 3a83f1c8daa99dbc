#pragma once

#include "features/toolbox/application/tool_inputs.h"
#include "features/toolbox/domain/dashboard_tool.h"

#include <QWidget>

#include <memory>

namespace velk {

class AppLifecycle;
class PreferencesStore;

// Hosts the compass and the level on a card and on the full page. It follows whether its view is
// shown and the application is in the foreground, and stops any sensor reading when either ends.
// On the desktop no motion sensor is read: the compass works from typed coordinates, the level
// from typed rises and distance.
class DeviceToolContent : public QWidget {
    Q_OBJECT
public:
    // The level's records live in the application's preferences unless a store is given.
    DeviceToolContent(DashboardTool tool, bool expanded, ToolInputs::Compass compass, ToolInputs::Level level,
                      bool autoMeasure, QWidget* parent = nullptr,
                      std::shared_ptr<PreferencesStore> preferences = {});
    ~DeviceToolContent() override;

    QWidget* content() const { return m_content; }
    bool visibleState() const { return m_visible; }
    bool foreground() const { return m_foreground; }
    bool autoMeasure() const { return m_autoMeasure; }
    // Sensor reads started so far; always none on the desktop.
    int readingsStarted() const { return m_readingsStarted; }
    void setAutoMeasure(bool autoMeasure);
    void setLifecycle(AppLifecycle* lifecycle);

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
