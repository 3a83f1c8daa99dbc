#include "features/toolbox/presentation/stand_ins/instrument_stand_ins.h"

#include "core/app_services/page_navigator.h"
#include "features/toolbox/application/dashboard_controller.h"

#include <QVBoxLayout>

namespace velk::standin {

ModeProgrammingContent::ModeProgrammingContent(DashboardController*, ToolInputs*, QWidget* parent)
    : PendingToolView(DashboardTool::json, parent)
{
    setObjectName(QStringLiteral("toolbox.programmingWorkbench"));
}

IChingContent::IChingContent(DashboardController*, PageBuilder builder, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* content = new PendingToolView(DashboardTool::ichingDivination);
    layout->addWidget(builder ? builder(nullptr, content) : content);
}

ExtendedToolContent::ExtendedToolContent(DashboardTool tool, DashboardController*, ToolInputs*, bool, QWidget* parent)
    : PendingToolView(tool, parent)
{
}

ModePosition::ModePosition(DashboardController*, QWidget* parent) : PendingToolView(std::nullopt, parent)
{
    setObjectName(QStringLiteral("toolbox.modePosition"));
}

ModeBusinessOverview::ModeBusinessOverview(DashboardController*, bool, std::function<void()> addTask, QWidget* parent)
    : PendingToolView(std::nullopt, parent), m_addTask(std::move(addTask))
{
    setObjectName(QStringLiteral("toolbox.businessOverview"));
}

void openDashboardLocationSettings(QWidget* context, DashboardController*)
{
    if (PageNavigator* navigator = PageNavigator::of(context))
        navigator->push(QStringLiteral("environment.location"), new PendingToolView(std::nullopt));
}

} // namespace velk::standin
