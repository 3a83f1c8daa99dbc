/*
 * Puts the flow of one scenario into a panel and keeps a result bar below it that follows the
 * flow's result text. The constructor builds the flow, connects its change signal to placeResult()
 * and then calls placeResult() once for a result that is already there. After that the signal
 * alone drives the bar, which is kept, replaced or removed depending on the new text.
 */
#include "features/toolbox/presentation/modes/scenario_content.h"

#include "core/localization/localization.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/scenario_labels.h"
#include "features/toolbox/domain/scenario/scenario_drafts.h"
#include "features/toolbox/presentation/modes/check_in_flow.h"
#include "features/toolbox/presentation/modes/groups_flow.h"
#include "features/toolbox/presentation/modes/trip_flow.h"
#include "features/toolbox/presentation/shared/tool_result.h"

#include <QVBoxLayout>

namespace velk {

namespace scenario_content_style {
constexpr int gap = 12;
} // namespace scenario_content_style

// Static and given the scenario as an argument because the constructor calls it for the base
// class, before m_scenario is set. Groups leaves the switch and shares the final return, so there
// is a value on each path.
AppIcon ScenarioContent::iconOf(DashboardScenario scenario)
{
    switch (scenario) {
    case DashboardScenario::trip:
        return AppIcon::scenarioTrip;
    case DashboardScenario::checkIn:
        return AppIcon::scenarioCheckIn;
    case DashboardScenario::groups:
        break;
    }
    return AppIcon::scenarioGroups;
}

DashboardTool ScenarioContent::resultToolOf(DashboardScenario scenario)
{
    switch (scenario) {
    case DashboardScenario::trip:
        return DashboardTool::fuel;
    case DashboardScenario::checkIn:
        return DashboardTool::qr;
    case DashboardScenario::groups:
        break;
    }
    return DashboardTool::randomDraw;
}

ScenarioContent::ScenarioContent(DashboardScenario scenario, DashboardController* controller,
                                 std::shared_ptr<ScenarioDrafts> drafts,
                                 ToolInputs::UseInAssistant useInAssistant,
                                 std::shared_ptr<SecureRandom> random, QWidget* parent)
    : ModePanel(iconOf(scenario), QString(), new QWidget, {}, parent), m_scenario(scenario),
      m_controller(controller), m_useInAssistant(std::move(useInAssistant))
{
    setObjectName(QStringLiteral("scenario.panel.") + scenarioName(scenario));
    // The flow gets a fresh set of drafts when the caller has none, so it is not handed a null
    // pointer.
    if (!drafts)
        drafts = std::make_shared<ScenarioDrafts>();
    m_column = new QVBoxLayout(body());
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(scenario_content_style::gap);
    switch (scenario) {
    case DashboardScenario::trip: {
        auto* flow = new TripFlow(drafts, body());
        // Capturing the raw flow pointer is sound because the flow is also the sender: the
        // connection ends when it is destroyed.
        connect(flow, &TripFlow::resultTextChanged, this, [this, flow] { placeResult(flow->resultText()); });
        m_flow = flow;
        break;
    }
    case DashboardScenario::checkIn: {
        auto* flow = new CheckInFlow(drafts, body());
        connect(flow, &CheckInFlow::resultTextChanged, this,
                [this, flow] { placeResult(flow->resultText()); });
        m_flow = flow;
        break;
    }
    case DashboardScenario::groups: {
        // Only this scenario uses the random source, so it can be moved out here.
        auto* flow = new GroupsFlow(drafts, std::move(random), body());
        connect(flow, &GroupsFlow::resultTextChanged, this,
                [this, flow] { placeResult(flow->resultText()); });
        m_flow = flow;
        break;
    }
    }
    m_column->addWidget(m_flow);
    bindRetranslate(this, [this] { setTitle(DashboardScenarioLabels::label(l10n(), m_scenario)); });
    // Drafts handed in may already yield a result, and a signal sent while the flow was being
    // constructed came before the connection. m_flow is a plain QWidget pointer, so the casts find
    // the type that has resultText().
    if (auto* trip = qobject_cast<TripFlow*>(m_flow))
        placeResult(trip->resultText());
    else if (auto* checkIn = qobject_cast<CheckInFlow*>(m_flow))
        placeResult(checkIn->resultText());
    else if (auto* groups = qobject_cast<GroupsFlow*>(m_flow))
        placeResult(groups->resultText());
}

void ScenarioContent::placeResult(const std::optional<QString>& text)
{
    // An unchanged text keeps its bar. If the result goes away and the same text returns, a new
    // bar is made, because the old one was dropped in between.
    if (m_result && text && m_result->text() == *text)
        return;
    // deleteLater() keeps the old bar alive until the event loop runs again. It is hidden so that
    // it does not show beside the new one, and the pointer is cleared by hand because QPointer
    // would still hold it until then.
    if (m_result) {
        m_result->hide();
        m_result->deleteLater();
        m_result = nullptr;
    }
    if (!text)
        return;
    // m_useInAssistant is passed without a move since later bars need it too.
    m_result = new ToolResult(*text, resultToolOf(m_scenario), m_controller, m_useInAssistant, false, nullptr,
                              body());
    m_result->setObjectName(QStringLiteral("scenario.result"));
    m_column->addWidget(m_result);
}

} // namespace velk
