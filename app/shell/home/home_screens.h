#pragma once

#include "features/toolbox/application/tool_inputs.h"
#include "features/toolbox/domain/dashboard_tool.h"
#include "features/toolbox/domain/tool_library.h"
#include "features/web_directory/presentation/open_website.h"
#include "shell/home/home_neighbours.h"

#include <QPointer>

#include <QCoroTask>

#include <functional>

class QWidget;

namespace velk {

class AppLifecycle;
class DashboardController;
class HttpClient;
class PreferencesStore;

// What the web directory destination is made with.
struct DirectoryPageValues {
    // A search handed over by the assistant: at every value that is not none the page shows it.
    OptionalTextValue* searchQuery = nullptr;
    // The page's add-site action while adding is possible; the app bar's add button runs it.
    OptionalActionValue* addAction = nullptr;
    HomeSourceHistory* history = nullptr;
    std::function<void(const QString& address)> onUseInAssistant;
    // True while the directory is the shown destination.
    FlagValue* active = nullptr;
    // Where the page keeps favourites and own sites, and the run's lifecycle.
    std::shared_ptr<PreferencesStore> preferences;
    QPointer<AppLifecycle> lifecycle;
    // Opening and copying addresses, and the probes of origins.
    WebsiteLinkServices links;
    std::shared_ptr<const HttpClient> httpClient;
};

// What the assistant destination is made with.
struct AssistantWorkspaceValues {
    FlagValue* active = nullptr;
    DashboardController* controller = nullptr;
    ToolInputs::OpenTool onOpenTool;
    // A text handed over to start a new chat with.
    OptionalTextValue* draftImport = nullptr;
    // A website address handed over for the message being composed.
    OptionalTextValue* websiteInsert = nullptr;
    std::function<void(const QString& query)> onSearchDirectory;
    HomeSourceHistory* history = nullptr;
};

// The screens of other features that the home page shows or opens. Each is a seam: when a feature
// lands, available() plugs its real screen in here. An absent page leaves the button or menu entry
// that opens it disabled.
struct HomeScreens {
    // The toolbox destination; it starts loading the controller itself.
    std::function<QWidget*(DashboardController*, ToolInputs*, QWidget* parent)> toolboxPage;
    // The app bar's title on the toolbox (the work-mode title) and the bar height it needs.
    std::function<QWidget*(DashboardController*, QWidget* parent)> toolboxTitle;
    std::function<int(const QWidget* context)> toolboxBarHeight;
    std::function<QWidget*(const DirectoryPageValues&, QWidget* parent)> directoryPage;
    std::function<QWidget*(const AssistantWorkspaceValues&, QWidget* parent)> assistantWorkspace;

    // Opens a tool's full page over the context's page; completes when it closes.
    std::function<QCoro::Task<>(QWidget* context, DashboardTool, DashboardController*, ToolInputs*)> openTool;
    std::function<void(QWidget* context, DashboardController*, ToolInputs::OpenTool)> openToolBrowser;
    std::function<void(QWidget* context, DashboardController*)> openToolPicker;

    // Full pages of the personal menu.
    std::function<QWidget*(HomeDiscoveryController*)> userCenterPage;
    std::function<QWidget*()> modelSettingsPage;
    std::function<QWidget*(PersonalCollection, DashboardController*, ToolInputs::OpenTool)>
        personalLibraryPage;
    std::function<QWidget*(HomeDiscoveryController*)> productDiscoveryPage;
    std::function<QWidget*(DashboardController*)> toolMaintenancePage;
    // The "App updates" page, which the user centre pushes as a full page.
    std::function<QWidget*()> appUpdatePage;

    // What exists today. Installs the hosted tool views first (installHostedToolViews).
    static HomeScreens available();
    // Hands the toolbox's tool host the views of later features (the wisdom tools).
    static void installHostedToolViews();
};

struct AssistantWorkspacePlatform;

// The assistant destination over the home page's values and the platform's services.
QWidget* makeAssistantWorkspace(const AssistantWorkspaceValues& values, AssistantWorkspacePlatform platform,
                                QWidget* parent);

} // namespace velk
