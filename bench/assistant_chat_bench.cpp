// What a long chat costs the assistant's UI thread: the whole destination (history, conversation,
// analysis) at 1280 x 720 opens a chat of N entries, sends to a scripted model server on
// 127.0.0.1 (in a thread of its own, so its work is not counted) and is shown again after being
// hidden. A stall is the longest gap between the ticks of a 1 ms timer on the UI thread while a
// step runs. Run by hand on a release build (see bench/README.md):
//   assistant_chat_bench 500              in-process key presses
//   VELK_BENCH_XDOTOOL=1 assistant_chat_bench 500   Return through xdotool (DISPLAY set, Xvfb)
//   VELK_BENCH_SENDS=100 assistant_chat_bench 400   a chat that grows by real sends
//   VELK_BENCH_PASTES=5 assistant_chat_bench 2       1 MiB without a space pasted into the composer,
//                                                    first by its own Ctrl+V once the text is read,
//                                                    then by the field's own paste (Shift+Insert, drop)
//   VELK_BENCH_LONG_REPLIES=3 assistant_chat_bench 2  a chat of three 1 MiB replies after the N
//                                                    entries: resized and wheel-scrolled (1 ms probe,
//                                                    the UI thread's processor time in brackets)
//   VELK_BENCH_WHEEL=1 assistant_chat_bench 420      the chat of N entries resized and wheel-scrolled
#include "core/app_services/page_navigator.h"
#include "core/design/app_icons.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/time/clock.h"
#include "features/ai/data/model_settings_store.h"
#include "features/ai/data/model_usage_store.h"
#include "features/assistant/application/assistant_backend.h"
#include "features/assistant/application/assistant_composer_inputs.h"
#include "features/assistant/application/assistant_workspace_state.h"
#include "features/assistant/presentation/assistant_workspace.h"
#include "features/assistant/presentation/composer_view.h"
#include "features/assistant/presentation/conversation_entries.h"
#include "features/toolbox/application/calculator_history_store.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/data/dashboard_store.h"
#include "features/web_directory/data/website_source_history.h"
#include "platform/in_memory_preferences_store.h"

#include "support/in_memory_secure_store.h"
#include "support/scripted_http_server.h"
#include "support/unavailable_environment_repository.h"

#include "bench/lag_probe.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollBar>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace velk;
using namespace velk::test;

namespace {

// The longest gap between ticks of a 1 ms timer, from start() to stop().
class StallProbe : public QObject {
public:
    StallProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            if (now - m_last > m_worst) {
                m_worst = now - m_last;
                m_worstEnd = now - m_started;
            }
            m_last = now;
        });
        m_clock.start();
        m_timer.start();
    }
    void start()
    {
        m_last = m_clock.nsecsElapsed();
        m_started = m_last;
        m_worst = 0;
        m_worstEnd = 0;
    }
    // When the worst gap ended, in milliseconds after start().
    double worstEnd() const { return m_worstEnd / 1e6; }
    double stop()
    {
        const qint64 now = m_clock.nsecsElapsed();
        return std::max(m_worst, now - m_last) / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_worst = 0;
    qint64 m_started = 0;
    qint64 m_worstEnd = 0;
};

// The model server's own thread: a streamed chat reply of about 600 characters in twelve pieces
// 15 ms apart, then its usage.
class ModelServerThread : public QThread {
public:
    quint16 port = 0;
    QSemaphore ready;

protected:
    void run() override
    {
        ScriptedHttpServer server;
        HttpScript script;
        script.head(200, {{"Content-Type", "text/event-stream"},
                          {"Transfer-Encoding", "chunked"},
                          {"Connection", "close"}});
        for (int i = 0; i < 12; ++i) {
            const QByteArray piece = QByteArray("Piece ") + QByteArray::number(i) +
                                     " of a streamed answer with a few ordinary words in it. ";
            script.chunk("data: {\"choices\":[{\"delta\":{\"content\":\"" + piece + "\"}}]}\n\n");
            script.pause(15);
        }
        script.chunk("data: {\"choices\":[],\"usage\":{\"prompt_tokens\":900,\"completion_tokens\":150,"
                     "\"total_tokens\":1050}}\n\ndata: [DONE]\n\n");
        script.lastChunk();
        server.setScript("/v1/chat/completions", script);
        port = server.port();
        ready.release();
        exec();
    }
};

double residentMiB()
{
    malloc_trim(0);
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// A real event loop, so widgets dropped with deleteLater() are deleted as in the application.
bool waitFor(const std::function<bool()>& done, int ms)
{
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer timer;
    timer.start();
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || timer.elapsed() >= ms)
            loop.quit();
    });
    poll.start(5);
    loop.exec();
    return done();
}

