#pragma once

#include "core/time/clock.h"
#include "features/toolbox/domain/proposal/tool_proposal.h"
#include "l10n/app_localizations.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

namespace velk {

class DashboardController;

// What a run needs of its screen: the catalog and the clock format of the result lines, and
// whether reminders may sound here.
struct ToolRunSettings {
    AppLocalizations texts = englishLocalizations();
    bool use24HourTime = true;
    bool reminderSound = false;
    std::shared_ptr<const Clock> clock;
};

// The review of one model proposal: the labelled inputs and, on the user's word, the local run
// through the toolbox. States: idle (Run offered) -> running -> done with a result, or idle again
// with an error. Nothing runs without run().
class ToolProposalRun : public QObject {
    Q_OBJECT
public:
    ToolProposalRun(ToolProposal proposal, QPointer<DashboardController> controller, ToolRunSettings settings,
                    QObject* parent = nullptr);

    const ToolProposal& proposal() const { return m_proposal; }
    bool running() const { return m_running; }
    const std::optional<QString>& result() const { return m_result; }
    const std::optional<QString>& error() const { return m_error; }
    // Run is offered until a run succeeded.
    bool canRun() const { return !m_running && !m_result; }

    // Runs once; a run whose object is gone meanwhile changes nothing.
    QCoro::Task<> run();

    // The label of an argument; unknown names unchanged.
    static QString fieldName(const AppLocalizations& texts, const QString& argument);
    // A checklist delay in minutes when whole, else seconds; anything else unchanged.
    static QString fieldValue(const AppLocalizations& texts, const ToolProposal& proposal,
                              const ToolProposal::Argument& argument);
    // The result line as shown for tools whose result is not saved.
    static QString formatResult(const AppLocalizations& texts, const ToolProposal& proposal,
                                const QString& result);

signals:
    void changed();

private:
    ToolProposal m_proposal;
    QPointer<DashboardController> m_controller;
    ToolRunSettings m_settings;
    bool m_running = false;
    std::optional<QString> m_result;
    std::optional<QString> m_error;
};

} // namespace velk
