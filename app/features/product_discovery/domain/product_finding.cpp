/*
 * Turns loosely typed JSON, from a model's answer or from storage, into findings that keep a fixed
 * set of rules, and writes them back out. An item goes through restore, which checks the address,
 * recognises the product page, cleans the texts and decodes the remaining members, and gives up on
 * the whole item at the first failure. fromResearch runs restore over a list and then applies what
 * a single item cannot answer for: citation, date window, duplicates and quotas per source. toJson
 * writes the same keys that restore reads, so both have to change together.
 */
#include "features/product_discovery/domain/product_finding.h"

#include "core/text/text_measures.h"
#include "features/web_directory/domain/website_source.h"
#include "features/web_directory/domain/website_uri.h"

#include <QRegularExpression>
#include <QSet>

#include <array>
#include <iterator>

namespace velk {

namespace {

// Indexed by the enum's value, so the order must follow the member order in the header. toJson
// writes these words and restore matches them: renaming one makes findings stored with the old
// word unreadable.
const char* const productSignalNames[] = {"recent", "useful"};
const char* const changeEffortNames[] = {"small", "medium", "large"};
// The asserts name the enums' last members. A member appended later has to be named here instead,
// and the literal bounds 2 and 3 in the lookups by name have to grow with the tables.
static_assert(std::size(productSignalNames) == std::size_t(ProductSignal::useful) + 1);
static_assert(std::size(changeEffortNames) == std::size_t(ChangeEffort::large) + 1);

// The control characters a development task refuses: everything below U+0020 but tab and line
// feed, and DEL.
bool findingForbiddenControl(char16_t c)
{
    return (c < 0x20 && c != u'\t' && c != u'\n') || c == 0x7f;
}

// A model's text as a task can carry it: CR LF and a lone CR become LF, other refused controls
// go. Left in, they would make a task that our own decoder refuses, so it could never be sent.
QString findingCleanText(const QString& text)
{
    QString clean;
    clean.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // CR is tested before the refused controls because it is one of them and would be dropped.
        // "a\r\nb" becomes "a\nb", as the index skips the LF of the pair, while "a\r\rb" keeps two
        // breaks.
        if (c == u'\r') {
            clean.append(QLatin1Char('\n'));
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else if (!findingForbiddenControl(c)) {
            clean.append(QChar(c));
        }
    }
    return clean;
}

// A member as a text: cleaned, trimmed and cut to the limit; anything but a string is empty.
// The cut is trimmed again: ending on a space, it would read back shorter than it was stored.
QString findingText(const JsonValue& object, const char* key, qsizetype limit)
{
    const std::optional<QString> text = object[key].asString();
    if (!text)
        return {};
    const QString clean = findingCleanText(*text);
    // Cleaning comes before trimming, since a dropped control can expose a space at the edge, and
    // trimming before the cut, so that leading blanks do not use up the limit.
    return trimWhiteSpace(leftCodePoints(trimWhiteSpace(clean), limit)).toString();
}

// The address as it will be stored; none unless it reads back to itself within the limit.
std::optional<QUrl> findingUrl(const JsonValue& object)
{
    const std::optional<QString> raw = object["url"].asString();
    if (!raw)
        return std::nullopt;
    // An overlong raw text is cut, not refused; only the printed form is refused for its length
    // below.
    const QString text = leftCodePoints(trimWhiteSpace(*raw), ProductFinding::maxUrlCodePoints);
    const std::optional<QUrl> parsed = websiteUri(text);
    if (!parsed)
        return std::nullopt;
    // fromResearch strips the fragment from the cited addresses too, so both sides compare alike.
    const QUrl url = parsed->adjusted(QUrl::RemoveFragment);
    const QString stored = websiteAddressText(url);
    // Printed, the address can outgrow the limit ("é" becomes "%C3%A9"), and Qt reads some odd
    // addresses differently a second time; a task made from either could not be read back.
    if (codePointCount(stored) > ProductFinding::maxUrlCodePoints)
        return std::nullopt;
    const std::optional<QUrl> again = websiteUri(stored);
    // Both forms have to survive: fromResearch looks up the QUrl, while operator== and toJson work
    // on the text.
    if (!again || again->adjusted(QUrl::RemoveFragment) != url || websiteAddressText(*again) != stored)
        return std::nullopt;
    return url;
}

} // namespace

QString productSignalName(ProductSignal signal)
{
    return QString::fromLatin1(productSignalNames[int(signal)]);
}

// Exact and case-sensitive: "Recent" or " recent" finds nothing, and restore then rejects the
// item.
std::optional<ProductSignal> productSignalFromName(const QString& name)
{
    for (int i = 0; i < 2; ++i)
        if (name == QLatin1String(productSignalNames[i]))
            return ProductSignal(i);
    return std::nullopt;
}

QString changeEffortName(ChangeEffort effort)
{
    return QString::fromLatin1(changeEffortNames[int(effort)]);
}

std::optional<ChangeEffort> changeEffortFromName(const QString& name)
{
    for (int i = 0; i < 3; ++i)
        if (name == QLatin1String(changeEffortNames[i]))
            return ChangeEffort(i);
    return std::nullopt;
}

std::pair<int, int> changeEffortTokens(ChangeEffort effort)
{
    // There is no default label, so a compiler that checks switches can report a member added
    // without a range. The shared bounds 20000 and 65000 each stand in two places and have to be
    // edited together.
    switch (effort) {
    case ChangeEffort::small:
        return {5000, 20000};
    case ChangeEffort::medium:
        return {20000, 65000};
    case ChangeEffort::large:
        break;
    }
    return {65000, 200000};
}

std::pair<int, int> changeEffortMinutes(ChangeEffort effort)
{
    switch (effort) {
    case ChangeEffort::small:
        return {15, 45};
    case ChangeEffort::medium:
        return {45, 180};
    case ChangeEffort::large:
        break;
    }
    return {180, 720};
}

QString discoveryDay(QDate date)
{
    // The widths are minimums: 7 March 2024 gives "2024-03-07", but a year above 9999 takes five
    // digits, which parseDiscoveryDay does not read back.
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

std::optional<QDate> parseDiscoveryDay(QStringView text)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("\\d{4}-\\d{2}-\\d{2}")));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    // The pattern has fixed the shape, so the offsets 0, 5 and 8 fall on year, month and day. An
    // impossible day such as "2024-02-30" gets this far and is refused by isValid.
    const QDate date(text.mid(0, 4).toInt(), text.mid(5, 2).toInt(), text.mid(8, 2).toInt());
    if (!date.isValid() || discoveryDay(date) != text)
        return std::nullopt;
    return date;
}

