#pragma once

#include "features/ai/domain/model_usage_record.h"
#include "features/toolbox/domain/proposal/tool_proposal.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

namespace velk {

// A proposal of the model to run a tool, as the conversation shows it: an outlined card with the
// tool's icon, its name ("Scheduled task" for a delayed checklist reminder), "Review tool and
// inputs" and a close button, then the reply's usage button when the reply carries usage. Tapping
// the card reviews the proposal; the close button removes it.
class ProposalCard : public QWidget {
public:
    struct Actions {
        // The tool's label in the current language.
        std::function<QString(DashboardTool tool)> toolLabel;
        std::function<void()> review;
        std::function<void()> close;
        std::function<void()> showUsage;
    };

    ProposalCard(const ToolProposal& proposal, const std::optional<ModelUsageRecord>& usage, Actions actions,
                 QWidget* parent = nullptr);

    QWidget* card() const { return m_card; }
    QLabel* title() const { return m_title; }
    QToolButton* closeButton() const { return m_close; }
    // The usage button, when the reply carries usage.
    QPushButton* usageButton() const { return m_usage; }

private:
    QWidget* m_card = nullptr;
    QLabel* m_title = nullptr;
    QToolButton* m_close = nullptr;
    QPushButton* m_usage = nullptr;
};

} // namespace velk
