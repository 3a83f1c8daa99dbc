#pragma once

#include "platform/url_launcher.h"

namespace velk {

// Opens addresses through QDesktopServices, which answers whether the system took them.
class QtUrlLauncher : public UrlLauncher {
public:
    QCoro::Task<bool> open(QUrl url) override;
};

} // namespace velk
