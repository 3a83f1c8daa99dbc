#include "engine/engine.h"
#include "shell/main_window_host.h"
#include "shell/platform_registrant.h"
#include "shell/run_velk.h"

#include <QPointer>

#if defined(Q_OS_LINUX)
#include <QDBusConnection>
#include <QThreadPool>
#endif

#include <cstdio>
#include <memory>

namespace {

// Lives for the whole process, like the engine that loaded us.
velk::AppPlatformServices& platformServices()
{
    static velk::AppPlatformServices services;
    return services;
}

struct StartState {
    bool entryReturned = false;
    bool failed = false;
};

// Runs the start and reports its failure: before the entry has returned through its result, later
// through the engine, which ends the process with a non-zero code either way.
QCoro::Task<> start(velk::VelkEntry entry, QPointer<velk::engine::Engine> engine,
                    std::shared_ptr<StartState> state)
{
    QString reason;
    try {
        auto run = velk::runVelk(std::move(entry));
        co_await run;
        co_return;
    } catch (const std::exception& error) {
        reason = QString::fromUtf8(error.what());
    }
    std::fprintf(stderr, "velk: %s\n", qPrintable(reason));
    std::fflush(stderr);
    state->failed = true;
    if (state->entryReturned && engine)
        emit engine->failed(reason);
}

} // namespace

// The entry the engine calls on the event loop once the application library is loaded.
extern "C" __attribute__((visibility("default"))) int velkAppMain(velk::engine::Engine* engine)
{
    if (!engine || !engine->view())
        return 1;
#if defined(Q_OS_LINUX)
    // The accessibility bridge and the desktop-settings reader open the session bus while the first
    // widgets are made, each round trip waited for on the UI thread; opened here on a pool thread, the
    // bus is up by then.
    QThreadPool::globalInstance()->start([] { QDBusConnection::sessionBus(); });
#endif
    velk::registerPlatformServices(velk::velkPlatformRegistrations(platformServices()));

    velk::VelkEntry entry;
    entry.arguments = engine->project().entrypointArguments;
    entry.assetsPath = engine->project().assetsPath;
    entry.preferences = platformServices().preferences;
    entry.unguardedDataFolder = engine->project().unguardedDataFolder;
    entry.windowHost = std::make_shared<velk::MainWindowHost>(engine->view()->window());
    QPointer<velk::engine::EngineView> view(engine->view());
    entry.setContent = [view](QWidget* root) {
        if (view)
            view->setContent(root);
        else
            delete root;
    };

    auto state = std::make_shared<StartState>();
    start(std::move(entry), engine, state);
    state->entryReturned = true;
    return state->failed ? 1 : 0;
}
