/*
 * Builds the main page, keeps what its four destinations share, and switches between them. The
 * services struct is filled first from the application root. The constructor turns it into
 * controllers and observable values, then buildScreens lays out the bar, rail and stack, and timer
 * turns replace placeholders with real screens. Screens receive raw pointers to the shared
 * objects, so the destructor deletes the screens before those objects. Work passed from one
 * destination to another goes through an observable value followed by select, and each change of
 * width or inset ends in applyLayout.
 */
#include "shell/home/home_page.h"

#include "core/app_services/page_navigator.h"
#include "core/design/app_layout.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/system/log_categories.h"
#include "features/ai/presentation/model_settings_page.h"
#include "features/ai/presentation/user_center_page.h"
#include "features/assistant/presentation/assistant_workspace.h"
#include "features/product_discovery/presentation/discovery_settings_page.h"
#include "features/product_discovery/presentation/nearby_devices_page.h"
#include "features/product_discovery/presentation/product_discovery_page.h"
#include "features/settings/presentation/language_button.h"
#include "features/settings/presentation/theme_button.h"
#include "features/toolbox/application/quick_note_sync.h"
#include "features/toolbox/presentation/shared/dashboard_palette.h"
#include "features/web_directory/presentation/open_website.h"
#include "features/wisdom/application/wisdom_ai_model_services.h"
#include "features/wisdom/presentation/wisdom_ai_page.h"
#include "platform/bluetooth/gatt_peripheral.h"
#include "platform/http/http_client.h"
#include "platform/in_memory_preferences_store.h"
#include "platform/widgets/qt_file_dialogs.h"
#include "shell/home/destination_page.h"
#include "shell/home/floating_navigation_bar.h"
#include "shell/home/home_app_bar.h"
#include "shell/home/navigation_item.h"
#include "shell/home/navigation_rail.h"
#include "shell/home/personal_menu.h"
#include "shell/home/rail_tooltip.h"
#include "shell/velk_app.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace velk {

namespace {

// A task that is already finished, so a caller awaiting an open that cannot happen continues at
// once instead of needing a null check.
QCoro::Task<> nothingToOpen()
{
    co_return;
}

} // namespace

