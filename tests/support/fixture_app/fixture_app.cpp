#include "engine/engine.h"
#include "platform/json_file_preferences_store.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <memory>

// A stand-in application library for the host program's tests: it reports what the host gave it,
// then closes the window once it is shown.
//
// A data folder the host could not keep a second start off is reported as "unguarded=<folder>".
//
// With VELK_FIXTURE_STAY set it stays open, minimized, and reports the arguments later starts
// hand over; "close" among them closes it. With VELK_FIXTURE_PREFERENCES naming a file it saves,
// through the application's own preferences store, one key for its start ("start", its arguments)
// and one for each hand-over ("handed:<arguments>").

namespace {

void report(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

QCoro::Task<> save(std::shared_ptr<velk::PreferencesStore> store, QString key, QString value,
                   QPointer<QWidget> closeAfter)
{
    try {
        auto write = store->setString(key, value);
        co_await write;
        report(QStringLiteral("saved=%1").arg(key));
    } catch (const velk::PreferencesError& error) {
        report(QStringLiteral("save failed=%1").arg(QString::fromUtf8(error.what())));
    }
    if (closeAfter)
        closeAfter->close();
}

} // namespace

extern "C" __attribute__((visibility("default"))) int velkAppMain(velk::engine::Engine* engine)
{
    if (qEnvironmentVariableIsSet("VELK_FIXTURE_FAIL"))
        return 3;
    for (const QString& argument : engine->project().entrypointArguments)
        std::printf("arg=[%s]\n", qPrintable(argument));
    if (!engine->project().unguardedDataFolder.isEmpty())
        std::printf("unguarded=%s\n", qPrintable(engine->project().unguardedDataFolder));
    std::fflush(stdout);
    const bool stay = qEnvironmentVariableIsSet("VELK_FIXTURE_STAY");
    std::shared_ptr<velk::PreferencesStore> store;
    if (qEnvironmentVariableIsSet("VELK_FIXTURE_PREFERENCES"))
        store = std::make_shared<velk::JsonFilePreferencesStore>(
            qEnvironmentVariable("VELK_FIXTURE_PREFERENCES"));

    auto* view = engine->view();
    QObject::connect(view, &velk::engine::EngineView::frameReady, view, [view, stay, store, engine] {
        QTimer::singleShot(0, view, [view, stay, store, engine] {
            QWidget* window = view->window();
            std::printf("title=%s\n", qPrintable(window->windowTitle()));
            std::printf("geometry=%d,%d %dx%d\n", window->geometry().x(), window->geometry().y(),
                        window->width(), window->height());
            std::printf("visible=%d\n", window->isVisible() ? 1 : 0);
            std::fflush(stdout);
            if (!stay) {
                window->close();
                return;
            }
            window->showMinimized();
            report(QStringLiteral("minimized=%1").arg(window->isMinimized() ? 1 : 0));
            if (store)
                save(store, QStringLiteral("start"), engine->project().entrypointArguments.join(u' '), {});
        });
    });
    QObject::connect(
        engine, &velk::engine::Engine::argumentsArrived, view, [view, store](const QStringList& arguments) {
            QWidget* window = view->window();
            report(QStringLiteral("handed=[%1]").arg(arguments.join(u'|')));
            report(QStringLiteral("minimized=%1").arg(window->isMinimized() ? 1 : 0));
            const bool close = arguments.contains(QStringLiteral("close"));
            if (store) {
                save(store, QStringLiteral("handed:%1").arg(arguments.join(u' ')), QStringLiteral("1"),
                     close ? QPointer<QWidget>(window) : QPointer<QWidget>());
            } else if (close) {
                window->close();
            }
        });
    view->setContent(new QWidget());
    return 0;
}
