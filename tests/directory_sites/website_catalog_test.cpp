/*
 * Pins down the built-in website catalogue and its categories, so that a change to the data shows
 * up here. The tests walk the whole list from websiteCatalog() and pick single entries by id
 * through websiteCatalogEntry(). They check order and unique ids, then complete entries and
 * addresses, then feeds and links, and last how categories turn into names and labels. Nothing is
 * modified or carried from one test to the next, so they can run in any order.
 */
#include "features/web_directory/domain/website_catalog.h"
#include "features/web_directory/domain/website_uri.h"
#include "l10n/app_localizations.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace velk;

TEST(WebsiteCatalog, HoldsTheHundredAndTwoEntriesInOrder)
{
    const QList<Website>& catalog = websiteCatalog();
    // Fatal on a mismatch, because the code below takes front() and indexes up to 101, which needs
    // a list of this length.
    ASSERT_EQ(catalog.size(), 102);
    QSet<QString> ids;
    for (const Website& site : catalog)
        ids.insert(site.id);
    // A set keeps one copy of equal ids, so it reaches 102 only when no two entries share an id.
    EXPECT_EQ(ids.size(), 102);

    // A few fixed points of the order.
    const struct {
        // Counted from 0, so 101 is the last entry. Inserting a site ahead of a fixed point shifts
        // it, and its row here has to move along.
        int index;
        const char* id;
    } order[] = {{0, "google"},  {1, "youtube"},  {37, "bbc"},     {38, "chinanews"},
                 {44, "claude"}, {88, "booking"}, {90, "chatgpt"}, {101, "photopea"}};
    for (const auto& o : order)
        EXPECT_EQ(catalog[o.index].id, QString::fromUtf8(o.id)) << o.index;

    const Website& first = catalog.front();
    EXPECT_EQ(first.notes, QStringLiteral("Search the web for pages, images and news."));
    EXPECT_EQ(first.notesZh, QStringLiteral("网页、图片和新闻搜索。"));
    EXPECT_EQ(first.aliases, QStringList{QStringLiteral("谷歌")});
    EXPECT_EQ(catalog[10].aliases, (QStringList{QStringLiteral("维基百科"), QStringLiteral("維基百科")}));
}

TEST(WebsiteCatalog, EveryEntryIsCompleteAndEveryAddressIsHttps)
{
    for (const Website& site : websiteCatalog()) {
        SCOPED_TRACE(site.id.toStdString());
        ASSERT_TRUE(site.category.has_value());
        // No site itself sits under releases or reading, yet feeds may be filed there: google is a
        // search site whose feed goes to releases.
        EXPECT_NE(*site.category, WebsiteCategory::releases);
        EXPECT_NE(*site.category, WebsiteCategory::reading);
        EXPECT_FALSE(site.name.trimmed().isEmpty());
        EXPECT_FALSE(site.notes.isEmpty());
        ASSERT_TRUE(site.notesZh.has_value());
        EXPECT_FALSE(site.notesZh->isEmpty());
        // The plain address is wrapped in an optional so that all four fit one list; the other
        // three may be absent and are then skipped.
        for (const std::optional<QString>& address :
             {std::optional<QString>(site.address), site.feedUrl, site.sourceUrl, site.helpUrl}) {
            if (!address)
                continue;
            const auto url = websiteUri(*address);
            ASSERT_TRUE(url.has_value()) << address->toStdString();
            EXPECT_EQ(url->scheme(), QStringLiteral("https"));
            // Parsing and writing back must give the same text, so an address has to be entered in
            // the exact form websiteAddressText() produces.
            EXPECT_EQ(websiteAddressText(*url), *address);
        }
        // A feed category without a feed fails. The reverse is allowed, as bbc shows in the next
        // test.
        EXPECT_EQ(site.feedCategory.has_value() && !site.feedUrl.has_value(), false);
        EXPECT_FALSE(site.uri().isEmpty());
    }
}

