#include "shell/run_velk.h"

#include "core/desktop_window_kit/desktop_window_service.h"
#include "core/desktop_window_kit/desktop_windows.h"
#include "core/desktop_window_kit/window_errors.h"
#include "core/desktop_window_kit/window_launch.h"
#include "core/system/log_categories.h"
#include "features/settings/data/app_language_store.h"
#include "features/settings/data/app_theme_store.h"
#include "features/toolbox/application/clock/clock_services.h"
#include "features/toolbox/application/dashboard_controller_services.h"
#include "features/toolbox/data/dashboard_store.h"
#include "features/toolbox/data/world_clock_holiday_store.h"
#include "platform/http/http_client.h"
#include "platform/in_memory_preferences_store.h"
#include "platform/json_file_preferences_store.h"
#include "platform/keychain_secure_store.h"
#include "platform/qt_network.h"
#include "platform/widgets/qt_clipboard.h"
#include "platform/widgets/qt_url_launcher.h"
#include "shell/first_frame_notice.h"
#include "shell/home/home_page.h"
#include "shell/storage_notice.h"
#include "shell/velk_app.h"

#include <QApplication>
#include <QDir>
#include <QThreadPool>

namespace velk {

QSet<QString> registeredWindowPages()
{
    return {};
}

namespace {

// Qt keeps an idle pool thread for 30 s; each then wakes once to end, in the quiet after the work.
// Ending them soon after the burst keeps an idle window free of wake-ups and their stacks mapped
// only while used; making a thread again costs far less than a frame. The project's own pools take
// the same time when they are made.
constexpr int idlePoolThreadMs = 2000;

QCoro::Task<> reportReady(QPointer<DesktopWindowService> service, WindowLaunch launch)
{
    if (!service)
        co_return;
    try {
        auto markReadyTask = service->markReady(std::move(launch));
        co_await markReadyTask;
    } catch (const std::exception& error) {
        // Not retried: the opener's own wait ends by its time-out.
        qCWarning(logShell, "Desktop window ready report failed: %s", error.what());
    }
}

QCoro::Task<> applyTitle(QPointer<DesktopWindowService> service, QString title)
{
    if (!service)
        co_return;
    try {
        auto setTitleTask = service->setTitle(std::move(title));
        co_await setTitleTask;
    } catch (const std::exception& error) {
        qCWarning(logShell, "Setting the window title failed: %s", error.what());
    }
}

// Free functions rather than capturing lambdas: a coroutine must not outlive the lambda it runs in.
QCoro::Task<> saveLanguageChoice(std::shared_ptr<PreferencesStore> preferences, AppLanguage choice)
{
    const AppLanguageStore store(*preferences);
    auto save = store.save(choice);
    co_await save;
}

QCoro::Task<> saveThemeChoice(std::shared_ptr<PreferencesStore> preferences, ThemeMode choice)
{
    const AppThemeStore store(*preferences);
    auto save = store.save(choice);
    co_await save;
}

} // namespace

QCoro::Task<VelkApp*> runVelk(VelkEntry entry)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw WindowStateError(QStringLiteral("The application needs a running QApplication"));
    QThreadPool::globalInstance()->setExpiryTimeout(idlePoolThreadMs);

    const std::optional<WindowLaunch> launch = WindowLaunch::parse(entry.arguments);
    const QSet<QString> pages = registeredWindowPages();
    if (launch && !pages.contains(launch->type))
        throw WindowStateError(QStringLiteral("Desktop window page is not registered"));

