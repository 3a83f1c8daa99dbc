/*
 * Turns a model's tool proposal into labelled inputs and, once run() is called, into a local tool
 * execution whose outcome is kept as a result text or an error text. The proposal is executed
 * first and its output is then routed by tool: notes and checklists are stored through the
 * dashboard's record, while the other tools have their use recorded and their output formatted for
 * display. Listeners hear changed() when a run starts, when it ends while the object still exists,
 * and when a disabled tool is refused. The static helpers keep no state and work from their
 * arguments alone.
 */
#include "features/assistant/application/tool_proposal_run.h"

#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/domain/checklist/checklist_reminder.h"
#include "features/toolbox/domain/tool_operations.h"

namespace velk {

ToolProposalRun::ToolProposalRun(ToolProposal proposal, QPointer<DashboardController> controller,
                                 ToolRunSettings settings, QObject* parent)
    : QObject(parent), m_proposal(std::move(proposal)), m_controller(std::move(controller)),
      m_settings(std::move(settings))
{
    // Callers may leave the clock unset. Filling it in here lets run() dereference it without a
    // check.
    if (!m_settings.clock)
        m_settings.clock = std::make_shared<SystemClock>();
}

QString ToolProposalRun::fieldName(const AppLocalizations& texts, const QString& argument)
{
    if (argument == u"distance")
        return texts.toolDistanceKm();
    if (argument == u"consumption")
        return texts.toolConsumption();
    if (argument == u"price")
        return texts.toolFuelPrice();
    if (argument == u"expression")
        return texts.toolExpression();
    if (argument == u"from")
        return texts.toolFromUnit();
    if (argument == u"to")
        return texts.toolToUnit();
    if (argument == u"value")
        return texts.toolInputValue();
    if (argument == u"start")
        return texts.toolStartDate();
    if (argument == u"end")
        return texts.toolEndDate();
    if (argument == u"text")
        return texts.toolInputText();
    if (argument == u"items")
        return texts.checklistTool();
    if (argument == u"delaySeconds")
        return texts.checklistReminder();
    // An argument without a label keeps its raw name, so the user still sees that input.
    return argument;
}

QString ToolProposalRun::fieldValue(const AppLocalizations& texts, const ToolProposal& proposal,
                                    const ToolProposal::Argument& argument)
{
    if (argument.first != u"delaySeconds")
        return argument.second;
    const std::optional<std::chrono::seconds> delay = proposal.checklistDelay();
    // Without a usable delay the argument is shown as the model wrote it.
    if (!delay)
        return argument.second;
    const qint64 seconds = delay->count();
    // 120 is shown as 2 minutes, while 90 stays 90 seconds because 90 % 60 leaves 30.
    if (seconds % 60 == 0)
        return QString::number(seconds / 60) + u' ' + texts.toolTimerMinutes();
    return QString::number(seconds) + u' ' + texts.toolTimerSeconds();
}

QString ToolProposalRun::formatResult(const AppLocalizations& texts, const ToolProposal& proposal,
                                      const QString& result)
{
    switch (proposal.tool()) {
    case DashboardTool::fuel: {
        const QStringList parts = result.split(QStringLiteral(" · "));
        // Exactly two parts are expected, the cost first and the litres second; any other shape is
        // shown unchanged rather than under wrong labels.
        if (parts.size() != 2)
            return result;
        return texts.toolFuelCost() + QStringLiteral("  ") + parts[0] + u'\n' + texts.toolLiters() +
               QStringLiteral("  ") + parts[1];
    }
    case DashboardTool::dateDifference:
        return result + u' ' + texts.toolDays();
    case DashboardTool::text: {
        if (proposal.argument(u"operation") != QStringLiteral("count"))
            return result;
        const QStringList parts = result.split(QStringLiteral(" / "));
        // The counts come in the order characters, words, lines, so "12 / 2 / 1" becomes three
        // labelled lines. Any other number of parts is shown as it is.
        if (parts.size() != 3)
            return result;
        return texts.toolCharacters() + QStringLiteral("  ") + parts[0] + u'\n' + texts.toolWords() +
               QStringLiteral("  ") + parts[1] + u'\n' + texts.toolLines() + QStringLiteral("  ") + parts[2];
    }
    default:
        return result;
    }
}

QCoro::Task<> ToolProposalRun::run()
{
    // These cases return without changed(). An earlier error is not among them, so a failed run
    // can be tried again, while a successful one cannot be repeated.
    if (m_running || m_result || !m_controller || !m_controller->record().loaded())
        co_return;
    // The object may be destroyed while the coroutine is suspended. These locals live in the
    // coroutine frame and stay valid after a co_await.
    QPointer<ToolProposalRun> self(this);
    const QPointer<DashboardController> controller = m_controller;
    const AppLocalizations texts = m_settings.texts;
    const DashboardTool tool = m_proposal.tool();
    if (!controller->record().isToolEnabled(tool)) {
        m_error = texts.aiToolInvalid();
        emit changed();
        co_return;
    }
    // Set before the first suspension, so a second call made meanwhile stops at the guard above.
    m_running = true;
    m_error.reset();
    emit changed();

    const std::optional<QString> result = m_proposal.execute();
    if (!result) {
        // Nothing was stored yet, so the object goes back to idle and canRun() is true again.
        m_running = false;
        m_error = texts.aiToolInvalid();
        emit changed();
        co_return;
    }

    bool saved = true;
    QString message;
    if (tool == DashboardTool::notes) {
        auto saving = controller->record().saveNote(*result);
        saved = co_await saving;
        message = texts.aiToolNoteSaved();
    } else if (tool == DashboardTool::checklist) {
        if (const std::optional<std::chrono::seconds> delay = m_proposal.checklistDelay()) {
            const std::shared_ptr<const Clock> clock = m_settings.clock;
            const QTimeZone zone = clock->localZone();
            // The delay counts from this moment, not from when the model replied: 120 seconds are
            // added as 120,000,000 microseconds.
            const Instant due = clock->nowLocal().addMicroseconds(qint64(delay->count()) * 1'000'000);
            const QTime local = due.toUtc().toDateTime().toTimeZone(zone).time();
            ChecklistReminder reminder;
            reminder.dueAt = due;
            // Minute of the day in the clock's local zone: 18:05 gives 18 * 60 + 5 = 1085.
            reminder.minute = local.hour() * 60 + local.minute();
            reminder.snooze = 9;
            reminder.sound = m_settings.reminderSound;
            reminder.enabled = true;
            auto saving = controller->record().addChecklistReminder(*result, reminder);
            saved = co_await saving;
            message = texts.checklistReminderSaved() + u'\n' +
                      checklistReminderTime(texts.localeTag(), m_settings.use24HourTime, due, zone);
        } else {
            auto saving = controller->record().addChecklistItems(checklistLines(*result));
            saved = co_await saving;
            message = texts.aiToolChecklistSaved();
        }
        // The controller is tested again because it may have gone during the save. A failed save
        // is not recorded as a use.
        if (saved && controller) {
            auto recording = controller->record().recordUse(tool);
            co_await recording;
        }
    } else {
        auto recording = controller->record().recordUse(tool);
        co_await recording;
        message = formatResult(texts, m_proposal, *result);
    }
    // From here on members are written, which needs the object to have survived the awaits.
    if (!self)
        co_return;
    self->m_running = false;
    // Exactly one of result and error is set. After a failed save the result stays empty, so the
    // run is offered again.
    self->m_result = saved ? std::optional<QString>(message) : std::nullopt;
    self->m_error = saved ? std::nullopt : std::optional<QString>(texts.personalSaveFailed());
    emit self->changed();
}

} // namespace velk