std::optional<ProductFinding> ProductFinding::restore(const JsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const std::optional<QUrl> url = findingUrl(value);
    if (!url)
        return std::nullopt;
    // The identity is worked out from the address and is not part of toJson, so a change to
    // identifyProductSource also decides which stored findings still load.
    const std::optional<ProductIdentity> identity = identifyProductSource(*url);
    if (!identity)
        return std::nullopt;

    ProductFinding finding;
    finding.m_url = *url;
    finding.m_urlText = websiteAddressText(*url);
    finding.m_identity = *identity;
    finding.m_title = findingText(value, "title", maxTitleCodePoints);
    finding.m_evidence = findingText(value, "evidence", maxTextCodePoints);
    finding.m_problem = findingText(value, "problem", maxTextCodePoints);
    finding.m_interaction = findingText(value, "interaction", maxInteractionCodePoints);
    finding.m_highlight = findingText(value, "highlight", maxTextCodePoints);
    finding.m_proposal = findingText(value, "proposal", maxTextCodePoints);
    finding.m_acceptance = findingText(value, "acceptance", maxTextCodePoints);
    // Tested after cleaning, so a text made only of spaces or refused controls counts as missing.
    for (const QString* text :
         {&finding.m_title, &finding.m_evidence, &finding.m_problem, &finding.m_interaction,
          &finding.m_highlight, &finding.m_proposal, &finding.m_acceptance})
        if (text->isEmpty())
            return std::nullopt;

    const std::optional<ProductSignal> signal =
        productSignalFromName(value["signal"].asString().value_or(QString()));
    if (!signal)
        return std::nullopt;
    finding.m_signal = *signal;
    // Ten is the length of "YYYY-MM-DD", so "2024-05-01T08:00" is cut to its day and accepted. An
    // unreadable day leaves a useful finding without one but rejects a recent one.
    finding.m_published = parseDiscoveryDay(findingText(value, "published", 10));
    if (finding.m_signal == ProductSignal::recent && !finding.m_published)
        return std::nullopt;
    const std::optional<ChangeEffort> effort =
        changeEffortFromName(value["effort"].asString().value_or(QString()));
    if (!effort)
        return std::nullopt;
    finding.m_effort = *effort;
    const JsonValue& target = value["target"];
    // Null stands for no target. Any other value must name a known tool; otherwise the item is
    // rejected and does not pass for one without a target.
    if (!target.isNull()) {
        finding.m_target = toolFromId(target);
        if (!finding.m_target)
            return std::nullopt;
    }
    return finding;
}

