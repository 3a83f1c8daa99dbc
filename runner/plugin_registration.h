#pragma once

namespace velk::engine {
class Engine;
}

namespace velk::runner {

// Registers the native plugin libraries with the main window's engine. Bluetooth, connectivity,
// multi-window, secure storage, geolocation, clipboard, share and the URL launcher are served
// in-process by Qt here, so the drop plugin is the only native library.
void registerPlugins(engine::Engine& engine);

} // namespace velk::runner
