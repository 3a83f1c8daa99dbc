/*
 * Pins down how product addresses, stored findings, effort ranges and day topics behave at their
 * edges. An address first becomes a source and an id, and ProductFinding::restore depends on that:
 * a search page in place of a product page makes it refuse the whole JSON value. What restore
 * accepts is normalized once, so toJson followed by restore must give an equal finding. The tests
 * share no state and can run in any order.
 */
#include "core/text/text_measures.h"
#include "discovery_fixtures.h"
#include "features/product_discovery/domain/discovery_topic.h"
#include "features/product_discovery/domain/product_finding.h"
#include "features/product_discovery/domain/product_source.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace velk;
using namespace velk::test;

namespace {

TEST(ProductSource, IdentifiesDirectProductPagesOnly)
{
    struct Case {
        const char* url;
        std::optional<ProductSource> source;
        const char* id;
    };
    // An empty source means the address must be refused. Dot segments are refused plain and
    // percent-encoded, yet a segment that merely starts with dots, as in ..x, passes. Port 443 may
    // be written out, while 8443 is refused. GitHub and Microsoft Store ids come back in lower
    // case, so Owner/Repo.js gives owner/repo.js; the AppGallery id keeps its capital C, and c123
    // is refused. Package names need a dot, so notes and app fail, and a repeated id parameter is
    // refused instead of one being picked.
    const Case cases[] = {
        {"https://user@github.com/owner/repo", {}, ""},
        {"https://@github.com/owner/repo", {}, ""},
        {"https://:@github.com/owner/repo", {}, ""},
        {"https://github.com/owner/repo/../../../evil", {}, ""},
        {"https://github.com/owner/repo/./issues", {}, ""},
        {"https://github.com/owner/repo/%2E%2E/%2e%2e/evil", {}, ""},
        {"https://github.com/owner/repo/.%2E/x", {}, ""},
        {"https://github.com/owner/repo/..x/y", ProductSource::github, "owner/repo"},
        {"https://apps.apple.com/app/id123456/../../search", {}, ""},
        {"https://f-droid.org/packages/net.example.tally/..", {}, ""},
        {"https://github.com:443/owner/repo", ProductSource::github, "owner/repo"},
        {"https://github.com/Owner/Repo.js/issues", ProductSource::github, "owner/repo.js"},
        {"https://github.com/orgs/example", {}, ""},
        {"https://github.com/owner%2Frepo", {}, ""},
        {"https://github.com/owner", {}, ""},
        {"https://play.google.com/store/apps/details?hl=de&id=org.example.notes", ProductSource::googlePlay,
         "org.example.notes"},
        {"https://play.google.com/store/apps/details?id=notes", {}, ""},
        {"https://play.google.com/store/apps/details/?id=org.example.notes", {}, ""},
        {"https://apps.apple.com/app/idABC", {}, ""},
        {"https://apps.apple.com/de/app/tally/id123456", ProductSource::appStore, "id123456"},
        {"https://app.mi.com/details?id=net.example.timer", ProductSource::xiaomi, "net.example.timer"},
        {"https://app.mi.com/details?id=net.example.timer&id=net.example.other", {}, ""},
        {"https://appgallery.huawei.com/app/c123", {}, ""},
        {"https://appgallery.huawei.com/app/C123/", ProductSource::appGallery, "C123"},
        {"https://apps.microsoft.com/detail/9ABCDEFGHIJK", ProductSource::microsoftStore, "9abcdefghijk"},
        {"https://apps.microsoft.com/detail/tally/9ABCDEFGHIJK", ProductSource::microsoftStore,
         "9abcdefghijk"},
        {"https://apps.microsoft.com/detail/ABCDEFGHIJK", {}, ""},
        {"https://f-droid.org/packages/net.example.tally", ProductSource::fDroid, "net.example.tally"},
        {"https://f-droid.org/de/packages/net.example.tally/", ProductSource::fDroid, "net.example.tally"},
        {"https://f-droid.org/pt-BR/packages/net.example.tally", ProductSource::fDroid, "net.example.tally"},
        {"https://f-droid.org/DE/packages/net.example.tally", {}, ""},
        {"https://f-droid.org/en/packages/app", {}, ""},
        {"http://f-droid.org/packages/net.example.tally", {}, ""},
        {"https://f-droid.org:8443/packages/net.example.tally", {}, ""},
        {"https://www.f-droid.org/packages/net.example.tally", {}, ""},
    };
    for (const Case& c : cases) {
        const auto identity = identifyProductSource(QUrl(QString::fromUtf8(c.url)));
        if (!c.source) {
            EXPECT_EQ(identity, std::nullopt) << c.url;
            continue;
        }
        ASSERT_TRUE(identity) << c.url;
        EXPECT_EQ(identity->source, *c.source) << c.url;
        EXPECT_EQ(identity->id, QString::fromUtf8(c.id)) << c.url;
    }
}

TEST(ProductSource, TableOfTheSevenSources)
{
    // The labels are gathered in the order of allProductSources, so the comparison fixes the order
    // of the primary sources as well as their choice.
    QStringList primary;
    QSet<QString> hosts;
    for (ProductSource source : allProductSources) {
        if (productSourcePrimary(source))
            primary.append(productSourceLabel(source));
        hosts.insert(productSourceHost(source));
    }
    EXPECT_EQ(primary, (QStringList{"Google Play", "GitHub", "Apple App Store"}));
    EXPECT_EQ(hosts.size(), 7);
    EXPECT_EQ(productSourceLabel(ProductSource::appGallery), QStringLiteral("Huawei AppGallery"));
}

TEST(ProductFinding, RestoreKeepsTheRules)
{
    const QString url = fdUrl("net.example.tally");
    const auto cut = ProductFinding::restore(findingJson(url, "recent", "2026-06-01T12:00:00Z"));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->published(), QDate(2026, 6, 1));

