#pragma once

#include "core/app_services/app_lifecycle.h"
#include "core/time/clock.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/tool_inputs.h"
#include "shell/home/home_destination.h"
#include "shell/home/home_layout.h"
#include "shell/home/home_screens.h"

#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

class QStackedWidget;

namespace velk {

class Clipboard;
class DestinationPage;
class FloatingNavigationBar;
class HttpClient;
class HomeAppBar;
class NavigationRail;
class PersonalMenu;
class PreferencesStore;
class QuickNoteSync;
class RailTooltip;
class SecureStore;
class UrlLauncher;
class VelkApp;

// The main window's screen after the splash: the app bar, the rail or the floating bar by width,
// and the four destinations, each built once (the shown one first, the others on the next turns)
// and kept alive in one stack. It owns for the whole run
// what the destinations share (the toolbox controller and inputs, the discovery controller, the
// cited-source history), and it is the only place where the shown destination changes: the
// destinations hand work to each other through its hand-overs.
class HomePage : public QWidget {
    Q_OBJECT
public:
    struct Services {
        // What the toolbox controller runs on.
        DashboardControllerServices dashboard;
        // What the discovery controller runs on; without a preferences store or clock of its own
        // it takes the ones below.
        DiscoveryControllerServices discovery;
        // Kept alive for the dashboard store, which holds it by reference.
        std::shared_ptr<PreferencesStore> preferences;
        // The platform services the destinations hand to their screens.
        std::shared_ptr<SecureStore> secureStore;
        std::shared_ptr<const HttpClient> httpClient;
        std::shared_ptr<Clipboard> clipboard;
        std::shared_ptr<UrlLauncher> urlLauncher;
        // The time the personal menu counts inactive tools at.
        std::shared_ptr<const Clock> clock;
        // The root's two ready buttons, made in the home page's own context.
        std::function<QWidget*(QWidget* parent)> languageButton;
        std::function<QWidget*(QWidget* parent)> themeButton;
        QPointer<AppLifecycle> lifecycle;
        HomeScreens screens = HomeScreens::available();
        PlatformClass platform = currentPlatformClass();
    };

    // The services of the running application under this root.
    static Services servicesFor(VelkApp& root);

    explicit HomePage(Services services, QWidget* parent = nullptr);
    ~HomePage() override;

    HomeDestination destination() const { return m_destination; }
    bool navigationExtended() const { return m_navigationExtended; }
    const HomeLayout& currentLayout() const { return m_layout; }

    // ---- the hand-overs
    // Opens a tool's full page over the caller's page; the destination stays.
    QCoro::Task<> openTool(QWidget* context, DashboardTool tool);
    // Closes everything pushed over the home page and shows the assistant with a new chat.
    void useInAssistant(const QString& text);
    // Closes everything pushed over the home page and adds the address to the assistant's message.
    void useWebsiteInAssistant(const QString& address);
    // Shows the directory searching for the query; pushed pages stay.
    void searchDirectory(const QString& query);
    // Shows a destination (0 to 3); nothing happens when it is shown already.
    void select(int index);
    void toggleNavigationExtended();

    // ---- owned for the run
    DashboardController* dashboard() const { return m_dashboard.get(); }
    ToolInputs* toolInputs() const { return m_toolInputs.get(); }
    HomeDiscoveryController* discovery() const { return m_discovery.get(); }
    HomeSourceHistory* sourceHistory() const { return m_sourceHistory.get(); }
    OptionalTextValue* assistantDraft() const { return m_assistantDraft.get(); }
    OptionalTextValue* assistantWebsite() const { return m_assistantWebsite.get(); }
    OptionalTextValue* directoryQuery() const { return m_directoryQuery.get(); }
    OptionalActionValue* directoryAddAction() const { return m_directoryAddAction.get(); }
    // The last saved quick note copied into the note input.
    QString syncedNote() const;

    // ---- parts
    HomeAppBar* appBar() const { return m_appBar; }
    NavigationRail* rail() const { return m_rail; }
    FloatingNavigationBar* floatingBar() const { return m_bar; }
    RailTooltip* railTooltip() const { return m_tooltip; }
    QStackedWidget* destinationStack() const { return m_stack; }
    // Built at once when it was still waiting for its turn.
    QWidget* destinationScreen(HomeDestination destination) { return ensureScreen(destination); }
    PersonalMenu* personalMenu()
    {
        ensureScreen(HomeDestination::mine);
        return m_menu;
    }

    // ---- the platform's insets (all zero on the desktop; tests set them)
    void setSafeAreaInsets(const QMargins& insets);
    // The on-screen keyboard's height; the floating bar hides while it is above 0.
    void setBottomViewInset(int inset);

signals:
    void destinationChanged(velk::HomeDestination destination);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildScreens();
    QWidget* makeScreen(HomeDestination destination);
    // The destination's screen, made now when it has not been yet.
    QWidget* ensureScreen(HomeDestination destination);
    void buildNextScreen();
    void applyLayout();
    void syncDiscovery(std::optional<AppLifecycleState> state);
    void showRailTooltip(QWidget* anchor, const QString& text);
    void hideRailTooltip();
    template <typename Value> static void handOver(Value* value, const QString& text);

    Services m_services;
    HomeDestination m_destination = HomeDestination::toolbox;
    bool m_navigationExtended = false;

    std::unique_ptr<DashboardController> m_dashboard;
    std::unique_ptr<HomeDiscoveryController> m_discovery;
    QMetaObject::Connection m_discoveryLifecycle;
    std::unique_ptr<ToolInputs> m_toolInputs;
    std::unique_ptr<QuickNoteSync> m_noteSync;
    std::unique_ptr<HomeSourceHistory> m_sourceHistory;
    std::unique_ptr<OptionalTextValue> m_assistantDraft;
    std::unique_ptr<OptionalTextValue> m_assistantWebsite;
    std::unique_ptr<OptionalTextValue> m_directoryQuery;
    std::unique_ptr<OptionalActionValue> m_directoryAddAction;
    // Whether the directory and the assistant are the shown destination.
    std::unique_ptr<FlagValue> m_directoryActive;
    std::unique_ptr<FlagValue> m_assistantActive;

    HomeAppBar* m_appBar = nullptr;
    QWidget* m_body = nullptr;
    NavigationRail* m_rail = nullptr;
    QStackedWidget* m_stack = nullptr;
    FloatingNavigationBar* m_bar = nullptr;
    RailTooltip* m_tooltip = nullptr;
    PersonalMenu* m_menu = nullptr;
    DestinationPage* m_minePage = nullptr;
    std::array<QWidget*, homeDestinationCount> m_destinations{};

    QMargins m_safeArea;
    int m_bottomViewInset = 0;
    HomeLayout m_layout;
};

} // namespace velk