// Gathers the services in dependency order: preferences and the HTTP client first, then the
// controllers' services, then the page factories built on them. The factories capture by value,
// because the struct filled here is a local that is moved or copied on its way to the page.
// Reordering the blocks changes what later lambdas have captured.
HomePage::Services HomePage::servicesFor(VelkApp& root)
{
    Services services;
    services.preferences = root.services().preferences;
    // The in-memory store lets the rest run unchanged without a null check for preferences, but
    // what is written to it is gone when the process ends.
    if (!services.preferences) {
        qCWarning(logPrefs, "No preferences store; the toolbox will not be kept");
        services.preferences = std::make_shared<InMemoryPreferencesStore>();
    }
    // This pointer may stay null. The services that take a client by value get a default
    // HttpClient in that case, while the directory page is handed the pointer itself.
    services.httpClient = root.services().httpClient;
    services.dashboard = applicationDashboardServices(
        services.preferences, services.httpClient ? *services.httpClient : HttpClient(),
        root.services().assetsPath);
    services.clock = services.dashboard.clock;
    services.secureStore = root.services().secureStore;
    services.discovery =
        applicationDiscoveryServices(services.preferences, services.secureStore,
                                     services.httpClient ? *services.httpClient : HttpClient());
    services.clipboard = root.services().clipboard;
    services.urlLauncher = root.services().urlLauncher;
    // One settings store and one usage store for the run; the keys live only in the keyring.
    // Without a keyring the assistant's model settings read as failed.
    ModelPageServices models;
    models.usage = std::make_shared<const ModelUsageStore>(services.preferences);
    models.http = services.httpClient ? *services.httpClient : HttpClient();
    models.clock = services.clock;
    // The settings page factory is set here, before the assistant, user center and discovery
    // blocks copy it. Moved below them, they would keep whatever the screens held before. Without
    // a secure store the factory is left as HomeScreens::available() gave it, and the wisdom
    // setters are not called.
    if (services.secureStore) {
        models.settings = std::make_shared<const ModelSettingsStore>(services.secureStore);
        // Captures models by value, after settings, usage, client and clock are filled, so each
        // settings page opened later shares the same two stores.
        services.screens.modelSettingsPage = [models]() -> QWidget* { return new ModelSettingsPage(models); };
        // The wisdom interpretation asks the same model services, and links to the same settings.
        setDefaultWisdomAiBackendFactory(
            modelServicesWisdomAiFactory(services.secureStore, models.http, services.preferences));
        setWisdomAiSettingsPage(services.screens.modelSettingsPage);
    }
    AssistantWorkspacePlatform assistant;
    assistant.models = models;
    assistant.preferences = services.preferences;
    assistant.modelSettingsPage = services.screens.modelSettingsPage;
    // The links bundle is copied into each lambda that opens a website, so the user center,
    // assistant and discovery pages share one launcher and one clipboard.
    const WebsiteLinkServices links{services.urlLauncher, services.clipboard};
    assistant.openWebsite = [links](QWidget* context, const QUrl& address) {
        openWebsite(context, address, links);
    };
    assistant.clipboard = services.clipboard;
    assistant.fileDialogs = std::make_shared<QtFileDialogs>();
    assistant.launcher = services.urlLauncher;
    services.screens.assistantWorkspace = [assistant](const AssistantWorkspaceValues& values,
                                                      QWidget* parent) -> QWidget* {
        return makeAssistantWorkspace(values, assistant, parent);
    };
    services.screens.userCenterPage = [links, appUpdatePage = services.screens.appUpdatePage,
                                       modelSettingsPage = services.screens.modelSettingsPage](
                                          HomeDiscoveryController* discovery) -> QWidget* {
        UserCenterPage::Services pages;
        pages.openWebsite = [links](QWidget* context, const QUrl& address) {
            openWebsite(context, address, links);
        };
        pages.appUpdatePage = appUpdatePage;
        // The settings page may be requested long after the user center was made. The guarded
        // pointer then yields null instead of a dangling address if the home page has already
        // destroyed its discovery controller.
        QPointer<HomeDiscoveryController> controller(discovery);
        pages.discoverySettingsPage = [controller, modelSettingsPage]() -> QWidget* {
            return new DiscoverySettingsPage(controller, modelSettingsPage);
        };
        return new UserCenterPage(std::move(pages));
    };
    DiscoveryPageServices discoveryPages;
    // The devices page's services are made on opening, so nothing reaches the system bus at start.
    // The receiving page shows no task, whichever page opened it.
    discoveryPages.openNearbyDevices = [preferences = services.preferences,
                                        secureStore = services.secureStore, clipboard = services.clipboard,
                                        lifecycle = QPointer<AppLifecycle>(root.lifecycle())](
                                           QWidget* context, const std::optional<DevelopmentTask>&) {
        // The services are assembled inside the call, on each opening, from the captured stores.
        // The lifecycle is held as a QPointer because the lambda does not own it.
        NearbyDevicesPage::open(context,
                                nearbyDevicesPageServices(preferences, secureStore, clipboard, lifecycle));
    };
    discoveryPages.clipboard = services.clipboard;
    discoveryPages.openWebsite = [links](QWidget* context, const QUrl& address) {
        openWebsite(context, address, links);
    };
    discoveryPages.modelSettingsPage = services.screens.modelSettingsPage;
    services.screens.productDiscoveryPage = [discoveryPages](HomeDiscoveryController* discovery) -> QWidget* {
        return new ProductDiscoveryPage(discovery, discoveryPages);
    };
    // The button factories outlive this call and do not own the root, so they return null once it
    // is gone. The constructor's app bar parts accept a null button in the same way as a missing
    // factory.
    QPointer<VelkApp> rootRef(&root);
    services.languageButton = [rootRef](QWidget* parent) -> QWidget* {
        return rootRef ? rootRef->createLanguageButton(parent) : nullptr;
    };
    services.themeButton = [rootRef](QWidget* parent) -> QWidget* {
        return rootRef ? rootRef->createThemeButton(parent) : nullptr;
    };
    services.lifecycle = root.lifecycle();
    return services;
}

