#include "features/web_directory/domain/website_feed.h"

#include "features/web_directory/domain/website_article_text.h"
#include "features/web_directory/domain/website_feed_date.h"
#include "features/web_directory/domain/website_html_encoding.h"
#include "features/web_directory/domain/website_uri.h"

#include <QStringDecoder>
#include <QXmlStreamReader>

#include <algorithm>
#include <iterator>
#include <optional>
#include <set>
#include <utility>

namespace velk {

namespace {

QStringView feedLocalName(QStringView qualifiedName)
{
    const qsizetype colon = qualifiedName.lastIndexOf(u':');
    return colon < 0 ? qualifiedName : qualifiedName.mid(colon + 1);
}

void feedAppendEscaped(QString& markup, QStringView text, bool attribute)
{
    for (const QChar c : text) {
        if (c == u'&')
            markup.append(u"&amp;");
        else if (c == u'<')
            markup.append(u"&lt;");
        else if (c == u'>')
            markup.append(u"&gt;");
        else if (attribute && c == u'"')
            markup.append(u"&quot;");
        else
            markup.append(c);
    }
}

// One child element of an entry that a field may come from, taken down as the reader passes it:
// its attributes, its text content (all descendant text joined) and its children written back as
// markup. Prefixes are kept as written: feeds use "content:" and "dc:" without declaring them.
struct FeedField {
    QXmlStreamAttributes attributes;
    QString text;
    QString markup;
    bool hasChildElements = false;

    bool blank() const { return text.trimmed().isEmpty(); }
    // Markup in a field with child elements is the field's markup; plain text is trimmed.
    QString fieldText() const { return hasChildElements ? markup : text.trimmed(); }
};

// The child elements of an entry that its fields are read from. Of each name only the first child
// counts (a second one is never looked at); of the links, the first whose "rel" is absent or
// "alternate".
enum class FeedFieldName { title, encoded, content, summary, description, published, pubDate, updated, date };

constexpr QStringView feedFieldNames[] = {u"title",     u"encoded", u"content", u"summary", u"description",
                                          u"published", u"pubDate", u"updated", u"date"};

struct FeedEntryFields {
    std::optional<FeedField> link;
    std::optional<FeedField> named[std::size(feedFieldNames)];

    // For each name in turn, the first child with that name, when its text is not blank.
    const FeedField* field(std::initializer_list<FeedFieldName> names) const
    {
        for (const FeedFieldName name : names) {
            const std::optional<FeedField>& child = named[std::size_t(name)];
            if (child && !child->blank())
                return &*child;
        }
        return nullptr;
    }

    // Where a child element with this qualified name and these attributes is taken down; none when
    // no field reads it.
    FeedField* take(QStringView qualifiedName, const QXmlStreamAttributes& attributes)
    {
        const QStringView local = feedLocalName(qualifiedName);
        if (local == u"link") {
            if (link)
                return nullptr;
            if (attributes.hasAttribute(QStringLiteral("rel")) &&
                attributes.value(QStringLiteral("rel")) != u"alternate")
                return nullptr;
            link.emplace();
            link->attributes = attributes;
            return &*link;
        }
        for (std::size_t i = 0; i < std::size(feedFieldNames); ++i) {
            if (local != feedFieldNames[i])
                continue;
            if (named[i])
                return nullptr;
            named[i].emplace();
            return &*named[i];
        }
        return nullptr;
    }
};

std::optional<QUrl> feedEntryLink(const FeedEntryFields& fields, const QUrl& feedAddress)
{
    QString link;
    if (fields.link) {
        link = fields.link->attributes.hasAttribute(QStringLiteral("href"))
                   ? fields.link->attributes.value(QStringLiteral("href")).toString()
                   : fields.link->text;
    }
    link = link.trimmed();
    if (link.isEmpty() || link.size() > websiteFeed::maxLinkUnits)
        return std::nullopt;
    const QUrl parsed(link, QUrl::StrictMode);
    if (!parsed.isValid())
        return std::nullopt;
    return websiteUri(websiteAddressText(feedAddress.resolved(parsed)));
}

QString feedHtmlText(const QString& html)
{
    if (html.isEmpty())
        return {};
    return websiteArticleText(HtmlDocument::parseFragment(html).root());
}

// An entry that was taken (a usable link, a title, a link not seen before). Its body and summary
// stay markup until the entry is among those returned: reading HTML is most of a feed's cost.
struct FeedCandidate {
    qsizetype order = 0;
    QUrl url;
    QString title;
    std::optional<Instant> published;
    QString bodyMarkup;
    QString summaryMarkup;

    WebsiteUpdate update() const
    {
        WebsiteUpdate update;
        update.url = url;
        update.title = title;
        const QString body = feedHtmlText(bodyMarkup);
        QString summary = feedHtmlText(summaryMarkup);
        if (summary.isEmpty())
            summary = body;
        update.summary = websiteCollapsedAndCut(summary, websiteFeed::maxSummaryCodePoints);
        if (!body.isEmpty() && body.size() <= websiteFeed::maxBodyUnits)
            update.body = body;
        update.published = published;
        return update;
    }
};

// The entries that can still be returned, as the feed is read: the first eight in document order,
// and, while every entry so far is dated, the eight newest (equal times in document order).
class FeedKeeper {
public:
    void offer(FeedCandidate candidate)
    {
        if (m_allDated && !candidate.published) {
            m_allDated = false;
            m_newest.clear();
        }
        if (m_allDated) {
            const auto newer = [](const FeedCandidate& a, const FeedCandidate& b) {
                return *a.published > *b.published;
            };
            const auto at = std::upper_bound(m_newest.begin(), m_newest.end(), candidate, newer);
            if (at - m_newest.begin() < websiteFeed::maxEntries) {
                m_newest.insert(at, candidate);
                if (m_newest.size() > websiteFeed::maxEntries)
                    m_newest.removeLast();
            }
        }
        if (m_first.size() < websiteFeed::maxEntries)
            m_first.append(std::move(candidate));
    }

