#include "shell/velk_app.h"

#include "core/app_services/app_lifecycle.h"
#include "core/app_services/app_preferences.h"
#include "core/app_services/page_navigator.h"
#include "core/app_services/transient_message_bar.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/design/theme_cross_fade.h"
#include "core/design/theme_roots.h"
#include "core/localization/localization.h"
#include "core/system/on_demand_library.h"
#include "core/widgets/line_paste_guard.h"
#include "core/widgets/safe_text.h"
#include "features/settings/presentation/language_button.h"
#include "features/settings/presentation/theme_button.h"
#include "shell/brand_splash.h"
#include "shell/first_frame_notice.h"
#include "shell/storage_notice.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace velk {

namespace {

// How long after the last page left its freed memory goes back, so a walk back through several
// pages hands it back once.
constexpr int kReturnMemoryAfterMs = 2000;

void returnFreedMemory()
{
#if defined(__GLIBC__)
    // glibc keeps what a left page freed (its widgets, documents, pictures) in its arenas for the
    // process; trimming walks every arena, so it runs off the UI thread.
    QThreadPool::globalInstance()->start([] { malloc_trim(0); });
#endif
}

Brightness brightnessOf(ThemeMode mode)
{
    return themeModeIsDark(mode, PlatformAppearance::instance().darkMode()) ? Brightness::dark
                                                                            : Brightness::light;
}

} // namespace

VelkApp::VelkApp(Config config, Services services, QWidget* parent)
    : QWidget(parent), m_config(std::move(config)), m_services(std::move(services)),
      m_language(m_config.initialLanguage), m_theme(m_config.initialThemeMode),
      m_navigator(new PageNavigator(this)), m_messageBar(nullptr), m_lifecycle(new AppLifecycle(this))
{
    setObjectName(QStringLiteral("velkApp"));
    // Before any label shows: Qt aligns a plain label by its text's direction, which put each English
    // fallback of a partly translated right-to-left language at the window's far side.
    keepLabelsAtWindowStart(this);
    // The application's style goes on before the first widgets are made, so they are polished once.
    applyTheme();
    applyLanguage();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_navigator);
    m_messageBar = new TransientMessageBar(this);
    // The window's plain single-line fields read a paste aside too; what they cannot show is said here.
    qApp->installEventFilter(
        new LinePasteGuard(this, [this](const QString& text) { m_messageBar->showMessage(text); }));
    // A module missing from a damaged installation is said on screen, not only in the log; the
    // report may come from any thread.
    setMissingModuleHandler([window = QPointer<VelkApp>(this)] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [window] {
                if (window)
                    window->m_messageBar->showMessage(l10n().appPartMissing());
            },
            Qt::QueuedConnection);
    });
    // Screens that keep records of their own find the store from where they sit.
    AppPreferences::install(this, m_services.preferences);
    auto* returnMemory = new QTimer(this);
    returnMemory->setSingleShot(true);
    returnMemory->setInterval(kReturnMemoryAfterMs);
    connect(m_navigator, &PageNavigator::popped, returnMemory, qOverload<>(&QTimer::start));
    connect(returnMemory, &QTimer::timeout, this, &returnFreedMemory);

    connect(&PlatformAppearance::instance(), &PlatformAppearance::changed, this, [this] {
        applyTheme();
        if (m_splash)
            m_splash->refreshSettings();
    });
    connect(&Localization::instance(), &Localization::changed, this, [this] {
        applyLocaleToToolkit();
        scheduleWindowTitle();
        if (m_splash)
            m_splash->refreshSettings();
    });

    // The first page: the sub-window's own page, else the splash in front of the home page, else
    // the home page alone.
    QWidget* first = nullptr;
    if (m_config.windowPage) {
        first = m_config.windowPage(m_navigator);
    } else if (m_config.firstFrame) {
        BrandSplash::Options options;
        options.firstFrame = m_config.firstFrame;
        options.logoPath = m_services.logoPath;
        options.reducedMotion = [] { return PlatformAppearance::instance().reducedMotion(); };
        options.title = [] { return l10n().appTitle(); };
        options.child = [this] { return buildHomePage(); };
        m_splash = new BrandSplash(std::move(options));
        first = m_splash;
        m_config.firstFrame->watchFirstPaint(this);
    } else {
        first = buildHomePage();
    }
    m_navigator->setRootPage(first);
    scheduleWindowTitle();
}

VelkApp::~VelkApp() = default;

BrandSplash* VelkApp::splash() const
{
    return m_splash;
}

VelkApp* VelkApp::of(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* root = qobject_cast<VelkApp*>(const_cast<QWidget*>(w)))
            return root;
    }
    return nullptr;
}

QWidget* VelkApp::buildHomePage()
{
    if (m_services.homePage)
        return m_services.homePage(*this);
    // Only a root made without a home page (a sub-window's tests) gets here: nothing to show.
    auto* empty = new QWidget;
    empty->setObjectName(QStringLiteral("velkApp.emptyHome"));
    return empty;
}

LanguageButton* VelkApp::createLanguageButton(QWidget* parent)
{
    auto* button = new LanguageButton(m_language, nullptr, parent);
    QPointer<LanguageButton> context(button);
    button->setOnSelected([this, context](AppLanguage language) { selectLanguage(context, language); });
    m_languageButtons.append(button);
    return button;
}

