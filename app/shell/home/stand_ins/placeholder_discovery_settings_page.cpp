/*
 * Gives the base page an object name and a title bound to retranslation, so the title follows the
 * chosen language.
 */
#include "shell/home/stand_ins/placeholder_discovery_settings_page.h"

#include "core/localization/localization.h"

namespace velk {

PlaceholderDiscoverySettingsPage::PlaceholderDiscoverySettingsPage(QWidget* parent) : AiFullPage(parent)
{
    setObjectName(QStringLiteral("placeholderDiscoverySettingsPage"));
    bindRetranslate(this, [this] { setTitle(l10n().discoverySettings()); });
}

} // namespace velk
