#pragma once

#include "engine/velk_engine_export.h"

#include <QString>

namespace velk::engine {

// The application's asset folder: the running engine's; without an engine, the folder a program
// set with setAssetFolder (a test program sets the build's); otherwise "data/assets" beside the
// program. No build folder or environment variable is consulted.
VELK_ENGINE_EXPORT QString assetFolder();
VELK_ENGINE_EXPORT void setAssetFolder(const QString& path);

} // namespace velk::engine