void settle(int ms)
{
    waitFor([] { return false; }, ms);
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(u' ', 0, 2)
                                          : QString();
}

void print(const char* what, std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    std::printf("  %-28s min %7.1f  median %7.1f  max %7.1f  (%zu runs)\n", what, values.front(),
                values[values.size() / 2], values.back(), values.size());
}

// A chat of `count` entries: a question of about 300 characters and an answer of about 900 in
// turn, a minute apart, with one usage record per answer and the whole kept as context.
ChatPointer seededChat(int count, const CustomModel& model)
{
    auto chat = std::make_shared<Chat>();
    const Instant start = Instant::parse(QStringLiteral("2026-03-01T08:00:00.000Z")).value();
    const QString question =
        QStringLiteral("How would you plan the next step of this small garden project? ").repeated(5);
    const QString answer =
        QStringLiteral("Start with the soil.\n\n- Test it first\n- Add compost where it is thin\n\n") +
        QStringLiteral("Then water early in the morning so the roots take it before the heat of the day. ")
            .repeated(10);
    for (int i = 0; i < count; ++i) {
        const Instant time = Instant::fromDateTime(start.toDateTime().addSecs(60 * i));
        if (i % 2 == 0) {
            chat->messages.append(
                std::make_shared<const Message>(Message::user(question + QString::number(i), time)));
            chat->contextTurns.append(JsonValue::object({{"role", "user"}, {"content", question}}));
        } else {
            AssistantReply reply;
            reply.content = answer + QString::number(i);
            reply.usage.model = model.name;
            reply.usage.total = 1050;
            chat->usageRecords.append(reply.usage);
            chat->messages.append(std::make_shared<const Message>(
                Message::assistant(reply, QUrl(model.completionEndpoint()), std::nullopt, time)));
            chat->contextTurns.append(JsonValue::object({{"role", "assistant"}, {"content", reply.content}}));
        }
    }
    chat->route = ModelRoute{model.id, model.completionEndpoint(), model.name};
    return chat;
}

// `count` replies of about 1 MiB each, a question before each: paragraphs of a few sentences with
// some emphasis and a list now and then.
void appendLongReplies(const ChatPointer& chat, int count, const CustomModel& model)
{
    const Instant start = Instant::parse(QStringLiteral("2026-03-02T08:00:00.000Z")).value();
    for (int r = 0; r < count; ++r) {
        const Instant time = Instant::fromDateTime(start.toDateTime().addSecs(3600 * r));
        chat->messages.append(std::make_shared<const Message>(
            Message::user(QStringLiteral("Tell me everything about part %1").arg(r), time)));
        QString content;
        content.reserve(1 << 20);
        for (int i = 0; content.size() < (1 << 20) / 2; ++i) {
            content +=
                QStringLiteral("Paragraph %1 of part %2 has **a few marked words** and then ").arg(i).arg(r) +
                QStringLiteral("plain sentences that wrap over several lines of the column. ")
                    .repeated(1 + i % 4) +
                QStringLiteral("\n\n");
            if (i % 10 == 9)
                content += QStringLiteral("- a point\n- another point\n\n");
        }
        AssistantReply reply;
        reply.content = content;
        chat->messages.append(std::make_shared<const Message>(
            Message::assistant(reply, QUrl(model.completionEndpoint()), std::nullopt,
                               Instant::fromDateTime(time.toDateTime().addSecs(60)))));
    }
}

// Resizes the window a few times and turns the wheel over the conversation, up then down, each
// step's worst turn until the view has settled.
void resizeAndWheel(QWidget& window, AssistantWorkspace* workspace, int steps)
{
    auto* entries = workspace->findChild<ConversationEntries*>();
    if (!entries) {
        std::printf("  no conversation\n");
        return;
    }
    BenchLagProbe probe;
    std::vector<double> resizes;
    double resizeCpu = 0;
    const QSize size = window.size();
    for (const int width : {1000, 1280, 900, 1280, 1100, 1280}) {
        probe.start();
        window.resize(width, size.height());
        benchSettle();
        settle(100);
        resizes.push_back(probe.stop());
        if (resizes.back() >= *std::max_element(resizes.begin(), resizes.end()))
            resizeCpu = probe.worstCpu();
    }
    std::vector<double> wheels;
    double wheelCpu = 0;
    QWidget* viewport = entries->viewport();
    const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
    for (int step = 0; step < 2 * steps; ++step) {
        const int delta = step < steps ? 120 : -120;
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        probe.start();
        QApplication::sendEvent(viewport, &wheel);
        benchSettle();
        wheels.push_back(probe.stop());
        if (wheels.back() >= *std::max_element(wheels.begin(), wheels.end()))
            wheelCpu = probe.worstCpu();
    }
    print("resize, worst stall (ms)", resizes);
    std::printf("    worst resize's UI-thread time %.1f ms\n", resizeCpu);
    print("wheel step, worst stall (ms)", wheels);
    std::printf("    worst wheel step's UI-thread time %.1f ms; scrolled to %d of %d\n", wheelCpu,
                entries->verticalScrollBar()->value(), entries->verticalScrollBar()->maximum());
}

