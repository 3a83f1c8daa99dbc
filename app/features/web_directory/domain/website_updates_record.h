#pragma once

#include "core/time/instant.h"
#include "features/web_directory/domain/website_update.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>
#include <utility>

namespace velk {

// The stored record of the directory's update checks, as far as it reads: the time of the last
// refresh, each site's latest entries (at most `maxEntries` each) and each site's last successful
// check, in stored order, once per site. What does not read is skipped; a text that is not a JSON
// object with an "entries" object reads as an empty record (apart from its "checkedAt").
struct WebsiteUpdatesRecord {
    std::optional<Instant> refreshedAt;
    QList<std::pair<QString, QList<WebsiteUpdate>>> entries;
    QList<std::pair<QString, Instant>> checkedAt;

    static WebsiteUpdatesRecord decode(QStringView text, qsizetype maxEntries);
};

} // namespace velk
