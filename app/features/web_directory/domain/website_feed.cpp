#include "features/web_directory/domain/website_feed.h"

#include "features/web_directory/domain/website_article_text.h"
#include "features/web_directory/domain/website_feed_date.h"
#include "features/web_directory/domain/website_html_encoding.h"
#include "features/web_directory/domain/website_uri.h"

#include <QStringDecoder>
#include <QXmlStreamReader>

#include <algorithm>
#include <memory>
#include <set>

namespace velk {

namespace {

// A small tree of the feed, enough to read fields and to write an element's children back as
// markup. Prefixes are kept as written: feeds use "content:" and "dc:" without declaring them.
struct FeedXmlNode {
    bool element = false;
    QString name; // qualified name of an element
    QXmlStreamAttributes attributes;
    QString text; // of a text node
    QList<FeedXmlNode*> children;
};

class FeedXmlTree {
public:
    FeedXmlNode* make()
    {
        m_nodes.push_back(std::make_unique<FeedXmlNode>());
        return m_nodes.back().get();
    }

private:
    std::vector<std::unique_ptr<FeedXmlNode>> m_nodes;
};

QStringView feedLocalName(const FeedXmlNode* node)
{
    const QStringView name(node->name);
    const qsizetype colon = name.lastIndexOf(u':');
    return colon < 0 ? name : name.mid(colon + 1);
}

FeedXmlNode* feedReadTree(QStringView text, FeedXmlTree& tree)
{
    QXmlStreamReader reader(text.toString());
    reader.setNamespaceProcessing(false);
    FeedXmlNode* root = nullptr;
    QList<FeedXmlNode*> open;
    // Without entities of its own a feed's text is never longer than the feed; this only guards
    // against whatever else might expand.
    const qsizetype textBudget = websiteFeed::maxExpandedTextFactor * qMax<qsizetype>(text.size(), 1);
    qsizetype textRead = 0;
    const auto spend = [&](qsizetype units) {
        textRead += units;
        if (textRead > textBudget)
            throw WebsiteFeedFormatError("Feed too large");
    };
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            // One internal entity of a few thousand characters, referenced a few thousand times,
            // turns a small feed into gigabytes. Feeds have no use for entities of their own.
            if (!reader.entityDeclarations().isEmpty() || reader.text().contains(u"<!ENTITY"))
                throw WebsiteFeedFormatError("Feed declares entities");
            break;
        case QXmlStreamReader::StartElement: {
            FeedXmlNode* node = tree.make();
            node->element = true;
            node->name = reader.qualifiedName().toString();
            node->attributes = reader.attributes();
            for (const QXmlStreamAttribute& attribute : node->attributes)
                spend(attribute.value().size());
            if (open.isEmpty())
                root = node;
            else
                open.last()->children.append(node);
            open.append(node);
            break;
        }
        case QXmlStreamReader::EndElement:
            if (!open.isEmpty())
                open.removeLast();
            break;
        case QXmlStreamReader::Characters:
            if (!open.isEmpty()) {
                spend(reader.text().size());
                FeedXmlNode* node = tree.make();
                node->text = reader.text().toString();
                open.last()->children.append(node);
            }
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        throw WebsiteFeedFormatError(reader.errorString().toStdString());
    if (!root)
        throw WebsiteFeedFormatError("Invalid feed");
    return root;
}

QString feedTextContent(const FeedXmlNode* node)
{
    QString text;
    QList<const FeedXmlNode*> work{node};
    while (!work.isEmpty()) {
        const FeedXmlNode* current = work.takeLast();
        if (!current->element) {
            text.append(current->text);
            continue;
        }
        for (qsizetype i = current->children.size() - 1; i >= 0; --i)
            work.append(current->children[i]);
    }
    return text;
}

QString feedEscape(QStringView text, bool attribute)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'&')
            escaped.append(u"&amp;");
        else if (c == u'<')
            escaped.append(u"&lt;");
        else if (c == u'>')
            escaped.append(u"&gt;");
        else if (attribute && c == u'"')
            escaped.append(u"&quot;");
        else
            escaped.append(c);
    }
    return escaped;
}