qsizetype textBytes(const Chat& chat)
{
    qsizetype bytes = 0;
    for (const MessagePointer& message : chat.messages)
        bytes += message->text.size() * qsizetype(sizeof(QChar));
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(2, QByteArray(argv[1]).toInt()) : 100;
    const bool xdotool = qEnvironmentVariableIntValue("VELK_BENCH_XDOTOOL") == 1;
    const int sends =
        qEnvironmentVariableIsSet("VELK_BENCH_SENDS") ? qEnvironmentVariableIntValue("VELK_BENCH_SENDS") : 9;
    // One helper, started before anything is built, presses Return for each line it reads. Forking
    // the bench for every send marked all of its pages copy-on-write, and the send then paid a
    // page fault for every page it wrote (5-15 ms), which the application never does.
    QProcess presser;
    if (xdotool) {
        presser.start(QStringLiteral("bash"),
                      {QStringLiteral("-c"),
                       QStringLiteral("while read -r _; do sleep 0.15; xdotool key Return; done")});
        if (!presser.waitForStarted()) {
            std::printf("xdotool helper did not start\n");
            return 1;
        }
    }

    PlatformAppearance::Overrides overrides;
    overrides.reducedMotion = true;
    overrides.darkMode = false;
    PlatformAppearance::instance().setOverrides(overrides);
    ThemeContext::instance().apply(Brightness::light);
    Localization::instance().setLanguage(AppLanguage::english);
    AppIcons::setDirectory(QStringLiteral(VELK_BINARY_DIR "/data/assets/icons"));

    ModelServerThread server;
    server.start();
    server.ready.acquire();

    auto preferences = std::make_shared<InMemoryPreferencesStore>();
    auto secure = std::make_shared<InMemorySecureStore>();
    const std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>();
    DashboardControllerServices services;
    services.store = std::make_shared<DashboardStore>(*preferences);
    services.environment = std::make_shared<UnavailableEnvironmentRepository>();
    services.calculatorHistory = std::make_shared<CalculatorHistoryStore>(preferences);
    services.clock = clock;
    services.random = [] { return 0.5; };
    DashboardController controller(std::move(services));
    QCoro::waitFor(controller.load());
    WebsiteSourceHistory history(preferences);

    CustomModel model;
    model.id = QStringLiteral("local");
    model.name = QStringLiteral("local model");
    model.endpoint = QStringLiteral("http://127.0.0.1:%1/v1/chat/completions").arg(server.port);
    secure->put(ModelSettingsStore::key, ModelSettings({model}, model.id).toStoredText());

    ObservableValue<bool> active{true};
    ObservableValue<std::optional<QString>> draftImport;
    ObservableValue<std::optional<QString>> websiteInsert;
    QWidget window;
    auto* navigator = new PageNavigator(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(navigator);
    AssistantWorkspaceInputs inputs;
    inputs.active = &active;
    inputs.controller = &controller;
    inputs.draftImport = &draftImport;
    inputs.websiteInsert = &websiteInsert;
    inputs.history = &history;
    AssistantWorkspacePlatform platform;
    platform.models.settings = std::make_shared<const ModelSettingsStore>(secure);
    platform.models.usage = std::make_shared<const ModelUsageStore>(preferences);
    platform.models.clock = clock;
    platform.preferences = preferences;
    platform.backends = modelClientAssistantBackends(HttpClient(), preferences);
    auto* workspace = new AssistantWorkspace(std::move(inputs), std::move(platform));
    navigator->setRootPage(workspace);
    window.resize(qEnvironmentVariableIntValue("VELK_BENCH_WIDTH") > 0
                      ? qEnvironmentVariableIntValue("VELK_BENCH_WIDTH")
                      : 1280,
                  720);
    window.show();
    window.activateWindow();
    settle(500);

    StallProbe probe;
    const double before = residentMiB();
    std::vector<double> opens;
    {
        ChatPointer chat = seededChat(count, model);
        const int longReplies = qEnvironmentVariableIntValue("VELK_BENCH_LONG_REPLIES");
        appendLongReplies(chat, longReplies, model);
        const double bytes = double(textBytes(*chat));
        probe.start();
        workspace->state()->switchChat(chat);
        settle(longReplies > 0 ? 3000 : 300);
        opens.push_back(probe.stop());
        // A look at the screen: VELK_BENCH_GRAB=file.png saves the window with the chat open.
        if (const QString grab = qEnvironmentVariable("VELK_BENCH_GRAB"); !grab.isEmpty())
            window.grab().save(grab);
        const double after = residentMiB();
        std::printf("assistant, chat of %d entries, load average %s%s\n", count, qPrintable(loadAverage()),
                    xdotool ? ", Return through xdotool" : ", in-process key presses");
        std::printf(
            "  memory: %.1f MiB for the chat shown, %.1f KiB an entry, %.1f KiB of it text (UTF-16)\n",
            after - before, (after - before) * 1024.0 / count, bytes / 1024.0 / count);
        if (longReplies > 0 || qEnvironmentVariableIntValue("VELK_BENCH_WHEEL") == 1) {
            std::printf("  %d long replies of 1 MiB, load average %s\n", longReplies,
                        qPrintable(loadAverage()));
            resizeAndWheel(window, workspace, 100);
            std::printf("  load average after %s\n", qPrintable(loadAverage()));
            server.quit();
            server.wait();
            return 0;
        }
    }

    // The clipboard is read aside before either paste goes in: what is measured is the UI thread's
    // part, the text cut to the draft's room and shown.
    if (const int pastes = qEnvironmentVariableIntValue("VELK_BENCH_PASTES"); pastes > 0) {
        auto* field = qobject_cast<ComposerField*>(workspace->composerField());
        const QString huge(1 << 20, u'w');
        std::vector<double> ownPastes;
        std::vector<double> fieldPastes;
        for (int i = 0; i < 2 * pastes; ++i) {
            field->setFocus();
            workspace->state()->setDraft(QString());
            settle(200);
            probe.start();
            if (i % 2 == 0) {
                workspace->state()->inputs().insertDraftText(huge);
            } else {
                QMimeData data;
                data.setText(huge);
                field->insertFromMimeData(&data);
            }
            settle(300);
            (i % 2 == 0 ? ownPastes : fieldPastes).push_back(probe.stop());
            if (field->text().size() != AssistantComposerInputs::kDraftRoom) {
                std::printf("  paste %d left %lld characters\n", i, qlonglong(field->text().size()));
                return 1;
            }
        }
        print("Ctrl+V, worst stall (ms)", ownPastes);
        print("field's paste, worst stall (ms)", fieldPastes);
        workspace->state()->setDraft(QString());
        settle(200);
    }

    std::vector<double> stalls;
    const double beforeSends = residentMiB();
    for (int i = 0; i < sends; ++i) {
        QPlainTextEdit* field = workspace->composerField();
        field->setFocus();
        field->setPlainText(
            QStringLiteral("Please continue the story from where we stopped, number %1").arg(i));
        settle(100);
        const qsizetype entries = workspace->state()->currentChat()->messages.size();
        if (xdotool) {
            presser.write("\n");
            presser.waitForBytesWritten();
            probe.start();
        } else {
            probe.start();
            QTest::keyClick(field, Qt::Key_Return);
        }
        const bool started = waitFor([&] { return workspace->state()->pendingReply() != nullptr; }, 5000);
        const bool ended =
            started && waitFor([&] { return workspace->state()->pendingReply() == nullptr; }, 30000);
        settle(100);
        stalls.push_back(probe.stop());
        // VELK_BENCH_VERBOSE=1: where each send's worst pause ended (xdotool's key comes at 150 ms).
        if (qEnvironmentVariableIntValue("VELK_BENCH_VERBOSE") == 1)
            std::printf("  send %d: worst %.1f ms, ended %.0f ms after the probe started\n", i, stalls.back(),
                        probe.worstEnd());
        if (!ended || workspace->state()->currentChat()->messages.size() != entries + 2) {
            std::printf("  send %d did not complete\n", i);
            return 1;
        }
    }
    print("open the chat (ms)", opens);
    print("send, worst stall (ms)", stalls);
    if (stalls.size() >= 20) {
        // The last tenth of a long run: the chat at its longest.
        print("  the last tenth (ms)",
              std::vector<double>(stalls.end() - qsizetype(stalls.size() / 10), stalls.end()));
    }
    // Each send adds a question and a reply (and a usage record), the analysis pane shown.
    const double sendsMiB = residentMiB() - beforeSends;
    std::printf("  memory of the sends: %.1f MiB, %.1f KiB a message\n", sendsMiB,
                sendsMiB * 1024.0 / std::max(1, 2 * sends));

    std::vector<double> shows;
    for (int i = 0; i < 7; ++i) {
        workspace->hide();
        settle(200);
        probe.start();
        workspace->show();
        settle(200);
        shows.push_back(probe.stop());
    }
    print("show again, worst stall (ms)", shows);
    std::printf("  resident after the sends: %.1f MiB\n", residentMiB());

    server.quit();
    server.wait();
    presser.closeWriteChannel();
    presser.waitForFinished(2000);
    return 0;
}
