/*
 * Defines the logging categories, each of which prints warnings and worse unless logging rules
 * change that, and reduces an address to the part a log line may carry.
 */
#include "core/system/log_categories.h"

namespace velk {

Q_LOGGING_CATEGORY(logShell, "velk.shell", QtWarningMsg)
Q_LOGGING_CATEGORY(logPrefs, "velk.prefs", QtWarningMsg)
Q_LOGGING_CATEGORY(logToolbox, "velk.toolbox", QtWarningMsg)
Q_LOGGING_CATEGORY(logDrop, "velk.drop", QtWarningMsg)
Q_LOGGING_CATEGORY(logErrors, "velk.errors", QtWarningMsg)
Q_LOGGING_CATEGORY(logModules, "velk.modules", QtWarningMsg)
Q_LOGGING_CATEGORY(logHttp, "velk.http", QtWarningMsg)
Q_LOGGING_CATEGORY(logFeeds, "velk.feeds", QtWarningMsg)
Q_LOGGING_CATEGORY(logModel, "velk.model", QtWarningMsg)
Q_LOGGING_CATEGORY(logNearby, "velk.nearby", QtWarningMsg)

QString loggedOrigin(const QUrl& url)
{
    // A port in the address wins over these defaults, so an https address without one ends in
    // ":443". Another scheme without a port gives -1, and the port is left out.
    const int fallback = url.scheme() == QLatin1String("https")  ? 443
                         : url.scheme() == QLatin1String("http") ? 80
                                                                 : -1;
    const int port = url.port(fallback);
    QString origin = url.scheme() + QLatin1String("://") + url.host(QUrl::FullyEncoded);
    if (port >= 0)
        origin += u':' + QString::number(port);
    return origin;
}

} // namespace velk
