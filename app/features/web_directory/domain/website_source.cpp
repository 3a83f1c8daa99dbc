#include "features/web_directory/domain/website_source.h"

#include "core/text/text_measures.h"
#include "features/web_directory/domain/website_uri.h"

namespace velk {

namespace {

QString websiteSourceCut(const JsonValue& value, qsizetype limit)
{
    const std::optional<QString> text = value.asString();
    return text ? leftCodePoints(trimWhiteSpace(*text), limit) : QString();
}

} // namespace

std::optional<WebsiteSource> WebsiteSource::restore(const JsonValue& value)
{
    QString address;
    if (value.isString())
        address = *value.asString();
    else if (value.isObject() && value["url"].isString())
        address = *value["url"].asString();
    if (address.size() > maxAddressUnits)
        return std::nullopt;
    std::optional<QUrl> url = websiteUri(address);
    if (!url)
        return std::nullopt;

    WebsiteSource source;
    source.m_url = url->adjusted(QUrl::RemoveFragment);
    if (source.m_url.path().isEmpty())
        source.m_url.setPath(QStringLiteral("/"));
    // Stored encoded, an address can outgrow the limit ("é" becomes "%C3%A9"); it would then be
    // dropped by the next load, so it is refused now rather than lost later.
    if (source.address().size() > maxAddressUnits)
        return std::nullopt;
    // Qt normalises some odd addresses differently on a second reading; one whose stored text
    // would not read back to itself would change or vanish at the next load, so it is refused.
    const std::optional<QUrl> stored = websiteUri(source.address());
    if (!stored || stored->adjusted(QUrl::RemoveFragment) != source.m_url)
        return std::nullopt;
    if (value.isObject()) {
        source.m_title = websiteSourceCut(value["title"], maxTitleCodePoints);
        const JsonValue* summary = value.find("summary");
        source.m_summary = websiteSourceCut(summary && !summary->isNull() ? *summary : value["snippet"],
                                            maxSummaryCodePoints);
    }
    return source;
}

QString WebsiteSource::address() const
{
    return websiteAddressText(m_url);
}

QString WebsiteSource::label() const
{
    return m_title.isEmpty() ? m_url.host() : m_title;
}

JsonValue WebsiteSource::toJson() const
{
    return JsonValue::object({{QStringLiteral("url"), address()},
                              {QStringLiteral("title"), m_title},
                              {QStringLiteral("summary"), m_summary}});
}

WebsiteSource WebsiteSource::filledFrom(const WebsiteSource& earlier) const
{
    WebsiteSource filled = *this;
    if (filled.m_title.isEmpty())
        filled.m_title = earlier.m_title;
    if (filled.m_summary.isEmpty())
        filled.m_summary = earlier.m_summary;
    return filled;
}

} // namespace velk
