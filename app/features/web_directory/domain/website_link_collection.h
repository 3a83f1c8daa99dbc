#pragma once

#include "features/web_directory/domain/website_import_rule.h"

#include <QSet>
#include <QStringView>

namespace velk {

namespace websiteLinkCollection {
inline constexpr qsizetype maxLinks = 50;
inline constexpr qsizetype maxLinkUnits = 2000;
inline constexpr qsizetype maxNameGraphemes = 100;
} // namespace websiteLinkCollection

// The links of an import page that pass the rule and are not in `known` (link keys), in document
// order, at most fifty; relative links resolve against the page's first <base href> when that
// passes the address rule, else against the address that served the page.
QList<WebsiteCollectedLink> collectWebsiteLinks(QStringView html, const QUrl& pageAddress,
                                                const WebsiteImportRule& rule, QSet<QString> known);

} // namespace velk
