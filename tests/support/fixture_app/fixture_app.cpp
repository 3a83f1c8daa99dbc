#include "engine/engine.h"

#include <QTimer>
#include <QWidget>

#include <cstdio>

// A stand-in application library for the host program's tests: it reports what the host gave it,
// then closes the window once it is shown.
extern "C" __attribute__((visibility("default"))) int velkAppMain(velk::engine::Engine* engine)
{
    if (qEnvironmentVariableIsSet("VELK_FIXTURE_FAIL"))
        return 3;
    for (const QString& argument : engine->project().entrypointArguments)
        std::printf("arg=[%s]\n", qPrintable(argument));
    auto* view = engine->view();
    QObject::connect(view, &velk::engine::EngineView::frameReady, view, [view] {
        QTimer::singleShot(0, view, [view] {
            QWidget* window = view->window();
            std::printf("title=%s\n", qPrintable(window->windowTitle()));
            std::printf("geometry=%d,%d %dx%d\n", window->geometry().x(), window->geometry().y(),
                        window->width(), window->height());
            std::printf("visible=%d\n", window->isVisible() ? 1 : 0);
            std::fflush(stdout);
            window->close();
        });
    });
    view->setContent(new QWidget());
    return 0;
}
