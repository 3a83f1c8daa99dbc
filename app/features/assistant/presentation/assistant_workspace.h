#pragma once

#include "core/system/observable_value.h"
#include "features/ai/presentation/model_page_services.h"
#include "features/assistant/application/assistant_workspace_state.h"

#include <QCoroTask>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QPlainTextEdit;
class QScrollArea;

namespace velk {

class AnalysisPane;
class AssistantConversation;
class DashboardController;
class HistoryPane;
class PageNavigator;
class PreferencesStore;
class UrlLauncher;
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
    // Where artifacts that have no in-app preview are opened; the system's when none is given.
    std::shared_ptr<UrlLauncher> launcher;
    // Each send's backend; by default a ModelClient over `models.http` storing usage records.
    AssistantBackendFactory backends;
};

// The assistant destination: from 800 wide the history pane, the conversation and the analysis
// pane side by side with a divider between each; below that the conversation alone, whose header
// offers the panes as sheets. The conversation is one widget for the screen's life, so its
// scroll positions, opened reasoning and composer survive a change of layout. A window too short
// for the conversation's minimum and the composer's least height scrolls as a whole.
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
    AssistantConversation* conversation() const { return m_conversation; }
    tarvel::DropTarget* dropTarget() const { return m_dropTarget; }
    // The whole workspace's scroll view (scrolls only on a short window).
    QScrollArea* scrollArea() const { return m_scroll; }
    QPlainTextEdit* composerField() const;

    // Pane widths as the layout gives them now (wide layout only).
    int historyWidth() const;
    int analysisWidth() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    AssistantWorkspaceServices stateServices();
    AssistantConversation* makeConversation();
    void refresh();
    int rowWidth() const;
    void placePanes();
    void resizeHistory(double delta);
    void resizeAnalysis(double delta);
    void updateDropEnabled();
    void openUsagePage(QWidget* context);

    AssistantWorkspaceInputs m_inputs;
    AssistantWorkspacePlatform m_platform;
    AssistantWorkspaceState* m_state = nullptr;

    QScrollArea* m_scroll = nullptr;
    QWidget* m_row = nullptr;
    HistoryPane* m_historyPane = nullptr;
    AnalysisPane* m_analysisPane = nullptr;
    WorkspaceDivider* m_historyDivider = nullptr;
    WorkspaceDivider* m_analysisDivider = nullptr;
    AssistantConversation* m_conversation = nullptr;
    tarvel::DropTarget* m_dropTarget = nullptr;
    QPointer<PageNavigator> m_navigator;
    bool m_scrolling = false;
};

} // namespace velk
