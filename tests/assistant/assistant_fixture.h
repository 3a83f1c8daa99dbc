/*
 * Drives the assistant workspace in tests with every outside service replaced by a double. Calls
 * to the model backend become ScriptedRequest objects in a list shared through ScriptedBackends,
 * and each stays suspended on its RequestGate until the test answers or fails it, which resumes
 * the workspace's coroutine. AssistantTest builds the doubles and a loaded controller in SetUp,
 * and create() hands them to the workspace, so doubles are swapped before that call. A test then
 * typically calls send(), answers lastRequest() and checks finishes(). TearDown drops the
 * workspace before the controller it points to.
 */
#pragma once

#include "core/system/timer_source.h"
#include "core/time/clock.h"
#include "features/ai/data/model_settings_store.h"
#include "features/ai/domain/model_failure.h"
#include "features/assistant/application/assistant_workspace_state.h"
#include "features/toolbox/application/calculator_history_store.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/data/dashboard_store.h"
#include "features/toolbox/presentation/shared/dashboard_tool_labels.h"
#include "features/web_directory/data/website_source_history.h"
#include "l10n/app_localizations.h"
#include "platform/in_memory_preferences_store.h"

#include "support/fake_clipboard.h"
#include "support/fake_file_dialogs.h"
#include "support/in_memory_secure_store.h"
#include "support/run_task.h"
#include "support/unavailable_environment_repository.h"

#include <QCoroSignal>
#include <QObject>

#include <gtest/gtest.h>

#include <memory>

namespace velk::test {

// Opens once; a request of the scripted backend waits for it.
class RequestGate : public QObject {
    Q_OBJECT
public:
    void open()
    {
        // The flag is set before the signal, so code resumed by the emit already sees an open
        // gate, and a waiter that comes later skips the wait instead of waiting for a signal that
        // has passed.
        opened = true;
        emit openedSignal();
    }
    bool opened = false;
signals:
    void openedSignal();
};

// One request the workspace made, answered by the test.
struct ScriptedRequest {
    enum class Kind { chat, image, webSearch };
    Kind kind = Kind::chat;
    CustomModel model;
    QList<JsonValue> messages;
    bool stream = false;
    QString prompt;
    ChatResponse::UpdateCallback onUpdate;
    AssistantBackend::UsageCallback onUsage;

    std::shared_ptr<RequestGate> gate = std::make_shared<RequestGate>();
    // The result field must match the kind: chat reads reply, image reads images and webSearch
    // reads search. Each is dereferenced without a check, so a request that does not fail has to
    // be answered by the method for its own kind.
    std::optional<AssistantReply> reply;
    std::optional<QStringList> images;
    std::optional<WebSearchResponse> search;
    std::exception_ptr error;
    std::optional<ModelUsageRecord> usage;

    // Passes on a partial answer while the gate stays shut, so it can be called several times
    // before answer(). Image and search requests get no update callback, and for them this does
    // nothing.
    void update(const QString& content, const QString& reasoning = {})
    {
        if (onUpdate)
            onUpdate(content, reasoning);
    }
    bool finished() const { return gate->opened; }
    void answer(AssistantReply value, std::optional<ModelUsageRecord> record = usageRecord())
    {
        // The result is stored before finish() opens the gate, because opening it lets the waiting
        // coroutine go on and read the result. Passing std::nullopt as the record gives an answer
        // that reports no usage.
        reply = std::move(value);
        finish(std::move(record));
    }
    void answerImages(QStringList value)
    {
        images = std::move(value);
        finish(usageRecord());
    }
    void answerSearch(WebSearchResponse value)
    {
        search = std::move(value);
        finish(usageRecord());
    }
    void fail(ModelFailure failure, std::optional<ModelUsageRecord> record = usageRecord())
    {
        // The failure is kept as an exception pointer because it has to be thrown later, inside
        // the coroutine that waits for the request, and not here in the test's own call.
        error = std::make_exception_ptr(ModelFailureError(failure));
        finish(std::move(record));
    }
    void finish(std::optional<ModelUsageRecord> record)
    {
        // Only the first finish counts: a later one neither replaces the usage record nor emits
        // the signal again.
        if (gate->opened)
            return;
        usage = std::move(record);
        gate->open();
    }
    // The messages as compact JSON texts, for comparing.
    QStringList messageTexts() const
    {
        QStringList texts;
        for (const JsonValue& message : messages)
            texts.append(message.toCompactString());
        return texts;
    }

