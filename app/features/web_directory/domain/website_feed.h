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
// The text a feed may expand to, in multiples of its own length.
inline constexpr qsizetype maxExpandedTextFactor = 4;
} // namespace websiteFeed

// The text of a feed's bytes: by a byte-order mark; else by the encoding its XML declaration
// names, else by the HTTP charset (labels as for web pages: "ISO-8859-1" reads as windows-1252);
// else UTF-8. Decoding is strict: bytes that do not decode in the encoding, or a name the table
// does not know, raise WebsiteFeedFormatError("Invalid feed encoding").
QString decodeWebsiteFeed(QByteArrayView bytes, QByteArrayView transportCharset);

// RSS 2.0, Atom or RSS 1.0 (RDF) text to at most eight entries, newest first when every entry is
// dated, else in document order; relative links resolve against the feed's address. Raises
// WebsiteFeedFormatError for text that is not XML or whose root is no feed, "Feed declares
// entities" for a document type declaring entities of its own (expansion bombs), and "Feed too
// large" should the text read ever pass four times the feed's length. External entities are never
// loaded. Markup in titles and summaries goes through the HTML layer, nesting bounded. Reads in one
// pass holding only the entry being read and those that can still be returned; the HTML of bodies
// and summaries is read for the returned entries only.
QList<WebsiteUpdate> parseWebsiteFeed(QStringView text, const QUrl& feedAddress);

} // namespace velk
