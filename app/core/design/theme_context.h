#pragma once

#include "core/design/app_theme.h"

#include <QObject>
#include <QPointer>
#include <QVector>

#include <functional>

class QWidget;

namespace velk {

// The theme in force for the whole application. Applying a brightness sets the application's
// palette, font and style sheet, re-applies every toolbox-palette scope and emits changed(), so
// every open screen restyles at once. Widgets that paint colours of their own ask of(this).
// Text sizes follow the platform's text scale, and change with it.
class ThemeContext : public QObject {
    Q_OBJECT
public:
    static ThemeContext& instance();

    void apply(Brightness brightness);
    bool isApplied() const { return m_applied; }
    Brightness brightness() const { return m_brightness; }
    qreal textScale() const { return m_textScale; }

    const AppTheme& theme() const;
    const AppTheme& dashboardTheme() const;
    // The theme a widget is drawn in: the toolbox palette inside a scoped subtree, else the
    // application theme.
    static const AppTheme& of(const QWidget* widget);

    // How the toolbox's palette is made from the application theme, at every theme change; the
    // toolbox sets it before it scopes its first subtree (until then the scope is the theme itself).
    void setDashboardVariant(std::function<AppTheme(const AppTheme&)> variant);
    const std::function<AppTheme(const AppTheme&)>& dashboardVariant() const { return m_dashboardVariant; }
    // A see-through root keeps its background unfilled (a layer over the whole window).
    void scopeToDashboard(QWidget* root, bool seeThrough = false);
    static bool isDashboardScoped(const QWidget* widget);

signals:
    void changed();

private:
    ThemeContext();
    void applyScope(QWidget* root);
    void rebuild();

    bool m_applied = false;
    bool m_followsTextScale = false;
    Brightness m_brightness = Brightness::light;
    qreal m_textScale = 1.0;
    AppTheme m_theme;
    AppTheme m_dashboard;
    std::function<AppTheme(const AppTheme&)> m_dashboardVariant;
    QVector<QPointer<QWidget>> m_scopes;
};

// Runs fn now and after every theme change while the widget lives.
void onThemeChanged(QWidget* widget, const std::function<void()>& fn);

} // namespace velk
