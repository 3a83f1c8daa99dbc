#pragma once

#include "features/web_directory/domain/website_update.h"

#include <QList>
#include <QStringView>
#include <QUrl>

#include <stdexcept>

namespace velk {

// A feed that cannot be used. The message is one of the fixed English texts ("Feed unavailable",
// "Feed too large", "Invalid feed", or the XML reader's own); screens never show it.
class WebsiteFeedFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace websiteFeed {
inline constexpr qsizetype maxEntries = 8;
inline constexpr qsizetype maxLinkUnits = 2048;
inline constexpr qsizetype maxTitleCodePoints = 240;
inline constexpr qsizetype maxSummaryCodePoints = 700;
inline constexpr qsizetype maxBodyUnits = 32768;
} // namespace websiteFeed

// RSS 2.0, Atom or RSS 1.0 (RDF) text to at most eight entries, newest first when every entry is
// dated, else in document order; relative links resolve against the feed's address. Raises
// WebsiteFeedFormatError for text that is not XML or whose root is no feed. The XML reader keeps
// its safe defaults: no external entities, bounded entity expansion.
QList<WebsiteUpdate> parseWebsiteFeed(QStringView text, const QUrl& feedAddress);

} // namespace velk