// The children of an element written back as markup, without recursion.
QString feedSerialiseChildren(const FeedXmlNode* node)
{
    QString markup;
    struct Item {
        const FeedXmlNode* node;
        bool close;
    };
    QList<Item> work;
    for (qsizetype i = node->children.size() - 1; i >= 0; --i)
        work.append({node->children[i], false});
    while (!work.isEmpty()) {
        const Item item = work.takeLast();
        if (item.close) {
            markup.append(QStringLiteral("</") + item.node->name + u'>');
            continue;
        }
        if (!item.node->element) {
            markup.append(feedEscape(item.node->text, false));
            continue;
        }
        markup.append(u'<' + item.node->name);
        for (const QXmlStreamAttribute& attribute : item.node->attributes)
            markup.append(u' ' + attribute.qualifiedName().toString() + QStringLiteral("=\"") +
                          feedEscape(attribute.value(), true) + u'"');
        markup.append(u'>');
        work.append({item.node, true});
        for (qsizetype i = item.node->children.size() - 1; i >= 0; --i)
            work.append({item.node->children[i], false});
    }
    return markup;
}

QList<const FeedXmlNode*> feedChildElements(const FeedXmlNode* node)
{
    QList<const FeedXmlNode*> elements;
    for (const FeedXmlNode* child : node->children) {
        if (child->element)
            elements.append(child);
    }
    return elements;
}

// For each name in turn, the first child with that local name, when its text is not blank.
const FeedXmlNode* feedFieldElement(const FeedXmlNode* entry, std::initializer_list<QStringView> names)
{
    const QList<const FeedXmlNode*> children = feedChildElements(entry);
    for (const QStringView name : names) {
        for (const FeedXmlNode* child : children) {
            if (feedLocalName(child) != name)
                continue;
            if (!feedTextContent(child).trimmed().isEmpty())
                return child;
            break;
        }
    }
    return nullptr;
}

QString feedFieldText(const FeedXmlNode* field)
{
    if (feedChildElements(field).isEmpty())
        return feedTextContent(field).trimmed();
    return feedSerialiseChildren(field);
}

QString feedHtmlText(const QString& html)
{
    if (html.isEmpty())
        return {};
    return websiteArticleText(HtmlDocument::parseFragment(html).root());
}

std::optional<QUrl> feedEntryLink(const FeedXmlNode* entry, const QUrl& feedAddress)
{
    QString link;
    for (const FeedXmlNode* child : feedChildElements(entry)) {
        if (feedLocalName(child) != u"link")
            continue;
        if (child->attributes.hasAttribute(QStringLiteral("rel")) &&
            child->attributes.value(QStringLiteral("rel")) != u"alternate")
            continue;
        link = child->attributes.hasAttribute(QStringLiteral("href"))
                   ? child->attributes.value(QStringLiteral("href")).toString()
                   : feedTextContent(child);
        break;
    }
    link = link.trimmed();
    if (link.isEmpty() || link.size() > websiteFeed::maxLinkUnits)
        return std::nullopt;
    const QUrl parsed(link, QUrl::StrictMode);
    if (!parsed.isValid())
        return std::nullopt;
    return websiteUri(websiteAddressText(feedAddress.resolved(parsed)));
}

QList<const FeedXmlNode*> feedEntries(const FeedXmlNode* root)
{
    const QStringView rootName = feedLocalName(root);
    QList<const FeedXmlNode*> entries;
    if (rootName == u"rss") {
        for (const FeedXmlNode* child : feedChildElements(root)) {
            if (child->name != u"channel")
                continue;
            for (const FeedXmlNode* item : feedChildElements(child)) {
                if (item->name == u"item")
                    entries.append(item);
            }
            break;
        }
        return entries;
    }
    QStringView entryName;
    if (rootName == u"feed")
        entryName = u"entry";
    else if (rootName == u"RDF")
        entryName = u"item";
    else
        throw WebsiteFeedFormatError("Invalid feed");
    for (const FeedXmlNode* child : feedChildElements(root)) {
        if (feedLocalName(child) == entryName)
            entries.append(child);
    }
    return entries;
}

} // namespace

