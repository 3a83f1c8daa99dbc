/*
 * Owns the plugins handed to it and destroys them in reverse order of adding.
 */
#include "engine/plugin_registrar.h"

namespace velk::engine {

PluginRegistrar::PluginRegistrar(QString name, BinaryMessenger* messenger, EngineView* view)
    : m_name(std::move(name)), m_messenger(messenger), m_view(view)
{
}

PluginRegistrar::~PluginRegistrar()
{
    releasePlugins();
}

void PluginRegistrar::addPlugin(std::unique_ptr<Plugin> plugin)
{
    if (plugin)
        m_plugins.push_back(std::move(plugin));
}

void PluginRegistrar::releasePlugins()
{
    // Popping one by one fixes the order; a second call, as from the destructor, finds nothing
    // left.
    while (!m_plugins.empty())
        m_plugins.pop_back();
}

} // namespace velk::engine
