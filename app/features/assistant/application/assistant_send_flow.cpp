// The send pipeline of the assistant workspace: one draft becomes a local recommendation or
// exactly one model request, whose reply lands in the chat that was on screen when it started.

#include "features/assistant/application/assistant_send_flow.h"

#include "features/assistant/application/assistant_workspace_state.h"

#include "core/text/text_measures.h"
#include "features/ai/data/model_client.h"
#include "features/ai/domain/assistant_artifact.h"
#include "features/ai/domain/model_endpoint_resolver.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/dashboard_record.h"

#include <QCoroFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace velk {

namespace {

JsonValue assistantTurn(const QString& role, JsonValue content)
{
    return JsonValue::object(
        {{QStringLiteral("role"), role}, {QStringLiteral("content"), std::move(content)}});
}

// The image endpoint for image models, else the chat endpoint; throws ModelRecordError when the
// model has neither.
ModelRoute routeOf(const CustomModel& model)
{
    const ModelEndpointMatch match =
        ModelEndpointResolver::resolve(model.endpoint, model.customProtocol, model.name);
    const QString endpoint = match.imageEndpoint ? *match.imageEndpoint : model.completionEndpoint();
    return {model.id, endpoint, model.name};
}

// Work of a send that grows with its input: the user turn (attachments written as base64) and the
// decoding of a proposal, which runs the toolbox's dry run (a calculation, JSON formatting). A pool
// of its own keeps it off the UI thread without waiting behind other work.
QThreadPool& sendPool()
{
    // Created on first use and never deleted. With a single thread its jobs run one after another.
    static QThreadPool* pool = [] {
        auto* created = new QThreadPool();
        created->setMaxThreadCount(1);
        created->setExpiryTimeout(QThreadPool::globalInstance()->expiryTimeout());
        return created;
    }();
    return *pool;
}

} // namespace

// One send between its start and its end, shared by the steps that run across awaits.
struct AssistantSendFlow::Send {
    // Weak, because the state can be destroyed while a step of the send is suspended.
    QPointer<AssistantWorkspaceState> self;
    // Keeps the backend alive for steps still running after a cancel, and is the identity that
    // current() compares with the flow's active client.
    std::shared_ptr<AssistantBackend> backend;
    ChatPointer chat;
    // The trimmed text that is sent; the draft as typed is kept in the chat instead.
    QString text;
    QList<AssistantAttachment> attachments;
    bool planTool = false;
    bool webSearch = false;
    QPointer<PendingReply> pending;
    AssistantBackend::UsageCallback onUsage;
    // The last usage record this send's requests reported.
    std::shared_ptr<std::optional<ModelUsageRecord>> lastRecord =
        std::make_shared<std::optional<ModelUsageRecord>>();

    // The state lives and its request in flight is still this send's.
    bool current() const { return self && !self->m_disposed && self->m_sendFlow->m_activeClient == backend; }
};

