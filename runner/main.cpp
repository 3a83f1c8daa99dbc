#include "engine/engine.h"
#include "runner/host_window.h"
#include "runner/runner_support.h"
#include "runner/single_instance.h"
#ifdef Q_OS_WIN
#include "runner/win32_window.h"
#endif

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QStandardPaths>

#include <cstdio>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#if defined(Q_OS_LINUX)
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>
#endif

namespace {

#if defined(Q_OS_LINUX)
// Loads the application library while Qt connects to the display, so the two no longer wait for
// each other; the engine's own load then finds it loaded. A failure here is only a lost head
// start: the engine loads and reports as before.
std::thread preloadAppLibrary()
{
    char exe[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0)
        return {};
    std::string path(exe, size_t(length));
    path = path.substr(0, path.rfind('/') + 1) + "data/" + velk::engine::kAppLibraryName;
    return std::thread([path] { dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL); });
}
#endif

} // namespace

int main(int argc, char** argv)
{
#ifdef Q_OS_WIN
    velk::runner::prepareWindowsProcess();
#endif
    // The application's own arguments are read before Qt takes the ones it understands.
    QStringList arguments = velk::runner::argumentsFromCommandLine(argc, argv);

    // One program per folder of the user's data (where the preferences file lives): a later start
    // hands its arguments to the running one instead of opening a second window over the same
    // files. A sub-window belongs to the running program and keeps its own start. The folder is
    // claimed while Qt connects to the display (its lock file and socket cost a few system calls,
    // which a busy disk can make slow).
    QApplication::setApplicationName(QStringLiteral("velk"));
    std::unique_ptr<velk::runner::SingleInstance> instance;
    std::optional<velk::runner::SingleInstance::Claim> claimed;
    std::thread claiming;
    if (!velk::runner::isSubWindowLaunch(arguments)) {
        instance = std::make_unique<velk::runner::SingleInstance>();
        claiming = std::thread([&instance, &claimed, arguments] {
            claimed =
                instance->claim(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation), arguments);
        });
    }
#if defined(Q_OS_LINUX)
    std::thread preload = preloadAppLibrary();
#endif
    QApplication app(argc, argv);
#if defined(Q_OS_LINUX)
    if (preload.joinable())
        preload.join();
#endif
#ifdef Q_OS_WIN
    // argv is in the ANSI code page there; Qt reads the UTF-16 command line with the system's parser.
    arguments = QApplication::arguments().mid(1);
#endif
    QApplication::setApplicationDisplayName(QStringLiteral("Velk"));
    QApplication::setApplicationVersion(QStringLiteral(VELK_VERSION "+" VELK_BUILD_NUMBER));

    const QString dataFolder =
        QDir(QApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("data"));
    velk::engine::EngineProject project = velk::engine::EngineProject::fromFolder(dataFolder, arguments);
    if (instance) {
        claiming.join();
        const velk::runner::SingleInstance::Claim& claim = *claimed;
        if (!claim.message.isEmpty())
            std::fprintf(stderr, "velk: %s\n", qPrintable(claim.message));
        if (claim.outcome == velk::runner::SingleInstance::Outcome::HandedOver)
            return 0;
        if (claim.outcome == velk::runner::SingleInstance::Outcome::Unreachable)
            return 1;
        // Said in the window as well: a second window on these files would lose one's changes.
        if (claim.outcome == velk::runner::SingleInstance::Outcome::Unguarded)
            project.unguardedDataFolder = instance->folder();
        instance->serve();
    }

    velk::runner::HostWindow window(std::move(project));

    QString error;
    if (!window.create(QString::fromLatin1(velk::runner::kWindowTitle), velk::runner::kWindowOrigin,
                       velk::runner::kWindowSize, &error)) {
        std::fprintf(stderr, "velk: %s\n", qPrintable(error));
        return 1;
    }
#ifdef Q_OS_WIN
    velk::runner::followTitleBarTheme(&window);
#endif
    if (instance) {
        QObject::connect(instance.get(), &velk::runner::SingleInstance::argumentsReceived, &window,
                         &velk::runner::HostWindow::takeArguments);
    }
    int failureCode = 0;
    QObject::connect(&window, &velk::runner::HostWindow::startFailed, &app, [&](const QString& reason) {
        std::fprintf(stderr, "velk: %s\n", qPrintable(reason));
        failureCode = 1;
        QApplication::exit(1);
    });
    // The first frame is made and the window shown before the main loop starts, as a plain Qt
    // window is shown before its loop: the loop's own set-up on its first turn (the accessibility
    // bridge connecting to the session bus) then follows the window instead of holding it back.
    {
        QEventLoop untilShown;
        QObject::connect(&window, &velk::runner::HostWindow::shown, &untilShown, &QEventLoop::quit);
        QObject::connect(&window, &velk::runner::HostWindow::startFailed, &untilShown, &QEventLoop::quit);
        untilShown.exec();
    }
    // A window closed before the main loop started leaves no loop to run: the application has ended.
    int code = 0;
    if (!failureCode && window.isVisible())
        code = app.exec();
#ifdef Q_OS_WIN
    velk::runner::finishWindowsProcess();
#endif
    return failureCode ? failureCode : code;
}
