#pragma once

#include <QLoggingCategory>

namespace velk {

// Diagnostics by area. Warnings print as they always have; debug and info output is off. Both can be
// switched per area with QT_LOGGING_RULES, e.g. "velk.prefs.warning=false" or "velk.*.debug=true".
Q_DECLARE_LOGGING_CATEGORY(logShell)   // velk.shell: start-up, the window, plugin registration
Q_DECLARE_LOGGING_CATEGORY(logPrefs)   // velk.prefs: stored choices and records
Q_DECLARE_LOGGING_CATEGORY(logToolbox) // velk.toolbox: tools and their data files
Q_DECLARE_LOGGING_CATEGORY(logDrop)    // velk.drop: the drop channel
Q_DECLARE_LOGGING_CATEGORY(logErrors)  // velk.errors: errors caught and reported by screens
Q_DECLARE_LOGGING_CATEGORY(logModules) // velk.modules: libraries loaded on first use

} // namespace velk
