/*
 * Puts either the compass or the level into one widget and keeps track of visibility, foreground
 * state and the auto-measure flag. Show and hide events, foreground changes and, for the compass,
 * a changed flag all end in sync(), which here only calls the empty stop(), so the tracked state
 * starts no reading.
 */
#include "features/toolbox/presentation/tools/device_tool_content.h"

#include "core/app_services/app_lifecycle.h"
#include "features/toolbox/presentation/compass/manual_compass_content.h"
#include "features/toolbox/presentation/level/level_content.h"

#include <QVBoxLayout>

namespace velk {

DeviceToolContent::DeviceToolContent(DashboardTool tool, bool expanded, ToolInputs::Compass compass,
                                     ToolInputs::Level level, bool autoMeasure, QWidget* parent,
                                     std::shared_ptr<PreferencesStore> preferences)
    : QWidget(parent), m_tool(tool), m_autoMeasure(autoMeasure)
{
    setObjectName(QStringLiteral("deviceTool"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Each tool other than the compass gets the level, and only the level takes the preferences
    // store.
    if (tool == DashboardTool::compass)
        m_content = new ManualCompassContent(compass, expanded, this);
    else
        m_content = new LevelContent(expanded, level, std::move(preferences), this);
    column->addWidget(m_content);
}

DeviceToolContent::~DeviceToolContent()
{
    stop();
}

void DeviceToolContent::setAutoMeasure(bool autoMeasure)
{
    if (autoMeasure == m_autoMeasure)
        return;
    m_autoMeasure = autoMeasure;
    if (m_tool == DashboardTool::compass)
        sync();
}

void DeviceToolContent::setLifecycle(AppLifecycle* lifecycle)
{
    // Dropped first, so that changing lifecycles leaves a single connection. Null only detaches
    // and keeps the last foreground value.
    disconnect(m_lifecycleConnection);
    if (!lifecycle)
        return;
    m_lifecycleConnection = connect(lifecycle, &AppLifecycle::changed, this, [this](AppLifecycleState state) {
        const bool foreground = AppLifecycle::isForeground(state);
        if (foreground == m_foreground)
            return;
        m_foreground = foreground;
        sync();
    });
    m_foreground = lifecycle->isForeground();
}

void DeviceToolContent::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Looked up at show time through the widget itself. A lifecycle set earlier through
    // setLifecycle stays in place, because its connection is still live.
    if (!m_lifecycleConnection)
        if (AppLifecycle* lifecycle = AppLifecycle::of(this))
            setLifecycle(lifecycle);
    m_visible = true;
    sync();
}

void DeviceToolContent::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_visible = false;
    sync();
}

void DeviceToolContent::sync()
{
    // The desktop has no motion sensor: never start a reading, always make sure none runs.
    stop();
}

void DeviceToolContent::stop()
{
    // Nothing is read on the desktop, so there is no timer or subscription to cancel.
}

} // namespace velk