    // What an unreadable date does depends on the signal: a useful finding survives without a
    // date, while the same text makes a recent finding fail in the table below.
    const auto useful = ProductFinding::restore(findingJson(url, "useful", "soon"));
    ASSERT_TRUE(useful);
    EXPECT_EQ(useful->published(), std::nullopt);

    struct Case {
        const char* why;
        JsonValue value;
    };
    // Names are matched exactly, so Useful and Calculator fail for their capital letters alone. A
    // title of blanks is refused, and so is a valid object that comes wrapped in an array.
    const Case refused[] = {
        {"recent without a date", findingJson(url, "recent", "soon")},
        {"impossible date", findingJson(url, "recent", "2026-02-30")},
        {"unknown tool", findingJson(url, "useful", {}, "Calculator")},
        {"target not a text", findingJson(url, "useful", {}, 3)},
        {"unknown signal", findingJson(url, "Useful")},
        {"unknown effort", withMember(findingJson(url), "effort", "tiny")},
        {"blank title", withMember(findingJson(url), "title", " \t ")},
        {"title not a text", withMember(findingJson(url), "title", 12)},
        {"search page", findingJson("https://play.google.com/store/search?q=tally")},
        {"not an object", JsonValue::array({findingJson(url)})},
    };
    for (const Case& c : refused)
        EXPECT_EQ(ProductFinding::restore(c.value), std::nullopt) << c.why;

    const auto known = ProductFinding::restore(findingJson(url, "useful", {}, "worldClock"));
    ASSERT_TRUE(known);
    EXPECT_EQ(known->target(), DashboardTool::worldClock);
}

TEST(ProductFinding, RestoreCleansAndCutsTexts)
{
    // The address loses its #reviews part. In the proposal, CR LF and a lone CR each become one
    // line feed, the two control characters vanish and the outer blanks go, which leaves three
    // lines: a, b and c d.
    const auto finding = ProductFinding::restore(withMember(
        withMember(findingJson(ghUrl("owner/repo#reviews")), "proposal", "  a\r\nb\rc\x01\x7f d  "), "title",
        QString(130, u'x')));
    ASSERT_TRUE(finding);
    EXPECT_EQ(finding->urlText(), QStringLiteral("https://github.com/owner/repo"));
    EXPECT_EQ(finding->url().fragment(), QString());
    EXPECT_EQ(finding->proposal(), QStringLiteral("a\nb\nc d"));
    EXPECT_EQ(finding->title().size(), 120);
    // A tab and a line feed are kept inside; only the ends are trimmed.
    const auto tabbed =
        ProductFinding::restore(withMember(findingJson(ghUrl("owner/repo")), "problem", "\tone\ttwo\n"));
    ASSERT_TRUE(tabbed);
    EXPECT_EQ(tabbed->problem(), QStringLiteral("one\ttwo"));
    // A cut that ends on a space is trimmed too, so the stored finding reads back to itself.
    const auto spaced = ProductFinding::restore(
        withMember(findingJson(ghUrl("owner/repo")), "title", QString(119, u'x') + QStringLiteral(" tail")));
    ASSERT_TRUE(spaced);
    // The input has 119 + 5 = 124 characters. Cutting at 120 leaves the letters and one space, and
    // trimming after the cut leaves 119.
    EXPECT_EQ(spaced->title(), QString(119, u'x'));
    EXPECT_EQ(ProductFinding::restore(spaced->toJson()), spaced);
}

