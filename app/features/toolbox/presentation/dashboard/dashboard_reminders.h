#pragma once

#include "core/system/timer_source.h"
#include "core/time/clock.h"
#include "core/time/instant.h"
#include "features/toolbox/domain/checklist_item.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace velk {

class ChecklistReminderAlert;
class DashboardController;

// The dashboard's checklist reminders: the one timer for the controller's next due reminder and,
// when it is due, the sound and the alert over the host's window. The timer is armed again on
// every schedule(), only while the application is resumed and no alert is open.
//
// The dashboard page makes one:  DashboardReminders(controller, page, services)
// and calls schedule() on every controller notification, setResumed() on every lifecycle change.
class DashboardReminders : public QObject {
    Q_OBJECT
public:
    struct Services {
        std::shared_ptr<const Clock> clock;
        std::shared_ptr<TimerSource> timers;
        // Plays the platform's alert sound once; none where reminders make no sound.
        std::function<void()> playAlertSound;
    };

    // The host is the widget whose window the alert opens over and whose colours it takes.
    DashboardReminders(DashboardController* controller, QWidget* host, Services services);
    ~DashboardReminders() override;

    // Cancels the pending timer and starts one for the next due reminder, when one may be shown.
    void schedule();
    // Whether the application is resumed; reminders are neither timed nor shown otherwise.
    void setResumed(bool resumed);

    bool timerPending() const { return bool(m_timer) && m_timer->isActive(); }
    // The open alert, if any.
    ChecklistReminderAlert* alert() const;

private:
    void show(ChecklistItem item);
    QCoro::Task<bool> acknowledge(ChecklistItem item, bool snooze);
    Instant now() const;

    QPointer<DashboardController> m_controller;
    QWidget* m_host;
    Services m_services;
    bool m_resumed = true;
    bool m_showing = false;
    std::unique_ptr<TimerHandle> m_timer;
    // A reminder whose alert was closed unanswered after a failed save: it fires again, but
    // not before this time, so an unsaveable record cannot lock the window.
    struct Deferral {
        QString itemId;
        const void* reminder = nullptr;
        Instant until;
    };
    std::optional<Deferral> m_deferral;
    QPointer<ChecklistReminderAlert> m_alert;
};

} // namespace velk