    QList<WebsiteUpdate> updates() const
    {
        QList<WebsiteUpdate> updates;
        for (const FeedCandidate& candidate : m_allDated ? m_newest : m_first)
            updates.append(candidate.update());
        return updates;
    }

private:
    bool m_allDated = true;
    QList<FeedCandidate> m_first;
    QList<FeedCandidate> m_newest;
};

enum class FeedKind { rss, atom, rdf, other };

FeedKind feedKindOf(QStringView rootName)
{
    const QStringView local = feedLocalName(rootName);
    if (local == u"rss")
        return FeedKind::rss;
    if (local == u"feed")
        return FeedKind::atom;
    if (local == u"RDF")
        return FeedKind::rdf;
    return FeedKind::other;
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
    // One pass over the text: only the entry being read is held, as the few child elements its
    // fields come from, and only entries that can still be returned are kept.
    QXmlStreamReader reader(text.toString());
    reader.setNamespaceProcessing(false);
    // Without entities of its own a feed's text is never longer than the feed; this only guards
    // against whatever else might expand.
    const qsizetype textBudget = websiteFeed::maxExpandedTextFactor * qMax<qsizetype>(text.size(), 1);
    qsizetype textRead = 0;
    const auto spend = [&](qsizetype units) {
        textRead += units;
        if (textRead > textBudget)
            throw WebsiteFeedFormatError("Feed too large");
    };

    FeedKind kind = FeedKind::other;
    bool rootSeen = false;
    // Elements open around the reader: 1 inside the root.
    int depth = 0;
    bool channelSeen = false;
    bool inChannel = false;
    // The entry being read (its depth; 0 outside entries) and the field being taken down.
    int entryDepth = 0;
    std::optional<FeedEntryFields> entry;
    FeedField* field = nullptr;
    int fieldDepth = 0;

    FeedKeeper keeper;
    std::set<QString> seen;
    qsizetype order = 0;
    const auto endEntry = [&] {
        const FeedEntryFields fields = *std::exchange(entry, std::nullopt);
        const std::optional<QUrl> url = feedEntryLink(fields, feedAddress);
        if (!url)
            return;
        const FeedField* titleField = fields.field({FeedFieldName::title});
        const QString title =
            titleField ? websitePlainText(titleField->text.trimmed(), websiteFeed::maxTitleCodePoints)
                       : QString();
        if (title.isEmpty())
            return;
        FeedCandidate candidate;
        candidate.url = *url;
        if (!seen.insert(websiteAddressText(candidate.url)).second)
            return;
        candidate.order = order++;
        candidate.title = title;
        if (const FeedField* body = fields.field({FeedFieldName::encoded, FeedFieldName::content}))
            candidate.bodyMarkup = body->fieldText();
        if (const FeedField* summary = fields.field({FeedFieldName::summary, FeedFieldName::description}))
            candidate.summaryMarkup = summary->fieldText();
        if (const FeedField* date = fields.field({FeedFieldName::published, FeedFieldName::pubDate,
                                                  FeedFieldName::updated, FeedFieldName::date}))
            candidate.published = websiteFeedDate(date->text.trimmed());
        keeper.offer(std::move(candidate));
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
            const QXmlStreamAttributes attributes = reader.attributes();
            for (const QXmlStreamAttribute& attribute : attributes)
                spend(attribute.value().size());
            ++depth;
            const QStringView name = reader.qualifiedName();
            if (!rootSeen) {
                rootSeen = true;
                kind = feedKindOf(name);
            } else if (field) {
                if (depth == fieldDepth + 1)
                    field->hasChildElements = true;
                QString& markup = field->markup;
                markup.append(u'<').append(name);
                for (const QXmlStreamAttribute& attribute : attributes) {
                    markup.append(u' ').append(attribute.qualifiedName()).append(u"=\"");
                    feedAppendEscaped(markup, attribute.value(), true);
                    markup.append(u'"');
                }
                markup.append(u'>');
            } else if (entry) {
                if (depth == entryDepth + 1 && (field = entry->take(name, attributes)))
                    fieldDepth = depth;
            } else if (kind == FeedKind::rss) {
                if (depth == 2 && !channelSeen && name == u"channel")
                    channelSeen = inChannel = true;
                else if (depth == 3 && inChannel && name == u"item")
                    entry.emplace();
            } else if (depth == 2 && (kind == FeedKind::atom || kind == FeedKind::rdf)) {
                if (feedLocalName(name) == (kind == FeedKind::atom ? u"entry" : u"item"))
                    entry.emplace();
            }
            if (entry && !entryDepth)
                entryDepth = depth;
            break;
        }
        case QXmlStreamReader::EndElement:
            if (field) {
                if (depth == fieldDepth)
                    field = nullptr;
                else
                    field->markup.append(u"</").append(reader.qualifiedName()).append(u'>');
            } else if (entry && depth == entryDepth) {
                entryDepth = 0;
                endEntry();
            } else if (inChannel && depth == 2) {
                inChannel = false;
            }
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (depth > 0) {
                spend(reader.text().size());
                if (field) {
                    field->text.append(reader.text());
                    feedAppendEscaped(field->markup, reader.text(), false);
                }
            }
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        throw WebsiteFeedFormatError(reader.errorString().toStdString());
    if (!rootSeen || kind == FeedKind::other)
        throw WebsiteFeedFormatError("Invalid feed");
    return keeper.updates();
}

} // namespace velk
