#pragma once

#include "core/localization/app_language.h"
#include "features/settings/data/theme_mode.h"
#include "platform/clipboard.h"
#include "platform/http/http_client.h"
#include "platform/preferences_store.h"
#include "platform/secure_store.h"
#include "platform/url_launcher.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace velk {

class AppLifecycle;
class BrandSplash;
class FirstFrameNotice;
class LanguageButton;
class PageNavigator;
class ThemeButton;
class TransientMessageBar;

// The root of the screen tree for the whole run: it applies the theme and the UI language, keeps
// the main window's title in that language, saves a new theme or language before applying it,
// and shows the first page (the brand splash, then the home page, in the main window).
class VelkApp : public QWidget {
    Q_OBJECT
public:
    struct Config {
        // A sub-window's page; none in the main window.
        std::function<QWidget*(QWidget* parent)> windowPage;
        AppLanguage initialLanguage = AppLanguage::system;
        ThemeMode initialThemeMode = ThemeMode::system;
        // Given in the main window only.
        FirstFrameNotice* firstFrame = nullptr;
        std::function<void(const QString& title)> onTitleChanged;
    };
    struct Services {
        // Store the choice; a failure is raised and keeps the old value.
        std::function<QCoro::Task<>(AppLanguage)> saveLanguage;
        std::function<QCoro::Task<>(ThemeMode)> saveTheme;
        std::shared_ptr<PreferencesStore> preferences;
        // The platform services handed down to the screens; none in tests that do not need them.
        std::shared_ptr<SecureStore> secureStore;
        std::shared_ptr<const HttpClient> httpClient;
        std::shared_ptr<Clipboard> clipboard;
        std::shared_ptr<UrlLauncher> urlLauncher;
        QString logoPath;
        // The shipped data files (the app's "assets" folder).
        QString assetsPath;
        // Builds the page shown after the splash; the home page plugs in here. Without it the
        // root shows an empty page.
        std::function<QWidget*(VelkApp& root)> homePage;
    };

    VelkApp(Config config, Services services, QWidget* parent = nullptr);
    ~VelkApp() override;

    AppLanguage language() const { return m_language; }
    ThemeMode themeMode() const { return m_theme; }
    bool savingLanguage() const { return m_savingLanguage; }
    bool savingTheme() const { return m_savingTheme; }
    // The last title scheduled for the window; empty before the first.
    QString windowTitleScheduled() const { return m_windowTitle; }

    PageNavigator* navigator() const { return m_navigator; }
    TransientMessageBar* messageBar() const { return m_messageBar; }
    AppLifecycle* lifecycle() const { return m_lifecycle; }
    BrandSplash* splash() const;
    const Services& services() const { return m_services; }

    // The two ready buttons for the home page, built in the caller's context so a failure
    // message shows over it. They follow the language and theme in force.
    LanguageButton* createLanguageButton(QWidget* parent);
    ThemeButton* createThemeButton(QWidget* parent);

    // Save first, apply after; a choice equal to the one in force, or made while the same
    // setting is being saved, does nothing.
    QCoro::Task<> selectLanguage(QWidget* context, AppLanguage language);
    QCoro::Task<> selectTheme(QWidget* context, ThemeMode mode);

    // The root above a widget; none outside the application.
    static VelkApp* of(const QWidget* widget);

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildHomePage();
    void applyTheme();
    void applyLanguage();
    void applyLocaleToToolkit();
    void scheduleWindowTitle();
    void runAfterFrame(std::function<void()> step);
    void showSaveError(QWidget* context, const QString& message);
    // The step both choices share: marks `saving` while `save` runs, then applies the choice, or
    // shows the failure over `context`; a failure the store named (it cannot write at all) still
    // applies the choice for the run, one it could not name applies nothing.
    QCoro::Task<> saveThenApply(QWidget* context, bool VelkApp::*saving, std::function<QCoro::Task<>()> save,
                                std::function<void()> apply, std::function<QString()> failureText);

    Config m_config;
    Services m_services;
    AppLanguage m_language;
    ThemeMode m_theme;
    bool m_savingLanguage = false;
    bool m_savingTheme = false;
    QString m_windowTitle;
    PageNavigator* m_navigator;
    TransientMessageBar* m_messageBar;
    AppLifecycle* m_lifecycle;
    QPointer<BrandSplash> m_splash;
    QList<QPointer<LanguageButton>> m_languageButtons;
    QList<QPointer<ThemeButton>> m_themeButtons;
};

} // namespace velk
