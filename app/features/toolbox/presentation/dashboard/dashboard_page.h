#pragma once

#include "core/system/timer_source.h"
#include "core/time/clock.h"
#include "core/widgets/page_storage.h"
#include "features/toolbox/domain/dashboard_profile.h"
#include "features/toolbox/domain/dashboard_tool.h"
#include "features/toolbox/presentation/dashboard/card_build_queue.h"

#include <QCoroTask>
#include <QHash>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace velk {

class AppLifecycle;
class ChecklistReminderAlert;
class DashboardContentColumn;
class DashboardController;
class DashboardOverview;
class DashboardReminders;
class ModeTransition;
class NoteFocus;
class ToolCard;
class ToolInputs;
class ToolMasonry;
enum class AppLifecycleState;
enum class DashboardOverviewDetail;

struct ScenarioDrafts;

// What the dashboard shows for a mode, worked out from the controller.
struct DashboardPlan {
    QList<DashboardScenario> scenarios;
    QList<DashboardTool> modeTools;
    std::optional<DashboardTool> lead;
    bool countdownBeside = false;
    QList<DashboardTool> cardTools;
    bool showsPosition = false;

    static DashboardPlan of(const DashboardController& controller);
    bool operator==(const DashboardPlan&) const = default;
};

// The toolbox destination: the current work mode with its overview, panels and tool cards in a
// vertically scrolling page. It also tells the controller when location tracking may run, brings
// a newly added tool into view and returns to the top when the mode changes. It keeps the widgets
// and wires the parts that do the rest: the checklist reminders (DashboardReminders), the mode
// change's fade (ModeTransition) and the cards built over later turns (CardBuildQueue).
//
// Made once by the home page:  new DashboardPage(controller, inputs, parent)
// It starts the controller's load itself and finds the window's lifecycle when first shown.
// Tests may hand in their own lifecycle, clock and timers through Services.
class DashboardPage : public QWidget {
    Q_OBJECT
public:
    struct Services {
        // Follows the application's lifecycle; when none, the window's is used once shown.
        AppLifecycle* lifecycle = nullptr;
        std::shared_ptr<const Clock> clock;
        std::shared_ptr<TimerSource> timers;
        // Opens the tool picker; the empty dashboard's button is disabled without it.
        std::function<void(QWidget* context, DashboardController* controller)> openToolPicker;
        // Plays the platform's alert sound once; none where reminders make no sound.
        std::function<void()> playAlertSound;
    };

    DashboardPage(DashboardController* controller, ToolInputs* inputs, QWidget* parent = nullptr);
    DashboardPage(DashboardController* controller, ToolInputs* inputs, Services services,
                  QWidget* parent = nullptr);
    ~DashboardPage() override;

    DashboardController* controller() const;
    ToolInputs* inputs() const;

    // What the page shows now.
    const DashboardPlan& plan() const { return m_plan; }
    // The card of a tool when one is shown (lead cards included). Asking for a card that is
    // still to be built builds it (and those before it) at once; so do cards() and blocks().
    ToolCard* card(DashboardTool tool) const;
    QList<ToolCard*> cards() const;
    QList<ToolMasonry*> blocks() const;
    // The tools whose cards are placed so far, in the page's order, without building more.
    QList<DashboardTool> builtTools() const;
    // Cards still to be built on later turns of the event loop.
    int pendingCards() const;
    // Cards made over the page's life; a card reused in a new layout is not made again.
    int cardsMade() const { return m_cardsMade; }
    QScrollArea* scrollArea() const { return m_scroll; }
    QPushButton* emptyButton() const { return m_emptyButton; }
    DashboardOverview* overview() const { return m_overview; }
    QLabel* saveFailedLine() const { return m_saveFailed; }
    QWidget* tripPanel() const { return m_tripPanel; }
    // The open reminder alert, if any.
    ChecklistReminderAlert* reminderAlert() const;
    bool reminderTimerPending() const;
    bool visibleForLocation() const { return m_visible; }
    bool transitionRunning() const;
    // View state of the panels (expanded sections), kept while the page lives.
    PageStorage& pageStorage() { return m_pageStorage; }