    static ModelUsageRecord usageRecord()
    {
        ModelUsageRecord record;
        record.model = QStringLiteral("scripted");
        return record;
    }
};

using RequestPointer = std::shared_ptr<ScriptedRequest>;

// What the scripted backends of a test share: every request in order, and how many backends
// were made and cancelled.
struct ScriptedBackends {
    QList<RequestPointer> requests;
    // Raised by the factory in create(), while cancels grows with each cancelPendingRequests()
    // call, even one that finds nothing pending.
    int made = 0;
    int cancels = 0;
    // Taken from the backend made last, so that a test can call it directly.
    std::function<void()> lastUsageSaveFailed;
};

// A backend whose requests wait until the test answers them.
class ScriptedBackend : public AssistantBackend {
public:
    explicit ScriptedBackend(std::shared_ptr<ScriptedBackends> shared) : m_shared(std::move(shared)) {}

    QCoro::Task<AssistantReply> chat(CustomModel model, QList<JsonValue> messages, bool stream,
                                     ChatResponse::UpdateCallback onUpdate, UsageCallback onUsage) override
    {
        // start() lists the request before its messages and callbacks are filled in, but nothing
        // suspends until wait(), so a test finds it complete. After the wait only the local
        // request is used and no member, which lets the answer arrive after the backend is
        // destroyed.
        auto request = start(ScriptedRequest::Kind::chat, std::move(model), std::move(onUsage));
        request->messages = std::move(messages);
        request->stream = stream;
        request->onUpdate = std::move(onUpdate);
        auto waiting = wait(request);
        co_await waiting;
        co_return *request->reply;
    }
    QCoro::Task<QStringList> generateImage(CustomModel model, QString prompt, UsageCallback onUsage) override
    {
        auto request = start(ScriptedRequest::Kind::image, std::move(model), std::move(onUsage));
        request->prompt = std::move(prompt);
        auto waiting = wait(request);
        co_await waiting;
        co_return *request->images;
    }
    QCoro::Task<WebSearchResponse> searchWeb(CustomModel model, QString query, UsageCallback onUsage) override
    {
        auto request = start(ScriptedRequest::Kind::webSearch, std::move(model), std::move(onUsage));
        request->prompt = std::move(query);
        auto waiting = wait(request);
        co_await waiting;
        co_return *request->search;
    }
    void cancelPendingRequests() override
    {
        ++m_shared->cancels;
        // Covers the requests of this backend only, not those other backends put in the shared
        // list. Finished ones are skipped because fail() would set an error on them even though
        // their gate is already open.
        for (const RequestPointer& request : m_own) {
            if (!request->finished())
                request->fail(ModelFailure::cancelled);
        }
    }

private:
    RequestPointer start(ScriptedRequest::Kind kind, CustomModel model, UsageCallback onUsage)
    {
        auto request = std::make_shared<ScriptedRequest>();
        request->kind = kind;
        request->model = std::move(model);
        request->onUsage = std::move(onUsage);
        // The request goes into two lists: the shared one outlives the backend and keeps the order
        // across backends for the test, and the own one tells cancelPendingRequests() what to
        // cancel.
        m_shared->requests.append(request);
        m_own.append(request);
        return request;
    }
    // Static: the backend may be gone when the answer comes.
    static QCoro::Task<> wait(RequestPointer request)
    {
        if (!request->finished()) {
            auto opening = qCoro(request->gate.get(), &RequestGate::openedSignal);
            co_await opening;
        }
        // Usage is reported before the error is rethrown, so a failed or cancelled request still
        // delivers its record. Without a record, or without a callback, nothing is reported.
        if (request->usage && request->onUsage)
            request->onUsage(*request->usage);
        if (request->error)
            std::rethrow_exception(request->error);
    }

    std::shared_ptr<ScriptedBackends> m_shared;
    QList<RequestPointer> m_own;
};

// Keeps feedback in order of arrival. A hide is only counted and removes nothing from the shown
// list, so a test can still check messages that were hidden later.
class RecordingFeedback : public AssistantFeedbackSink {
public:
    void show(AssistantFeedback feedback) override { shown.append(feedback); }
    void hideCurrent() override { ++hides; }
    QList<AssistantFeedback> shown;
    int hides = 0;
};

// Answers the model sheet when the test says so.
class ScriptedChooser : public ModelChooser {
public:
    QCoro::Task<std::optional<QString>> choose(QList<ModelChoice> choices) override
    {
        // The choices and the count are recorded before the wait, so a test can check what was
        // offered while choose() is still suspended.
        offered = choices;
        ++opened;
        auto gate = std::make_shared<RequestGate>();
        // Only the suspended choose() owns the gate. Once it has returned or been destroyed,
        // pick() finds no gate to open.
        m_gate = gate;
        if (!gate->opened) {
            auto opening = qCoro(gate.get(), &RequestGate::openedSignal);
            co_await opening;
        }
        co_return answer;
    }
    void pick(std::optional<QString> id)
    {
        // The answer is stored first because opening the gate resumes choose(), which returns it.
        // A pick made before choose() does not count as an early answer, since choose() makes a
        // new, shut gate and waits for the next pick.
        answer = std::move(id);
        if (auto gate = m_gate.lock())
            gate->open();
    }

