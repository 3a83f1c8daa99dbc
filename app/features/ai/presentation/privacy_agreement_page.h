#pragma once

#include "features/ai/presentation/ai_full_page.h"

#include <QUrl>

#include <functional>

namespace velk {

class AppTextLink;
class AppTextSection;
class ElidedLabel;

// What the app keeps, which permissions it asks for and which services it contacts, in three
// sections, with a link to the privacy policy online.
class PrivacyAgreementPage : public AiFullPage {
    Q_OBJECT
public:
    using OpenWebsite = std::function<void(QWidget* context, const QUrl& address)>;

    explicit PrivacyAgreementPage(OpenWebsite openWebsite, QWidget* parent = nullptr);

    // The policy's address: the download page of the release site at its privacy section.
    static QUrl policyAddress();

    QList<AppTextSection*> sections() const { return m_sections; }
    QList<ElidedLabel*> paragraphs() const { return m_paragraphs; }
    AppTextLink* policyLink() const { return m_link; }

private:
    void retranslate();
    void restyle();

    OpenWebsite m_openWebsite;
    QList<AppTextSection*> m_sections;
    QList<ElidedLabel*> m_paragraphs;
    AppTextLink* m_link;
};

} // namespace velk