ThemeButton* VelkApp::createThemeButton(QWidget* parent)
{
    auto* button = new ThemeButton(m_theme, nullptr, parent);
    QPointer<ThemeButton> context(button);
    button->setOnSelected([this, context](ThemeMode mode) { selectTheme(context, mode); });
    // While the menu is read: both themes' sheets, and the memory for the fade's pictures, whose
    // pages the kernel clears as they are first touched (milliseconds on the change's turn).
    connect(button, &AppDropdownBase::menuOpened, this, [this] {
        prepareTheme(Brightness::light);
        prepareTheme(Brightness::dark);
        ThemeCrossFade::prepare(window());
    });
    m_themeButtons.append(button);
    return button;
}

QCoro::Task<> VelkApp::selectLanguage(QWidget* context, AppLanguage language)
{
    if (m_savingLanguage || language == m_language)
        co_return;
    std::function<QCoro::Task<>()> save;
    if (m_services.saveLanguage)
        save = [this, language] { return m_services.saveLanguage(language); };
    auto saveThenApplyTask = saveThenApply(
        context, &VelkApp::m_savingLanguage, std::move(save),
        [this, language] {
            m_language = language;
            applyLanguage();
        },
        [] { return l10n().languageSaveFailed(); });
    co_await saveThenApplyTask;
}

QCoro::Task<> VelkApp::selectTheme(QWidget* context, ThemeMode mode)
{
    if (m_savingTheme || mode == m_theme)
        co_return;
    std::function<QCoro::Task<>()> save;
    if (m_services.saveTheme) {
        save = [this, mode] {
            auto saving = m_services.saveTheme(mode);
            // The choice is written off this thread; meanwhile the new theme's sheets are made, so
            // that its apply does no more than the screen needs.
            prepareTheme(brightnessOf(mode));
            ThemeCrossFade::prepare(window());
            return saving;
        };
    }
    auto saveThenApplyTask = saveThenApply(
        context, &VelkApp::m_savingTheme, std::move(save),
        [this, mode] {
            m_theme = mode;
            applyTheme();
        },
        [] { return l10n().themeSaveFailed(); });
    co_await saveThenApplyTask;
}

QCoro::Task<> VelkApp::saveThenApply(QWidget* context, bool VelkApp::*saving,
                                     std::function<QCoro::Task<>()> save, std::function<void()> apply,
                                     std::function<QString()> failureText)
{
    this->*saving = true;
    QPointer<VelkApp> self(this);
    QPointer<QWidget> origin(context);
    bool saved = true;
    PreferencesError::Cause cause = PreferencesError::Cause::unknown;
    QString causePath;
    try {
        if (save) {
            auto saveTask = save();
            co_await saveTask;
        }
    } catch (const PreferencesError& error) {
        saved = false;
        cause = error.cause();
        causePath = error.path();
    } catch (const std::exception&) {
        saved = false;
    }
    if (!self)
        co_return;
    // A store that cannot write at all (a read-only folder, a full disk) would refuse every choice
    // for the whole run; its notice says changes are not kept, and the choice holds until the end.
    const bool lasting = !saved && cause != PreferencesError::Cause::unknown;
    if (saved || lasting)
        apply();
    if (!saved && origin && !showStorageCause(origin, cause, causePath))
        showSaveError(origin, failureText());
    this->*saving = false;
}

void VelkApp::showSaveError(QWidget* context, const QString& message)
{
    if (auto* bar = TransientMessageBar::of(context))
        bar->showMessage(message);
    else
        m_messageBar->showMessage(message);
}

void VelkApp::applyTheme()
{
    const Brightness brightness = brightnessOf(m_theme);
    ThemeContext& context = ThemeContext::instance();
    if (!context.isApplied()) {
        context.apply(brightness);
    } else if (context.brightness() != brightness) {
        // The new theme goes on under a picture of the old one, which fades out.
        ThemeCrossFade::run(window(), [&context, brightness] { context.apply(brightness); });
    }
    for (const auto& button : std::as_const(m_themeButtons)) {
        if (button)
            button->setMode(m_theme);
    }
}

void VelkApp::applyLocaleToToolkit()
{
    QApplication::setLayoutDirection(Localization::instance().layoutDirection());
    // The name the platform shows for the application (and the window system appends to titles
    // that do not end with it) is the catalog's title too.
    QGuiApplication::setApplicationDisplayName(l10n().appTitle());
}

void VelkApp::applyLanguage()
{
    Localization::instance().setLanguage(m_language);
    applyLocaleToToolkit();
    for (const auto& button : std::as_const(m_languageButtons)) {
        if (button)
            button->setLanguage(m_language);
    }
}

void VelkApp::scheduleWindowTitle()
{
    if (!m_config.onTitleChanged)
        return;
    const QString title = l10n().appTitle();
    if (title == m_windowTitle)
        return;
    m_windowTitle = title;
    QPointer<VelkApp> self(this);
    // Only the last of several changes within one frame reaches the window.
    runAfterFrame([self, title] {
        if (self && self->m_windowTitle == title)
            self->m_config.onTitleChanged(title);
    });
}

void VelkApp::runAfterFrame(std::function<void()> step)
{
    if (m_config.firstFrame && !m_config.firstFrame->isDone()) {
        m_config.firstFrame->whenDone(this,
                                      [this, step = std::move(step)] { QTimer::singleShot(0, this, step); });
        return;
    }
    QTimer::singleShot(0, this, std::move(step));
}

void VelkApp::changeEvent(QEvent* event)
{
    // The device's language list changed: with the system choice the UI language follows it.
    if (event->type() == QEvent::LocaleChange)
        Localization::instance().deviceLocalesChanged();
    QWidget::changeEvent(event);
}

void VelkApp::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_lifecycle->follow(window());
}

} // namespace velk