    QList<ModelChoice> offered;
    int opened = 0;
    std::optional<QString> answer;

private:
    std::weak_ptr<RequestGate> m_gate;
};

// A chat model on a local address (never contacted: the backend is scripted).
inline CustomModel localModel(const QString& id, const QString& name, int port = 1)
{
    CustomModel model;
    model.id = id;
    model.name = name;
    model.endpoint = QStringLiteral("http://127.0.0.1:%1/v1/chat/completions").arg(port);
    return model;
}

inline CustomModel imageModel(const QString& id)
{
    CustomModel model = localModel(id, QStringLiteral("painter"));
    model.endpoint = QStringLiteral("http://127.0.0.1:1/v1/images/generations");
    return model;
}

inline CustomModel searchModel(const QString& id)
{
    CustomModel model = localModel(id, QStringLiteral("gpt-search"));
    model.endpoint = QStringLiteral("https://api.openai.com/v1/chat/completions");
    return model;
}

// Apart from its name and the zero timeout this equals a default local model, so a test can put a
// refusal down to the timeout.
inline CustomModel invalidModel(const QString& id)
{
    CustomModel model = localModel(id, QStringLiteral("broken"));
    model.timeoutSeconds = 0;
    return model;
}

inline AssistantAttachment textAttachment(const QString& name, const QString& text)
{
    AssistantAttachment attachment;
    attachment.name = name;
    attachment.text = text;
    attachment.mimeType = QStringLiteral("text/plain");
    return attachment;
}

inline AssistantAttachment imageAttachment(const QString& name)
{
    AssistantAttachment attachment;
    attachment.name = name;
    attachment.mimeType = QStringLiteral("image/png");
    // Just the eight-byte PNG signature with no picture data behind it: enough for a check of the
    // signature, not for decoding.
    attachment.bytes = QByteArray("\x89PNG\r\n\x1a\n", 8);
    return attachment;
}

inline AssistantReply replyOf(const QString& content)
{
    AssistantReply reply;
    reply.content = content;
    return reply;
}

// A workspace over a loaded toolbox controller, models in an in-memory keyring, a scripted
// backend, a fixed clock and hand-moved timers.
class AssistantTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        preferences = std::make_shared<InMemoryPreferencesStore>();
        secure = std::make_shared<InMemorySecureStore>();
        clock =
            std::make_shared<FakeClock>(Instant::parse(QStringLiteral("2026-03-02T09:00:00.000Z")).value());
        timers = std::make_shared<FakeTimerSource>();
        backends = std::make_shared<ScriptedBackends>();
        feedback = std::make_shared<RecordingFeedback>();
        chooser = std::make_shared<ScriptedChooser>();
        history = std::make_unique<WebsiteSourceHistory>(preferences);
        active = std::make_unique<ObservableValue<bool>>(true);
        draftImport = std::make_unique<ObservableValue<std::optional<QString>>>();
        websiteInsert = std::make_unique<ObservableValue<std::optional<QString>>>();