TEST(ProductFinding, RefusesAddressesThatWouldNotReadBack)
{
    // 400 "é" are 400 code points as given, 2400 characters once stored percent-encoded.
    const QString longPath = ghUrl("owner/repo/") + QString(400, QChar(0xe9));
    // The length that counts is that of the stored form. One é becomes %C3%A9, six characters, so
    // 400 of them go past 2048, while the 300 below take 1800 and fit together with the short
    // prefix.
    EXPECT_EQ(ProductFinding::restore(findingJson(longPath)), std::nullopt);
    const QString fits = ghUrl("owner/repo/") + QString(300, QChar(0xe9));
    const auto kept = ProductFinding::restore(findingJson(fits));
    ASSERT_TRUE(kept);
    EXPECT_LE(codePointCount(kept->urlText()), 2048);
    // Restoring the stored text must change nothing, so its percent signs must not be encoded a
    // second time.
    EXPECT_EQ(ProductFinding::restore(findingJson(kept->urlText()))->urlText(), kept->urlText());
    EXPECT_EQ(ProductFinding::restore(findingJson("https://github.com/owner/re po")), std::nullopt);
}

TEST(ProductFinding, JsonReadsBackTheSame)
{
    const auto finding =
        ProductFinding::restore(findingJson(gpUrl("org.example.notes"), "recent", "2026-05-30", "notes"));
    ASSERT_TRUE(finding);
    const JsonValue json = finding->toJson();
    EXPECT_EQ(json.keys(),
              (std::vector<QString>{"url", "title", "signal", "evidence", "problem", "interaction",
                                    "highlight", "proposal", "acceptance", "effort", "target", "published"}));
    EXPECT_EQ(json["published"].asString(), QStringLiteral("2026-05-30"));
    EXPECT_EQ(json["target"].asString(), QStringLiteral("notes"));
    EXPECT_EQ(ProductFinding::restore(json), finding);
}

TEST(ProductFinding, EffortRangesChain)
{
    // Each size starts where the one before it ends: tokens run 5000, 20000, 65000, 200000 and
    // minutes 15, 45, 180, 720. An inner bound therefore belongs to two sizes and has to change in
    // both.
    EXPECT_EQ(changeEffortTokens(ChangeEffort::large), (std::pair{65000, 200000}));
    EXPECT_EQ(changeEffortMinutes(ChangeEffort::large), (std::pair{180, 720}));
    EXPECT_EQ(changeEffortTokens(ChangeEffort::small).second, changeEffortTokens(ChangeEffort::medium).first);
    EXPECT_EQ(changeEffortMinutes(ChangeEffort::medium).second,
              changeEffortMinutes(ChangeEffort::large).first);
}

TEST(DiscoveryDay, WritesAndReadsOnlyTheExactForm)
{
    EXPECT_EQ(discoveryDay(QDate(812, 3, 4)), QStringLiteral("0812-03-04"));
    EXPECT_EQ(parseDiscoveryDay(u"2026-03-04"), QDate(2026, 3, 4));
    // Each text misses the form in its own way: a month of one digit, a day that does not exist, a
    // trailing line feed, a year of two digits, and full-width digits.
    for (const char16_t* text :
         {u"2026-3-04", u"2026-02-30", u"2026-03-04\n", u"26-03-04", u"２０２６-03-04"})
        EXPECT_EQ(parseDiscoveryDay(text), std::nullopt);
}

TEST(DiscoveryTopic, FixedPerDateAndVaried)
{
    const QDate day(2026, 3, 5);
    EXPECT_EQ(discoveryTopic(day), discoveryTopic(QDate(2026, 3, 5)));
    QSet<int> seen;
    // The loop covers 400 days, from 200 before the given day to 199 after it. The prompt in
    // ResearchQuery names 20 tool ids, so two may stay unseen before the check fails.
    for (int i = -200; i < 200; ++i)
        seen.insert(int(discoveryTopic(day.addDays(i))));
    // Before 2000 too; over 400 days nearly every tool comes up.
    EXPECT_GE(seen.size(), 18);
    EXPECT_EQ(discoveryTopicName(std::nullopt), QStringLiteral("new_apps"));
    EXPECT_EQ(discoveryTopicName(DashboardTool::json), QStringLiteral("json"));
}

} // namespace
