/*
 * Shows one checklist reminder at a time from a single-shot timer. schedule() arms the timer for
 * the record's next reminder, show() checks again when it fires and opens the alert, and
 * acknowledge() saves the answer. The alert's finished signal then leads back to schedule().
 * m_showing blocks the timer while an alert is open, and m_deferral holds back a reminder that was
 * closed without an answer.
 */
#include "features/toolbox/presentation/dashboard/dashboard_reminders.h"

#include "core/design/theme_context.h"
#include "core/widgets/dialog_scrim.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/domain/checklist/checklist_reminder.h"
#include "features/toolbox/presentation/reminders/checklist_reminder_alert.h"

#include <QDialog>
#include <QWidget>

#include <algorithm>
#include <chrono>

namespace velk {

namespace dashboard_reminders_style {
// An alert closed unanswered comes back after this long.
constexpr qint64 deferredReminderMicros = 60LL * 1000 * 1000;
// How far the reminder alert stays from the window's edges.
constexpr int dialogWindowMargin = 16;
} // namespace dashboard_reminders_style

DashboardReminders::DashboardReminders(DashboardController* controller, QWidget* host, Services services)
    : m_controller(controller), m_host(host), m_services(std::move(services))
{
    // Missing services get system defaults here, so later code uses the clock and timers without
    // null checks.
    if (!m_services.clock)
        m_services.clock = std::make_shared<SystemClock>();
    if (!m_services.timers)
        m_services.timers = std::make_shared<QtTimerSource>();
}

DashboardReminders::~DashboardReminders()
{
    // The alert is built on the host's window, not on this object, so it has to be deleted
    // explicitly; the QPointer is null if it is already gone.
    m_timer.reset();
    if (m_alert)
        delete m_alert;
}

ChecklistReminderAlert* DashboardReminders::alert() const
{
    return m_alert;
}

Instant DashboardReminders::now() const
{
    return m_services.clock->now();
}

void DashboardReminders::setResumed(bool resumed)
{
    m_resumed = resumed;
    schedule();
}

void DashboardReminders::schedule()
{
    m_timer.reset();
    // The old timer is already dropped, so each early return leaves none pending. After an alert,
    // its finished handler calls schedule() again.
    if (!m_resumed || m_showing || !m_controller)
        return;
    const std::optional<ChecklistItem> item = m_controller->record().nextChecklistReminder();
    if (!item || !item->reminder)
        return;
    Instant due = item->reminder->dueAt;
    // A deferral can only move the time later, and only for the same item with the same reminder
    // object. Closed at 10:00:20, a reminder due at 10:00:00 waits until 10:01:20.
    if (m_deferral && m_deferral->itemId == item->id && m_deferral->reminder == item->reminder.get() &&
        m_deferral->until > due)
        due = m_deferral->until;
    // An overdue reminder gives 0 and fires at once; 1500 microseconds become 2 milliseconds.
    const qint64 micros = std::max<qint64>(0, due.microsecondsSince(now()));
    // Rounded up: firing a little late is harmless, early would find the reminder not yet due.
    const auto delay = std::chrono::milliseconds((micros + 999) / 1000);
    QPointer<DashboardReminders> self(this);
    const ChecklistItem target = *item;
    m_timer = m_services.timers->startSingleShot(delay, [self, target] {
        if (self)
            self->show(target);
    });
}

void DashboardReminders::show(ChecklistItem item)
{
    if (!m_resumed || !m_controller)
        return;
    const std::optional<ChecklistItem> next = m_controller->record().nextChecklistReminder();
    const Instant current = now();
    const bool deferred = m_deferral && m_deferral->itemId == item.id &&
                          m_deferral->reminder == item.reminder.get() && m_deferral->until > current;
    // The record or the clock may have changed since the timer was armed, so the captured item
    // must still be next, due and not deferred.
    if (!next || next->id != item.id || next->reminder.get() != item.reminder.get() || !item.reminder ||
        item.reminder->dueAt > current || deferred) {
        schedule();
        return;
    }
    // Set before the alert opens, so a schedule() call in the meantime arms no second timer.
    m_showing = true;
    m_timer.reset();
    if (item.reminder->sound && supportsReminderSound() && m_services.playAlertSound)
        m_services.playAlertSound();
    QPointer<DashboardReminders> self(this);
    auto* alert = new ChecklistReminderAlert(
        item.text, item.reminder->snooze > 0,
        [self, item](bool snooze) -> QCoro::Task<bool> {
            if (!self)
                co_return true;
            auto acknowledgeTask = self->acknowledge(item, snooze);
            co_return co_await acknowledgeTask;
        },
        m_host->window());
    // Inside the window on the dimmed layer the other dialogs use, in the toolbox's colours.
    if (ThemeContext::isDashboardScoped(m_host))
        ThemeContext::instance().scopeToDashboard(alert);
    m_alert = alert;
    connect(alert, &QDialog::finished, this, [this, item](int code) {
        // Must be cleared before schedule(), which otherwise returns without arming anything.
        m_showing = false;
        if (code == ChecklistReminderAlert::ClosedUnanswered && item.reminder)
            m_deferral = Deferral{item.id, item.reminder.get(),
                                  now().addMicroseconds(dashboard_reminders_style::deferredReminderMicros)};
        else
            m_deferral.reset();
        schedule();
    });
    DialogScrim::open(m_host, alert,
                      {ChecklistReminderAlert::kMaxWidth, dashboard_reminders_style::dialogWindowMargin,
                       /*pressBesideRejects=*/false, ChecklistReminderAlert::kMinWidth});
}

QCoro::Task<bool> DashboardReminders::acknowledge(ChecklistItem item, bool snooze)
{
    // Held locally because this object may be gone after the co_await; from there on no member is
    // touched.
    QPointer<DashboardController> controller = m_controller;
    if (!controller || !item.reminder)
        co_return true;
    const ChecklistReminder next =
        item.reminder->acknowledge(m_services.clock->now(), snooze, m_services.clock->localZone());
    auto updateChecklistReminderTask = controller->record().updateChecklistReminder(item, next);
    const bool saved = co_await updateChecklistReminderTask;
    if (saved)
        co_return true;
    if (!controller)
        co_return true;
    // Not saved: the alert may still close when the item was ticked, edited or removed meanwhile.
    for (const ChecklistItem& current : controller->record().library().checklist) {
        // False keeps the alert open, but only while the unticked item still carries the same
        // reminder.
        if (current.id == item.id && !current.done && current.reminder.get() == item.reminder.get())
            co_return false;
    }
    co_return true;
}

} // namespace velk
