#include "features/toolbox/presentation/tools/device_tool_content.h"

#include "features/toolbox/presentation/stand_ins/pending_tool_view.h"
#include "core/app_services/app_lifecycle.h"

#include <QVBoxLayout>

namespace velk {

namespace {

struct DeviceViews {
    DeviceToolContent::CompassView compass;
    DeviceToolContent::LevelView level;
};

DeviceViews& deviceViews()
{
    static DeviceViews views;
    return views;
}

} // namespace

DeviceToolContent::DeviceToolContent(DashboardTool tool, bool expanded, ToolInputs::Compass compass,
                                     ToolInputs::Level level, bool autoMeasure, QWidget* parent)
    : QWidget(parent), m_tool(tool), m_autoMeasure(autoMeasure)
{
    setObjectName(QStringLiteral("deviceTool"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    const DeviceViews& views = deviceViews();
    if (tool == DashboardTool::compass && views.compass)
        m_content = views.compass(compass, expanded, this);
    else if (tool == DashboardTool::level && views.level)
        m_content = views.level(level, expanded, this);
    if (!m_content)
        m_content = new PendingToolView(tool, this);
    column->addWidget(m_content);
}

DeviceToolContent::~DeviceToolContent() { stop(); }

void DeviceToolContent::setViews(CompassView compass, LevelView level)
{
    deviceViews() = {std::move(compass), std::move(level)};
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
