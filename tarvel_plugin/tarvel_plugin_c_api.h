#pragma once

#include "engine/plugin_registrar.h"

#define TARVEL_PLUGIN_EXPORT __attribute__((visibility("default")))

extern "C" {
// Creates the drop channel and the plugin for the engine that owns the registrar.
TARVEL_PLUGIN_EXPORT void TarvelPluginCApiRegisterWithRegistrar(VelkDesktopPluginRegistrarRef registrar);
}
