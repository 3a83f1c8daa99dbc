/*
 * Runs the assistant workspace in a real, shown window on in-memory stores, with a model backend
 * that answers a chat only once the test allows it. SetUp() loads the toolbox controller and
 * stores one model, create() builds the window and workspace on top of them, and typeAndSend()
 * starts a chat that stops at the shared HeldAnswer. A test then calls held->release() to let the
 * reply through. create() has to come before state() and typeAndSend(), which use the workspace it
 * makes.
 */
#pragma once

#include "core/app_services/page_navigator.h"
#include "core/app_services/transient_message_bar.h"
#include "core/design/app_icons.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/system/timer_source.h"
#include "core/time/clock.h"
#include "features/ai/data/model_settings_store.h"
#include "features/ai/data/model_usage_store.h"
#include "features/assistant/presentation/assistant_workspace.h"
#include "features/toolbox/application/calculator_history_store.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/application/tool_inputs.h"
#include "features/toolbox/data/dashboard_store.h"
#include "features/toolbox/presentation/full_page/full_tool_page.h"
#include "features/web_directory/data/website_source_history.h"
#include "platform/in_memory_preferences_store.h"

#include "support/fake_clipboard.h"
#include "support/fake_file_dialogs.h"
#include "support/in_memory_secure_store.h"
#include "support/run_task.h"
#include "support/test_support.h"
#include "support/unavailable_environment_repository.h"

#include <QCoroSignal>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace velk::test {

// Holds a model request until the test lets it answer.
class HeldAnswer : public QObject {
    Q_OBJECT
public:
    // No method closes the gate again, so a chat begun after the first release answers without
    // waiting.
    void release()
    {
        // Set before the signal goes out, so code woken by the signal already sees the gate as
        // open.
        released = true;
        emit releasedSignal();
    }
    bool released = false;
signals:
    void releasedSignal();
};

// A backend whose chat requests wait for the rig's gate, then answer "done" and report one usage
// record without totals.
class HeldBackend : public AssistantBackend {
public:
    explicit HeldBackend(std::shared_ptr<HeldAnswer> gate) : m_gate(std::move(gate)) {}

    QCoro::Task<AssistantReply> chat(CustomModel, QList<JsonValue>, bool, ChatResponse::UpdateCallback,
                                     UsageCallback onUsage) override
    {
        // The coroutine keeps its own share of the gate, so the gate outlives a backend destroyed
        // during the wait. Nothing after the wait reads a member.
        const std::shared_ptr<HeldAnswer> gate = m_gate;
        // A signal sent earlier does not come again, so waiting on an open gate would hang.
        if (!gate->released) {
            auto releasing = qCoro(gate.get(), &HeldAnswer::releasedSignal);
            co_await releasing;
        }
        ModelUsageRecord record;
        record.model = QStringLiteral("held");
        // Usage goes out before the reply is returned, so a caller holding the reply finds it
        // already reported.
        if (onUsage)
            onUsage(record);
        AssistantReply reply;
        reply.content = QStringLiteral("done");
        co_return reply;
    }
    QCoro::Task<QStringList> generateImage(CustomModel, QString, UsageCallback) override { co_return {}; }
    QCoro::Task<WebSearchResponse> searchWeb(CustomModel, QString, UsageCallback) override
    {
        co_return WebSearchResponse();
    }
    // Cancelling opens the gate instead of dropping the request: a waiting chat still ends with
    // "done" and its usage record. Chats of other backends on the same gate are freed too.
    void cancelPendingRequests() override { m_gate->release(); }

private:
    std::shared_ptr<HeldAnswer> m_gate;
};

