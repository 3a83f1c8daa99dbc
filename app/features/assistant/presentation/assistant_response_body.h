#pragma once

#include "features/ai/domain/chat_response.h"
#include "features/ai/presentation/assistant_markdown.h"
#include "features/assistant/presentation/artifact_card.h"

#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <optional>

namespace velk {

// The body of a finished reply: its Markdown (selectable, with links kept), then one card per
// artifact. A link opens only when it names one of the reply's artifacts (the preview) or an
// address the reply's endpoint may point at (the browser), and shows where it leads before it is
// followed; anything else is drawn as plain text and does nothing. Images in
// the text are never drawn: each is an anchor with an image sign and its alternative text, live
// only for the reply's own artifacts.
class AssistantResponseBody : public QWidget {
    Q_OBJECT
public:
    AssistantResponseBody(AssistantReply reply, QUrl endpoint, ArtifactServices services,
                          QWidget* parent = nullptr);

    const AssistantReply& reply() const { return m_reply; }
    AssistantMarkdown* markdown() const { return m_markdown; }
    QList<AssistantArtifactCard*> cards() const { return m_cards; }

    // What a tap on a link of the text does.
    void activateLink(const std::optional<QString>& target);
    // Where following a link of the text leads, as the reader is shown it; none when it opens
    // nothing.
    std::optional<QString> linkDestination(const QString& target) const;

private:
    std::optional<AssistantArtifact> artifactAt(const QUrl& address) const;
    AssistantMarkdown::ImageAnchor imageAnchor(const QString& source, const std::optional<QString>& alt);

    AssistantReply m_reply;
    QUrl m_endpoint;
    ArtifactServices m_services;
    AssistantMarkdown* m_markdown = nullptr;
    QList<AssistantArtifactCard*> m_cards;
};

} // namespace velk
