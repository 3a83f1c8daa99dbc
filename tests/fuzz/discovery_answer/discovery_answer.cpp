// The reader of a research answer. Any text gives findings or ModelFailureError(invalidResponse),
// never anything else. The sources cited are every "url" the answer names, so accepted findings are
// reached; each one keeps the finding rules, reads back from its own JSON, and becomes a development
// task whose file decodes again.

#include "fuzz/fuzz_support.h"

#include "core/json/json_value.h"
#include "core/text/text_measures.h"
#include "features/ai/domain/model_failure.h"
#include "features/product_discovery/domain/development/development_task.h"
#include "features/product_discovery/domain/product_research_answer.h"
#include "features/web_directory/domain/website_source.h"

#include <QSet>

using namespace velk;

namespace {

// Reads each text as a research answer twice, with newOnly off and then on, and checks the
// findings that come back. The cited sources are taken from the same text, so an answer can cite
// its own addresses. The day is fixed rather than read from the clock, so an input gives the same
// recency window on every run. Short inputs also go whole to productResearchQuery, whose result is
// dropped.
const QDate discoveryAnswerToday(2026, 6, 30);

QList<WebsiteSource> discoveryAnswerCited(const QString& text)
{
    QList<WebsiteSource> cited;
    // The length is counted in UTF-16 units after trimming, though the text parsed is the
    // untrimmed one. An answer past 35000 units is not parsed here, which leaves it without cited
    // sources.
    const std::optional<JsonValue> value = JsonValue::parse(text.trimmed().size() > 35000 ? QString() : text);
    if (!value || !value->isArray())
        return cited;
    // An item whose url is not a string, or is refused by restore, is skipped without dropping the
    // others. Repeated addresses stay in the list.
    for (const JsonValue& item : value->values())
        if (const std::optional<QString> url = item["url"].asString())
            if (const std::optional<WebsiteSource> source = WebsiteSource::restore(*url))
                cited.append(*source);
    return cited;
}

bool discoveryAnswerCleanText(const QString& text, qsizetype limit)
{
    // Trimming can only shorten a text, so an equal size means no white space at either end.
    if (text.isEmpty() || codePointCount(text) > limit || trimWhiteSpace(text).size() != text.size())
        return false;
    // Tab and line feed are the only characters below 0x20 let through; a carriage return fails.
    for (QChar c : text)
        if ((c.unicode() < 0x20 && c != u'\t' && c != u'\n') || c.unicode() == 0x7f)
            return false;
    return true;
}

void discoveryAnswerCheck(const ProductFinding& finding, bool newOnly)
{
    fuzz::check(codePointCount(finding.urlText()) <= ProductFinding::maxUrlCodePoints,
                "an address over the limit");
    fuzz::check(identifyProductSource(finding.url()).has_value(), "an address no source recognises");
    fuzz::check(discoveryAnswerCleanText(finding.title(), ProductFinding::maxTitleCodePoints), "a bad title");
    for (const QString* text : {&finding.evidence(), &finding.problem(), &finding.highlight(),
                                &finding.proposal(), &finding.acceptance()})
        fuzz::check(discoveryAnswerCleanText(*text, ProductFinding::maxTextCodePoints), "a bad text");
    fuzz::check(discoveryAnswerCleanText(finding.interaction(), ProductFinding::maxInteractionCodePoints),
                "a bad interaction");
    fuzz::check(!newOnly || !finding.target(), "a target among new apps");
    if (finding.signal() == ProductSignal::recent) {
        fuzz::check(finding.published().has_value(), "a recent finding without a date");
        // Both ends count: with today at 2026-06-30, dates from 2026-05-31 to 2026-06-30 pass. The
        // check above comes first because published() is dereferenced here.
        fuzz::check(*finding.published() <= discoveryAnswerToday &&
                        *finding.published() >= discoveryAnswerToday.addDays(-30),
                    "a recent finding outside the window");
    }
    fuzz::check(ProductFinding::restore(finding.toJson()) == finding, "a finding that does not read back");
    const DevelopmentTask task(Instant::fromMicrosecondsSinceEpoch(1'770'000'000'000'123), finding.url(),
                               finding.title(), finding.proposal(), finding.acceptance(),
                               finding.target() ? std::optional<QString>(toolName(*finding.target()))
                                                : std::nullopt);
    fuzz::check(DevelopmentTask::decode(task.encode()).id() == task.id(), "a task that does not read back");
}

void discoveryAnswerRead(const QString& text)
{
    const QList<WebsiteSource> cited = discoveryAnswerCited(text);
    for (bool newOnly : {false, true}) {
        try {
            const QList<ProductFinding> findings =
                readProductResearchAnswer(text, cited, discoveryAnswerToday, newOnly);
            // An empty list is a failure too: an answer without usable findings has to end in the
            // exception.
            fuzz::check(!findings.isEmpty() && findings.size() <= ProductFinding::researchFindingLimit,
                        "a wrong number of findings");
            QSet<QString> products;
            QHash<int, int> perSource;
            for (const ProductFinding& finding : findings) {
                discoveryAnswerCheck(finding, newOnly);
                const ProductIdentity identity = finding.identity();
                // The source name is part of the key, so equal ids from two sources are not taken
                // for one product.
                fuzz::check(!products.contains(productSourceName(identity.source) + u' ' + identity.id),
                            "one product twice");
                products.insert(productSourceName(identity.source) + u' ' + identity.id);
                // A new key starts at 0 and is raised before the comparison: two findings give 1
                // and 2, a third gives 3 and fails.
                fuzz::check(++perSource[int(identity.source)] <= 2, "three findings of one source");
            }
        } catch (const ModelFailureError& error) {
            // Other exception types are not caught, so they leave the target and end the run as a
            // crash.
            fuzz::check(error.failure() == ModelFailure::invalidResponse, "another failure kind");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::forEachText(data, size, discoveryAnswerRead);
    if (size < 64)
        productResearchQuery(
            discoveryAnswerToday, std::nullopt,
            QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    return 0;
}
