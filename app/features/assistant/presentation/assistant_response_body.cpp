#include "features/assistant/presentation/assistant_response_body.h"

#include "core/design/app_icons.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/widgets/safe_text.h"
#include "features/ai/presentation/assistant_markdown.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace velk {

namespace assistant_response_body_style {
constexpr int kImageIcon = 18;
} // namespace assistant_response_body_style

AssistantResponseBody::AssistantResponseBody(AssistantReply reply, QUrl endpoint, ArtifactServices services,
                                             QWidget* parent)
    : QWidget(parent), m_reply(std::move(reply)), m_endpoint(std::move(endpoint)), m_services(std::move(services))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!m_reply.content.isEmpty()) {
        m_markdown = new AssistantMarkdown(
            m_reply.content,
            [this](const QString&, const std::optional<QString>& href, const std::optional<QString>&) {
                activateLink(href);
            },
            [this](const QString& source, const std::optional<QString>&, const std::optional<QString>& alt) {
                return imageButton(source, alt);
            },
            this);
        m_markdown->setSelectable(true);
        column->addWidget(m_markdown);
    }
    for (const AssistantArtifact& artifact : std::as_const(m_reply.artifacts)) {
        auto* card = new AssistantArtifactCard(artifact, m_endpoint, m_services, this);
        m_cards.append(card);
        column->addWidget(card);
    }
}

QList<QPushButton*> AssistantResponseBody::imageButtons() const
{
    QList<QPushButton*> buttons;
    for (const QPointer<QPushButton>& button : m_images) {
        if (button)
            buttons.append(button);
    }
    return buttons;
}

std::optional<AssistantArtifact> AssistantResponseBody::artifactAt(const QUrl& address) const
{
    for (const AssistantArtifact& artifact : m_reply.artifacts) {
        if (artifact.uri == address)
            return artifact;
    }
    return std::nullopt;
}

void AssistantResponseBody::activateLink(const std::optional<QString>& target)
{
    if (!target)
        return;
    const QUrl address(target->trimmed(), QUrl::StrictMode);
    if (!address.isValid() || address.isEmpty())
        return;
    if (const std::optional<AssistantArtifact> artifact = artifactAt(address)) {
        previewArtifact(this, *artifact, m_endpoint, m_services);
        return;
    }
    if (AssistantArtifact::validRemote(address, m_endpoint) && m_services.openWebsite)
        m_services.openWebsite(this, address);
}

QWidget* AssistantResponseBody::imageButton(const QString& source, const std::optional<QString>& alt)
{
    const AppTheme& theme = ThemeContext::of(this);
    const QString label = alt && !alt->trimmed().isEmpty() ? *alt : l10n().chatArtifactImage();
    auto* button = new QPushButton(escapeMnemonic(label));
    button->setObjectName(QStringLiteral("replyImage"));
    button->setFlat(true);
    button->setIcon(AppIcons::icon(AppIcon::artifactImage, theme.scheme.primary, theme.scheme.outline));
    button->setIconSize(QSize(assistant_response_body_style::kImageIcon, assistant_response_body_style::kImageIcon));
    const QUrl address(source.trimmed(), QUrl::StrictMode);
    const std::optional<AssistantArtifact> artifact =
        address.isValid() && !address.isEmpty() ? artifactAt(address) : std::nullopt;
    button->setEnabled(artifact.has_value());
    if (artifact) {
        connect(button, &QPushButton::clicked, this,
                [this, artifact = *artifact] { previewArtifact(this, artifact, m_endpoint, m_services); });
    }
    m_images.removeAll(nullptr);
    m_images.append(button);
    return button;
}

} // namespace velk