    // Both loads start before either is awaited. Neither fails: anything unusable is the system choice.
    std::shared_ptr<PreferencesStore> preferences = entry.preferences;
    if (!preferences) {
        // The store could not be registered: run with choices that last until the process ends.
        qCWarning(logPrefs, "No preferences store; theme and language choices will not be kept");
        preferences = std::make_shared<InMemoryPreferencesStore>();
    }
    const AppThemeStore themeStore(*preferences);
    const AppLanguageStore languageStore(*preferences);
    QCoro::Task<ThemeMode> themeLoad = themeStore.load();
    QCoro::Task<AppLanguage> languageLoad = languageStore.load();
    // A preferences file that did not read is kept aside now, before anything is saved over it,
    // so the home page can say where it went; it moves once, so the notice shows once. Asked with
    // the two reads, it runs right behind them on the store's thread, so the three answers come
    // back in one go rather than one more round trip before the first frame.
    auto* file = dynamic_cast<JsonFilePreferencesStore*>(preferences.get());
    std::optional<QCoro::Task<std::optional<QString>>> keeping;
    if (file)
        keeping.emplace(file->keepUnreadableAside());
    const AppLanguage language = co_await languageLoad;
    const ThemeMode theme = co_await themeLoad;
    std::optional<QString> keptAside;
    if (keeping) {
        try {
            QCoro::Task<std::optional<QString>>& kept = *keeping;
            keptAside = co_await kept;
        } catch (const PreferencesError& error) {
            // Left in place: the first save tries again and reports its failure.
            qCWarning(logShell, "%s", error.what());
        }
    }

    auto* service = new DesktopWindowService(entry.windowHost, launch ? launch->windowId : 0, pages);
    QPointer<DesktopWindowService> serviceRef(service);

    VelkApp::Config config;
    config.initialLanguage = language;
    config.initialThemeMode = theme;
    FirstFrameNotice* firstFrame = nullptr;
    if (launch) {
        // A registered page would be built here from the launch; the registry is empty.
        config.windowPage = [](QWidget* parent) { return new QWidget(parent); };
    } else {
        firstFrame = new FirstFrameNotice();
        config.firstFrame = firstFrame;
        config.onTitleChanged = [serviceRef](const QString& title) { applyTitle(serviceRef, title); };
    }

    VelkApp::Services services;
    services.preferences = preferences;
    services.secureStore = std::make_shared<KeychainSecureStore>();
    services.httpClient = std::make_shared<const HttpClient>();
    services.clipboard = std::make_shared<QtClipboard>();
    services.urlLauncher = std::make_shared<QtUrlLauncher>();
    services.saveLanguage = [preferences](AppLanguage choice) {
        return saveLanguageChoice(preferences, choice);
    };
    services.saveTheme = [preferences](ThemeMode choice) { return saveThemeChoice(preferences, choice); };
    services.logoPath = QDir(entry.assetsPath).filePath(QStringLiteral("branding/splash_logo.png"));
    services.assetsPath = entry.assetsPath;
    ClockServices::setHolidayFile(worldClockHolidaysPath(entry.assetsPath));
    // The toolbox record is read while the splash plays (below), so the home page lays out its
    // dashboard once, for the stored record, not first for the default one.
    const std::shared_ptr<DashboardStore> dashboardStore = applicationDashboardStore(preferences);
    services.homePage = [keptAside, preferences, dashboardStore,
                         unguarded = entry.unguardedDataFolder](VelkApp& root) -> QWidget* {
        HomePage::Services home = HomePage::servicesFor(root);
        home.dashboard.store = dashboardStore;
        auto* page = new HomePage(std::move(home));
        if (keptAside)
            showStorageNoticeWhenShown(page, *keptAside);
        if (!unguarded.isEmpty())
            showUnguardedFolderNoticeWhenShown(page, unguarded);
        showToolboxStorageNotice(page, page->dashboard(), preferences->location());
        return page;
    };

    auto* root = new VelkApp(std::move(config), std::move(services));
    service->setParent(root);
    new DesktopWindows(service, root);
    if (firstFrame) {
        firstFrame->setParent(root);
        // Nearly every session goes on the network: Qt Network is mapped on a pool thread once the
        // window is up, rather than with the first request, when a page is being built.
        firstFrame->whenDone(root, [] { warmQtNetwork(); });
        firstFrame->whenDone(root, [dashboardStore] { dashboardStore->readAhead(); });
    }

    if (launch) {
        // The sub-window reports ready once its first frame has been laid out.
        FirstFrameNotice* subFrame = new FirstFrameNotice(root);
        subFrame->watchFirstPaint(root);
        const WindowLaunch readyLaunch = *launch;
        subFrame->whenDone(root, [serviceRef, readyLaunch] { reportReady(serviceRef, readyLaunch); });
    }

    if (entry.setContent)
        entry.setContent(root);
    co_return root;
}

} // namespace velk
