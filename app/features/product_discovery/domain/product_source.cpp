/*
 * Decides whether a web address is a product page of a known source and reduces it to that source
 * and an id. One table holds the names, labels, hosts and primary flags; the small accessors read
 * it by enum value, and identifyProductSource takes its hosts from it. An address first passes
 * checks shared by all sources, then the path rules of its host, and gives nothing if none fits.
 * Parts that do not change the product, such as a locale or a trailing page, are left out of the
 * id, so that several addresses of one product can be matched.
 */
#include "features/product_discovery/domain/product_source.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrlQuery>

#include <algorithm>
#include <iterator>

namespace velk {

namespace {

struct ProductSourceRow {
    const char* name;
    const char* label;
    const char* host;
    // Chooses which of the research prompt's two source lists names this source.
    bool primary;
};

constexpr ProductSourceRow productSourceRows[] = {
    {"googlePlay", "Google Play", "play.google.com", true},
    {"github", "GitHub", "github.com", true},
    {"appStore", "Apple App Store", "apps.apple.com", true},
    {"xiaomi", "Xiaomi App Store", "app.mi.com", false},
    {"appGallery", "Huawei AppGallery", "appgallery.huawei.com", false},
    {"microsoftStore", "Microsoft Store", "apps.microsoft.com", false},
    {"fDroid", "F-Droid", "f-droid.org", false},
};
// Only the count is checked. Two swapped rows would still compile and give each source the other's
// host.
static_assert(std::size(productSourceRows) == allProductSources.size(),
              "one row per source, in member order");

const ProductSourceRow& productSourceRow(ProductSource source)
{
    return productSourceRows[int(source)];
}

// Whole-text matches: \A…\z, since PCRE2's $ would also match before a final line feed. No
// Unicode properties, so \w and \d stay ASCII.
bool productSourceMatches(const QString& text, const QString& pattern)
{
    const QRegularExpression expression(QRegularExpression::anchoredPattern(pattern));
    return expression.match(text).hasMatch();
}

bool productPackageId(const QString& text)
{
    // At least one dot is required and no part may be empty: "org.example.app" passes, while
    // "app", "org..app" and "org.my-app" do not.
    return productSourceMatches(text, QStringLiteral("\\w+(\\.\\w+)+"));
}

// The path's segments after the leading "/", each decoded on its own (so "%2F" stays inside its
// segment); an empty path has none.
QStringList productPathSegments(const QUrl& url)
{
    const QString path = url.path(QUrl::FullyEncoded);
    if (path.isEmpty())
        return {};
    QStringList segments = path.split(QLatin1Char('/'));
    // "/a/b/" splits into "", "a", "b" and "". The first empty entry goes here; the last one
    // stays, and identifyProductSource removes it before the rules that need an exact count.
    if (!segments.isEmpty() && segments.first().isEmpty())
        segments.removeFirst();
    for (QString& segment : segments)
        segment = QUrl::fromPercentEncoding(segment.toLatin1());
    return segments;
}

// Every value of the query parameter, decoded.
QStringList productQueryValues(const QUrl& url, const QString& name)
{
    if (!url.hasQuery())
        return {};
    return QUrlQuery(url).allQueryItemValues(name, QUrl::FullyDecoded);
}

// A "." or ".." segment, also percent-encoded: a browser resolves it before it asks, so
// "/a/b/../../evil" names one product here and opens another page there.
bool productHasDotSegment(const QStringList& segments)
{
    return std::any_of(segments.begin(), segments.end(),
                       [](const QString& segment) { return segment == u"." || segment == u".."; });
}

} // namespace

QString productSourceName(ProductSource source)
{
    return QString::fromLatin1(productSourceRow(source).name);
}
QString productSourceLabel(ProductSource source)
{
    return QString::fromUtf8(productSourceRow(source).label);
}
QString productSourceHost(ProductSource source)
{
    return QString::fromLatin1(productSourceRow(source).host);
}
bool productSourcePrimary(ProductSource source)
{
    return productSourceRow(source).primary;
}

// A missing port and an explicit ":443" are both accepted. A host whose path rules do not fit
// falls through the remaining blocks, which each ask for their own host, to the empty result at
// the end.
std::optional<ProductIdentity> identifyProductSource(const QUrl& url)
{
    // Any "@" in the authority is user information, even an empty one ("https://@github.com/").
    if (!url.isValid() || url.scheme() != u"https" || url.authority(QUrl::FullyEncoded).contains(u'@') ||
        url.port(443) != 443)
        return std::nullopt;
    const QString host = url.host(QUrl::FullyDecoded);
    const QString path = url.path(QUrl::FullyDecoded);
    QStringList segments = productPathSegments(url);
    if (productHasDotSegment(segments))
        return std::nullopt;

    if (host == productSourceHost(ProductSource::googlePlay)) {
        const QStringList ids = productQueryValues(url, QStringLiteral("id"));
        // Other parameters are ignored: "?id=org.example.app&hl=de" gives "org.example.app". The
        // path must match exactly, without a trailing "/", and of repeated ids the first counts.
        if (path == u"/store/apps/details" && !ids.isEmpty() && productPackageId(ids.first()))
            return ProductIdentity{ProductSource::googlePlay, ids.first()};
    }
    if (host == productSourceHost(ProductSource::github) && segments.size() >= 2) {
        // First segments that are sections of the site, not owners; "/topics/notes" would
        // otherwise pass for a repository.
        static const QStringList reserved{QStringLiteral("topics"), QStringLiteral("collections"),
                                          QStringLiteral("marketplace"), QStringLiteral("orgs"),
                                          QStringLiteral("features")};
        const QString name = QStringLiteral("[\\w.-]+");
        if (productSourceMatches(segments[0], name) && productSourceMatches(segments[1], name) &&
            !reserved.contains(segments[0]))
            return ProductIdentity{ProductSource::github, (segments[0] + u'/' + segments[1]).toLower()};
    }
    if (host == productSourceHost(ProductSource::appStore) && segments.contains(QStringLiteral("app"))) {
        // The id may stand in any segment, so "/de/app/some-name/id123" and "/us/app/id123" both
        // give "id123" and regional listings count as one product.
        for (const QString& segment : segments)
            if (productSourceMatches(segment, QStringLiteral("id\\d+")))
                return ProductIdentity{ProductSource::appStore, segment};
    }
    if (host == productSourceHost(ProductSource::xiaomi) && path == u"/details") {
        const QStringList ids = productQueryValues(url, QStringLiteral("id"));
        // Unlike the Google Play rule, this one wants exactly one id, so a repeated parameter
        // gives nothing.
        if (ids.size() == 1 && productPackageId(ids.first()))
            return ProductIdentity{ProductSource::xiaomi, ids.first()};
    }

    // The rules from here on count segments exactly, so the empty one left by a trailing "/" goes
    // first: "/app/C123/" counts as two. Only one is removed, so "/app/C123//" still fails.
    if (!segments.isEmpty() && segments.last().isEmpty())
        segments.removeLast();
    if (segments.size() == 2 && segments[0] == u"app" &&
        host == productSourceHost(ProductSource::appGallery) &&
        productSourceMatches(segments[1], QStringLiteral("C\\d+")))
        return ProductIdentity{ProductSource::appGallery, segments[1]};
    if (host == productSourceHost(ProductSource::microsoftStore) &&
        (segments.size() == 2 || segments.size() == 3) && segments[0] == u"detail") {
        // The id comes last, with or without a name before it: "/detail/some-app/9ABCDEFGH123" and
        // "/detail/9abcdefgh123" both give "9abcdefgh123".
        const QString& id = segments.last();
        if (productSourceMatches(id, QStringLiteral("[A-Za-z0-9]{12}")))
            return ProductIdentity{ProductSource::microsoftStore, id.toLower()};
    }
    if (host == productSourceHost(ProductSource::fDroid)) {
        if (segments.size() == 2 && segments[0] == u"packages" && productPackageId(segments[1]))
            return ProductIdentity{ProductSource::fDroid, segments[1]};
        // The localized form: "/pt-BR/packages/org.example.app" gives the same id as the page
        // without a locale. The first segment is checked for its shape only, not against a list of
        // languages.
        if (segments.size() == 3 && segments[1] == u"packages" && productPackageId(segments[2]) &&
            productSourceMatches(segments[0], QStringLiteral("[a-z]{2,3}(-[a-zA-Z]{2,8})*")))
            return ProductIdentity{ProductSource::fDroid, segments[2]};
    }
    return std::nullopt;
}

} // namespace velk