// The order matters throughout: the dashboard is loaded before any screen exists, the tool
// callbacks are set before buildScreens copies them, and applyLayout comes last because it needs
// the rail, bar and tooltip.
HomePage::HomePage(Services services, QWidget* parent) : QWidget(parent), m_services(std::move(services))
{
    setObjectName(QStringLiteral("homePage"));
    setAutoFillBackground(true);

    // Owned for the run, made in this order.
    m_dashboard = std::make_unique<DashboardController>(m_services.dashboard);
    // Read before the screens are made: a record read ahead is taken over at once, and the
    // toolbox's title and dashboard are then made for it alone.
    m_dashboard->load();
    // Services filled by hand, as opposed to servicesFor, may leave these two out. They must be
    // completed before the discovery controller is constructed from the struct on the lines below.
    if (!m_services.discovery.preferences)
        m_services.discovery.preferences = m_services.preferences;
    if (!m_services.discovery.clock)
        m_services.discovery.clock = m_services.clock;
    m_discovery = std::make_unique<HomeDiscoveryController>(m_services.discovery);
    m_toolInputs = std::make_unique<ToolInputs>();
    m_sourceHistory = std::make_unique<HomeSourceHistory>(m_services.preferences);
    m_assistantDraft = std::make_unique<OptionalTextValue>(std::nullopt);
    m_assistantWebsite = std::make_unique<OptionalTextValue>(std::nullopt);
    m_directoryQuery = std::make_unique<OptionalTextValue>(std::nullopt);
    m_directoryAddAction = std::make_unique<OptionalActionValue>(std::nullopt);
    // Both flags start false because the page starts on the toolbox. From then on select keeps
    // them in step with m_destination.
    m_directoryActive = std::make_unique<FlagValue>(false);
    m_assistantActive = std::make_unique<FlagValue>(false);

    // First setup, before anything is shown.
    QPointer<HomePage> self(this);
    // The callback is stored in an object that screens also reach, so it goes through a guarded
    // pointer and does nothing once the page is gone.
    m_toolInputs->useInAssistant = [self](const QString& text) {
        if (self)
            self->useInAssistant(text);
    };
    // openTool must be assigned before buildScreens and makeScreen run, since both copy this
    // function object. A later assignment would not reach the copies.
    m_toolInputs->openTool = [self](QWidget* context, DashboardTool tool) -> QCoro::Task<> {
        if (!self)
            return nothingToOpen();
        return self->openTool(context, tool);
    };
    m_toolInputs->clipboard = m_services.clipboard;
    m_toolInputs->openWebsite = [links = WebsiteLinkServices{m_services.urlLauncher, m_services.clipboard}](
                                    QWidget* context, const QUrl& address) {
        openWebsite(context, address, links);
    };
    m_toolInputs->urlLauncher = m_services.urlLauncher;
    m_toolInputs->setPreferences(m_services.preferences);
    // Holds plain pointers to the dashboard and the note input, so it is made after both and the
    // destructor resets it before either is disposed.
    m_noteSync = std::make_unique<QuickNoteSync>(m_dashboard.get(), m_toolInputs->note());
    // Connects first and then applies the current state by hand, since the signal reports changes
    // and not the state already in force. Without a lifecycle object the page counts as being in
    // the foreground.
    if (m_services.lifecycle) {
        m_discoveryLifecycle = connect(m_services.lifecycle, &AppLifecycle::changed, this,
                                       [this](AppLifecycleState state) { syncDiscovery(state); });
        syncDiscovery(m_services.lifecycle->state());
    } else {
        syncDiscovery(std::nullopt);
    }
    m_discovery->load();

    buildScreens();
    // Discovery requests are made in the UI language.
    bindRetranslate(this, [this] {
        if (m_discovery)
            m_discovery->setLocale(Localization::instance().locale().toLanguageTag());
    });
    onThemeChanged(this, [this] {
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, ThemeContext::of(this).pageBackground);
        setPalette(palette);
    });
    applyLayout();
}

// Takes things down in roughly the reverse of their making: visible parts, then the discovery
// side, the observable values, the note sync, the tool inputs and finally the dashboard. The rail,
// bar and tooltip stay as children and are deleted by the QWidget base destructor.
HomePage::~HomePage()
{
    hideRailTooltip();
    // A shown page hides its children as it goes, and the rail would report that to a page
    // already half destroyed.
    if (m_rail)
        m_rail->disconnect(this);
    // The screens go first, so none of them outlives what it was given.
    delete m_stack;
    m_stack = nullptr;
    // The app bar holds the dashboard and the add-action value by plain pointer, so it has to go
    // before both are reset.
    delete m_appBar;
    m_appBar = nullptr;
    m_menu = nullptr;
    m_minePage = nullptr;
    m_destinations.fill(nullptr);

    // Cut before the controller is reset, so a lifecycle change can no longer arrive through this
    // connection during the rest of the teardown.
    disconnect(m_discoveryLifecycle);
    m_discovery->dispose();
    m_discovery.reset();
    m_sourceHistory->dispose();
    m_sourceHistory.reset();
    m_assistantDraft.reset();
    m_assistantWebsite.reset();
    m_directoryQuery.reset();
    m_directoryAddAction.reset();
    m_directoryActive.reset();
    m_assistantActive.reset();
    m_noteSync.reset();
    m_toolInputs->dispose();
    m_toolInputs.reset();
    m_dashboard->dispose();
    m_dashboard.reset();
}

