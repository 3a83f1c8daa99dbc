#include "engine/engine.h"

#include <QLabel>

// The entry the engine calls on the event loop once the application library is loaded.
extern "C" __attribute__((visibility("default"))) int velkAppMain(velk::engine::Engine* engine)
{
    if (!engine || !engine->view())
        return 1;
    // The application's root arrives with the start-up work; until then the view stays empty.
    engine->view()->setContent(new QWidget());
    return 0;
}
