/*
 * Builds the drop channel and the plugin for one registrar, connects them and hands the plugin
 * over; a null registrar leaves everything undone.
 */
#include "tarvel_plugin/tarvel_plugin_c_api.h"

#include "engine/engine_view.h"
#include "tarvel_plugin/tarvel_plugin.h"

void TarvelPluginCApiRegisterWithRegistrar(VelkDesktopPluginRegistrarRef ref)
{
    auto* registrar = velk::engine::PluginRegistrar::fromRef(ref);
    if (!registrar)
        return;
    auto channel = std::make_shared<velk::engine::MethodChannel>(
        registrar->messenger(), QString::fromLatin1(velk::tarvel::kDropChannel));
    auto plugin = std::make_unique<velk::tarvel::TarvelPlugin>(registrar->view(), channel);
    velk::tarvel::TarvelPlugin* raw = plugin.get();
    // The handler holds a plain pointer, as the registrar takes ownership of the plugin below. The
    // plugin's destructor clears this handler, so the pointer is not used afterwards.
    channel->setMethodCallHandler(
        [raw](const velk::engine::MethodCall& call, std::unique_ptr<velk::engine::MethodResult> result) {
            raw->handleCall(call, std::move(result));
        });
    registrar->addPlugin(std::move(plugin));
}