// Checks the draft, tries a local recommendation, and otherwise marks the request as in flight
// before the first co_await, so a second call made meanwhile stops at the m_activeClient test.
// sendSteps does the waiting work; what it throws becomes a notice here, and endSend follows
// whether it returned or threw.
QCoro::Task<> AssistantSendFlow::sendMessage(bool planTool, bool webSearch)
{
    const QString typed = m_state.m_draft->text();
    const QString text = trimWhiteSpace(typed).toString();
    const ChatPointer chat = m_state.m_currentChat;
    const QList<AssistantAttachment> attachments = chat->attachments;
    if (text.isEmpty() && attachments.isEmpty())
        co_return;
    // A tool plan and a web search work from text alone: they need some and refuse attachments.
    if ((planTool || webSearch) && (text.isEmpty() || !attachments.isEmpty()))
        co_return;
    // Attachments still being prepared would be missing from the copy taken above, so the send
    // does not start.
    if (m_activeClient || m_state.m_inputs->preparingAttachments())
        co_return;
    if (m_state.m_services.feedback)
        m_state.m_services.feedback->hideCurrent();

    // A short request that names a tool opens it without asking a model.
    const QPointer<DashboardController> controller = m_state.m_services.controller;
    if (!planTool && !webSearch && attachments.isEmpty() && controller && controller->record().loaded()) {
        QList<DashboardTool> enabled;
        for (const DashboardTool tool : allDashboardTools()) {
            if (controller->record().isToolEnabled(tool))
                enabled.append(tool);
        }
        if (const auto tool = ToolPlanning::recommend(text, enabled, m_state.m_services.labels)) {
            // Both messages join the visible chat but not contextTurns, so a later model request
            // does not carry them.
            chat->messages.append(std::make_shared<const Message>(Message::user(text, m_state.now())));
            chat->messages.append(std::make_shared<const Message>(Message::recommend(*tool, m_state.now())));
            chat->error.reset();
            chat->draft.clear();
            m_state.rememberActive();
            m_state.clearComposer();
            emit m_state.changed();
            emit m_state.composerFocusReleased();
            co_return;
        }
    }
    // Without a backend factory, or when it returns none below, the draft and the chat stay as
    // they are.
    if (!m_state.m_services.backends)
        co_return;

    auto send = std::make_shared<Send>();
    send->self = &m_state;
    send->chat = chat;
    send->text = text;
    send->attachments = attachments;
    send->planTool = planTool;
    send->webSearch = webSearch;
    const QPointer<AssistantWorkspaceState> self(&m_state);
    const std::shared_ptr<AssistantFeedbackSink> feedback = m_state.m_services.feedback;
    // Captures the state weakly and not the Send, which owns the backend: a backend that kept such
    // a callback would otherwise keep itself alive.
    send->backend = m_state.m_services.backends([self, feedback] {
        if (self && !self->m_disposed && feedback)
            feedback->show(AssistantFeedback::usageSaveFailed);
    });
    if (!send->backend)
        co_return;
    // Raw pointers only: the callback goes into the backend's own requests.
    send->onUsage = [self, chat, lastRecord = send->lastRecord,
                     backend = send->backend.get()](const ModelUsageRecord& record) {
        *lastRecord = record;
        if (!self || self->m_disposed)
            return;
        // Only the life of the state is tested, not whether the send is current, so usage that
        // arrives after a cancel is still counted, and for the chat that sent it.
        chat->usageRecords.append(record);
        self->m_usageRevision->setValue(self->m_usageRevision->value() + 1);
        // A late record after a cancel still shows in the chat's usage.
        if (self->m_sendFlow->m_activeClient.get() != backend)
            emit self->changed();
    };

    // Made now, so the message carries the time of sending and not that of the reply.
    auto userEntry = std::make_shared<const Message>(Message::user(text, m_state.now(), attachments));
    auto* pending = new PendingReply(userEntry, m_state.m_services.timers, &m_state);
    send->pending = pending;
    // These three are set together, before any signal or await, so that slots of changed() already
    // see the request in flight.
    m_activeClient = send->backend;
    m_sendingChat = chat;
    m_pendingReply = pending;
    chat->error.reset();
    // Stored before the composer is cleared, and with its outer white space: a draft of "  hi "
    // sends "hi", but a failure or cancel brings back "  hi ".
    chat->draft = typed;
    m_state.rememberActive();
    m_state.clearComposer();
    emit m_state.changed();
    emit m_state.composerFocusReleased();

    try {
        auto steps = sendSteps(send);
        co_await steps;
    } catch (const ModelFailureError& error) {
        // A cancelled request raises no notice. Other failures are reported only while the send is
        // current, because after a cancel the chat may already have a newer request.
        if (error.failure() != ModelFailure::cancelled && send->current())
            send->self->setNotice(chat, ChatError::of(ChatNotice::modelFailure, error.failure()));
    } catch (...) {
        if (send->current())
            send->self->setNotice(chat, ChatError::of(ChatNotice::sendFailed));
    }
    endSend(*send);
}

