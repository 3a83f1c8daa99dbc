/*
 * Checks which picture a website icon shows and what stands in when there is none.
 * WebsiteFavicon::iconNameFor() maps a site to an image name by its host, and the widget shows
 * that image once it has been decoded from the current folder. The folder and the image cache are
 * static and so shared by all icons, which is why the fixture sets and clears them around the
 * tests. A test therefore chooses its folder first, then builds the icon, then waits with
 * settled() before it expects an image.
 */
#include "features/web_directory/domain/website_catalog.h"
#include "features/web_directory/presentation/website_favicon.h"
#include "support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velk;
using namespace velk::test;

namespace {

Website faviconCustomSite(const char* address)
{
    // The result is dereferenced unchecked, so pass only addresses that restore() accepts.
    return *Website::restore(
        JsonValue::object({{"id", "c"}, {"name", "Mine"}, {"address", address}, {"notes", ""}}));
}

// Points the icons at a folder and waits until the named image has been decoded (or found missing).
class FaviconTest : public ::testing::Test {
protected:
    void useFolder(const QString& folder)
    {
        // The cache is cleared after the switch, so that an image or a miss remembered from the
        // former folder cannot answer for the new one.
        WebsiteFavicon::setDirectory(folder);
        WebsiteFavicon::clearCache();
    }
    void TearDown() override
    {
        // Static state outlives the fixture, and TearDown() runs even after a fatal failure in the
        // test body, so the next test starts without this folder and its images.
        WebsiteFavicon::setDirectory(QString());
        WebsiteFavicon::clearCache();
    }
    static bool settled(const WebsiteFavicon& icon, const QString& name)
    {
        // Only a signal sent after connecting is seen, so call this right after building the icon,
        // before events run. Signals for other images are ignored, and a missing image is reported
        // too.
        bool done = false;
        const QMetaObject::Connection connection = QObject::connect(
            &velk::detail::WebsiteIconImages::instance(), &velk::detail::WebsiteIconImages::decoded, &icon,
            [&done, name](const QString& decoded) { done = done || decoded == name; });
        const bool arrived = waitUntil([&] { return done; });
        // The lambda writes to a local variable by reference, so it must be disconnected before
        // this function returns, also when the wait ran out.
        QObject::disconnect(connection);
        return arrived;
    }
};

} // namespace

TEST_F(FaviconTest, TheTableCoversTwentyOneHostsOfCatalogueEntriesAndEveryImageShips)
{
    QSet<QString> names;
    for (const Website& site : websiteCatalog()) {
        const std::optional<QString> name = WebsiteFavicon::iconNameFor(site);
        if (!name)
            continue;
        names.insert(*name);
        // The name is the id of the catalogue entry on that host.
        const Website* owner = websiteCatalogEntry(*name);
        ASSERT_NE(owner, nullptr) << name->toStdString();
        // Entries that share a host share one image, so the owner may be another entry than the
        // site: chinanews-finance uses the image of chinanews.
        EXPECT_EQ(owner->uri().host(), site.uri().host());
    }
    EXPECT_EQ(names.size(), 21);
    for (const char* id :
         {"apple", "baidu",   "bilibili", "bing",        "cctv",     "chinanews", "cloudflare",
          "deepl", "douyin",  "github",   "google",      "ilovepdf", "microsoft", "msn",
          "sspai", "tinypng", "verge",    "xiaohongshu", "xinhua",   "zhihu"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(id))) << id;
    const QDir assets(QStringLiteral(VELK_SOURCE_DIR "/assets/directory"));
    for (const QString& name : names)
        EXPECT_TRUE(QFileInfo::exists(assets.filePath(name + QStringLiteral(".png")))) << name.toStdString();
    EXPECT_EQ(WebsiteFavicon::iconNameFor(*websiteCatalogEntry(u"chinanews-finance")),
              QStringLiteral("chinanews"));
}

TEST_F(FaviconTest, ShowsTheImageOfTheHostOrAFallback)
{
    useFolder(QStringLiteral(VELK_SOURCE_DIR "/assets/directory"));
    // Only the host decides, so a page deep inside a site still gets the site's image.
    WebsiteFavicon custom(faviconCustomSite("https://www.chinanews.com.cn/gn/2024/x.shtml"));
    EXPECT_EQ(WebsiteFavicon::iconNameFor(faviconCustomSite("https://www.chinanews.com.cn/a")),
              QStringLiteral("chinanews"));
    ASSERT_TRUE(settled(custom, QStringLiteral("chinanews")));
    EXPECT_EQ(custom.shown(), WebsiteFavicon::Shown::image);

    WebsiteFavicon unknownCustom(faviconCustomSite("https://example.com/"));
    // The two fallbacks differ by site: one added by the user has no category and shows
    // uncategorized, a catalogue entry shows genericSite.
    EXPECT_EQ(unknownCustom.shown(), WebsiteFavicon::Shown::uncategorized);
    WebsiteFavicon youtube(*websiteCatalogEntry(u"youtube"));
    EXPECT_EQ(youtube.shown(), WebsiteFavicon::Shown::genericSite);
    EXPECT_EQ(youtube.sizeHint(), QSize(24, 24));
}

TEST_F(FaviconTest, AMissingImageFallsBack)
{
    QTemporaryDir empty;
    useFolder(empty.path());
    WebsiteFavicon google(*websiteCatalogEntry(u"google"));
    // While it is being decoded the fallback stands in already.
    EXPECT_EQ(google.shown(), WebsiteFavicon::Shown::genericSite);
    // Waiting matters although the expected value stays the same: the check before covers the time
    // of decoding, the one after covers the failed result.
    ASSERT_TRUE(settled(google, QStringLiteral("google")));
    EXPECT_EQ(google.shown(), WebsiteFavicon::Shown::genericSite);
    WebsiteFavicon custom(faviconCustomSite("https://github.com/someone"));
    EXPECT_EQ(custom.shown(), WebsiteFavicon::Shown::uncategorized);
}
