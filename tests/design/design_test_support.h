#pragma once

#include "core/design/app_icons.h"
#include "core/design/theme_context.h"

#include <QDir>

#include "support/test_support.h"
#include <QWidget>

namespace velk::test {

// Icons come from the build's data folder.
inline void useBuiltIcons()
{
    AppIcons::setDirectory(QStringLiteral(VELK_BINARY_DIR "/data/assets/icons"));
}

} // namespace velk::test
