/*
 * Checks which addresses DashboardMapLauncher writes for a place and what it then does with a
 * UrlLauncher. address() is compared as text, while open() and openDefault() run to their end
 * through openNow() and are judged by their bool together with the URLs the launcher double has
 * recorded. The launcher is passed in by the test and read again afterwards, so one object carries
 * the state between call and check. Places come from mapPlace(), and the cases cover platforms,
 * labels, bad coordinates, refusals and the second try on the web map.
 */
#include "features/environment/domain/dashboard_location.h"
#include "features/toolbox/application/map_launcher.h"
#include "support/fake_url_launcher.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace velk::test {
namespace {

// Name and country stay null unless given, so a test can tell an absent label from an empty one.
// Fields not assigned here keep the defaults of DashboardLocation.
DashboardLocation mapPlace(double latitude, double longitude, std::optional<QString> name = std::nullopt,
                           std::optional<QString> country = std::nullopt)
{
    DashboardLocation place;
    place.latitude = latitude;
    place.longitude = longitude;
    place.name = std::move(name);
    place.country = std::move(country);
    return place;
}

// Refuses geo: addresses only, like a phone with no map application for them.
class NoGeoLauncher : public UrlLauncher {
public:
    QCoro::Task<bool> open(QUrl url) override
    {
        // Recorded before the answer is given, so a refused geo: address is in the list too. The
        // fallback test needs this to see both tries in order.
        opened.append(url);
        co_return url.scheme() != u"geo";
    }
    QList<QUrl> opened;
};

// Runs the task through runTask() and reads an outcome without a value as false. A task that has
// not finished by then also fails the test here.
bool openNow(QCoro::Task<bool> task)
{
    const auto outcome = runTask(std::move(task));
    EXPECT_TRUE(outcome.done);
    return outcome.value.value_or(false);
}

TEST(MapLauncher, WritesTheAddressOfEachTarget)
{
    FakeUrlLauncher launcher;
    // Two hosts of our own, so the table shows where each ends up: the first in the apple address,
    // the second in the google and web ones.
    const DashboardMapLauncher maps(launcher, {u"maps.example"_qs, u"web.example"_qs});
    // The space in the name shows up as %20 in the addresses that carry a label.
    const auto eiffel = mapPlace(48.8584, 2.2945, u"Tour Eiffel"_qs);
    struct Case {
        DashboardMapApp app;
        DevicePlatform platform;
        const char* address;
    };
    // The comma between the coordinates is written %2C inside a query value. Platforms differ in
    // small ways: amap changes its scheme between Android and iOS, baidu only the start of its src
    // value.
    const Case cases[] = {
        {DashboardMapApp::system, DevicePlatform::android, "geo:0,0?q=48.8584%2C2.2945"},
        {DashboardMapApp::amap, DevicePlatform::android,
         "androidamap://viewMap?sourceApplication=Velk&poiname=Tour%20Eiffel&lat=48.8584&lon=2.2945&dev=1"},
        {DashboardMapApp::amap, DevicePlatform::iOS,
         "iosamap://viewMap?sourceApplication=Velk&poiname=Tour%20Eiffel&lat=48.8584&lon=2.2945&dev=1"},
        {DashboardMapApp::baidu, DevicePlatform::iOS,
         "baidumap://map/marker?location=48.8584%2C2.2945&title=Tour%20Eiffel&content=Tour%20Eiffel"
         "&coord_type=wgs84&src=ios.sorvik.velk"},
        {DashboardMapApp::baidu, DevicePlatform::android,
         "baidumap://map/marker?location=48.8584%2C2.2945&title=Tour%20Eiffel&content=Tour%20Eiffel"
         "&coord_type=wgs84&src=andr.sorvik.velk"},
        {DashboardMapApp::apple, DevicePlatform::iOS,
         "https://maps.example/place?coordinate=48.8584%2C2.2945"},
        {DashboardMapApp::google, DevicePlatform::android,
         "https://web.example/maps/search/?api=1&query=48.8584%2C2.2945"},
        {DashboardMapApp::web, DevicePlatform::linuxDesktop,
         "https://web.example/maps/search/?api=1&query=48.8584%2C2.2945"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(maps.address(c.app, c.platform, eiffel), QString::fromLatin1(c.address)) << c.address;
        // One launcher serves all cases. Without clearing it, the count below would grow with each
        // round and constFirst() would keep returning the first case.
        launcher.opened.clear();
        EXPECT_TRUE(openNow(maps.open(c.app, c.platform, eiffel)));
        // Asserted, not just expected, because constFirst() on an empty list is invalid.
        ASSERT_EQ(launcher.opened.size(), 1);
        // QUrl folds the host to lower case ("viewmap"); everything else goes out as written.
        EXPECT_EQ(launcher.opened.constFirst().toEncoded().toLower(), QByteArray(c.address).toLower());
        // The check above ignores case, so the query is compared once more with its case kept. A
        // label sent as "tour%20eiffel" would pass there and fail here.
        EXPECT_EQ(launcher.opened.constFirst().query(QUrl::FullyEncoded),
                  QUrl::fromEncoded(c.address).query(QUrl::FullyEncoded));
    }
}

TEST(MapLauncher, WritesCoordinatesAndLabels)
{
    FakeUrlLauncher launcher;
    const DashboardMapLauncher maps(launcher);
    // Whole numbers keep one decimal: -12 becomes -12.0 and 0 becomes 0.0.
    EXPECT_EQ(maps.address(DashboardMapApp::system, DevicePlatform::android, mapPlace(-12, 0)),
              u"geo:0,0?q=-12.0%2C0.0"_qs);
    EXPECT_EQ(maps.address(DashboardMapApp::system, DevicePlatform::android, mapPlace(31.2304, 121.4737)),
              u"geo:0,0?q=31.2304%2C121.4737"_qs);

    // Labels are percent-encoded as UTF-8, three bytes for each of these two characters. The
    // closing & in the expected text shows that nothing follows the label in its field.
    const auto tokyo = mapPlace(35.6895, 139.6917, u"東京"_qs);
    EXPECT_TRUE(maps.address(DashboardMapApp::amap, DevicePlatform::android, tokyo)
                    .contains(u"poiname=%E6%9D%B1%E4%BA%AC&"_qs));
    EXPECT_TRUE(maps.address(DashboardMapApp::baidu, DevicePlatform::android, tokyo)
                    .contains(u"title=%E6%9D%B1%E4%BA%AC&content=%E6%9D%B1%E4%BA%AC&"_qs));

    // The label is the name, else the country, else the coordinates.
    EXPECT_EQ(mapLabel(mapPlace(46, 2, std::nullopt, u"France"_qs)), u"France"_qs);
    // An empty name counts as no name, so the country is used here too.
    EXPECT_EQ(mapLabel(mapPlace(46, 2, u""_qs, u"France"_qs)), u"France"_qs);
    const auto bare = mapPlace(10.5, 121);
    // The label itself has a plain comma; it turns into %2C only when it is written into an
    // address, as the next check shows.
    EXPECT_EQ(mapLabel(bare), u"10.5,121.0"_qs);
    EXPECT_TRUE(maps.address(DashboardMapApp::amap, DevicePlatform::android, bare)
                    .contains(u"poiname=10.5%2C121.0&lat=10.5&lon=121.0&"_qs));
}

TEST(MapLauncher, OffersTheTargetsOfEachPlatform)
{
    using enum DashboardMapApp;
    // QList compares element by element, so these checks fix the order of the targets as well as
    // the choice. On each platform web comes last.
    EXPECT_EQ(DashboardMapLauncher::apps(DevicePlatform::android), (QList{system, amap, baidu, google, web}));
    EXPECT_EQ(DashboardMapLauncher::apps(DevicePlatform::iOS), (QList{apple, amap, baidu, google, web}));
    EXPECT_EQ(DashboardMapLauncher::apps(DevicePlatform::macOS), (QList{apple, web}));
    EXPECT_EQ(DashboardMapLauncher::apps(DevicePlatform::linuxDesktop), QList{web});
    EXPECT_EQ(DashboardMapLauncher::apps(DevicePlatform::windows), QList{web});
    EXPECT_EQ(DashboardMapLauncher::apps(DevicePlatform::other), QList{web});
}

TEST(MapLauncher, LaunchesNothingForAnInvalidPlace)
{
    FakeUrlLauncher launcher;
    const DashboardMapLauncher maps(launcher);
    // Latitude 91 lies past the limit of 90, so each of these targets has to refuse the place.
    for (const auto app : {DashboardMapApp::system, DashboardMapApp::apple, DashboardMapApp::amap,
                           DashboardMapApp::baidu, DashboardMapApp::google, DashboardMapApp::web})
        EXPECT_FALSE(openNow(maps.open(app, DevicePlatform::android, mapPlace(91, 0))));
    // With a valid place this call could make a second try on the web map. The bad latitude must
    // stop that one as well.
    EXPECT_FALSE(openNow(maps.openDefault(DevicePlatform::android, mapPlace(91, 0))));
    // The false results alone would not tell a refused place from a refused launch; the empty list
    // does.
    EXPECT_TRUE(launcher.opened.isEmpty());
}

TEST(MapLauncher, TurnsRefusalsAndFailuresIntoFalse)
{
    FakeUrlLauncher launcher;
    const DashboardMapLauncher maps(launcher);
    const auto place = mapPlace(1, 2);
    // maps calls this same launcher object, so a changed answer takes effect at the next open().
    launcher.answer = FakeUrlLauncher::Answer::refuse;
    EXPECT_FALSE(openNow(maps.open(DashboardMapApp::web, DevicePlatform::linuxDesktop, place)));
    launcher.answer = FakeUrlLauncher::Answer::raise;
    EXPECT_FALSE(openNow(maps.open(DashboardMapApp::web, DevicePlatform::linuxDesktop, place)));

    // The desktop default is the web map itself: no second try.
    launcher.opened.clear();
    // The launcher still has the raise answer set above. The list was cleared first so that only
    // the tries of this call are counted.
    EXPECT_FALSE(openNow(maps.openDefault(DevicePlatform::linuxDesktop, place)));
    EXPECT_EQ(launcher.opened.size(), 1);
}

TEST(MapLauncher, FallsBackToTheWebMapWhenTheDefaultFails)
{
    NoGeoLauncher launcher;
    const DashboardMapLauncher maps(launcher, {u"maps.example"_qs, u"web.example"_qs});
    // The geo: address is tried first and refused, then the web map is accepted, so the result is
    // that of the second try.
    EXPECT_TRUE(openNow(maps.openDefault(DevicePlatform::android, mapPlace(48.8584, 2.2945))));
    // Asserted because at(1) below needs two entries.
    ASSERT_EQ(launcher.opened.size(), 2);
    EXPECT_EQ(launcher.opened.at(0).scheme(), u"geo"_qs);
    EXPECT_EQ(launcher.opened.at(1).toEncoded(),
              QByteArray("https://web.example/maps/search/?api=1&query=48.8584%2C2.2945"));

    // The opposite case: a default that is accepted ends the call after one launch.
    FakeUrlLauncher accepting;
    const DashboardMapLauncher direct(accepting);
    EXPECT_TRUE(openNow(direct.openDefault(DevicePlatform::windows, mapPlace(1, 2))));
    ASSERT_EQ(accepting.opened.size(), 1);
    EXPECT_EQ(accepting.opened.constFirst().scheme(), u"https"_qs);
}

} // namespace
} // namespace velk::test
