/*
 * A button that adds a tool to the favourites or removes it. A click only asks the record to
 * toggle; the icon changes when the controller's changed signal leads to refresh(), so the button
 * shows the record's state and keeps none of its own.
 */
#include "features/toolbox/presentation/shared/favorite_tool_button.h"

#include "core/app_services/transient_message_bar.h"
#include "core/design/app_icons.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/widgets/safe_text.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/dashboard_record.h"

namespace velk {

namespace favorite_tool_button_style {
constexpr int tapTarget = 48;
constexpr int iconSize = 24;
} // namespace favorite_tool_button_style

namespace {

// Both pointers are guarded because the button may be destroyed while the save is pending. The
// caller checks the controller before the call, and it is used only before the wait.
QCoro::Task<> toggleAndReport(QPointer<FavoriteToolButton> button, QPointer<DashboardController> controller,
                              DashboardTool tool)
{
    auto toggleFavoriteTask = controller->record().toggleFavorite(tool);
    const bool saved = co_await toggleFavoriteTask;
    // Success needs no message, and a failure is reported only if the button still exists to
    // anchor it.
    if (!saved && button)
        TransientMessageBar::show(button, l10n().personalSaveFailed());
}

} // namespace

FavoriteToolButton::FavoriteToolButton(DashboardTool tool, DashboardController* controller, QWidget* parent)
    : QToolButton(parent), m_tool(tool), m_controller(controller)
{
    setObjectName(QStringLiteral("toolbox.favorite"));
    setAutoRaise(true);
    setFixedSize(favorite_tool_button_style::tapTarget, favorite_tool_button_style::tapTarget);
    setIconSize(QSize(favorite_tool_button_style::iconSize, favorite_tool_button_style::iconSize));
    setCursor(Qt::PointingHandCursor);
    connect(this, &QToolButton::clicked, this, &FavoriteToolButton::toggle);
    if (controller)
        connect(controller, &DashboardController::changed, this, &FavoriteToolButton::refresh);
    onThemeChanged(this, [this] { refresh(); });
    bindRetranslate(this, [this] { refresh(); });
}

bool FavoriteToolButton::selected() const
{
    // Without a controller the tool counts as not a favourite.
    return m_controller && m_controller->record().library().favorites.contains(m_tool);
}

// Serves record, theme and language changes alike, since the icon depends on the first two and the
// tip on the first and last.
void FavoriteToolButton::refresh()
{
    const AppTheme& theme = ThemeContext::of(this);
    const bool on = selected();
    setIcon(AppIcons::icon(on ? AppIcon::favoriteFilled : AppIcon::favorites,
                           on ? theme.scheme.primary : theme.scheme.onSurfaceVariant,
                           theme.scheme.onSurface.lighter(160), favorite_tool_button_style::iconSize));
    // The tip names what a click will do, not the current state: a favourite offers removal.
    const QString tip = on ? l10n().removeFavorite() : l10n().addFavorite();
    setToolTip(plainToolTip(tip));
    setAccessibleName(tip);
    setEnabled(m_controller && m_controller->record().loaded());
}

void FavoriteToolButton::toggle()
{
    // Checked again here because the controller may have gone since refresh() last set the enabled
    // state.
    if (!m_controller || !m_controller->record().loaded())
        return;
    toggleAndReport(this, m_controller, m_tool);
}

} // namespace velk