// Creates the fixed parts of the page and one placeholder for each destination. No destination
// screen is made here; that is left to ensureScreen.
void HomePage::buildScreens()
{
    const HomeScreens& screens = m_services.screens;
    QPointer<HomePage> self(this);
    ToolInputs::OpenTool openToolCallback = m_toolInputs->openTool;

    HomeAppBar::Parts parts;
    parts.dashboard = m_dashboard.get();
    parts.addAction = m_directoryAddAction.get();
    if (screens.toolboxTitle)
        parts.toolboxTitle = screens.toolboxTitle(m_dashboard.get(), nullptr);
    parts.toolboxBarHeight = screens.toolboxBarHeight;
    parts.themeButton = m_services.themeButton ? m_services.themeButton(this) : nullptr;
    parts.languageButton = m_services.languageButton ? m_services.languageButton(this) : nullptr;
    // The callback copies the open function, because screens is a local reference, and reads the
    // dashboard through the guarded page when it runs. Without a browser function searchTools
    // stays empty.
    if (screens.openToolBrowser) {
        parts.searchTools = [self, openToolCallback, open = screens.openToolBrowser] {
            if (self)
                open(self, self->m_dashboard.get(), openToolCallback);
        };
    }
    if (screens.openToolPicker) {
        parts.moreTools = [self, open = screens.openToolPicker] {
            if (self)
                open(self, self->m_dashboard.get());
        };
    }
    m_appBar = new HomeAppBar(std::move(parts), this);

    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("homeBody"));
    auto* row = new QHBoxLayout(m_body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_rail = new NavigationRail(m_body);
    m_stack = new QStackedWidget(m_body);
    m_stack->setObjectName(QStringLiteral("main-destinations"));
    row->addWidget(m_rail);
    row->addWidget(m_stack, 1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_appBar);
    column->addWidget(m_body, 1);

    // Each destination is built on an event-loop turn of its own, the shown one first, so making
    // the home page is not one long pause; showing or asking for one builds it at once. Every
    // destination then lives as long as the home page. Until built, an empty page holds its place.
    for (int i = 0; i < homeDestinationCount; ++i) {
        // The placeholders make stack index and destination index agree from the start, which
        // select and ensureScreen both rely on.
        auto* pending = new QWidget;
        pending->setObjectName(QStringLiteral("homeDestinationPending"));
        m_stack->addWidget(pending);
    }
    m_stack->setCurrentIndex(destinationIndex(m_destination));
    // The page is the timer's context object, so a pending turn is dropped if the page is
    // destroyed first.
    QTimer::singleShot(0, this, &HomePage::buildNextScreen);

    // The bar and the tooltip are children of the page but in neither layout. They float over the
    // body, and their geometry has to be set by hand in applyLayout and showRailTooltip.
    m_bar = new FloatingNavigationBar(this);
    m_bar->onDestinationSelected = [self](int index) {
        if (self)
            self->select(index);
    };
    m_tooltip = new RailTooltip(this);

    connect(m_rail, &NavigationRail::destinationSelected, this, &HomePage::select);
    connect(m_rail, &NavigationRail::extendToggled, this, &HomePage::toggleNavigationExtended);
    connect(m_rail, &NavigationRail::tooltipRequested, this, &HomePage::showRailTooltip);
    connect(m_rail, &NavigationRail::tooltipDismissed, this, &HomePage::hideRailTooltip);
}