QString decodeWebsiteFeed(QByteArrayView bytes, QByteArrayView transportCharset)
{
    QByteArray encoding = "UTF-8";
    qsizetype skip = 0;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        skip = 3;
    } else if (bytes.startsWith("\xFE\xFF")) {
        encoding = "UTF-16BE";
        skip = 2;
    } else if (bytes.startsWith("\xFF\xFE")) {
        encoding = "UTF-16LE";
        skip = 2;
    } else {
        std::optional<QByteArray> label = xmlDeclarationEncoding(bytes);
        if (!label && !transportCharset.isEmpty())
            label = transportCharset.toByteArray();
        if (label) {
            const std::optional<QByteArray> known = htmlEncodingForLabel(*label);
            if (!known)
                throw WebsiteFeedFormatError("Invalid feed encoding");
            // UTF-16 without a byte-order mark: the declaration was just read as ASCII, and a charset
            // alone cannot say which byte order; such bytes are read as UTF-8.
            if (!known->startsWith("UTF-16"))
                encoding = *known;
        }
    }
    // The mark was read above: a second one is text (U+FEFF), as a strict reader keeps it.
    QStringDecoder decoder(encoding.constData(),
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    if (!decoder.isValid())
        throw WebsiteFeedFormatError("Invalid feed encoding");
    QString text = decoder(bytes.sliced(skip));
    if (decoder.hasError())
        throw WebsiteFeedFormatError("Invalid feed encoding");
    return text;
}

QList<WebsiteUpdate> parseWebsiteFeed(QStringView text, const QUrl& feedAddress)
{
    FeedXmlTree tree;
    const FeedXmlNode* root = feedReadTree(text, tree);
    QList<WebsiteUpdate> updates;
    std::set<QString> seen;
    for (const FeedXmlNode* entry : feedEntries(root)) {
        const std::optional<QUrl> url = feedEntryLink(entry, feedAddress);
        if (!url)
            continue;
        const FeedXmlNode* titleField = feedFieldElement(entry, {u"title"});
        const QString title = titleField ? websitePlainText(feedTextContent(titleField).trimmed(),
                                                            websiteFeed::maxTitleCodePoints)
                                         : QString();
        if (title.isEmpty())
            continue;
        const FeedXmlNode* bodyField = feedFieldElement(entry, {u"encoded", u"content"});
        const QString body = bodyField ? feedHtmlText(feedFieldText(bodyField)) : QString();
        const FeedXmlNode* summaryField = feedFieldElement(entry, {u"summary", u"description"});
        QString summary = summaryField ? feedHtmlText(feedFieldText(summaryField)) : QString();
        if (summary.isEmpty())
            summary = body;
        const FeedXmlNode* dateField =
            feedFieldElement(entry, {u"published", u"pubDate", u"updated", u"date"});

        WebsiteUpdate update;
        update.url = *url;
        if (!seen.insert(update.address()).second)
            continue;
        update.title = title;
        update.summary = websiteCollapsedAndCut(summary, websiteFeed::maxSummaryCodePoints);
        if (!body.isEmpty() && body.size() <= websiteFeed::maxBodyUnits)
            update.body = body;
        if (dateField)
            update.published = websiteFeedDate(feedTextContent(dateField).trimmed());
        updates.append(update);
    }
    const bool allDated = std::all_of(updates.cbegin(), updates.cend(), [](const WebsiteUpdate& update) {
        return update.published.has_value();
    });
    if (allDated) {
        std::stable_sort(updates.begin(), updates.end(), [](const WebsiteUpdate& a, const WebsiteUpdate& b) {
            return *a.published > *b.published;
        });
    }
    if (updates.size() > websiteFeed::maxEntries)
        updates.resize(websiteFeed::maxEntries);
    return updates;
}

} // namespace velk
