#pragma once

#include <QString>
#include <QStringView>
#include <QUrl>

#include <optional>

namespace velk {

// The one address rule of the web features: every address the directory stores, fetches or
// opens, and every address a model answer hands to the browser, passes it. The text, trimmed,
// must parse as an http or https address with a host and without user information, and hold no
// white space at all (Unicode white space, so an ideographic space does not slip through). A
// stray '%' that starts no escape is refused rather than quietly turned into "%25".
std::optional<QUrl> websiteUri(QStringView text);

// The text form an address is stored, keyed and compared in: fully encoded, so "%20" stays
// "%20" (a decoded space would fail the rule on the next load).
QString websiteAddressText(const QUrl& url);

// Scheme, host and port of the address, the default port dropped ("https://a.com:443/x" and
// "https://a.com" share "https://a.com").
QUrl websiteOrigin(const QUrl& url);

} // namespace velk
