/*
 * Builds the settings card from a small table of rows and turns a click on a row into a page
 * pushed on the navigator. The constructor creates the rows, and retranslate() later finds them
 * again by their position in the list. The privacy page is made here, while the other two come
 * from factories in Services, called anew for each opening.
 */
#include "features/ai/presentation/user_center_page.h"

#include "core/app_services/page_navigator.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "features/ai/presentation/privacy_agreement_page.h"

#include <QFrame>
#include <QVBoxLayout>

namespace velk {

namespace user_center_page_style {
constexpr int kDivider = 1;
} // namespace user_center_page_style

UserCenterPage::UserCenterPage(Services services, QWidget* parent)
    : AiFullPage(parent), m_services(std::move(services))
{
    setObjectName(QStringLiteral("userCenterPage"));
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("userCenterCard"));
    card->setProperty("appCard", "outlined");
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The order here is the shown order and also the index order retranslate() counts on, so a row
    // added or moved here needs the same change there.
    const struct {
        AppIcon icon;
        Entry entry;
        const char* name;
    } rows[] = {
        {AppIcon::info, Entry::privacy, "privacyEntry"},
        {AppIcon::refresh, Entry::appUpdates, "appUpdatesEntry"},
        {AppIcon::history, Entry::discoverySettings, "discoverySettingsEntry"},
    };
    for (const auto& row : rows) {
        // The list is still empty on the first pass, so dividers stand only between rows: three
        // rows get two.
        if (!m_entries.isEmpty()) {
            auto* divider = new QFrame(card);
            divider->setFrameShape(QFrame::HLine);
            divider->setFixedHeight(user_center_page_style::kDivider);
            divider->setObjectName(QStringLiteral("userCenterDivider"));
            layout->addWidget(divider);
        }
        auto* item = new UserCenterEntry(row.icon, card);
        item->setObjectName(QString::fromLatin1(row.name));
        connect(item, &QAbstractButton::clicked, this, [this, which = row.entry] { open(which); });
        layout->addWidget(item);
        m_entries.append(item);
    }
    column()->addWidget(card);
    column()->addStretch(1);

    // The dividers are found again by object name, so the name must match the one set in the loop.
    // HexArgb keeps the colour's alpha.
    onThemeChanged(this, [this, card] {
        const AppTheme& theme = ThemeContext::of(this);
        for (QFrame* divider : card->findChildren<QFrame*>(QStringLiteral("userCenterDivider")))
            divider->setStyleSheet(QStringLiteral("background: %1; border: none;")
                                       .arg(theme.dividerColor.name(QColor::HexArgb)));
    });
    // retranslate() reads entries 0 to 2, so it is bound only once the loop has filled the list.
    bindRetranslate(this, [this] { retranslate(); });
}

void UserCenterPage::retranslate()
{
    const AppLocalizations texts = l10n();
    setTitle(texts.userCenter());
    m_entries[0]->setTitle(texts.privacyAgreementTitle());
    m_entries[1]->setTitle(texts.appUpdateTitle());
    m_entries[2]->setTitle(texts.discoverySettings());
}

void UserCenterPage::open(Entry entry)
{
    // Once a page has been pushed, this one is no longer on top, so a repeated click does not push
    // a second copy.
    PageNavigator* navigator = PageNavigator::of(this);
    if (!navigator || !navigator->isOnTop(this))
        return;
    switch (entry) {
    case Entry::privacy:
        navigator->push(QStringLiteral("/privacy"), new PrivacyAgreementPage(m_services.openWebsite));
        break;
    case Entry::appUpdates:
        // Calling an empty std::function would throw, so an entry without its factory does
        // nothing.
        if (m_services.appUpdatePage)
            navigator->push(QStringLiteral("/app-update"), m_services.appUpdatePage());
        break;
    case Entry::discoverySettings:
        if (m_services.discoverySettingsPage)
            navigator->push(QStringLiteral("/discovery-settings"), m_services.discoverySettingsPage());
        break;
    }
}

} // namespace velk
