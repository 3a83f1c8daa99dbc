/*
 * Checks, writes and reduces web addresses. websiteUri judges the raw text first, since tolerant
 * parsing would repair some of what has to be refused, and then the parsed parts;
 * websiteAddressText gives the encoded form, and websiteOrigin builds a new address from scheme,
 * host and port alone.
 */
#include "features/web_directory/domain/website_uri.h"

#include "core/text/text_measures.h"

#include <QRegularExpression>

namespace velk {

namespace {

bool websiteUriIsHex(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool websiteUriHasBadEscape(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'%')
            continue;
        // A text ending in "%4" is bad because i + 2 reaches the size; the same test keeps both
        // look-aheads in range.
        if (i + 2 >= text.size() || !websiteUriIsHex(text[i + 1]) || !websiteUriIsHex(text[i + 2]))
            return true;
        // Together with the loop's own step this lands just after the escape.
        i += 2;
    }
    return false;
}

} // namespace

std::optional<QUrl> websiteUri(QStringView text)
{
    const QStringView trimmed = trimWhiteSpace(text);
    static const QRegularExpression whiteSpace(QStringLiteral("\\s"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    if (trimmed.isEmpty() || whiteSpace.match(trimmed.toString()).hasMatch())
        return std::nullopt;
    if (websiteUriHasBadEscape(trimmed))
        return std::nullopt;
    QUrl url(trimmed.toString(), QUrl::TolerantMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme();
    // QUrl lower-cases the scheme, so an address typed with "HTTP" passes too.
    if (scheme != u"http" && scheme != u"https")
        return std::nullopt;
    // An empty user name or password ("http://:@host") still writes user information into the
    // address, so any '@' in the authority refuses it.
    if (url.host().isEmpty() || url.authority(QUrl::FullyEncoded).contains(u'@'))
        return std::nullopt;
    return url;
}

QString websiteAddressText(const QUrl& url)
{
    return url.toString(QUrl::FullyEncoded);
}

QUrl websiteOrigin(const QUrl& url)
{
    QUrl origin;
    origin.setScheme(url.scheme());
    origin.setHost(url.host(QUrl::FullyEncoded), QUrl::StrictMode);
    // The default depends on the scheme: port 443 is dropped for https but kept for http, and with
    // another scheme an explicit port stays.
    const int defaultPort = url.scheme() == u"https" ? 443 : url.scheme() == u"http" ? 80 : -1;
    if (url.port() != -1 && url.port() != defaultPort)
        origin.setPort(url.port());
    return origin;
}

} // namespace velk
