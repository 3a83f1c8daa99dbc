#pragma once

#include "engine/binary_messenger.h"
#include "engine/velk_engine_export.h"

#include <QString>

#include <memory>
#include <vector>

extern "C" {
// The opaque handle that native plugins receive in their C registration function.
typedef struct VelkDesktopPluginRegistrar* VelkDesktopPluginRegistrarRef;
}

namespace velk::engine {

class EngineView;

// A native plugin; the registrar keeps it until the engine shuts down.
class VELK_ENGINE_EXPORT Plugin {
public:
    virtual ~Plugin() = default;
};

// What a plugin is given at registration: the platform end of the channels and the engine's view.
class VELK_ENGINE_EXPORT PluginRegistrar {
public:
    PluginRegistrar(QString name, BinaryMessenger* messenger, EngineView* view);
    ~PluginRegistrar();
    PluginRegistrar(const PluginRegistrar&) = delete;
    PluginRegistrar& operator=(const PluginRegistrar&) = delete;

    const QString& name() const { return m_name; }
    BinaryMessenger* messenger() const { return m_messenger; }
    EngineView* view() const { return m_view; }

    void addPlugin(std::unique_ptr<Plugin> plugin);
    // Destroys the plugins, newest first (the engine does this before it tears the view down).
    void releasePlugins();

    VelkDesktopPluginRegistrarRef ref() { return reinterpret_cast<VelkDesktopPluginRegistrarRef>(this); }
    static PluginRegistrar* fromRef(VelkDesktopPluginRegistrarRef ref)
    {
        return reinterpret_cast<PluginRegistrar*>(ref);
    }

private:
    QString m_name;
    BinaryMessenger* m_messenger;
    EngineView* m_view;
    std::vector<std::unique_ptr<Plugin>> m_plugins;
};

} // namespace velk::engine