// The assistant destination as the root page of a shown window with a page navigator and the
// message bar, over a loaded toolbox, one local model in an in-memory keyring and a held backend.
// English, light, left to right, reduced motion.
class WorkspaceRig : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These settings belong to the whole process, so they are set anew here instead of being
        // taken over from an earlier test.
        PlatformAppearance::Overrides overrides;
        overrides.reducedMotion = true;
        overrides.darkMode = false;
        PlatformAppearance::instance().setOverrides(overrides);
        ThemeContext::instance().apply(Brightness::light);
        Localization::instance().setLanguage(AppLanguage::english);
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        AppIcons::setDirectory(QStringLiteral(VELK_BINARY_DIR "/data/assets/icons"));

        preferences = std::make_shared<InMemoryPreferencesStore>();
        clock =
            std::make_shared<FakeClock>(Instant::parse(QStringLiteral("2026-03-02T09:00:00.000Z")).value());
        DashboardControllerServices services;
        services.store = std::make_shared<DashboardStore>(*preferences);
        services.environment = std::make_shared<UnavailableEnvironmentRepository>();
        services.calculatorHistory = std::make_shared<CalculatorHistoryStore>(preferences);
        services.clock = clock;
        // A constant in place of chance keeps whatever draws on it repeatable.
        services.random = [] { return 0.5; };
        controller = std::make_unique<DashboardController>(std::move(services));
        // The load has to finish before create() hands the controller to the workspace.
        EXPECT_TRUE(runTask(controller->load()).done);
        history = std::make_unique<WebsiteSourceHistory>(preferences);

        CustomModel model;
        model.id = QStringLiteral("local");
        model.name = QStringLiteral("local model");
        model.endpoint = QStringLiteral("http://127.0.0.1:1/v1/chat/completions");
        // Stored before create() builds a ModelSettingsStore on the same keyring. HeldBackend
        // ignores the model it is given, so the endpoint plays no part in its answer.
        secure->put(ModelSettingsStore::key, ModelSettings({model}, model.id).toStoredText());
    }

    void TearDown() override
    {
        // The window goes first because its workspace was given plain pointers to the controller,
        // the history and other members.
        window.reset();
        drainEvents();
        // Saves still under way are counted through the controller, so this wait comes before its
        // dispose().
        waitUntil([this] { return controller->record().pendingSaves() == 0; });
        toolInputs.dispose();
        controller->dispose();
        drainEvents();
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        PlatformAppearance::instance().clearOverrides();
    }

    // Builds the workspace; `open` defaults to the toolbox's full tool page.
    AssistantWorkspace& create(QSize size = {1280, 720})
    {
        window = std::make_unique<QWidget>();
        navigator = new PageNavigator(window.get());
        // The bar is a child of the window but is not added to the layout below, which leaves the
        // whole area to the navigator.
        bar = new TransientMessageBar(window.get());
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(navigator);

        AssistantWorkspaceInputs inputs;
        inputs.active = &active;
        inputs.controller = controller.get();
        inputs.draftImport = &draftImport;
        inputs.websiteInsert = &websiteInsert;
        inputs.history = history.get();
        // A test's own handler is copied here, so it has to be set before create().
        inputs.onOpenTool = onOpenTool ? onOpenTool : [this](QWidget* context, DashboardTool tool) {
            return openDashboardTool(context, tool, controller.get(), &toolInputs);
        };
        AssistantWorkspacePlatform platform;
        platform.models.settings = std::make_shared<const ModelSettingsStore>(secure);
        platform.models.usage = std::make_shared<const ModelUsageStore>(preferences);
        platform.models.clock = clock;
        platform.preferences = preferences;
        platform.clipboard = clipboard;
        platform.fileDialogs = fileDialogs;
        // The factory captures the gate rather than the rig. Each backend it makes shares that
        // gate, so one release() answers them all.
        auto gate = held;
        platform.backends = [gate](std::function<void()>) -> std::unique_ptr<AssistantBackend> {
            return std::make_unique<HeldBackend>(gate);
        };
        workspace = new AssistantWorkspace(std::move(inputs), std::move(platform));
        navigator->setRootPage(workspace);
        window->resize(size);
        window->show();
        window->activateWindow();
        // Qt gives a field the keyboard focus only in an active window, and typeAndSend() asks for
        // that focus.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        drainEvents();
        return *workspace;
    }

    // Follows the plain workspace pointer, so it is valid only from create() until the window is
    // destroyed.
    AssistantWorkspaceState& state() const { return *workspace->state(); }
    // Types into the composer field and presses Enter there.
    void typeAndSend(const QString& text)
    {
        QPlainTextEdit* field = workspace->composerField();
        field->setFocus();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        drainEvents();
    }

    std::shared_ptr<InMemoryPreferencesStore> preferences;
    std::shared_ptr<InMemorySecureStore> secure = std::make_shared<InMemorySecureStore>();
    std::shared_ptr<FakeClock> clock;
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
    std::shared_ptr<ScriptedFileDialogs> fileDialogs = std::make_shared<ScriptedFileDialogs>();
    std::shared_ptr<HeldAnswer> held = std::make_shared<HeldAnswer>();
    std::unique_ptr<DashboardController> controller;
    std::unique_ptr<WebsiteSourceHistory> history;
    ToolInputs toolInputs;
    ObservableValue<bool> active{true};
    ObservableValue<std::optional<QString>> draftImport;
    ObservableValue<std::optional<QString>> websiteInsert;
    std::function<QCoro::Task<>(QWidget*, DashboardTool)> onOpenTool;

    // Declared after the members the workspace points to, and so destroyed before them.
    std::unique_ptr<QWidget> window;
    PageNavigator* navigator = nullptr;
    TransientMessageBar* bar = nullptr;
    AssistantWorkspace* workspace = nullptr;
};

} // namespace velk::test
