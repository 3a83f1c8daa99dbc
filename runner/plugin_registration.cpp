/*
 * Passes the engine's registrar for one native plugin to that plugin's own C registration
 * function.
 */
#include "runner/plugin_registration.h"

#include "engine/engine.h"
#include "tarvel_plugin/tarvel_plugin_c_api.h"

namespace velk::runner {

void registerPlugins(engine::Engine& engine)
{
    TarvelPluginCApiRegisterWithRegistrar(engine.registrarForPlugin(QStringLiteral("TarvelPluginCApi")));
}

} // namespace velk::runner