// Makes a new screen on each call and does not record it in m_destinations; ensureScreen does that
// and guarantees one screen per destination. The plain pointers passed on stay valid because the
// destructor deletes the stack before the objects behind them.
QWidget* HomePage::makeScreen(HomeDestination destination)
{
    const HomeScreens& screens = m_services.screens;
    QPointer<HomePage> self(this);
    ToolInputs::OpenTool openToolCallback = m_toolInputs->openTool;
    // A destination without a screen (only in tests that leave one out) is an empty page. Each is
    // made inside the stack: a finished tree put into the window took every widget's style, font
    // and palette afresh.
    switch (destination) {
    case HomeDestination::toolbox: {
        QWidget* toolbox = screens.toolboxPage
                               ? screens.toolboxPage(m_dashboard.get(), m_toolInputs.get(), m_stack)
                               : new QWidget;
        // A toolbox that scoped itself before making its cards is not styled a second time.
        if (!DashboardPalette::isScoped(toolbox))
            DashboardPalette::scope(toolbox);
        return toolbox;
    }
    case HomeDestination::webDirectory: {
        DirectoryPageValues directory;
        directory.searchQuery = m_directoryQuery.get();
        directory.addAction = m_directoryAddAction.get();
        directory.history = m_sourceHistory.get();
        directory.onUseInAssistant = [self](const QString& address) {
            if (self)
                self->useWebsiteInAssistant(address);
        };
        directory.active = m_directoryActive.get();
        directory.preferences = m_services.preferences;
        directory.lifecycle = m_services.lifecycle;
        directory.links = WebsiteLinkServices{m_services.urlLauncher, m_services.clipboard};
        directory.httpClient = m_services.httpClient;
        return screens.directoryPage ? screens.directoryPage(directory, m_stack) : new QWidget;
    }
    case HomeDestination::assistant: {
        AssistantWorkspaceValues assistant;
        assistant.active = m_assistantActive.get();
        assistant.controller = m_dashboard.get();
        assistant.onOpenTool = openToolCallback;
        assistant.draftImport = m_assistantDraft.get();
        assistant.websiteInsert = m_assistantWebsite.get();
        assistant.onSearchDirectory = [self](const QString& query) {
            if (self)
                self->searchDirectory(query);
        };
        assistant.history = m_sourceHistory.get();
        return screens.assistantWorkspace ? screens.assistantWorkspace(assistant, m_stack) : new QWidget;
    }
    case HomeDestination::mine:
        // The menu and its page are also kept in members: personalMenu returns the one, and
        // applyLayout gives the other its bottom inset through a method instead of a property.
        m_menu = new PersonalMenu(m_dashboard.get(), m_discovery.get(), openToolCallback, screens,
                                  m_services.clock);
        m_minePage = new DestinationPage(m_menu, m_stack);
        return m_minePage;
    }
    return new QWidget;
}

// Returns the existing screen or swaps a new one in for its placeholder, so it can be called as
// often as needed. Afterwards applyLayout runs again, since the new screen has not yet been told
// how much the floating bar covers.
QWidget* HomePage::ensureScreen(HomeDestination destination)
{
    const int index = destinationIndex(destination);
    if (m_destinations[index])
        return m_destinations[index];
    QWidget* screen = makeScreen(destination);
    m_destinations[index] = screen;
    QWidget* pending = m_stack->widget(index);
    const bool current = m_stack->currentWidget() == pending;
    // Inserting before removing keeps the indices right. With screen 3 shown and screen 1 being
    // built, the insert moves the current index to 4 and removing the placeholder, now at 2,
    // brings it back to 3. If the placeholder itself was shown, the new screen is made current
    // first, so the stack does not jump to a neighbour.
    m_stack->insertWidget(index, screen);
    if (current)
        m_stack->setCurrentIndex(index);
    m_stack->removeWidget(pending);
    delete pending;
    // The insets of the width reach it (the constructor lays out the first one itself).
    if (m_bar)
        applyLayout();
    return screen;
}

// Builds at most one screen per turn and then queues itself again. With destination 0 shown and
// nothing built early, the turns build 0, 1, 2 and 3, and a fifth finds nothing left and prepares
// the secure store. Screens already built by select or showEvent are skipped.
void HomePage::buildNextScreen()
{
    if (!m_destinations[destinationIndex(m_destination)]) {
        ensureScreen(m_destination);
        QTimer::singleShot(0, this, &HomePage::buildNextScreen);
        return;
    }
    for (int i = 0; i < homeDestinationCount; ++i) {
        if (m_destinations[i])
            continue;
        // The cast needs the enum values to equal destinationIndex. If they differed, the empty
        // slot found by the loop would not be the one filled, and the turns could repeat without
        // end.
        ensureScreen(HomeDestination(i));
        QTimer::singleShot(0, this, &HomePage::buildNextScreen);
        return;
    }
    // Every destination is built: the keyring's first read, from the assistant or the model
    // settings, need not load its backend on the UI thread.
    if (m_services.secureStore)
        m_services.secureStore->prepare();
}

