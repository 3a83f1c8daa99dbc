#include "features/toolbox/presentation/stand_ins/instrument_stand_ins.h"

#include "core/app_services/page_navigator.h"
#include "features/toolbox/application/dashboard_controller.h"

#include <QVBoxLayout>

namespace velk::standin {

ZodiacContent::ZodiacContent(DashboardController*, QWidget* parent) : PendingToolView(DashboardTool::zodiacDaily, parent) {}

FortuneContent::FortuneContent(DashboardController*, QWidget* parent) : PendingToolView(DashboardTool::dailyFortune, parent) {}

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

} // namespace velk::standin
