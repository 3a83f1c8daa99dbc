/*
 * Checks how a model's answer turns into a short list of product findings, and what the research
 * prompt asks for. Items are restored, matched against the cited addresses and selected by source;
 * when nothing usable is left, readProductResearchAnswer throws. The read helper returns the
 * selected findings, and readFailure turns the exception into a value, so that accepted and
 * refused answers can stand in one table. Both pass the same fixed day, from which the window for
 * recent releases is measured.
 */
#include "discovery_fixtures.h"
#include "features/ai/domain/model_failure.h"
#include "features/product_discovery/domain/product_research_answer.h"

#include <gtest/gtest.h>

using namespace velk;
using namespace velk::test;

namespace {

const QDate today(2026, 6, 30);

std::optional<ModelFailure> readFailure(const QString& answer, const QStringList& cited, bool newOnly = false)
{
    // Only ModelFailureError is turned into a result. Another exception would pass through and
    // fail the test, and an empty return value means the answer was accepted.
    try {
        readProductResearchAnswer(answer, citedSources(cited), today, newOnly);
    } catch (const ModelFailureError& error) {
        return error.failure();
    }
    return std::nullopt;
}

QStringList urlsOf(const QList<ProductFinding>& findings)
{
    QStringList urls;
    for (const ProductFinding& finding : findings)
        urls.append(finding.urlText());
    return urls;
}

QList<ProductFinding> read(const JsonValue& items, const QStringList& cited, bool newOnly = false)
{
    return readProductResearchAnswer(items.toCompactString(), citedSources(cited), today, newOnly);
}

TEST(ResearchAnswer, SelectsCitedFindingsSourcesFirst)
{
    const QStringList gp{gpUrl("a.one"), gpUrl("a.two"), gpUrl("a.three")};
    const QString fd = fdUrl("b.one");
    const JsonValue items = JsonValue::array({findingJson(gp[0]), findingJson(gp[1]), findingJson(gp[2]),
                                              findingJson(fd), findingJson(fdUrl("not.cited"))});
    // Sources take turns: the first Google Play finding, the one from F-Droid, then the second
    // from Google Play. The third Google Play item goes although there is room, since a source
    // gives two at most, and not.cited goes because its address is not in the cited list.
    EXPECT_EQ(urlsOf(read(items, gp + QStringList{fd})), (QStringList{gp[0], fd, gp[1]}));
}

TEST(ResearchAnswer, DropsWhatTheRulesRefuse)
{
    const QString a = ghUrl("owner/tally");
    const QString sameProduct = ghUrl("Owner/Tally");
    const QString b = fdUrl("net.example.b");
    const QStringList cited{a, sameProduct, b};
    // Both spellings are cited, so a missing citation cannot explain the loss. They share the id
    // owner/tally after lower-casing, and the first one in the answer is kept.
    EXPECT_EQ(
        urlsOf(read(JsonValue::array({findingJson(a), findingJson(sameProduct), findingJson(b)}), cited)),
        (QStringList{a, b}));
    // New apps only: a finding that targets a tool goes.
    EXPECT_EQ(urlsOf(read(JsonValue::array({findingJson(a, "useful", {}, "calculator"), findingJson(b)}),
                          cited, true)),
              (QStringList{b}));
    EXPECT_EQ(read(JsonValue::array({findingJson(a, "useful", {}, "calculator")}), cited).size(), 1);
}

TEST(ResearchAnswer, RecentReleasesWithinThirtyDays)
{
    struct Case {
        const char* published;
        bool kept;
    };
    // Counted from 2026-06-30, 2026-05-31 is exactly 30 days back and still in, while 2026-05-30
    // is 31 days back and out. The day itself counts, a later one does not.
    const Case cases[] = {
        {"2026-05-31", true}, {"2026-05-30", false}, {"2026-06-30", true}, {"2026-07-01", false}};
    for (const Case& c : cases) {
        const QString url = fdUrl("net.example.recent");
        // The answer holds a single finding, so dropping it leaves nothing and shows up as a
        // failure.
        const auto failure =
            readFailure(JsonValue::array({findingJson(url, "recent", c.published)}).toCompactString(), {url});
        EXPECT_EQ(!failure, c.kept) << c.published;
    }
}

TEST(ResearchAnswer, FailsWithInvalidResponse)
{
    const QString url = fdUrl("net.example.tally");
    // 24 addresses that belong to no product source come before the only usable finding. Reading
    // stops after 24 items, so nothing usable is found although item 25 would pass.
    JsonValue lateValid = JsonValue::array();
    for (int i = 0; i < 24; ++i)
        lateValid.append(findingJson(QStringLiteral("https://example.com/%1").arg(i)));
    lateValid.append(findingJson(url));
    const QString fenced =
        QStringLiteral("```json\n") + JsonValue::array({findingJson(url)}).toCompactString() + "\n```";
    // The closing x keeps the spaces from being trimmed as padding, so they count toward the
    // length.
    const QString longAnswer =
        JsonValue::array({findingJson(url)}).toCompactString() + QString(35000, u' ') + u'x';

    struct Case {
        const char* why;
        QString answer;
        bool fails;
    };
    // A fence around the whole answer is taken off, with or without json after it, but text before
    // the fence makes the answer invalid. A lone object and an empty list fail as well: the answer
    // must be an array with at least one usable finding.
    const Case cases[] = {
        {"the 25th item is never read", lateValid.toCompactString(), true},
        {"a fenced block", fenced, false},
        {"bare fence", "```" + JsonValue::array({findingJson(url)}).toCompactString() + "```", false},
        {"text before the fence", "Here:\n" + fenced, true},
        {"an object", findingJson(url).toCompactString(), true},
        {"not JSON", "[{", true},
        {"empty list", "[]", true},
        {"over 35000 units", longAnswer, true},
    };
    for (const Case& c : cases) {
        const auto failure = readFailure(c.answer, {url});
        if (c.fails)
            EXPECT_EQ(failure, ModelFailure::invalidResponse) << c.why;
        else
            EXPECT_EQ(failure, std::nullopt) << c.why;
    }
    // Blank padding is trimmed before the length is counted.
    EXPECT_EQ(
        readFailure(QString(40000, u' ') + JsonValue::array({findingJson(url)}).toCompactString(), {url}),
        std::nullopt);
}

TEST(ResearchAnswer, AtMostEightFindings)
{
    JsonValue items = JsonValue::array();
    QStringList cited;
    for (const char* path : {"a/a", "a/b", "b/a", "b/b", "c/a", "c/b", "d/a", "d/b"}) {
        cited.append(ghUrl(QString::fromLatin1(path)));
    }
    const QStringList others{gpUrl("x.a"),
                             gpUrl("x.b"),
                             fdUrl("y.a"),
                             fdUrl("y.b"),
                             "https://app.mi.com/details?id=z.a",
                             "https://apps.microsoft.com/detail/9ABCDEFGHIJK",
                             "https://appgallery.huawei.com/app/C1",
                             "https://apps.apple.com/app/id1",
                             "https://apps.apple.com/app/id2"};
    for (const QString& url : cited + others)
        items.append(findingJson(url));
    // 17 findings from seven sources compete for eight places. One from each source fills seven,
    // and the last place goes to a second finding.
    const QList<ProductFinding> findings = read(items, cited + others);
    ASSERT_EQ(findings.size(), 8);
    // Two from GitHub at most, and every source's first comes before any second.
    EXPECT_EQ(findings[0].urlText(), cited[0]);
    EXPECT_EQ(findings[1].urlText(), others[0]);
}

TEST(ResearchQuery, ExactLines)
{
    const QString prompt = productResearchQuery(QDate(2026, 3, 5), std::nullopt, QStringLiteral("zh-Hant"));
    const QStringList lines = prompt.split(u'\n');
    // The prompt ends in a line feed, so split gives 32 written lines and an empty one at index
    // 32.
    ASSERT_EQ(lines.size(), 33);
    EXPECT_EQ(
        lines[0],
        QStringLiteral("Research small, focused utilities that solve a problem outside the existing Velk "
                       "tool list. Propose new standalone tools only and set every target to null."));
    EXPECT_EQ(lines[1], QStringLiteral("Research date: 2026-03-05."));
    EXPECT_EQ(lines[2],
              QStringLiteral("First try Google Play (play.google.com), GitHub (github.com), Apple App Store "
                             "(apps.apple.com). Include regional Apple App Store listings"));
    EXPECT_EQ(
        lines[22],
        QStringLiteral("Velk existing tool IDs: calculator, converter, countdown, notes, dice, "
                       "dateDifference, stopwatch, text, json, qr, checklist, randomDraw, compass, level, "
                       "fuel, worldClock, bluetoothFinder, zodiacDaily, dailyFortune, ichingDivination."));
    EXPECT_EQ(lines[26], QStringLiteral("Write human-readable fields in locale \"zh-Hant\"."));
    // The limit named here is the one the reader keeps to in AtMostEightFindings, so the two have
    // to change together.
    EXPECT_EQ(lines[27], QStringLiteral("Return only a JSON array, at most 8 findings total and"));
    EXPECT_EQ(lines[29],
              QString::fromUtf8("[{\"url\":\"https://…\",\"title\":\"…\",\"signal\":\"recent or useful\","
                                "\"published\":null,\"evidence\":\"…\","));
    EXPECT_EQ(lines[31], QString::fromUtf8(
                             "\"acceptance\":\"…\",\"effort\":\"small, medium or large\",\"target\":null}]"));
    EXPECT_EQ(lines[32], QString());

    const QString calculator =
        productResearchQuery(QDate(2026, 3, 5), DashboardTool::calculator, QStringLiteral("en"));
    EXPECT_EQ(calculator.section(u'\n', 0, 0),
              QStringLiteral(
                  "Research small, focused utilities related to \"calculator\". Use these related search "
                  "terms: math, arithmetic, scientific calculator, trigonometry, logarithm."));
}

} // namespace