    // Opens the tool's full page (the cards' open action).
    QCoro::Task<> openTool(DashboardTool tool);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void onControllerChanged();
    void rebuild(bool force = false);
    void clearContent();
    // Puts the save failure line, the overview and the content column in the mode's order.
    void placeListParts(DashboardProfile mode);
    ToolCard* takeOrMakeCard(DashboardTool tool, DashboardProfile mode, bool reorderable, NoteFocus* focus,
                             bool countdownSideBySide);
    // The steps of a rebuild, in order; `used` gathers the tools whose cards the layout shows.
    QList<QWidget*> buildPanels(const DashboardPlan& plan, DashboardProfile mode, QSet<DashboardTool>& used);
    // The business mode's overview beside (or above) its panels and the countdown card.
    void placeBusinessLead(const DashboardPlan& plan, DashboardProfile mode, const QList<QWidget*>& panels,
                           bool wide, double minWidth, QSet<DashboardTool>& used);
    void placeCardBlocks(const DashboardPlan& plan, DashboardProfile mode, bool automatic,
                         const QList<QWidget*>& panels, QSet<DashboardTool>& used);
    void placeEmptyButton();
    void dropCardsOutside(const QSet<DashboardTool>& used);
    // Cards enough to fill the first screen; the rest are built on later turns.
    int cardsAtOnce() const;
    // Puts a card the queue built late in its block; false when the block is gone.
    bool placeCard(const CardBuildQueue::Card& card);
    // Deletes the blocks of the last build this build did not reuse.
    void dropSpareBlocks();
    // Puts `tile` right after `before` in the tab chain, unfocusable widgets and all.
    static void putAfterInTabOrder(QWidget* before, QWidget* tile);
    QWidget* buildPosition();
    void applyInsets();
    void refreshSaveFailed();

    void attachLifecycle(AppLifecycle* lifecycle);
    void onLifecycle(AppLifecycleState state);
    void updateVisibility();
    void syncLocation();

    void revealSelectedTool();
    void onModeChanged();
    void addBusinessTask();

    QPointer<DashboardController> m_controller;
    QPointer<ToolInputs> m_inputs;
    Services m_services;

    QPointer<AppLifecycle> m_lifecycle;
    bool m_foreground = true;
    std::unique_ptr<DashboardReminders> m_reminders;
    bool m_visible = false;
    QString m_languageTag = QStringLiteral("en");
    // Scenario inputs per mode, for the page's life; never stored.
    QMap<DashboardProfile, std::shared_ptr<ScenarioDrafts>> m_scenarioDrafts;
    NoteFocus* m_noteFocus;
    PageStorage m_pageStorage;

    DashboardPlan m_plan;
    bool m_planBuilt = false;
    bool m_automaticAtBuild = true;
    bool m_wideBusiness = false;
    // Whether the overview is placed before the content column; none before the first placing.
    std::optional<bool> m_overviewFirst;

    QScrollArea* m_scroll;
    QWidget* m_list;
    QVBoxLayout* m_listLayout;
    QLabel* m_saveFailed;
    DashboardOverview* m_overview;
    std::optional<DashboardOverviewDetail> m_overviewDetail; // expanded under the tiles
    DashboardContentColumn* m_contentColumn;
    QVBoxLayout* m_contentLayout;
    ModeTransition* m_transition;
    QPointer<QPushButton> m_emptyButton;
    QPointer<QWidget> m_tripPanel;
    QHash<DashboardTool, QPointer<ToolCard>> m_cards;
    QList<QPointer<ToolMasonry>> m_blocks;
    // The last build's blocks, while a build takes them again.
    QList<QPointer<ToolMasonry>> m_spareBlocks;
    CardBuildQueue* m_cardQueue;
    int m_cardsMade = 0;
    bool m_followEnd = false;
};

} // namespace velk
