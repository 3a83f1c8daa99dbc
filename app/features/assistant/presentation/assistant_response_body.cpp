/*
 * Turns a finished reply into a column of widgets and decides what its links and images may open.
 * The constructor hands the Markdown view three callbacks, which lead to activateLink,
 * linkDestination and imageAnchor. Those three parse the address strictly and look it up in the
 * reply's own list through artifactAt. Links can fall back to the endpoint's check for remote
 * addresses; images have no such fallback.
 */
#include "features/assistant/presentation/assistant_response_body.h"

#include "core/localization/localization.h"
#include "features/ai/presentation/assistant_markdown.h"

#include <QVBoxLayout>

namespace velk {

AssistantResponseBody::AssistantResponseBody(AssistantReply reply, QUrl endpoint, ArtifactServices services,
                                             QWidget* parent)
    : QWidget(parent), m_reply(std::move(reply)), m_endpoint(std::move(endpoint)),
      m_services(std::move(services))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // With no text m_markdown stays null, so markdown() can return null while cards are still
    // added.
    if (!m_reply.content.isEmpty()) {
        m_markdown = new AssistantMarkdown(
            m_reply.content,
            [this](const QString&, const std::optional<QString>& href, const std::optional<QString>&) {
                activateLink(href);
            },
            [this](const QString& source, const std::optional<QString>&, const std::optional<QString>& alt) {
                return imageAnchor(source, alt);
            },
            [this](const QString& target) { return linkDestination(target); }, this);
        m_markdown->setSelectable(true);
        column->addWidget(m_markdown);
    }
    for (const AssistantArtifact& artifact : std::as_const(m_reply.artifacts)) {
        auto* card = new AssistantArtifactCard(artifact, m_endpoint, m_services, this);
        m_cards.append(card);
        column->addWidget(card);
    }
}

std::optional<AssistantArtifact> AssistantResponseBody::artifactAt(const QUrl& address) const
{
    // Where two artifacts share an address the first one wins. The caller gets a copy.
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
    // Strict parsing refuses a malformed address instead of repairing it, so blanks round the
    // target are trimmed first.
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

std::optional<QString> AssistantResponseBody::linkDestination(const QString& target) const
{
    // Parses and chooses in the same order as activateLink. Change the two together, or the reader
    // is shown a destination that a click does not follow.
    const QUrl address(target.trimmed(), QUrl::StrictMode);
    if (!address.isValid() || address.isEmpty())
        return std::nullopt;
    if (const std::optional<AssistantArtifact> artifact = artifactAt(address)) {
        // Bytes carried in the reply itself open in the preview, under their file name.
        if (artifact->uri.scheme() == u"data")
            return artifact->fileName;
        // Fully encoded, so a space in the path is shown as %20.
        return artifact->uri.toString(QUrl::FullyEncoded);
    }
    if (AssistantArtifact::validRemote(address, m_endpoint) && m_services.openWebsite)
        return address.toString(QUrl::FullyEncoded);
    return std::nullopt;
}

AssistantMarkdown::ImageAnchor AssistantResponseBody::imageAnchor(const QString& source,
                                                                  const std::optional<QString>& alt)
{
    AssistantMarkdown::ImageAnchor anchor;
    // A blank alternative text such as "  " counts as none and gets the localized label; any other
    // is kept untrimmed.
    anchor.label = alt && !alt->trimmed().isEmpty() ? *alt : l10n().chatArtifactImage();
    const QUrl address(source.trimmed(), QUrl::StrictMode);
    const std::optional<AssistantArtifact> artifact =
        address.isValid() && !address.isEmpty() ? artifactAt(address) : std::nullopt;
    if (artifact) {
        // Holds its own copy of the artifact and a guarded pointer, so a call after this widget is
        // gone does nothing.
        anchor.activate = [self = QPointer<AssistantResponseBody>(this), artifact = *artifact] {
            if (self)
                previewArtifact(self, artifact, self->m_endpoint, self->m_services);
        };
    }
    return anchor;
}

} // namespace velk
