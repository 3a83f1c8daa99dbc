#pragma once

#include "core/json/json_value.h"
#include "core/time/instant.h"
#include "features/ai/domain/assistant_attachment.h"
#include "features/ai/domain/chat_response.h"
#include "features/ai/domain/model_failure.h"
#include "features/ai/domain/model_usage_record.h"
#include "features/toolbox/domain/dashboard_tool.h"
#include "features/toolbox/domain/proposal/tool_proposal.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace velk {

// The notices a chat shows under its conversation; the view words them.
enum class ChatNotice {
    // The model settings could not be read.
    modelLoadFailed,
    // No usable model.
    modelRequired,
    // The model cannot take the pending attachments or the images kept in the context.
    attachmentModelRequired,
    // An image model without a prompt, or asked for a tool plan.
    imagePromptRequired,
    // The model offers no web search.
    webSearchUnavailable,
    // The reply had no text, artifact or source.
    modelEmpty,
    // The model's proposal is not a tool run the toolbox accepts.
    toolInvalid,
    // A web-search answer without sources (the answer stays).
    webSearchNoSources,
    // The request failed; ChatError::failure says how.
    modelFailure,
    // Anything else went wrong while sending.
    sendFailed,
    // No free attachment slot, or more files than free slots.
    attachmentLimit,
    // A file, image or paste could not become an attachment.
    attachmentFailed,
    // Text put into the draft was cut to the draft's room.
    draftCut,
    // A paste's text could not be read from the clipboard; the draft is as it was.
    pasteUnreadable,
};

// A chat's notice: its kind, the failure of a failed request, and whether the notice carries the
// link to the model settings (whose return reads the models again).
struct ChatError {
    ChatNotice notice = ChatNotice::sendFailed;
    std::optional<ModelFailure> failure;
    bool offersSettings = false;

    // The notice with the settings link exactly where the notice calls for it.
    static ChatError of(ChatNotice notice, std::optional<ModelFailure> failure = std::nullopt);

    friend bool operator==(const ChatError&, const ChatError&) = default;
};

// One entry of a chat: a user's message, an assistant's reply (possibly carrying a tool
// proposal) or a local tool recommendation. Immutable once made.
struct Message {
    // The user's text; an assistant entry's reply content, or "" when it carries a proposal;
    // "" for a recommendation.
    QString text;
    // Local wall time of creation.
    Instant time;
    std::optional<AssistantReply> reply;
    // The endpoint of the route that produced an assistant entry.
    std::optional<QUrl> endpoint;
    std::optional<ToolProposal> proposal;
    std::optional<DashboardTool> recommendedTool;
    // What a user entry was sent with; empty otherwise.
    QList<AssistantAttachment> attachments;

    static Message user(QString text, Instant time, QList<AssistantAttachment> attachments = {});
    static Message assistant(AssistantReply reply, std::optional<QUrl> endpoint,
                             std::optional<ToolProposal> proposal, Instant time);
    static Message recommend(DashboardTool tool, Instant time);
};

using MessagePointer = std::shared_ptr<const Message>;

// The model route a kept context belongs to: the model's id, its request endpoint and its name.
struct ModelRoute {
    QString modelId;
    QString endpoint;
    QString modelName;

    friend bool operator==(const ModelRoute&, const ModelRoute&) = default;
};

// One conversation, in memory only. Chats are shared by pointer: the list, the chat on screen and
// the chat whose request runs may be the same object.
struct Chat {
    QList<MessagePointer> messages;
    // Waiting for the next message; at most four.
    QList<AssistantAttachment> attachments;
    // Every usage record of this chat's requests, cancelled and failed ones too, in arrival order.
    QList<ModelUsageRecord> usageRecords;
    // The model chosen for this chat; none means the default model.
    std::optional<QString> modelId;
    // The kept context holds an image or a PDF.
    bool contextHasFiles = false;
    std::optional<ModelRoute> route;
    // {"role", "content"} turns kept for `route`; never a system turn.
    QList<JsonValue> contextTurns;
    // The composer text while the chat is not on screen, and the text of a message in flight.
    QString draft;
    std::optional<ChatError> error;

    // The first line of the first message (or of the trimmed draft when there is none); when that
    // is empty, the name of the first message's first attachment, else of the first pending one.
    QString title() const;
};

using ChatPointer = std::shared_ptr<Chat>;

} // namespace velk