QString HomePage::syncedNote() const
{
    return m_noteSync ? m_noteSync->syncedNote() : QString();
}

// ---------------------------------------------------------------- hand-overs

QCoro::Task<> HomePage::openTool(QWidget* context, DashboardTool tool)
{
    // Not a coroutine itself: it passes on the task of the screen's function, or a finished one
    // when no such function is set.
    if (!m_services.screens.openTool)
        return nothingToOpen();
    return m_services.screens.openTool(context, tool, m_dashboard.get(), m_toolInputs.get());
}

template <typename Value> void HomePage::handOver(Value* value, const QString& text)
{
    // Through none first, so the same text handed twice is still a change.
    value->setValue(std::nullopt);
    value->setValue(text);
}

// The screen is ensured before the text is handed over, so it exists when the value changes, and
// selecting comes last. If the assistant is already shown, select returns early but the text has
// still been delivered. Pages are popped first, as they would otherwise cover the result.
void HomePage::useInAssistant(const QString& text)
{
    if (PageNavigator* navigator = PageNavigator::of(this))
        navigator->popToRoot();
    ensureScreen(HomeDestination::assistant);
    handOver(m_assistantDraft.get(), text);
    select(destinationIndex(HomeDestination::assistant));
}

void HomePage::useWebsiteInAssistant(const QString& address)
{
    if (PageNavigator* navigator = PageNavigator::of(this))
        navigator->popToRoot();
    ensureScreen(HomeDestination::assistant);
    handOver(m_assistantWebsite.get(), address);
    select(destinationIndex(HomeDestination::assistant));
}

// Follows the same order as the assistant hand-overs, but leaves the navigator alone.
void HomePage::searchDirectory(const QString& query)
{
    ensureScreen(HomeDestination::webDirectory);
    handOver(m_directoryQuery.get(), query);
    select(destinationIndex(HomeDestination::webDirectory));
}

// Replaces the placeholder before the base class handles the event, so a page shown before the
// first timer turn does not appear empty.
void HomePage::showEvent(QShowEvent* event)
{
    ensureScreen(m_destination);
    QWidget::showEvent(event);
}

// The one place that changes m_destination. An index without a destination, or the one already
// shown, returns before anything is touched, so no signal is emitted for it.
void HomePage::select(int index)
{
    const std::optional<HomeDestination> chosen = destinationAt(index);
    if (!chosen || *chosen == m_destination)
        return;
    hideRailTooltip();
    m_destination = *chosen;
    const bool directory = m_destination == HomeDestination::webDirectory;
    const bool assistant = m_destination == HomeDestination::assistant;
    // The flags are updated before ensureScreen, so a screen built by this call already finds its
    // own flag true.
    if (m_directoryActive->value() != directory)
        m_directoryActive->setValue(directory);
    if (m_assistantActive->value() != assistant)
        m_assistantActive->setValue(assistant);
    // The stack shows only the current screen; the hidden ones cannot take focus.
    ensureScreen(*chosen);
    m_stack->setCurrentIndex(index);
    m_rail->setSelectedIndex(index);
    m_bar->setSelectedIndex(index);
    m_appBar->setDestination(m_destination);
    // Emitted after the stack, rail, floating bar and app bar agree, so a receiver that asks the
    // page for its state sees the new one.
    emit destinationChanged(m_destination);
}

void HomePage::toggleNavigationExtended()
{
    m_navigationExtended = !m_navigationExtended;
    hideRailTooltip();
    applyLayout();
}

// ---------------------------------------------------------------- lifecycle

void HomePage::syncDiscovery(std::optional<AppLifecycleState> state)
{
    // An absent state, resumed and inactive count as foreground; any other state sends discovery
    // to the background.
    if (!m_discovery)
        return;
    const bool foreground =
        !state || *state == AppLifecycleState::resumed || *state == AppLifecycleState::inactive;
    m_discovery->setForeground(foreground);
}

// ---------------------------------------------------------------- layout

void HomePage::setSafeAreaInsets(const QMargins& insets)
{
    m_safeArea = insets;
    applyLayout();
}

void HomePage::setBottomViewInset(int inset)
{
    m_bottomViewInset = inset;
    applyLayout();
}

