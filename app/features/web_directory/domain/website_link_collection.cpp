/*
 * Turns the HTML of an import page into named links. The base for relative addresses is settled
 * first; then the anchors, in document order, are resolved against it, put through the address
 * rule, reduced to a link key and given a name before the import rule filters them. The known set
 * is this function's own copy and grows with the links kept, so one lookup turns away both known
 * links and repeats on the page.
 */
#include "features/web_directory/domain/website_link_collection.h"

#include "core/text/text_measures.h"
#include "features/web_directory/domain/website_uri.h"
#include "platform/html/html_document.h"

namespace velk {

QList<WebsiteCollectedLink> collectWebsiteLinks(QStringView html, const QUrl& pageAddress,
                                                const WebsiteImportRule& rule, QSet<QString> known)
{
    const HtmlDocument page = HtmlDocument::parse(html);
    const HtmlNode root = page.root();
    QUrl base = pageAddress;
    const QList<HtmlNode> bases = root.descendantElements(
        [](const HtmlNode& e) { return e.hasTag(u"base") && e.hasAttribute(u"href"); });
    if (!bases.isEmpty()) {
        const QUrl href(bases.first().attribute(u"href")->trimmed(), QUrl::StrictMode);
        if (href.isValid()) {
            if (const std::optional<QUrl> resolved =
                    websiteUri(websiteAddressText(pageAddress.resolved(href))))
                base = *resolved;
        }
    }
    QList<WebsiteCollectedLink> links;
    for (const HtmlNode& anchor : root.descendantElements(
             [](const HtmlNode& e) { return e.hasTag(u"a") && e.hasAttribute(u"href"); })) {
        const QString href = anchor.attribute(u"href")->trimmed();
        if (href.isEmpty() || href.startsWith(u'#'))
            continue;
        const QUrl parsed(href, QUrl::StrictMode);
        if (!parsed.isValid())
            continue;
        const std::optional<QUrl> target = websiteUri(websiteAddressText(base.resolved(parsed)));
        if (!target)
            continue;
        const QUrl link = WebsiteImportRule::linkKey(*target);
        const QString linkText = websiteAddressText(link);
        QString name;
        // The first candidate that is not blank wins, so an anchor without text falls back to
        // aria-label, then title, then the host.
        for (const std::optional<QString>& candidate :
             {std::optional<QString>(anchor.textContent()), anchor.attribute(u"aria-label"),
              anchor.attribute(u"title"), std::optional<QString>(link.host())}) {
            if (candidate) {
                name = htmlCollapseWhiteSpace(candidate->trimmed());
                if (!name.isEmpty())
                    break;
            }
        }
        // The keyword is matched on the whole name; the cut to 100 graphemes comes later, so a
        // keyword beyond the cut still counts.
        if (linkText.size() > websiteLinkCollection::maxLinkUnits || !rule.matches(link, name) ||
            known.contains(linkText))
            continue;
        // Of "/a#x" and "/a#y", both keyed "/a", the first one kept gives the name.
        known.insert(linkText);
        links.append({leftGraphemes(name, websiteLinkCollection::maxNameGraphemes), link});
        if (links.size() == websiteLinkCollection::maxLinks)
            break;
    }
    return links;
}

} // namespace velk