QList<ProductFinding> ProductFinding::fromResearch(const JsonValue& decoded,
                                                   const QList<WebsiteSource>& cited, QDate today,
                                                   bool newOnly)
{
    if (!decoded.isArray())
        return {};
    QSet<QUrl> citedUrls;
    for (const WebsiteSource& source : cited)
        citedUrls.insert(source.url().adjusted(QUrl::RemoveFragment));
    // Both ends count: with today 2024-05-31 the earliest day accepted is 2024-05-01.
    const QDate earliest = today.addDays(-30);

    QList<ProductFinding> first;
    QList<ProductFinding> second;
    std::array<int, allProductSources.size()> perSource{};
    QSet<QString> products;
    const qsizetype count = std::min<qsizetype>(decoded.size(), researchItemLimit);
    // Items are taken in answer order, so of two entries for one product the first to pass wins.
    // Quota and product are recorded only after the last test, so a rejected item uses up neither.
    for (qsizetype i = 0; i < count; ++i) {
        const std::optional<ProductFinding> finding = restore(decoded.at(i));
        if (!finding)
            continue;
        if (newOnly && finding->target())
            continue;
        const ProductSource source = finding->identity().source;
        if (perSource[int(source)] >= 2)
            continue;
        if (!citedUrls.contains(finding->url()))
            continue;
        // restore guarantees a day for recent findings, which is what allows the dereference.
        // Useful findings are not held to the window.
        if (finding->signal() == ProductSignal::recent &&
            (*finding->published() < earliest || *finding->published() > today))
            continue;
        // The source name keeps apart equal package ids from two stores, while different pages of
        // one GitHub repository share a key.
        const QString product = productSourceName(source) + u' ' + finding->identity().id;
        if (products.contains(product))
            continue;
        // The increment yields the old count: 0 sends the finding to `first`, 1 to `second`. Two
        // Google Play items A and B followed by a GitHub item C come out as A, C, B.
        products.insert(product);
        (perSource[int(source)]++ == 0 ? first : second).append(*finding);
    }
    // With seven sources `first` holds at most seven findings, so the cut at eight falls only on
    // second ones.
    return (first + second).mid(0, researchFindingLimit);
}

JsonValue ProductFinding::toJson() const
{
    // An absent target or day is written as null, which restore reads back as absent.
    return JsonValue::object({
        {QStringLiteral("url"), m_urlText},
        {QStringLiteral("title"), m_title},
        {QStringLiteral("signal"), productSignalName(m_signal)},
        {QStringLiteral("evidence"), m_evidence},
        {QStringLiteral("problem"), m_problem},
        {QStringLiteral("interaction"), m_interaction},
        {QStringLiteral("highlight"), m_highlight},
        {QStringLiteral("proposal"), m_proposal},
        {QStringLiteral("acceptance"), m_acceptance},
        {QStringLiteral("effort"), changeEffortName(m_effort)},
        {QStringLiteral("target"), m_target ? JsonValue(toolName(*m_target)) : JsonValue()},
        {QStringLiteral("published"), m_published ? JsonValue(discoveryDay(*m_published)) : JsonValue()},
    });
}

bool operator==(const ProductFinding& a, const ProductFinding& b)
{
    // m_url and m_identity are left out because they follow from the text: findingUrl accepts only
    // an address that its printed form parses back to.
    return a.m_urlText == b.m_urlText && a.m_title == b.m_title && a.m_evidence == b.m_evidence &&
           a.m_problem == b.m_problem && a.m_interaction == b.m_interaction &&
           a.m_highlight == b.m_highlight && a.m_proposal == b.m_proposal &&
           a.m_acceptance == b.m_acceptance && a.m_signal == b.m_signal && a.m_effort == b.m_effort &&
           a.m_target == b.m_target && a.m_published == b.m_published;
}

} // namespace velk