TEST(WebsiteCatalog, FourteenFeedsFiledWhereTheyBelong)
{
    const struct {
        const char* id;
        WebsiteCategory filed;
    } feeds[] = {
        {"google", WebsiteCategory::releases},       {"apple", WebsiteCategory::releases},
        {"microsoft", WebsiteCategory::utilities},   {"bbc", WebsiteCategory::news},
        {"chinanews", WebsiteCategory::news},        {"chinanews-finance", WebsiteCategory::finance},
        {"bbc-business", WebsiteCategory::finance},  {"verge", WebsiteCategory::news},
        {"sspai", WebsiteCategory::reading},         {"ruanyifeng", WebsiteCategory::reading},
        {"stackoverflow", WebsiteCategory::reading}, {"cloudflare", WebsiteCategory::releases},
        {"chatgpt", WebsiteCategory::releases},      {"github", WebsiteCategory::releases},
    };
    int withFeed = 0;
    for (const Website& site : websiteCatalog())
        withFeed += site.feedUrl.has_value();
    // The table holds fourteen different ids and each must have a feed, so with this count it
    // names every feed. A new feed needs a new row as well as a higher count.
    EXPECT_EQ(withFeed, 14);
    for (const auto& f : feeds) {
        SCOPED_TRACE(f.id);
        const Website* site = websiteCatalogEntry(QString::fromUtf8(f.id));
        ASSERT_NE(site, nullptr);
        EXPECT_TRUE(site->feedUrl.has_value());
        // The filed category exists even where feedCategory is empty: bbc sets none and still
        // lands in news. Where it is set it wins over the site's own, so google gives releases and
        // not search.
        EXPECT_EQ(site->filedFeedCategory(), f.filed);
    }
    const Website* bbc = websiteCatalogEntry(u"bbc");
    EXPECT_FALSE(bbc->feedCategory.has_value());
    const Website* google = websiteCatalogEntry(u"google");
    EXPECT_EQ(google->category, WebsiteCategory::search);
    EXPECT_EQ(google->feedCategory, WebsiteCategory::releases);
}

TEST(WebsiteCatalog, LinksAndTheOneRegionNote)
{
    int regions = 0;
    for (const Website& site : websiteCatalog())
        regions += site.region.has_value();
    EXPECT_EQ(regions, 1);
    const Website* chatgpt = websiteCatalogEntry(u"chatgpt");
    // With the count of one above, this makes chatgpt the only entry with a region.
    EXPECT_TRUE(chatgpt->sourceUrl && chatgpt->helpUrl && chatgpt->region);
    for (const char16_t* id : {u"deepseek", u"github", u"notion"}) {
        const Website* site = websiteCatalogEntry(id);
        EXPECT_TRUE(site->helpUrl.has_value());
        EXPECT_EQ(site->officialSourceAddress(), *site->helpUrl);
    }
    for (const char16_t* id : {u"squoosh", u"chinanews", u"chinanews-finance"})
        EXPECT_TRUE(websiteCatalogEntry(id)->sourceUrl.has_value());
    EXPECT_EQ(websiteCatalogEntry(u"youtube")->officialSourceAddress(),
              QStringLiteral("https://www.youtube.com/"));
    // An unknown id gives a null pointer, so a caller with an id from elsewhere must test the
    // result before using it.
    EXPECT_EQ(websiteCatalogEntry(u"nothing"), nullptr);
}

TEST(WebsiteCategory, LabelsNamesAndOrder)
{
    const AppLocalizations en = englishLocalizations();
    const struct {
        WebsiteCategory category;
        const char* name;
        const char* label;
    } cases[] = {
        {WebsiteCategory::ai, "ai", "AI"},
        {WebsiteCategory::productivity, "productivity", "Productivity"},
        {WebsiteCategory::utilities, "utilities", "Online tools"},
        {WebsiteCategory::search, "search", "Search & reference"},
        {WebsiteCategory::releases, "releases", "Technology releases"},
        {WebsiteCategory::travel, "travel", "Maps & travel"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(websiteCategoryName(c.category), QString::fromUtf8(c.name));
        // The name has to convert back to the same category, while the label depends on the
        // localisation passed in.
        EXPECT_EQ(websiteCategoryFromName(QString::fromUtf8(c.name)), c.category);
        EXPECT_EQ(websiteCategoryLabel(c.category, en), QString::fromUtf8(c.label));
    }
    EXPECT_EQ(websiteCategories.size(), 15u);
    EXPECT_EQ(static_cast<int>(websiteCategories[9]), static_cast<int>(WebsiteCategory::finance));
    // Names match by exact case: "search" is accepted above, "Search" is not.
    EXPECT_FALSE(websiteCategoryFromName(u"Search").has_value());
}
