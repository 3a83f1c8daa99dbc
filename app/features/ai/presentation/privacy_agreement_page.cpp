/*
 * Builds a page of three titled paragraphs and a link to the online policy, opened through a
 * callback given by the caller. The constructor makes the widgets with empty texts; retranslate()
 * fills in the wording and restyle() the paragraph colours, each bound to its own kind of change.
 * Both work on the widgets kept in the members, so nothing is rebuilt when the language or theme
 * changes.
 */
#include "features/ai/presentation/privacy_agreement_page.h"

#include "app_update_build_settings.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/widgets/app_text_link.h"
#include "core/widgets/app_text_section.h"
#include "core/widgets/elided_label.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace velk {

namespace privacy_agreement_page_style {
constexpr int kHeadingLevel = 2;
constexpr int kSectionGap = 24;
} // namespace privacy_agreement_page_style

PrivacyAgreementPage::PrivacyAgreementPage(OpenWebsite openWebsite, QWidget* parent)
    : AiFullPage(parent), m_openWebsite(std::move(openWebsite))
{
    using namespace privacy_agreement_page_style;
    setObjectName(QStringLiteral("privacyAgreementPage"));
    // The count has to match retranslate(), which addresses sections and paragraphs by the fixed
    // indexes 0 to 2.
    for (int i = 0; i < 3; ++i) {
        auto* section = new AppTextSection(QString(), kHeadingLevel, this);
        auto* paragraph = new ElidedLabel(section);
        paragraph->setMaxLines(0);
        section->addWidget(paragraph);
        column()->addWidget(section);
        column()->addSpacing(kSectionGap);
        m_sections.append(section);
        m_paragraphs.append(paragraph);
    }
    m_link = new AppTextLink(
        QString(),
        [this] {
            // Without a callback the link is still shown, but activating it does nothing.
            if (m_openWebsite)
                m_openWebsite(this, policyAddress());
        },
        this);
    m_link->setObjectName(QStringLiteral("privacyPolicyLink"));
    auto* linkRow = new QHBoxLayout;
    linkRow->setContentsMargins(0, 0, 0, 0);
    linkRow->addWidget(m_link);
    linkRow->addStretch(1);
    column()->addLayout(linkRow);
    column()->addStretch(1);

    // Bound last, because the two functions use the section lists and the link, which must exist
    // by then.
    onThemeChanged(this, [this] { restyle(); });
    bindRetranslate(this, [this] { retranslate(); });
}

QUrl PrivacyAgreementPage::policyAddress()
{
    // Strict parsing leaves a malformed address invalid instead of trying to repair it. Setting
    // the fragment afterwards replaces one the address may already carry.
    QUrl address(QString::fromUtf8(app_update_build_settings::kDownloadPageUrl), QUrl::StrictMode);
    address.setFragment(QStringLiteral("privacy"));
    return address;
}

void PrivacyAgreementPage::retranslate()
{
    const AppLocalizations texts = l10n();
    setTitle(texts.privacyAgreementTitle());
    m_sections[0]->setTitle(texts.privacyLocalDataTitle());
    m_paragraphs[0]->setText(texts.privacyLocalData());
    m_sections[1]->setTitle(texts.privacyPermissionsTitle());
    m_paragraphs[1]->setText(texts.privacyPermissions());
    m_sections[2]->setTitle(texts.privacyNetworkTitle());
    m_paragraphs[2]->setText(texts.privacyNetwork());
    m_link->setLinkText(texts.privacyPolicyOnline());
}

void PrivacyAgreementPage::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    for (ElidedLabel* paragraph : m_paragraphs)
        paragraph->setTextStyle(theme.text.bodyLarge.withColor(theme.scheme.onSurface));
}

} // namespace velk