// Static and given the Send by value, because the flow may be destroyed during an await: this
// frame then still owns what it reads. An early return after a notice leaves chat->draft and the
// attachments untouched, and endSend puts the text back in the composer.
QCoro::Task<> AssistantSendFlow::sendSteps(std::shared_ptr<Send> send)
{
    const ChatPointer chat = send->chat;
    const QString& text = send->text;
    const QList<AssistantAttachment>& attachments = send->attachments;

    auto loading = send->self->m_models->loadModels();
    const std::optional<ModelSettings> settings = co_await loading;
    // The state may be gone or the send cancelled after any wait, so this test comes before the
    // state or the chat is touched again.
    if (!send->current())
        co_return;
    AssistantWorkspaceState* state = send->self;

    if (!settings) {
        state->setNotice(chat, ChatError::of(ChatNotice::modelLoadFailed));
        co_return;
    }
    const std::optional<CustomModel> found = AssistantModelChoice::selectedModel(*chat, settings);
    if (!found) {
        state->setNotice(chat, ChatError::of(ChatNotice::modelRequired));
        co_return;
    }
    const CustomModel model = *found;
    const bool generatesImages = model.generatesImages();
    if (!AssistantModelChoice::supportsDraft(*chat, model)) {
        state->setNotice(chat, ChatError::of(ChatNotice::attachmentModelRequired));
        co_return;
    }
    // An image model draws from text and cannot write a tool plan, so both a missing prompt and
    // planTool end here.
    if (generatesImages && (text.isEmpty() || send->planTool)) {
        state->setNotice(chat, ChatError::of(ChatNotice::imagePromptRequired));
        co_return;
    }
    if (send->webSearch && !ModelClient::webSearchEndpoint(model)) {
        state->setNotice(chat, ChatError::of(ChatNotice::webSearchUnavailable));
        co_return;
    }

    const ModelRoute route = routeOf(model);
    // Earlier turns go along only if the chat's last route equals this one. After a change of
    // model the messages stay on screen, but the context starts empty. A tool plan neither reads
    // nor replaces the context.
    const bool reuse = !send->planTool && chat->route == route;
    // Images kept in the context would go to a model that no longer takes them; a web search
    // sends no context, so it may go on.
    if (reuse && chat->contextHasFiles && !model.images && !send->webSearch) {
        state->setNotice(chat, ChatError::of(ChatNotice::attachmentModelRequired));
        co_return;
    }

    // Tools the user has enabled and that may be proposed by a model; the proposal in the reply is
    // later checked against this list.
    QList<DashboardTool> offered;
    if (const QPointer<DashboardController> controller = state->m_services.controller) {
        for (const DashboardTool tool : controller->record().enabledTools()) {
            if (toolAiEnabled(tool))
                offered.append(tool);
        }
    }
    // An ordinary reply may propose a tool only in a text chat without attachments. Otherwise no
    // tool instructions are sent along, and a reply that looks like a proposal is kept as plain
    // text.
    const bool offering = !send->planTool && !send->webSearch && !generatesImages && attachments.isEmpty() &&
                          !offered.isEmpty();

    // A copy: chat->contextTurns is replaced only after success, so a failed or cancelled send
    // leaves no half exchange in the context.
    QList<JsonValue> turns = reuse ? chat->contextTurns : QList<JsonValue>();
    // The lambda copies the text and attachments, since it runs on another thread and must not
    // depend on this frame.
    QFuture<JsonValue> preparing = QtConcurrent::run(&sendPool(), [text, attachments] {
        return assistantTurn(QStringLiteral("user"), AssistantAttachment::messageContent(text, attachments));
    });
    turns.append(co_await preparing);
    if (!send->current())
        co_return;

    const QUrl endpoint(route.endpoint);
    const std::shared_ptr<AssistantBackend> backend = send->backend;
    AssistantReply reply;
    if (send->webSearch) {
        // Only the text goes out, without the earlier turns. On success the question and answer
        // still join the context below, so a later chat request can refer to them.
        auto searching = backend->searchWeb(model, text, send->onUsage);
        const WebSearchResponse response = co_await searching;
        reply.content = response.text;
        QFuture<QList<AssistantArtifact>> collecting =
            QtConcurrent::run(&sendPool(), [text = response.text, endpoint] {
                return AssistantArtifacts::collect(text, {}, endpoint);
            });
        reply.artifacts = co_await collecting;
        if (!send->current())
            co_return;
        reply.sources = response.sources;
    } else if (generatesImages) {
        if (send->pending)
            send->pending->showImageGeneration();
        auto generating = backend->generateImage(model, text, send->onUsage);
        const QStringList addresses = co_await generating;
        // Each address is wrapped as an object with an "image" key, the form in which it is handed
        // to collect. The reply's text stays empty, so the artifacts are its result.
        QList<JsonValue> candidates;
        for (const QString& address : addresses)
            candidates.append(JsonValue::object({{QStringLiteral("image"), address}}));
        reply.artifacts = AssistantArtifacts::collect(QString(), candidates, endpoint);
    } else {
        if (offering && send->pending)
            send->pending->watchForToolProposal();
        // The system instructions go into this list and not into turns, so they are never stored
        // in the context and are built anew for each request from the tools offered then.
        QList<JsonValue> messages;
        if (send->planTool || offering)
            messages.append(
                assistantTurn(QStringLiteral("system"), ToolPlanning::instructions(offered, send->planTool)));
        messages += turns;
        ChatResponse::UpdateCallback onUpdate;
        // A tool plan gets no update callback, so its raw text does not show in the pending reply.
        // The callback holds the reply weakly, as an update may come after it was deleted.
        if (!send->planTool) {
            onUpdate = [pending = send->pending](const QString& content, const QString& reasoning) {
                if (pending)
                    pending->append(content, reasoning);
            };
        }
        auto chatting = backend->chat(model, messages, !send->planTool, onUpdate, send->onUsage);
        reply = co_await chatting;
    }
    if (!send->current())
        co_return;
    // The search and image calls return no usage with their result, so the last reported record
    // stands in. Of three records the reply shows the third, while chat->usageRecords holds all
    // three.
    if ((send->webSearch || generatesImages) && *send->lastRecord)
        reply.usage = **send->lastRecord;

    if (!reply.hasResult()) {
        send->self->setNotice(chat, ChatError::of(ChatNotice::modelEmpty));
        co_return;
    }
    // With planTool, offering is false and so is routed; decode is thus told whether the proposal
    // came from a plan request or from an ordinary chat.
    const bool routed = offering && ToolPlanning::isRoutedProposal(reply.content);
    std::optional<ToolProposal> proposal;
    if (send->planTool || routed) {
        QFuture<std::optional<ToolProposal>> decoding = QtConcurrent::run(
            &sendPool(), [content = reply.content, routed] { return ToolPlanning::decode(content, routed); });
        proposal = co_await decoding;
        if (!send->current())
            co_return;
        const QPointer<DashboardController> controller = send->self->m_services.controller;
        // The tool must have been offered in this request and still be enabled now, as the user
        // may have switched it off during the wait. If not, the whole reply is dropped and the
        // text returns to the composer.
        if (!proposal || !offered.contains(proposal->tool()) || !controller ||
            !controller->record().isToolEnabled(proposal->tool())) {
            send->self->setNotice(chat, ChatError::of(ChatNotice::toolInvalid));
            co_return;
        }
    }

    // No co_await follows, so the messages, the context and the cleared draft change in one go,
    // and no cancel can fall between them.
    state = send->self;
    const MessagePointer userEntry =
        send->pending ? send->pending->message()
                      : std::make_shared<const Message>(Message::user(text, state->now(), attachments));
    chat->messages.append(userEntry);
    chat->messages.append(
        std::make_shared<const Message>(Message::assistant(reply, endpoint, proposal, state->now())));
    if (!send->planTool) {
        chat->attachments.clear();
        // An image exchange leaves route and contextTurns alone, so a text chat can go on
        // afterwards with its earlier context.
        if (!generatesImages) {
            const bool sentFiles =
                std::any_of(attachments.begin(), attachments.end(),
                            [](const AssistantAttachment& a) { return a.bytes.has_value(); });
            // Stays true as long as the context is reused: an image in the first exchange still
            // counts in the third on the same route. A new route starts from this send's
            // attachments alone.
            chat->contextHasFiles = (reuse && chat->contextHasFiles) || sentFiles;
            chat->route = route;
            // A tagged proposal stays in the context as the model wrote it.
            turns.append(assistantTurn(QStringLiteral("assistant"), reply.content));
            // The old context plus this exchange: four reused turns become six.
            chat->contextTurns = turns;
        }
        // The answer is kept; the notice only adds that it came without sources.
        if (send->webSearch && reply.sources.isEmpty())
            chat->error = ChatError::of(ChatNotice::webSearchNoSources);
        // Not awaited, so a slow save does not keep the request in flight. saveSources catches its
        // own failures, and as an automatic save it reports only those.
        if (!proposal) {
            auto saving = state->saveSources(reply.sources, true);
            Q_UNUSED(saving);
        }
    }
    // The empty draft is how endSend recognises success and leaves the composer empty.
    chat->draft.clear();
    emit state->changed();
}

