#pragma once

#include "core/json/json_value.h"
#include "core/time/instant.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace velk {

// One feed entry as the directory keeps it: a plain-text title (never empty), a plain-text
// summary, the full text when the feed carried it, and whether the user has opened it.
struct WebsiteUpdate {
    QUrl url;
    QString title;
    QString summary;
    std::optional<QString> body;
    std::optional<Instant> published;
    bool read = false;

    // The address as it is stored and compared (fully encoded).
    QString address() const;
    WebsiteUpdate asRead() const
    {
        WebsiteUpdate copy = *this;
        copy.read = true;
        return copy;
    }

    // {"url", "title", "summary", ["body",] "published" (UTC ISO text or null), "read"}
    JsonValue toJson() const;
    // None unless "url" passes the address rule and "title" is a non-empty text; other fields
    // of the wrong kind read as absent.
    static std::optional<WebsiteUpdate> restore(const JsonValue& value);

    // The links compare by their stored address: QUrl keeps a '#' inside a fragment apart from
    // the "%23" it is written as, so an entry and the same entry read back compared unequal.
    friend bool operator==(const WebsiteUpdate& a, const WebsiteUpdate& b)
    {
        return a.address() == b.address() && a.title == b.title && a.summary == b.summary &&
               a.body == b.body && a.published == b.published && a.read == b.read;
    }
};

} // namespace velk