        DashboardControllerServices services;
        services.store = std::make_shared<DashboardStore>(*preferences);
        services.environment = std::make_shared<UnavailableEnvironmentRepository>();
        services.calculatorHistory = std::make_shared<CalculatorHistoryStore>(preferences);
        services.clock = clock;
        // A constant in place of random numbers keeps runs repeatable.
        services.random = [] { return 0.5; };
        controller = std::make_unique<DashboardController>(std::move(services));
        EXPECT_TRUE(runTask(controller->load()).done);
    }

    void TearDown() override
    {
        // The workspace holds plain pointers to the controller, the history and the observable
        // values, so it goes first. Events it left behind are drained, then pending saves are
        // waited for, and only then is the controller disposed.
        state.reset();
        drainEvents();
        if (controller) {
            waitUntil([this] { return controller->record().pendingSaves() == 0; });
            controller->dispose();
        }
        drainEvents();
    }

    void storeModels(const QList<CustomModel>& models, std::optional<QString> defaultId = std::nullopt)
    {
        // Writes the stored text form straight into the secure store that create() later wraps in
        // a ModelSettingsStore. Call it before create() when the workspace should find the models
        // from the start.
        secure->put(ModelSettingsStore::key, ModelSettings(models, defaultId).toStoredText());
    }

    AssistantWorkspaceState& create()
    {
        // The services take copies of the fixture's pointers and functions. Replacing a fixture
        // field after this call does not reach the workspace, but changing the object behind a
        // shared pointer, such as the clipboard's text, does.
        AssistantWorkspaceServices services;
        services.controller = controller.get();
        services.active = active.get();
        services.draftImport = draftImport.get();
        services.websiteInsert = websiteInsert.get();
        services.history = history.get();
        // The factory captures this copy rather than the fixture, so it keeps the shared record
        // alive by itself.
        auto shared = backends;
        services.backends =
            [shared](std::function<void()> onUsageSaveFailed) -> std::unique_ptr<AssistantBackend> {
            ++shared->made;
            shared->lastUsageSaveFailed = std::move(onUsageSaveFailed);
            return std::make_unique<ScriptedBackend>(shared);
        };
        services.settings = std::make_shared<ModelSettingsStore>(secure);
        services.clock = clock;
        services.timers = timers;
        services.labels = [](DashboardTool tool) {
            return DashboardToolLabels::label(tool, englishLocalizations());
        };
        services.feedback = feedback;
        services.chooser = chooser;
        services.fileDialogs = fileDialogs;
        services.openFile = openFile;
        services.clipboard = clipboard;
        services.reviewProposal = reviewProposal;
        services.openTool = openTool;
        state = std::make_unique<AssistantWorkspaceState>(std::move(services));
        drainEvents();
        return *state;
    }

    // Types the text and sends it; the send runs until it awaits its request (or ends).
    std::shared_ptr<TaskOutcome<void>> send(const QString& text, bool planTool = false,
                                            bool webSearch = false)
    {
        state->draft()->setText(text);
        auto outcome = startTask(state->sendFlow().sendMessage(planTool, webSearch));
        const int before = backends->requests.size();
        // A send that stops before reaching the backend ends the wait through done. One that makes
        // a request ends it with the outcome still open, and the test has to answer that request
        // before the send can finish.
        waitUntil([&] { return outcome->done || backends->requests.size() > before; });
        return outcome;
    }
    RequestPointer lastRequest() const
    {
        return backends->requests.isEmpty() ? nullptr : backends->requests.last();
    }
    bool finishes(const std::shared_ptr<TaskOutcome<void>>& outcome)
    {
        // The error is looked at only once the task is done, so a send that never ends and one
        // that ends with an exception both give false.
        return waitUntil([&] { return outcome->done; }) && !outcome->error;
    }
    // Sends and answers with a plain reply.
    void exchange(const QString& text, const QString& answer)
    {
        auto outcome = send(text);
        // A failed ASSERT here leaves only this helper; the test that called it runs on.
        ASSERT_TRUE(lastRequest());
        lastRequest()->answer(replyOf(answer));
        ASSERT_TRUE(finishes(outcome));
    }

    std::shared_ptr<InMemoryPreferencesStore> preferences;
    std::shared_ptr<InMemorySecureStore> secure;
    std::shared_ptr<FakeClock> clock;
    std::shared_ptr<FakeTimerSource> timers;
    std::shared_ptr<ScriptedBackends> backends;
    std::shared_ptr<RecordingFeedback> feedback;
    std::shared_ptr<ScriptedChooser> chooser;
    std::shared_ptr<ScriptedFileDialogs> fileDialogs = std::make_shared<ScriptedFileDialogs>();
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
    std::function<QCoro::Task<>(ToolProposal)> reviewProposal;
    std::function<void(DashboardTool)> openTool;
    // How a chosen file is read; none fails every read.
    AttachmentFileOpener openFile;
    std::unique_ptr<WebsiteSourceHistory> history;
    std::unique_ptr<ObservableValue<bool>> active;
    std::unique_ptr<ObservableValue<std::optional<QString>>> draftImport;
    std::unique_ptr<ObservableValue<std::optional<QString>>> websiteInsert;
    std::unique_ptr<DashboardController> controller;
    // Declared last and so destroyed first, ahead of the controller and the observable values it
    // points to, even if TearDown did not reset it.
    std::unique_ptr<AssistantWorkspaceState> state;
};

} // namespace velk::test
