#include "features/toolbox/presentation/stand_ins/instrument_stand_ins.h"

#include "features/toolbox/application/dashboard_controller.h"

#include <QVBoxLayout>

namespace velk::standin {

CalculatorContent::CalculatorContent(DashboardController*, TextModel*, bool, std::function<void()> openConverter,
                                     ResultHandOver, QWidget* parent)
    : PendingToolView(DashboardTool::calculator, parent), m_openConverter(std::move(openConverter))
{
}

ModeProgrammingContent::ModeProgrammingContent(DashboardController*, ToolInputs*, QWidget* parent)
    : PendingToolView(DashboardTool::json, parent)
{
    setObjectName(QStringLiteral("toolbox.programmingWorkbench"));
}

ZodiacContent::ZodiacContent(DashboardController*, QWidget* parent) : PendingToolView(DashboardTool::zodiacDaily, parent) {}

FortuneContent::FortuneContent(DashboardController*, QWidget* parent) : PendingToolView(DashboardTool::dailyFortune, parent) {}

IChingContent::IChingContent(DashboardController*, PageBuilder builder, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* content = new PendingToolView(DashboardTool::ichingDivination);
    layout->addWidget(builder ? builder(nullptr, content) : content);
}

BluetoothFinderContent::BluetoothFinderContent(QWidget* parent) : PendingToolView(DashboardTool::bluetoothFinder, parent) {}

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

ScenarioContent::ScenarioContent(DashboardScenario scenario, DashboardController*, ScenarioDrafts*, ResultHandOver,
                                 QWidget* parent)
    : PendingToolView(std::nullopt, parent), m_scenario(scenario)
{
    setObjectName(QStringLiteral("toolbox.scenario.") + scenarioName(scenario));
}

bool scenarioAvailable(DashboardScenario scenario, const DashboardController& controller)
{
    for (DashboardTool tool : scenarioTools(scenario)) {
        if (!controller.isToolEnabled(tool))
            return false;
    }
    return true;
}

FuelSettingsButton::FuelSettingsButton(FuelDraft*, DashboardController*, QWidget* parent) : QWidget(parent)
{
    setFixedSize(0, 0);
}

} // namespace velk::standin