// Computes the layout from the current width and insets, stores it, and pushes it to the rail,
// body, floating bar, screens and tooltip. It can be repeated freely. The early return covers
// resize events and inset changes that come before buildScreens has made the body.
void HomePage::applyLayout()
{
    if (!m_body)
        return;
    HomeLayoutInput input;
    input.windowWidth = width();
    input.safeAreaLeft = m_safeArea.left();
    input.safeAreaRight = m_safeArea.right();
    input.bottomViewInset = m_bottomViewInset;
    input.platform = m_services.platform;
    input.navigationExtended = m_navigationExtended;
    const HomeLayout layout = computeHomeLayout(input);
    // The comparison covers every field, including usableWidth, so a change of width can count as
    // a change even when the kind of navigation stays the same.
    const bool changed = !(layout == m_layout);
    m_layout = layout;

    m_rail->setVisible(layout.usesRail);
    if (layout.usesRail && (changed || m_rail->railWidth() != qRound(layout.railWidth)))
        m_rail->configure(qRound(layout.railWidth), layout.showsExtendToggle, layout.railExtended);
    // The bottom inset is left to the floating bar while it is shown.
    const int bottom = layout.showsFloatingBar ? 0 : m_safeArea.bottom();
    m_body->layout()->setContentsMargins(m_safeArea.left(), 0, m_safeArea.right(), bottom);

    m_bar->setVisible(layout.showsFloatingBar);
    if (layout.showsFloatingBar) {
        // The area excludes the insets: a 400 by 800 page with 10 left, 10 right and 20 at the
        // bottom gives 380 by 780, starting at x 10. The bar is raised because it overlaps its
        // sibling, the body.
        const QRect area = rect().adjusted(m_safeArea.left(), 0, -m_safeArea.right(), -m_safeArea.bottom());
        m_bar->setGeometry(FloatingNavigationBar::placement(area));
        m_bar->raise();
    }
    // Every destination scrolls its last item clear of the floating bar.
    const int obstruction =
        layout.showsFloatingBar
            ? FloatingNavigationBar::kHeight + FloatingNavigationBar::kBottomMargin + m_safeArea.bottom()
            : 0;
    if (m_minePage)
        m_minePage->setBottomSafeInset(obstruction);
    // An unset property reads as 0, so a screen that has never been under the floating bar is not
    // given the property at all. Slots still waiting for their screen are null and are skipped;
    // ensureScreen calls back here once they are filled.
    for (QWidget* screen : m_destinations) {
        if (screen && screen != m_minePage &&
            screen->property(AppLayout::kBottomObstructionProperty).toInt() != obstruction)
            screen->setProperty(AppLayout::kBottomObstructionProperty, obstruction);
    }
    if (!layout.usesRail)
        hideRailTooltip();
    // Raised after the bar, so the tooltip stays on top of the page's other children.
    m_tooltip->raise();
}

void HomePage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyLayout();
}

void HomePage::changeEvent(QEvent* event)
{
    // The rail changes sides with the direction, so a tooltip placed for the old side would be
    // left standing at the wrong edge.
    if (event->type() == QEvent::LayoutDirectionChange)
        hideRailTooltip();
    QWidget::changeEvent(event);
}

void HomePage::showRailTooltip(QWidget* anchor, const QString& text)
{
    if (!anchor || !m_layout.usesRail)
        return;
    RailTooltipFrame frame;
    frame.windowSize = size();
    frame.safeAreaLeft = m_safeArea.left();
    frame.safeAreaRight = m_safeArea.right();
    frame.bottomViewInset = m_bottomViewInset;
    frame.railWidth = m_layout.railWidth;
    frame.rightToLeft = layoutDirection() == Qt::RightToLeft;
    // The centre is mapped into page coordinates, because the tooltip is a child of the page. A 48
    // by 48 anchor at (12, 100) gives (36, 124); taking the centre from the integer rectangle
    // would give (35, 123).
    const QPointF centre = anchor->mapTo(this, QRectF(anchor->rect()).center());
    // The text is measured before placing, since centring on the item and keeping inside the
    // window both depend on the tooltip's size.
    const QPointF topLeft = positionRailTooltip(frame, QSizeF(m_tooltip->sizeFor(text)), centre);
    m_tooltip->showAt(text, topLeft.toPoint());
}

void HomePage::hideRailTooltip()
{
    // The check is needed because a layout direction change can reach this method before
    // buildScreens has made the tooltip.
    if (m_tooltip)
        m_tooltip->hide();
}

} // namespace velk
