#pragma once

#include "features/assistant/application/assistant_backend.h"
#include "features/assistant/application/assistant_chat.h"
#include "features/assistant/application/pending_reply.h"

#include <QCoroTask>
#include <QPointer>

#include <memory>

namespace velk {

class AssistantWorkspaceState;

// The send pipeline: one draft becomes a local recommendation or exactly one model request, whose
// reply lands in the chat that was on screen when it started. One request at a time across all
// chats: activeClient, sendingChat and pendingReply are set together when a request starts and
// cleared together when it ends or is cancelled. After every await a send acts only while the
// state lives and activeClient is still its own backend, so a cancelled or superseded send, or
// one whose screen is gone, never changes anything. A part of the workspace state, which owns it
// and emits changed() for it.
class AssistantSendFlow {
public:
    explicit AssistantSendFlow(AssistantWorkspaceState& state) : m_state(state) {}

    const ChatPointer& sendingChat() const { return m_sendingChat; }
    AssistantBackend* activeClient() const { return m_activeClient.get(); }
    PendingReply* pendingReply() const { return m_pendingReply; }

    // Turns the draft into a local recommendation or one model request: a streamed chat (with
    // the tool-planning prompt while tools can be proposed), an image, a web search, or with
    // `planTool` a one-shot tool plan.
    QCoro::Task<> sendMessage(bool planTool = false, bool webSearch = false);
    // Ends the request in flight; its text returns to the composer and nothing is added.
    void cancelMessage();
    // The state is going: cancels the request in flight and drops its pending reply, quietly.
    void abandon();

private:
    struct Send;
    static QCoro::Task<> sendSteps(std::shared_ptr<Send> send);
    static void endSend(const Send& send);

    AssistantWorkspaceState& m_state;
    ChatPointer m_sendingChat;
    std::shared_ptr<AssistantBackend> m_activeClient;
    QPointer<PendingReply> m_pendingReply;
};

} // namespace velk
