/*
 * Keeps the chats, the composer's draft and the layout of the assistant workspace, and leaves
 * attachments, models and sending to three parts it owns. The text of the chat on screen lives in
 * m_draft; switchChat moves it into the outgoing chat and loads that of the next one. While a
 * chat's request is in flight its stored draft is the sent text, so code that touches the composer
 * first compares the chat with sendingChat(). Drafts and websites from elsewhere arrive as
 * observable values.
 */
#include "features/assistant/application/assistant_workspace_state.h"

#include "core/text/limited_text.h"
#include "core/text/text_measures.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/dashboard_record.h"
#include "features/web_directory/data/website_source_history.h"

#include <utility>

namespace velk {

namespace {

QStringList composerWords(const QString& text)
{
    QStringList words;
    qsizetype start = -1;
    // Runs one step past the end and treats that position as blank, which closes the last word: in
    // "ab c", "ab" is added at i = 2 and "c" at i = 4.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool blank = i == text.size() || isWordWhiteSpace(text.at(i).unicode());
        if (blank && start >= 0) {
            words.append(text.mid(start, i - start));
            start = -1;
        } else if (!blank && start < 0) {
            start = i;
        }
    }
    return words;
}

// Strips the end only; white space at the start of the draft is kept.
QString rightTrimmed(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && isTrimWhiteSpace(text.at(end - 1).unicode()))
        --end;
    return text.left(end);
}

} // namespace

