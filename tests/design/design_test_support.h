#pragma once

#include "core/design/app_icons.h"
#include "core/design/theme_context.h"

#include <QDir>

#include "support/test_support.h"
#include <QWidget>

namespace velk::test {

// Icons come from the build's data folder: CTest names it, a direct run uses the compiled-in one.
inline void useBuiltIcons()
{
    const QString build = qEnvironmentVariable("VELK_BUILD_DIR");
    AppIcons::setDirectory(QDir(build.isEmpty() ? QStringLiteral(VELK_BINARY_DIR) : build)
                               .filePath(QStringLiteral("data/assets/icons")));
}

} // namespace velk::test