// Finishes a send that is still current. After a cancel, or with the state gone, the members are
// already cleared or belong to a newer send, so nothing is touched.
void AssistantSendFlow::endSend(const Send& send)
{
    if (!send.current())
        return;
    AssistantWorkspaceState* state = send.self;
    // All three members are cleared before the signals below, so a slot that starts a new send
    // finds the flow free.
    const QPointer<PendingReply> pending = std::exchange(state->m_sendFlow->m_pendingReply, nullptr);
    state->m_sendFlow->m_activeClient.reset();
    state->m_sendFlow->m_sendingChat.reset();
    // After success the composer shows "", after a notice or failure the sent text again.
    const bool returned = send.chat == state->m_currentChat && !send.chat->draft.isEmpty();
    // If the user is in another chat, the text waits in the sending chat's draft until switchChat
    // shows it.
    if (send.chat == state->m_currentChat)
        state->setDraft(send.chat->draft);
    emit state->changed();
    // A slot of changed() may have destroyed the state, hence the second look at the weak pointer.
    if (returned && send.self)
        emit send.self->draftReturned();
    if (pending) {
        pending->dispose();
        pending->deleteLater();
    }
}

void AssistantSendFlow::cancelMessage()
{
    // Cleared before the cancel: the request may end inside cancelPendingRequests, and must find
    // its send no longer current.
    const std::shared_ptr<AssistantBackend> client = std::exchange(m_activeClient, nullptr);
    const QPointer<PendingReply> pending = std::exchange(m_pendingReply, nullptr);
    const ChatPointer sending = std::exchange(m_sendingChat, nullptr);
    // With another chat on screen the composer is left alone. With no request in flight all three
    // are null, and the call does no more than emit changed().
    const bool returned = sending && sending == m_state.m_currentChat && !sending->draft.isEmpty();
    if (sending && sending == m_state.m_currentChat)
        m_state.setDraft(sending->draft);
    emit m_state.changed();
    if (returned)
        emit m_state.draftReturned();
    // The local pointer keeps the backend alive for this call, although the flow has already let
    // go of it.
    if (client)
        client->cancelPendingRequests();
    if (pending) {
        pending->dispose();
        pending->deleteLater();
    }
}

// Called from the state's destructor, so it emits nothing and does not restore the draft. The
// pending reply is a child of the state and is deleted with it, which is why deleteLater is not
// needed here.
void AssistantSendFlow::abandon()
{
    const std::shared_ptr<AssistantBackend> client = std::exchange(m_activeClient, nullptr);
    const QPointer<PendingReply> pending = std::exchange(m_pendingReply, nullptr);
    m_sendingChat.reset();
    if (client)
        client->cancelPendingRequests();
    if (pending)
        pending->dispose();
}

} // namespace velk