AssistantWorkspaceState::AssistantWorkspaceState(AssistantWorkspaceServices services, QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_draft(new DraftModel(this)),
      m_currentChat(std::make_shared<Chat>()), m_usageRevision(new ObservableValue<int>(0, this)),
      m_dropHover(new ObservableValue<bool>(false, this)),
      m_inputs(std::make_unique<AssistantComposerInputs>(*this)),
      m_models(std::make_unique<AssistantModelChoice>(*this)),
      m_sendFlow(std::make_unique<AssistantSendFlow>(*this))
{
    // Defaults are filled in before anything below runs, so now() can use the clock without a
    // test.
    if (!m_services.clock)
        m_services.clock = std::make_shared<SystemClock>();
    if (!m_services.timers)
        m_services.timers = std::make_shared<QtTimerSource>();
    follow(m_services.active);
    // The cut notice speaks of the draft; once the draft is deleted it has nothing to speak of.
    connect(m_draft, &DraftModel::changed, this, [this] {
        const std::optional<ChatError>& error = m_currentChat->error;
        if (m_draft->text().isEmpty() && error && error->notice == ChatNotice::draftCut) {
            m_currentChat->error.reset();
            emit changed();
        }
    });
    // Only changes are followed: a value already set at construction is not imported. The captured
    // pointer is weak, as the source may be destroyed earlier.
    if (const auto value = m_services.draftImport) {
        connect(value.data(), &ObservableNotifier::changed, this, [this, value] {
            if (value)
                importDraft(value->value());
        });
    }
    if (const auto value = m_services.websiteInsert) {
        connect(value.data(), &ObservableNotifier::changed, this, [this, value] {
            if (value)
                insertWebsite(value->value());
        });
    }
}

AssistantWorkspaceState::~AssistantWorkspaceState()
{
    // Cleared first: a cancelled request may end while cancelPendingRequests runs, and must then
    // find its send no longer current and the state gone.
    m_disposed = true;
    // Keeps slots from being called on a state that is being torn down.
    blockSignals(true);
    m_sendFlow->abandon();
}

// Loads the models each time the workspace becomes active and folds the expanded timestamps when
// it stops being so. m_active holds the last value seen, so a repeated value does nothing.
void AssistantWorkspaceState::follow(QPointer<ObservableValue<bool>> active)
{
    if (!active)
        return;
    m_active = active->value();
    if (m_active) {
        // Not awaited: loadModels turns a failed read into empty settings and checks the state
        // itself before it stores them.
        auto loading = m_models->loadModels();
        Q_UNUSED(loading);
    }
    connect(active.data(), &ObservableNotifier::changed, this, [this, active] {
        if (!active || active->value() == m_active)
            return;
        m_active = active->value();
        if (m_active) {
            auto loading = m_models->loadModels();
            Q_UNUSED(loading);
        } else if (!m_expandedTimestamps.empty()) {
            m_expandedTimestamps.clear();
            emit changed();
        }
    });
}

void AssistantWorkspaceState::removeMessage(const ChatPointer& chat, const MessagePointer& message)
{
    if (!chat || !chat->messages.removeOne(message))
        return;
    // The set is keyed by message, so the entry has to go with it.
    m_expandedTimestamps.erase(message);
    emit changed();
}

void AssistantWorkspaceState::setHistoryFraction(double fraction)
{
    m_historyFraction = fraction;
    emit changed();
}

void AssistantWorkspaceState::setAnalysisFraction(double fraction)
{
    m_analysisFraction = fraction;
    emit changed();
}

void AssistantWorkspaceState::setComposerFraction(std::optional<double> fraction)
{
    m_composerFraction = fraction;
    emit changed();
}

void AssistantWorkspaceState::toggleTimestamp(const MessagePointer& message)
{
    // erase returns how many entries it removed: zero means the timestamp was folded, so it is now
    // expanded.
    if (!m_expandedTimestamps.erase(message))
        m_expandedTimestamps.insert(message);
    emit changed();
}

void AssistantWorkspaceState::setDraft(const QString& text)
{
    // A text handed over from elsewhere (a tool's result, a website) is held to the draft's room
    // like a paste, and the chat says so.
    const qsizetype fits = fittingInsertion(QStringView(), 0, 0, text, AssistantComposerInputs::kDraftRoom);
    if (fits == text.size()) {
        m_draft->setText(text);
        return;
    }
    m_draft->setText(text.first(fits));
    // Set after the text, because the handler of DraftModel::changed removes this notice when the
    // draft is empty. It goes to the current chat.
    m_inputs->draftCut();
}

void AssistantWorkspaceState::rememberActive()
{
    // A new chat goes to the front; one already in the list keeps its place.
    if (!m_chats.contains(m_currentChat))
        m_chats.insert(0, m_currentChat);
}

void AssistantWorkspaceState::switchChat(const ChatPointer& chat)
{
    if (!chat || chat == m_currentChat)
        return;
    const ChatPointer outgoing = m_currentChat;
    // A chat whose request is in flight keeps the sent text as its draft.
    if (outgoing != sendingChat())
        outgoing->draft = m_draft->text();
    // Only a chat with a title stays in the list; leaving an untitled one drops it.
    if (!outgoing->title().isEmpty())
        rememberActive();
    else
        m_chats.removeAll(outgoing);
    m_expandedTimestamps.clear();
    // Changed before setDraft, so that a notice about cut text lands on the incoming chat and not
    // on the one being left.
    m_currentChat = chat;
    // The draft of a sending chat is the text already under way, so its composer shows empty.
    setDraft(chat == sendingChat() ? QString() : chat->draft);
    emit changed();
}

void AssistantWorkspaceState::newChat()
{
    // An untouched chat is used again: not in the list, a blank draft and no attachments. Focus is
    // requested either way.
    const bool reusable =
        !m_chats.contains(m_currentChat) && isBlank(m_draft->text()) && m_currentChat->attachments.isEmpty();
    if (!reusable)
        switchChat(std::make_shared<Chat>());
    emit composerFocusRequested();
}

void AssistantWorkspaceState::importDraft(const std::optional<QString>& text)
{
    if (!text)
        return;
    auto chat = std::make_shared<Chat>();
    // Handed over through the new chat's draft, from which switchChat fills the composer; the text
    // typed so far stays with the chat being left.
    chat->draft = *text;
    switchChat(chat);
}

void AssistantWorkspaceState::insertWebsite(const std::optional<QString>& address)
{
    if (!address)
        return;
    // When a request ends, the composer of its chat is overwritten, and the address would be lost
    // with it. So it goes into a new chat.
    if (m_currentChat == sendingChat()) {
        auto chat = std::make_shared<Chat>();
        chat->draft = *address;
        switchChat(chat);
        return;
    }
    const QString text = m_draft->text();
    // Compares whole words: a draft that holds only a longer address beginning with this one still
    // gets it added.
    if (composerWords(text).contains(*address))
        return;
    const QString kept = rightTrimmed(text);
    // The address goes on a line of its own: "see  " becomes "see", a line break and the address,
    // while a blank draft is replaced by it.
    setDraft(isBlank(kept) ? *address : kept + u'\n' + *address);
    emit changed();
}

// Adds the draft as a user message without asking a model. The context turns are not touched, so
// later requests do not include it, and pending attachments stay.
void AssistantWorkspaceState::addMessage()
{
    const QString text = trimWhiteSpace(m_draft->text()).toString();
    if (text.isEmpty() || m_currentChat == sendingChat())
        return;
    m_currentChat->messages.append(std::make_shared<const Message>(Message::user(text, now())));
    m_currentChat->draft.clear();
    rememberActive();
    clearComposer();
    emit changed();
}

// With `automatic` a success is silent, while a failure is shown either way. No failure of the
// recording leaves this coroutine, so a caller may drop the task.
QCoro::Task<> AssistantWorkspaceState::saveSources(QList<WebsiteSource> sources, bool automatic)
{
    if (sources.isEmpty())
        co_return;
    // Taken before the await; afterwards members are reached only through this pointer, as the
    // state may be gone.
    QPointer<AssistantWorkspaceState> self(this);
    const QPointer<WebsiteSourceHistory> history = m_services.history;
    const std::shared_ptr<AssistantFeedbackSink> feedback = m_services.feedback;
    if (!history)
        co_return;
    try {
        auto recording = history->record(std::move(sources), automatic);
        co_await recording;
        if (self && !self->m_disposed && !automatic && feedback)
            feedback->show(AssistantFeedback::sourcesSaved);
    } catch (...) {
        if (self && !self->m_disposed && feedback)
            feedback->show(AssistantFeedback::saveFailed);
    }
}

QCoro::Task<> AssistantWorkspaceState::reviewTool(MessagePointer message, ToolProposal proposal)
{
    const QPointer<DashboardController> controller = m_services.controller;
    // Until the toolbox record is loaded the proposal stays in the chat and can be opened again.
    if (!controller || !controller->record().loaded())
        co_return;
    m_currentChat->messages.removeAll(message);
    emit changed();
    // A copy in the frame, so the function outlives the state if that goes during the review.
    if (const auto review = m_services.reviewProposal) {
        auto reviewing = review(std::move(proposal));
        co_await reviewing;
    }
}

void AssistantWorkspaceState::openRecommendation(const ChatPointer& chat, const MessagePointer& message,
                                                 DashboardTool tool)
{
    // The message is removed on the first call, so a second one for the same message does nothing.
    if (!chat || !chat->messages.contains(message))
        return;
    chat->messages.removeAll(message);
    emit changed();
    const QPointer<DashboardController> controller = m_services.controller;
    // The tool may have been disabled since it was recommended. The message is gone in both cases;
    // the user then gets a notice instead of the tool.
    if (controller && controller->record().loaded() && controller->record().isToolEnabled(tool)) {
        if (m_services.openTool)
            m_services.openTool(tool);
    } else if (m_services.feedback) {
        m_services.feedback->show(AssistantFeedback::toolUnavailable);
    }
}

void AssistantWorkspaceState::dismissRecommendation(const ChatPointer& chat, const MessagePointer& message)
{
    if (chat && chat->messages.removeAll(message) > 0)
        emit changed();
}

void AssistantWorkspaceState::setNotice(const ChatPointer& chat, ChatError error)
{
    chat->error = std::move(error);
    emit changed();
}

// Empties only the field: the chat's stored draft and its attachments stay, which lets sendMessage
// clear the composer and still return the text later.
void AssistantWorkspaceState::clearComposer()
{
    setDraft(QString());
}

Instant AssistantWorkspaceState::now() const
{
    return m_services.clock->nowLocal();
}

} // namespace velk
