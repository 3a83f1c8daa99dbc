#pragma once

#include "core/design/app_icons.h"
#include "features/toolbox/application/tool_inputs.h"
#include "features/toolbox/domain/dashboard_profile.h"
#include "features/toolbox/presentation/shared/mode_panel.h"
#include "features/toolbox/presentation/shared/tool_result.h"

#include <QPointer>

#include <memory>
#include <optional>

class QVBoxLayout;

namespace velk {

class DashboardController;
class SecureRandom;
struct ScenarioDrafts;

// One scenario of a work mode in its mode panel: the flow over the mode's drafts, and under it
// the result bar for whatever the flow produced. A new result text brings a fresh bar, so it can
// be saved again.
class ScenarioContent : public ModePanel {
    Q_OBJECT
public:
    // `random` deals the groups; the system's generator when none.
    ScenarioContent(DashboardScenario scenario, DashboardController* controller,
                    std::shared_ptr<ScenarioDrafts> drafts, ToolInputs::UseInAssistant useInAssistant,
                    std::shared_ptr<SecureRandom> random = {}, QWidget* parent = nullptr);

    static AppIcon iconOf(DashboardScenario scenario);
    // The tool a scenario's results are recorded under.
    static DashboardTool resultToolOf(DashboardScenario scenario);

    DashboardScenario scenario() const { return m_scenario; }
    QWidget* flow() const { return m_flow; }
    // The result bar while the flow has a result, else none.
    ToolResult* resultBar() const { return m_result.data(); }

private:
    void placeResult(const std::optional<QString>& text);

    DashboardScenario m_scenario;
    QPointer<DashboardController> m_controller;
    ToolInputs::UseInAssistant m_useInAssistant;
    QWidget* m_flow = nullptr;
    QVBoxLayout* m_column = nullptr;
    QPointer<ToolResult> m_result;
};

} // namespace velk
