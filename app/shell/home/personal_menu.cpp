/*
 * Shows the personal entries as a column of buttons, each of which opens a full page. The screens
 * passed to the constructor decide which entries are enabled and also build the pages, and push()
 * hands a page to the navigator around the menu. refresh() renews the titles and the count of
 * inactive tools when the language or the controller's data changes.
 */
#include "shell/home/personal_menu.h"

#include "core/app_services/page_navigator.h"
#include "core/localization/localization.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/dashboard_record.h"
#include "shell/home/personal_menu_entry.h"

#include <QVBoxLayout>

namespace velk {

namespace personal_menu_style {
constexpr int kEntrySpacing = 8;
} // namespace personal_menu_style

namespace {

// The switch has no default, so a compiler that warns about unhandled enumerators can point to a
// newly added entry. The return below it covers values outside the enum.
AppIcon entryIcon(PersonalMenu::Entry entry)
{
    switch (entry) {
    case PersonalMenu::Entry::userCenter:
        return AppIcon::userCenter;
    case PersonalMenu::Entry::modelSettings:
        return AppIcon::modelSettings;
    case PersonalMenu::Entry::favorites:
        return AppIcon::favorites;
    case PersonalMenu::Entry::results:
        return AppIcon::savedResults;
    case PersonalMenu::Entry::history:
        return AppIcon::history;
    case PersonalMenu::Entry::productDiscovery:
        return AppIcon::productDiscovery;
    case PersonalMenu::Entry::inactiveTools:
        return AppIcon::inactiveTools;
    }
    return AppIcon::userCenter;
}

QString entryTitle(PersonalMenu::Entry entry)
{
    // Fetched at each call, so refresh() gets the titles in the language now in force.
    const AppLocalizations texts = l10n();
    switch (entry) {
    case PersonalMenu::Entry::userCenter:
        return texts.userCenter();
    case PersonalMenu::Entry::modelSettings:
        return texts.modelSettings();
    case PersonalMenu::Entry::favorites:
        return texts.favoriteTools();
    case PersonalMenu::Entry::results:
        return texts.personalRecords();
    case PersonalMenu::Entry::history:
        return texts.personalHistory();
    case PersonalMenu::Entry::productDiscovery:
        return texts.discoveryTitle();
    case PersonalMenu::Entry::inactiveTools:
        return texts.inactiveTitle();
    }
    return {};
}

// Part of the page's route name, as in "/library/history", and therefore not translated, unlike
// the titles.
QString collectionName(PersonalCollection collection)
{
    switch (collection) {
    case PersonalCollection::favorites:
        return QStringLiteral("favorites");
    case PersonalCollection::history:
        return QStringLiteral("history");
    case PersonalCollection::results:
        return QStringLiteral("results");
    }
    return {};
}

} // namespace

// The controller may be null: the menu then follows no changes and counts no inactive tools.
PersonalMenu::PersonalMenu(DashboardController* controller, HomeDiscoveryController* discoveryController,
                           ToolInputs::OpenTool onOpenTool, HomeScreens screens,
                           std::shared_ptr<const Clock> clock, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_discovery(discoveryController),
      m_openTool(std::move(onOpenTool)), m_screens(std::move(screens)), m_clock(std::move(clock))
{
    setObjectName(QStringLiteral("personalMenu"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(personal_menu_style::kEntrySpacing);
    for (int i = 0; i < kEntryCount; ++i) {
        // The number serves as column position, slot in m_entries and enum value at once, so the
        // enumerators must run from 0 without gaps up to kEntryCount - 1.
        const Entry which = Entry(i);
        auto* entry = new PersonalMenuEntry(entryIcon(which), this);
        m_entries[i] = entry;
        // Decided once, here. refresh() does not look at it again, so the factories must be set
        // before the menu is built.
        entry->setEnabled(available(which));
        column->addWidget(entry);
        connect(entry, &QAbstractButton::clicked, this, [this, which] { activate(which); });
    }
    if (controller)
        connect(controller, &DashboardController::changed, this, &PersonalMenu::refresh);
    bindRetranslate(this, [this] { refresh(); });
}

// The favourites, results and history share one factory, so they are enabled or disabled together.
bool PersonalMenu::available(Entry which) const
{
    switch (which) {
    case Entry::userCenter:
        return bool(m_screens.userCenterPage);
    case Entry::modelSettings:
        return bool(m_screens.modelSettingsPage);
    case Entry::favorites:
    case Entry::results:
    case Entry::history:
        return bool(m_screens.personalLibraryPage);
    case Entry::productDiscovery:
        return bool(m_screens.productDiscoveryPage);
    case Entry::inactiveTools:
        return bool(m_screens.toolMaintenancePage);
    }
    return false;
}

void PersonalMenu::refresh()
{
    for (int i = 0; i < kEntryCount; ++i)
        m_entries[i]->setTitle(entryTitle(Entry(i)));
    int inactive = 0;
    if (m_controller) {
        // A clock that is passed in decides what counts as now; without one the system's time is
        // used.
        const Instant now = m_clock ? m_clock->now() : SystemClock().now();
        inactive = int(m_controller->record().inactiveTools(now).size());
    }
    // At a count of 0 the empty subtitle replaces a number shown earlier.
    entry(Entry::inactiveTools)->setSubtitle(inactive > 0 ? l10n().inactiveCount(inactive) : QString());
}

// Takes over the page, which the factories build without being given a parent. If the menu is not
// inside a navigator, the page is deleted here, since nothing else would own it. A null page is
// ignored.
void PersonalMenu::push(const QString& name, QWidget* page)
{
    if (!page)
        return;
    PageNavigator* navigator = PageNavigator::of(this);
    if (!navigator) {
        delete page;
        return;
    }
    navigator->push(name, page);
}

void PersonalMenu::openCollection(PersonalCollection collection)
{
    // Calling an empty std::function throws, so this is checked here as well for calls that do not
    // come through activate().
    if (!m_screens.personalLibraryPage)
        return;
    push(QStringLiteral("/library/") + collectionName(collection),
         m_screens.personalLibraryPage(collection, m_controller, m_openTool));
}

void PersonalMenu::activate(Entry which)
{
    // A disabled button sends no clicks, but this also covers a direct call for an entry whose
    // factory is unset.
    if (!available(which))
        return;
    switch (which) {
    case Entry::userCenter:
        // The page is built before push() looks for a navigator, so the factory runs even when the
        // page cannot be shown.
        push(QStringLiteral("/user-center"), m_screens.userCenterPage(m_discovery));
        break;
    case Entry::modelSettings:
        push(QStringLiteral("/model-settings"), m_screens.modelSettingsPage());
        break;
    case Entry::favorites:
        openCollection(PersonalCollection::favorites);
        break;
    case Entry::results:
        openCollection(PersonalCollection::results);
        break;
    case Entry::history:
        openCollection(PersonalCollection::history);
        break;
    case Entry::productDiscovery:
        push(QStringLiteral("/product-discovery"), m_screens.productDiscoveryPage(m_discovery));
        break;
    case Entry::inactiveTools:
        push(QStringLiteral("/inactive-tools"), m_screens.toolMaintenancePage(m_controller));
        break;
    }
}

} // namespace velk
