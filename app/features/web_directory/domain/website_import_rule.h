#pragma once

#include "features/web_directory/domain/website.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

namespace velk {

// What link import takes from a page: the page's address and three filters, already normalised
// (domain trimmed and lower-cased, path prefix trimmed and percent-encoded as a path, keyword
// trimmed and lower-cased). Empty filters let everything through.
class WebsiteImportRule {
public:
    WebsiteImportRule(QUrl source, const QString& domain, const QString& pathPrefix, const QString& keyword);

    const QUrl& source() const { return m_source; }
    const QString& domain() const { return m_domain; }
    const QString& pathPrefix() const { return m_pathPrefix; }
    const QString& keyword() const { return m_keyword; }

    // The host is the domain or one of its subdomains, the encoded path begins with the prefix,
    // and the lower-cased name holds the keyword.
    bool matches(const QUrl& uri, const QString& name) const;

    // The address without its fragment and with "/" for an empty path: two addresses with the
    // same key are the same directory link.
    static QUrl linkKey(const QUrl& uri);
    // The text form of a link key, as held in the known set.
    static QString linkKeyText(const QUrl& uri);
    // The link keys of the sites' addresses.
    static QSet<QString> knownLinks(const QList<Website>& sites);

    // Empty after trimming, or a host name of two or more labels of a-z, digits and hyphens.
    static bool validDomain(const QString& text);
    // Empty after trimming, or beginning with "/".
    static bool validPathPrefix(const QString& text);

private:
    QUrl m_source;
    QString m_domain;
    QString m_pathPrefix;
    QString m_keyword;
};

// One link found on an import page: a name of at most 100 user-perceived characters and its
// link key.
struct WebsiteCollectedLink {
    QString name;
    QUrl url;
    friend bool operator==(const WebsiteCollectedLink&, const WebsiteCollectedLink&) = default;
};

} // namespace velk
