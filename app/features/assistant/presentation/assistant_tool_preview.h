#pragma once

#include "features/ai/presentation/ai_full_page.h"
#include "features/assistant/application/tool_proposal_run.h"

#include <QList>
#include <QPointer>

class QFrame;
class QLabel;
class QPushButton;

namespace velk {

class AppHeading;
class DashboardController;
class ToolResult;

// The full page that shows a model's proposal before anything runs: the tool, each input as the
// model gave it, and Run. A notes or checklist run ends in a saved line; any other tool in the
// result bar with its output card. Proposal values come from a model and are shown as plain text.
class AssistantToolPreview : public AiFullPage {
    Q_OBJECT
public:
    AssistantToolPreview(ToolProposal proposal, DashboardController* controller,
                         ToolRunSettings settings = currentSettings(), QWidget* parent = nullptr);

    // The catalog, the clock form and the reminder sound of this platform.
    static ToolRunSettings currentSettings();

    ToolProposalRun* run() const { return m_run; }
    AppHeading* toolHeading() const { return m_heading; }
    // Label and value of each argument, in the model's order.
    QList<QLabel*> fieldLabels() const { return m_fieldLabels; }
    QList<QLabel*> fieldValues() const { return m_fieldValues; }
    // The supporting lines under the fields (replace note, add to checklist, reminders).
    QList<QLabel*> supportingLines() const { return m_supporting; }
    QPushButton* runButton() const { return m_runButton; }
    // The saved line of a notes or checklist run; none before it.
    QLabel* savedLine() const { return m_saved; }
    // The result bar of any other tool; none before a run.
    ToolResult* resultBar() const { return m_resultBar; }
    QLabel* errorLine() const { return m_error; }

private:
    void refresh();
    void restyle();
    bool savesResult() const;

    ToolProposalRun* m_run;
    QPointer<DashboardController> m_controller;
    AppHeading* m_heading = nullptr;
    QList<QLabel*> m_fieldLabels;
    QList<QLabel*> m_fieldValues;
    QList<QLabel*> m_supporting;
    QFrame* m_divider = nullptr;
    QWidget* m_runRow = nullptr;
    QPushButton* m_runButton = nullptr;
    QLabel* m_saved = nullptr;
    ToolResult* m_resultBar = nullptr;
    QLabel* m_error = nullptr;
    QVBoxLayout* m_outcome = nullptr;
};

} // namespace velk
