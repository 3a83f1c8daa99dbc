#pragma once

#include "features/web_directory/domain/website_source.h"

#include <QList>
#include <QString>
#include <QStringView>

namespace velk {

// The stored form of the cited-source history: {"automatic": bool, "sources": [source, ...]},
// newest first.
struct WebsiteSourceRecord {
    bool automatic = false;
    // Keyed: each identity key once.
    QList<WebsiteSource> sources;

    // Any JSON value reads: the switch is on only for JSON true, sources that do not restore are
    // dropped, a repeated key keeps its first place and takes the later value, and any other shape
    // reads as off and empty. Throws JsonFormatError only for text that is not JSON at all.
    static WebsiteSourceRecord decode(QStringView text);
    QString encode() const;

    friend bool operator==(const WebsiteSourceRecord&, const WebsiteSourceRecord&) = default;
};

} // namespace velk
