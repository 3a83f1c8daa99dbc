#pragma once

#include "core/system/observable_value.h"
#include "core/system/timer_source.h"
#include "core/time/clock.h"
#include "features/ai/data/model_settings_store.h"
#include "features/ai/domain/model_settings.h"
#include "features/assistant/application/assistant_backend.h"
#include "features/assistant/application/assistant_chat.h"
#include "features/assistant/application/assistant_composer_inputs.h"
#include "features/assistant/application/assistant_model_choice.h"
#include "features/assistant/application/assistant_send_flow.h"
#include "features/assistant/application/draft_model.h"
#include "features/assistant/application/pending_reply.h"
#include "features/assistant/domain/tool_planning.h"
#include "features/web_directory/domain/website_source.h"
#include "platform/clipboard.h"
#include "platform/file_dialogs.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

#include <memory>
#include <optional>
#include <set>

namespace velk {

class DashboardController;
class WebsiteSourceHistory;

// The short messages the workspace shows outside its chats; the screen words them.
enum class AssistantFeedback {
    // Cited sources saved from the sources sheet.
    sourcesSaved,
    // Saving cited sources failed.
    saveFailed,
    // A usage record could not be stored.
    usageSaveFailed,
    // A recommended tool was removed meanwhile, or the toolbox is not read yet.
    toolUnavailable,
};

// Where those messages go: the screen wires them to the window's message bar.
class AssistantFeedbackSink {
public:
    virtual ~AssistantFeedbackSink() = default;
    virtual void show(AssistantFeedback feedback) = 0;
    // Hides the message shown now, if any.
    virtual void hideCurrent() = 0;
};

// What the workspace is made with. The observable values and the history belong to the home
// page, the controller to the toolbox; the workspace only listens to them.
struct AssistantWorkspaceServices {
    QPointer<DashboardController> controller;
    // The assistant destination is the selected one.
    QPointer<ObservableValue<bool>> active;
    // A new value opens a new chat with that text as its draft.
    QPointer<ObservableValue<std::optional<QString>>> draftImport;
    // A new value (a site address) goes into the draft.
    QPointer<ObservableValue<std::optional<QString>>> websiteInsert;
    QPointer<WebsiteSourceHistory> history;
    // Makes the backend of each send.
    AssistantBackendFactory backends;
    std::shared_ptr<const ModelSettingsStore> settings;
    // Creation times of messages; the system clock when none.
    std::shared_ptr<const Clock> clock;
    // The pending reply's repaint timer; Qt timers when none.
    std::shared_ptr<TimerSource> timers;
    // A tool's label in the current language (the screen passes DashboardToolLabels::label).
    ToolPlanning::LabelFunction labels;
    std::shared_ptr<AssistantFeedbackSink> feedback;
    std::shared_ptr<ModelChooser> chooser;
    // The file dialog of "Choose files", shown over the window `dialogContext` gives.
    std::shared_ptr<FileDialogs> fileDialogs;
    std::function<QWidget*()> dialogContext;
    // Reads a chosen file.
    AttachmentFileOpener openFile;
    std::shared_ptr<Clipboard> clipboard;
    // Shows the review page of a proposal and completes when it closes.
    std::function<QCoro::Task<>(ToolProposal)> reviewProposal;
    // Opens a tool's own page.
    std::function<void(DashboardTool)> openTool;
    // The name of a pasted or keyboard image in the language in force when it is added.
    std::function<QString()> clipboardImageName = [] { return QStringLiteral("Clipboard image"); };
};

// Everything the assistant destination shows: the chats of this run (in memory only), the
// composer's draft, the one model request that may be in flight across all chats, the model
// settings last read and each chat's notice. Operations change the state and emit changed()
// once per change; views refresh from it.
//
// One request at a time: activeClient, sendingChat and pendingReply are set together when a
// request starts and cleared together when it ends or is cancelled. After every await a send
// acts only while the state lives and activeClient is still its own backend, so a cancelled or
// superseded send, or one whose screen is gone, never changes anything.
class AssistantWorkspaceState : public QObject {
    Q_OBJECT
public:
    explicit AssistantWorkspaceState(AssistantWorkspaceServices services, QObject* parent = nullptr);
    // Cancels the request in flight and drops its pending reply.
    ~AssistantWorkspaceState() override;

