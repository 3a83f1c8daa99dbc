#include "platform/widgets/qt_url_launcher.h"

#include <QDesktopServices>

namespace velk {

QCoro::Task<bool> QtUrlLauncher::open(QUrl url)
{
    // The address is never logged: it may carry a token or user information.
    if (url.isEmpty() || !url.isValid())
        co_return false;
    co_return QDesktopServices::openUrl(url);
}

} // namespace velk
