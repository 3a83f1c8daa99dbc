#include "core/design/theme_context.h"

#include "core/design/app_style_sheet.h"
#include "core/design/dashboard_palette.h"
#include "core/design/platform_appearance.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace velk {

namespace {

const char* const kScopeProperty = "velkThemeScope";

const AppTheme& cachedTheme(Brightness brightness, bool dashboard)
{
    static const AppTheme light = AppTheme::build(Brightness::light);
    static const AppTheme dark = AppTheme::build(Brightness::dark);
    static const AppTheme lightDashboard = DashboardPalette::apply(light);
    static const AppTheme darkDashboard = DashboardPalette::apply(dark);
    if (brightness == Brightness::dark)
        return dashboard ? darkDashboard : dark;
    return dashboard ? lightDashboard : light;
}

} // namespace

ThemeContext& ThemeContext::instance()
{
    static ThemeContext* context = new ThemeContext;
    return *context;
}

const AppTheme& ThemeContext::theme() const { return cachedTheme(m_brightness, false); }
const AppTheme& ThemeContext::dashboardTheme() const { return cachedTheme(m_brightness, true); }

const AppTheme& ThemeContext::of(const QWidget* widget)
{
    const ThemeContext& context = instance();
    return isDashboardScoped(widget) ? context.dashboardTheme() : context.theme();
}

bool ThemeContext::isDashboardScoped(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->property(kScopeProperty).toString() == QLatin1String("dashboard"))
            return true;
    }
    return false;
}

void ThemeContext::apply(Brightness brightness)
{
    // The platform's own palette is read before ours replaces it.
    PlatformAppearance::instance();
    m_brightness = brightness;
    m_applied = true;
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (app) {
        // Fusion draws the same on every platform and honours palettes and style sheets fully.
        if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
            QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QFont font = QApplication::font();
        font.setPixelSize(qRound(theme().text.bodyMedium.size));
        QApplication::setFont(font);
        QApplication::setPalette(theme().palette());
        app->setStyleSheet(appStyleSheet(theme()));
    }
    m_scopes.removeAll(nullptr);
    for (const QPointer<QWidget>& root : std::as_const(m_scopes))
        applyScope(root);
    emit changed();
}

void ThemeContext::scopeToDashboard(QWidget* root)
{
    root->setProperty(kScopeProperty, QStringLiteral("dashboard"));
    if (!m_scopes.contains(root))
        m_scopes.append(root);
    applyScope(root);
}

void ThemeContext::applyScope(QWidget* root)
{
    const AppTheme& t = dashboardTheme();
    root->setPalette(t.palette());
    root->setAutoFillBackground(true);
    root->setStyleSheet(appStyleSheet(t));
}

void onThemeChanged(QWidget* widget, const std::function<void()>& fn)
{
    fn();
    QObject::connect(&ThemeContext::instance(), &ThemeContext::changed, widget, [fn] { fn(); });
}

} // namespace velk
