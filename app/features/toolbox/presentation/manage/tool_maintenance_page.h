#pragma once

#include "core/widgets/keyed_widgets.h"
#include "features/toolbox/domain/dashboard_tool.h"
#include "features/toolbox/presentation/manage/manage_page_frame.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace velk {

class AppEmptyState;
class AppHeading;
class Clock;
class DashboardController;

// The review of tools unused for over 30 days: keep or remove each one (removing asks first), and
// restore removed tools. One decision is saved at a time; every button waits meanwhile.
class ToolMaintenancePage : public ManagePageFrame {
    Q_OBJECT
public:
    // The clock tells "now" for the inactivity limit; the system clock without one.
    explicit ToolMaintenancePage(DashboardController* controller,
                                 std::shared_ptr<const Clock> clock = nullptr, QWidget* parent = nullptr);

    bool busy() const { return m_busy; }
    // The tools listed for review and as removed, in their order.
    const QList<DashboardTool>& reviewed() const { return m_inactive; }
    const QList<DashboardTool>& removed() const { return m_removed; }
    QLabel* saveFailedLine() const { return m_saveFailed; }
    AppEmptyState* emptyState() const { return m_empty; }
    AppHeading* removedHeading() const { return m_removedHeading; }
    // A review button of a listed tool: "keep", "remove" or "restore".
    QPushButton* button(DashboardTool tool, const QString& kind) const;
    // The card of a listed tool, kept across refreshes while the tool stays in its list.
    QWidget* reviewCard(DashboardTool tool) const;

    // Keep (or restore) or remove a tool, as the buttons do.
    QCoro::Task<> review(DashboardTool tool, bool remove);

    // Rebuilds the lists from the controller at the current time.
    void refresh();

private:
    QWidget* toolCard(DashboardTool tool, const QList<QWidget*>& children, QWidget* list);
    struct FocusReturn {
        DashboardTool tool;
        QString kind;
        bool inactiveList;
        int index;
    };
    void setBusy(bool busy);
    void returnFocus(const FocusReturn& back);
    QList<QPushButton*> reviewButtons() const;

    QPointer<DashboardController> m_controller;
    std::shared_ptr<const Clock> m_clock;
    bool m_busy = false;
    std::optional<FocusReturn> m_focusReturn; // the review button that had the focus while busy
    QList<DashboardTool> m_inactive;
    QList<DashboardTool> m_removed;
    QLabel* m_help;
    QLabel* m_saveFailed;
    AppEmptyState* m_empty;
    QWidget* m_inactiveList;
    AppHeading* m_removedHeading;
    QWidget* m_removedList;
    std::unique_ptr<KeyedWidgets<DashboardTool>> m_inactiveCards;
    std::unique_ptr<KeyedWidgets<DashboardTool>> m_removedCards;
};

} // namespace velk
