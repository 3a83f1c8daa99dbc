#include "core/system/log_categories.h"

namespace velk {

Q_LOGGING_CATEGORY(logShell, "velk.shell", QtWarningMsg)
Q_LOGGING_CATEGORY(logPrefs, "velk.prefs", QtWarningMsg)
Q_LOGGING_CATEGORY(logToolbox, "velk.toolbox", QtWarningMsg)
Q_LOGGING_CATEGORY(logDrop, "velk.drop", QtWarningMsg)
Q_LOGGING_CATEGORY(logErrors, "velk.errors", QtWarningMsg)
Q_LOGGING_CATEGORY(logModules, "velk.modules", QtWarningMsg)

} // namespace velk
