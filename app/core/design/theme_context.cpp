#include "core/design/theme_context.h"

#include "core/design/app_fonts.h"
#include "core/design/app_style_sheet.h"
#include "core/design/platform_appearance.h"
#include "core/localization/localization.h"

#include <QApplication>
#include <QEvent>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace velk {

namespace {

const char* const kScopeProperty = "velkThemeScope";

// The platform's text size setting scales every role; line heights are multiples, so they follow.
TextTheme scaled(TextTheme t, qreal factor)
{
    if (factor == 1.0)
        return t;
    for (TextStyle* s :
         {&t.displayLarge, &t.displayMedium, &t.displaySmall, &t.headlineLarge, &t.headlineMedium,
          &t.headlineSmall, &t.titleLarge, &t.titleMedium, &t.titleSmall, &t.bodyLarge, &t.bodyMedium,
          &t.bodySmall, &t.labelLarge, &t.labelMedium, &t.labelSmall})
        s->size *= factor;
    return t;
}

} // namespace

ThemeContext& ThemeContext::instance()
{
    static ThemeContext* context = new ThemeContext;
    return *context;
}

ThemeContext::ThemeContext()
{
    rebuild();
}

void ThemeContext::rebuild()
{
    const qreal factor = m_textScale;
    m_theme = AppTheme::build(m_brightness);
    m_theme.text = scaled(m_theme.text, factor);
    m_dashboard = m_dashboardVariant ? m_dashboardVariant(m_theme) : m_theme;
}

void ThemeContext::setDashboardVariant(std::function<AppTheme(const AppTheme&)> variant)
{
    m_dashboardVariant = std::move(variant);
    rebuild();
    m_scopes.removeAll(nullptr);
    for (const QPointer<QWidget>& root : std::as_const(m_scopes))
        applyScope(root);
}

const AppTheme& ThemeContext::theme() const
{
    return m_theme;
}
const AppTheme& ThemeContext::dashboardTheme() const
{
    return m_dashboard;
}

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
    PlatformAppearance& appearance = PlatformAppearance::instance();
    if (!m_followsTextScale) {
        m_followsTextScale = true;
        connect(&appearance, &PlatformAppearance::changed, this, [this] {
            if (m_applied && PlatformAppearance::instance().textScale() != m_textScale)
                apply(m_brightness);
        });
        // Each UI language has its own list of script families.
        connect(&Localization::instance(), &Localization::changed, this,
                [] { applyAppFontFamilies(Localization::instance().locale()); });
    }
    m_brightness = brightness;
    m_textScale = appearance.textScale();
    m_applied = true;
    rebuild();
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (app) {
        // Fusion draws the same on every platform and honours palettes and style sheets fully.
        if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
            QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QFont font = QApplication::font();
        font.setPixelSize(qRound(theme().text.bodyMedium.size));
        font.setFamilies(appFontFamilies(Localization::instance().locale()));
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

namespace {

// Runs a widget's styling again when it comes under or leaves the toolbox palette: a widget made
// before it was put into the toolbox (cards, rows) would otherwise keep the application theme's
// colours until the next theme change, and starting in a theme would look unlike switching to it.
class ThemeScopeWatch : public QObject {
public:
    ThemeScopeWatch(QWidget* widget, std::function<void()> fn)
        : QObject(widget), m_widget(widget), m_fn(std::move(fn)),
          m_scoped(ThemeContext::isDashboardScoped(widget))
    {
        widget->installEventFilter(this);
    }

    void run()
    {
        m_scoped = ThemeContext::isDashboardScoped(m_widget);
        m_fn();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_widget && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) &&
            ThemeContext::isDashboardScoped(m_widget) != m_scoped)
            run();
        return false;
    }

private:
    QWidget* m_widget;
    std::function<void()> m_fn;
    bool m_scoped;
};

} // namespace

void onThemeChanged(QWidget* widget, const std::function<void()>& fn)
{
    auto* watch = new ThemeScopeWatch(widget, fn);
    watch->run();
    QObject::connect(&ThemeContext::instance(), &ThemeContext::changed, watch, [watch] { watch->run(); });
}

} // namespace velk
