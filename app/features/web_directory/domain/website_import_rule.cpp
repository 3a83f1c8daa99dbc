/*
 * Decides which links an import takes, by host, path and name, and gives links a common key for
 * spotting those already listed. The constructor brings its filters into the form matches
 * compares, while the two valid functions check raw text separately.
 */
#include "features/web_directory/domain/website_import_rule.h"

#include "features/web_directory/domain/website_uri.h"

#include <QRegularExpression>

namespace velk {

// An empty filter stays empty and then lets every link through.
WebsiteImportRule::WebsiteImportRule(QUrl source, const QString& domain, const QString& pathPrefix,
                                     const QString& keyword)
    : m_source(std::move(source)), m_domain(domain.trimmed().toLower()),
      m_keyword(keyword.trimmed().toLower())
{
    const QString path = pathPrefix.trimmed();
    if (!path.isEmpty()) {
        // A passage through QUrl percent-encodes the prefix the way matches encodes the link's
        // path.
        QUrl holder;
        holder.setPath(path, QUrl::TolerantMode);
        m_pathPrefix = holder.path(QUrl::FullyEncoded);
    }
}

bool WebsiteImportRule::matches(const QUrl& uri, const QString& name) const
{
    const QString host = uri.host(QUrl::FullyEncoded).toLower();
    if (!m_domain.isEmpty() && host != m_domain && !host.endsWith(u'.' + m_domain))
        return false;
    if (!uri.path(QUrl::FullyEncoded).startsWith(m_pathPrefix))
        return false;
    return name.toLower().contains(m_keyword);
}

QUrl WebsiteImportRule::linkKey(const QUrl& uri)
{
    QUrl key = uri.adjusted(QUrl::RemoveFragment);
    if (key.path().isEmpty())
        key.setPath(QStringLiteral("/"));
    return key;
}

QString WebsiteImportRule::linkKeyText(const QUrl& uri)
{
    return websiteAddressText(linkKey(uri));
}

// Addresses that websiteUri rejects are left out; look links up by linkKeyText.
QSet<QString> WebsiteImportRule::knownLinks(const QList<Website>& sites)
{
    QSet<QString> known;
    for (const Website& site : sites) {
        if (const std::optional<QUrl> url = websiteUri(site.address))
            known.insert(linkKeyText(*url));
    }
    return known;
}

bool WebsiteImportRule::validDomain(const QString& text)
{
    const QString domain = text.trimmed().toLower();
    if (domain.isEmpty())
        return true;
    // Needs at least two dot-separated labels, none with a hyphen at either end.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[a-z0-9](?:[a-z0-9-]*[a-z0-9])?(?:\\.[a-z0-9](?:[a-z0-9-]*[a-z0-9])?)+")));
    return pattern.match(domain).hasMatch();
}

bool WebsiteImportRule::validPathPrefix(const QString& text)
{
    const QString path = text.trimmed();
    return path.isEmpty() || path.startsWith(u'/');
}

} // namespace velk
