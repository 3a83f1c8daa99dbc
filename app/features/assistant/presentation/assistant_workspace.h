#pragma once

#include "features/ai/presentation/model_page_services.h"
#include "features/assistant/application/assistant_workspace_state.h"
#include "features/toolbox/application/observable_value.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace velk {

class AnalysisPane;
class DashboardController;
class HistoryPane;
class PreferencesStore;
class WebsiteSourceHistory;
class WorkspaceDivider;
namespace tarvel {
class DropTarget;
}

// What the home page hands the assistant destination; the values belong to the home page.
struct AssistantWorkspaceInputs {
    ObservableValue<bool>* active = nullptr;
    DashboardController* controller = nullptr;
    // Opens a tool's full page over the context's page.
    std::function<QCoro::Task<>(QWidget* context, DashboardTool tool)> onOpenTool;
    ObservableValue<std::optional<QString>>* draftImport = nullptr;
    ObservableValue<std::optional<QString>>* websiteInsert = nullptr;
    std::function<void(const QString& query)> onSearchDirectory;
    WebsiteSourceHistory* history = nullptr;
};

// The platform services the assistant runs on. Without a settings store (no keyring) the model
// settings read as failed.
struct AssistantWorkspacePlatform {
    // The settings store, the usage store, the HTTP client and the clock of the model pages.
    ModelPageServices models;
    // Where usage records are kept by each send's client.
    std::shared_ptr<PreferencesStore> preferences;
    // The model settings page, for the notice's settings link.
    std::function<QWidget*()> modelSettingsPage;
    std::function<void(QWidget* context, const QUrl& address)> openWebsite;
    std::shared_ptr<Clipboard> clipboard;
    std::shared_ptr<FileDialogs> fileDialogs;
    // Each send's backend; by default a ModelClient over `models.http` storing usage records.
    AssistantBackendFactory backends;
};

// The assistant destination. For now a plain column between the two side panes and their
// dividers: the entries as text, the recommendation and proposal cards, the notice, and a field
// with the composer's key handler and drop target beside Send. Below 800 wide the panes are
// offered as sheets from a small header instead.
class AssistantWorkspace : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 800;
    static constexpr int kDividerWidth = 16;
    static constexpr int kPaneMinimum = 172;
    static constexpr int kConversationMinimum = 300;

    AssistantWorkspace(AssistantWorkspaceInputs inputs, AssistantWorkspacePlatform platform,
                       QWidget* parent = nullptr);
    ~AssistantWorkspace() override;

    AssistantWorkspaceState* state() const { return m_state; }
    bool wide() const { return width() >= kWideFrom; }

    HistoryPane* historyPane() const { return m_historyPane; }
    AnalysisPane* analysisPane() const { return m_analysisPane; }
    WorkspaceDivider* historyDivider() const { return m_historyDivider; }
    WorkspaceDivider* analysisDivider() const { return m_analysisDivider; }
    QWidget* conversation() const { return m_conversation; }
    tarvel::DropTarget* dropTarget() const { return m_dropTarget; }
    QPlainTextEdit* composerField() const { return m_field; }
    QPushButton* sendButton() const { return m_send; }
    QPushButton* attachButton() const { return m_attach; }
    // The entries of the chat on screen, in order, as their widgets.
    QList<QWidget*> entryWidgets() const;
    QLabel* noticeLine() const { return m_notice; }
    QLabel* attachmentLine() const { return m_attachments; }
    // The narrow header's buttons.
    QToolButton* historyButton() const { return m_historyButton; }
    QToolButton* analysisButton() const { return m_analysisButton; }
    QToolButton* newChatButton() const { return m_newChatButton; }

    // Pane widths as the layout gives them now (wide layout only).
    int historyWidth() const;
    int analysisWidth() const;

    // The notice as the view words it.
    static QString noticeText(const ChatError& error, const AppLocalizations& texts);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    AssistantWorkspaceServices stateServices();
    void refresh();
    void refreshEntries();
    void refreshComposer();
    void placePanes();
    void resizeHistory(double delta);
    void resizeAnalysis(double delta);
    void updateDropEnabled();
    void openUsagePage(QWidget* context);
    QWidget* entryWidget(const MessagePointer& message);

    AssistantWorkspaceInputs m_inputs;
    AssistantWorkspacePlatform m_platform;
    AssistantWorkspaceState* m_state = nullptr;

    HistoryPane* m_historyPane = nullptr;
    AnalysisPane* m_analysisPane = nullptr;
    WorkspaceDivider* m_historyDivider = nullptr;
    WorkspaceDivider* m_analysisDivider = nullptr;
    QWidget* m_conversation = nullptr;
    QWidget* m_narrowHeader = nullptr;
    QToolButton* m_historyButton = nullptr;
    QToolButton* m_analysisButton = nullptr;
    QToolButton* m_newChatButton = nullptr;
    tarvel::DropTarget* m_dropTarget = nullptr;
    QScrollArea* m_entriesScroll = nullptr;
    QVBoxLayout* m_entries = nullptr;
    QHash<const Message*, QWidget*> m_entryWidgets;
    QList<MessagePointer> m_shownEntries;
    QLabel* m_pending = nullptr;
    QLabel* m_notice = nullptr;
    QWidget* m_noticeLink = nullptr;
    QLabel* m_attachments = nullptr;
    QPlainTextEdit* m_field = nullptr;
    QPushButton* m_attach = nullptr;
    QPushButton* m_send = nullptr;
    bool m_syncingField = false;
};

} // namespace velk
