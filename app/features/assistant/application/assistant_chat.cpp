/*
 * Builds the parts of a chat: errors with their settings flag, the three kinds of message, and the
 * chat's title.
 */
#include "features/assistant/application/assistant_chat.h"

#include "core/text/text_measures.h"

namespace velk {

ChatError ChatError::of(ChatNotice notice, std::optional<ModelFailure> failure)
{
    // The link is the default, and the switch lists the notices without it. A new notice therefore
    // gets the link unless it is added there.
    bool settings = true;
    switch (notice) {
    case ChatNotice::imagePromptRequired:
    case ChatNotice::toolInvalid:
    case ChatNotice::webSearchNoSources:
    case ChatNotice::attachmentLimit:
    case ChatNotice::attachmentFailed:
    case ChatNotice::draftCut:
    case ChatNotice::pasteUnreadable:
        settings = false;
        break;
    default:
        break;
    }
    return {notice, failure, settings};
}

Message Message::user(QString text, Instant time, QList<AssistantAttachment> attachments)
{
    Message message;
    message.text = std::move(text);
    message.time = time;
    message.attachments = std::move(attachments);
    return message;
}

Message Message::assistant(AssistantReply reply, std::optional<QUrl> endpoint,
                           std::optional<ToolProposal> proposal, Instant time)
{
    Message message;
    // Must copy the content before the reply is moved below, and test the proposal before that is
    // moved too.
    message.text = proposal ? QString() : reply.content;
    message.time = time;
    message.reply = std::move(reply);
    message.endpoint = std::move(endpoint);
    message.proposal = std::move(proposal);
    return message;
}

Message Message::recommend(DashboardTool tool, Instant time)
{
    Message message;
    message.time = time;
    message.recommendedTool = tool;
    return message;
}

QString Chat::title() const
{
    // Only the draft is trimmed. A sent message "Hi\nthere" gives "Hi", while one that begins with
    // a line break gives an empty line and falls through to the attachment names.
    const QString text = messages.isEmpty() ? trimWhiteSpace(draft).toString() : messages.first()->text;
    const qsizetype end = text.indexOf(u'\n');
    const QString line = end < 0 ? text : text.left(end);
    if (!line.isEmpty())
        return line;
    if (!messages.isEmpty() && !messages.first()->attachments.isEmpty())
        return messages.first()->attachments.first().name;
    if (!attachments.isEmpty())
        return attachments.first().name;
    // Empty when there is neither text nor an attachment to name the chat after.
    return {};
}

} // namespace velk
