#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QUrl>

namespace velk {

// Diagnostics by area. Warnings print as they always have; debug and info output is off. Both can be
// switched per area with QT_LOGGING_RULES, e.g. "velk.prefs.warning=false" or "velk.*.debug=true".
Q_DECLARE_LOGGING_CATEGORY(logShell)   // velk.shell: start-up, the window, plugin registration
Q_DECLARE_LOGGING_CATEGORY(logPrefs)   // velk.prefs: stored choices and records
Q_DECLARE_LOGGING_CATEGORY(logToolbox) // velk.toolbox: tools and their data files
Q_DECLARE_LOGGING_CATEGORY(logDrop)    // velk.drop: the drop channel
Q_DECLARE_LOGGING_CATEGORY(logErrors)  // velk.errors: errors caught and reported by screens
Q_DECLARE_LOGGING_CATEGORY(logModules) // velk.modules: libraries loaded on first use
// The areas that talk to the outside log each exchange at debug level: scheme, host and port, sizes,
// statuses and durations, never a key, a secret or an address's path or query.
Q_DECLARE_LOGGING_CATEGORY(logHttp)   // velk.http: every HTTP exchange
Q_DECLARE_LOGGING_CATEGORY(logFeeds)  // velk.feeds: feed and article reads, site checks
Q_DECLARE_LOGGING_CATEGORY(logModel)  // velk.model: requests to the model services
Q_DECLARE_LOGGING_CATEGORY(logNearby) // velk.nearby: the nearby receivers over the network and Bluetooth

// What a log line may say of an address: "https://host:443", without user, path, query or fragment.
QString loggedOrigin(const QUrl& url);

} // namespace velk