    // ---- state
    // Remembered chats, newest first by when each was first remembered.
    const QList<ChatPointer>& chats() const { return m_chats; }
    const std::set<MessagePointer>& expandedTimestamps() const { return m_expandedTimestamps; }
    DraftModel* draft() const { return m_draft; }
    const ChatPointer& currentChat() const { return m_currentChat; }
    // The request in flight (sendFlow() has the sending).
    const ChatPointer& sendingChat() const { return m_sendFlow->sendingChat(); }
    AssistantBackend* activeClient() const { return m_sendFlow->activeClient(); }
    PendingReply* pendingReply() const { return m_sendFlow->pendingReply(); }
    // Grows by one for every usage record a request reports; the analysis pane listens.
    ObservableValue<int>* usageRevision() const { return m_usageRevision; }
    // A drag is over the conversation.
    ObservableValue<bool>* dropHover() const { return m_dropHover; }
    double historyFraction() const { return m_historyFraction; }
    double analysisFraction() const { return m_analysisFraction; }
    // None until the user drags the composer's edge.
    std::optional<double> composerFraction() const { return m_composerFraction; }
    void setHistoryFraction(double fraction);
    void setAnalysisFraction(double fraction);
    void setComposerFraction(std::optional<double> fraction);
    void toggleTimestamp(const MessagePointer& message);

    // ---- chats
    // The composer shows the text with the cursor at its end; what passes the draft's room is cut
    // off and the chat told.
    void setDraft(const QString& text);
    // Puts the chat on screen at the front of the remembered chats unless it is there already.
    void rememberActive();
    // Leaves the chat on screen (keeping its draft, unless its request is in flight) for `chat`.
    void switchChat(const ChatPointer& chat);
    // A new empty chat, or just the focus when the chat on screen is new, empty and unremembered.
    void newChat();
    // The hand-overs; none is ignored.
    void importDraft(const std::optional<QString>& text);
    void insertWebsite(const std::optional<QString>& address);

    // ---- models: the settings last read, the chat's model and the model sheet
    AssistantModelChoice& models() { return *m_models; }
    const AssistantModelChoice& models() const { return *m_models; }

    // ---- sending: the draft to a recommendation or a model request, cancelling, the request in flight
    AssistantSendFlow& sendFlow() { return *m_sendFlow; }
    const AssistantSendFlow& sendFlow() const { return *m_sendFlow; }
    // Adds the draft to the chat as a user entry without sending it.
    void addMessage();
    // ---- proposals and recommendations
    // Takes the entry carrying the proposal out of the current chat for good (the user's entry
    // stays) and shows the review until it closes. Only once the toolbox is read.
    QCoro::Task<> reviewTool(MessagePointer message, ToolProposal proposal);
    // The recommendation card's buttons. Open acts only while the entry is still in the chat, so
    // a second quick press does nothing; both take the entry out.
    void openRecommendation(const ChatPointer& chat, const MessagePointer& message, DashboardTool tool);
    void dismissRecommendation(const ChatPointer& chat, const MessagePointer& message);

    // The close button of a proposal card: the entry leaves its chat.
    void removeMessage(const ChatPointer& chat, const MessagePointer& message);

    // ---- composer inputs: files, drops, pastes, keyboard images and the composer's keys
    AssistantComposerInputs& inputs() { return *m_inputs; }
    const AssistantComposerInputs& inputs() const { return *m_inputs; }

    // Records cited sources in the shared history; `automatic` after a reply, false when the
    // user saves them.
    QCoro::Task<> saveSources(QList<WebsiteSource> sources, bool automatic);

signals:
    void changed();
    // The composer should take the focus, or give it up.
    void composerFocusRequested();
    void composerFocusReleased();
    // A send or a cancel gave its text back to the composer of the chat on screen.
    void draftReturned();

private:
    void follow(QPointer<ObservableValue<bool>> active);
    void setNotice(const ChatPointer& chat, ChatError error);
    void clearComposer();
    Instant now() const;

    AssistantWorkspaceServices m_services;
    QList<ChatPointer> m_chats;
    std::set<MessagePointer> m_expandedTimestamps;
    DraftModel* m_draft;
    ChatPointer m_currentChat;
    ObservableValue<int>* m_usageRevision;
    ObservableValue<bool>* m_dropHover;
    double m_historyFraction = 0.21;
    double m_analysisFraction = 0.23;
    std::optional<double> m_composerFraction;
    bool m_active = false;
    // Set when destruction begins: a request that ends during it changes nothing.
    bool m_disposed = false;
    std::unique_ptr<AssistantComposerInputs> m_inputs;
    std::unique_ptr<AssistantModelChoice> m_models;
    std::unique_ptr<AssistantSendFlow> m_sendFlow;

    friend class AssistantComposerInputs;
    friend class AssistantModelChoice;
    friend class AssistantSendFlow;
};

} // namespace velk
