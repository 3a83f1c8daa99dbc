/*
 * Builds the address that shows a place on a chosen map target and hands it to the URL launcher.
 * The target and platform decide the scheme and parameters, and mapQuery encodes the values before
 * they are joined. Opening turns an invalid place, an unusable address or a launch error into
 * false, and openDefault then falls back to the web map.
 */
#include "features/toolbox/application/map_launcher.h"

#include "core/number/number_text.h"
#include "features/environment/domain/dashboard_location.h"
#include "features/environment/domain/environment_queries.h"
#include "platform/url_launcher.h"

#include <QUrl>

#include <utility>

namespace velk {

namespace {

// Encodes each key and value on its own, so a place named "A&B" gives title=A%26B instead of
// starting a new parameter.
QByteArray mapQuery(const QList<std::pair<QString, QString>>& parameters)
{
    QByteArray text;
    for (const auto& [key, value] : parameters) {
        if (!text.isEmpty())
            text += '&';
        text += encodeUriComponent(key);
        text += '=';
        text += encodeUriComponent(value);
    }
    return text;
}

QString mapLatin(const QByteArray& bytes)
{
    // Percent-encoded text is plain ASCII, so Latin-1 carries it over unchanged.
    return QString::fromLatin1(bytes);
}

} // namespace

QString mapCoordinatesText(const DashboardLocation& location)
{
    return shortestRealText(location.latitude) + u',' + shortestRealText(location.longitude);
}

QString mapLabel(const DashboardLocation& location)
{
    // A name that is present but empty counts as missing, and so does an empty country.
    if (location.name && !location.name->isEmpty())
        return *location.name;
    if (location.country && !location.country->isEmpty())
        return *location.country;
    return mapCoordinatesText(location);
}

QList<DashboardMapApp> DashboardMapLauncher::apps(DevicePlatform platform)
{
    using enum DashboardMapApp;
    // Each list must hold at least one target and start with the default, since openDefault takes
    // the first without checking.
    switch (platform) {
    case DevicePlatform::android:
        return {system, amap, baidu, google, web};
    case DevicePlatform::iOS:
        return {apple, amap, baidu, google, web};
    case DevicePlatform::macOS:
        return {apple, web};
    case DevicePlatform::windows:
    case DevicePlatform::linuxDesktop:
    case DevicePlatform::other:
        break;
    }
    return {web};
}

QString DashboardMapLauncher::address(DashboardMapApp app, DevicePlatform platform,
                                      const DashboardLocation& location) const
{
    const QString coordinates = mapCoordinatesText(location);
    const bool iOS = platform == DevicePlatform::iOS;
    switch (app) {
    case DashboardMapApp::system:
        // The place travels in q, with 0,0 as the position in front of it.
        return u"geo:0,0?"_qs + mapLatin(mapQuery({{u"q"_qs, coordinates}}));
    case DashboardMapApp::apple:
        return u"https://"_qs + m_hosts.apple + u"/place?"_qs +
               mapLatin(mapQuery({{u"coordinate"_qs, coordinates}}));
    case DashboardMapApp::amap:
        // The two phone platforms differ only in the scheme; any platform but iOS gets the Android
        // one.
        return (iOS ? u"iosamap"_qs : u"androidamap"_qs) + u"://viewMap?"_qs +
               mapLatin(mapQuery({{u"sourceApplication"_qs, u"Velk"_qs},
                                  {u"poiname"_qs, mapLabel(location)},
                                  {u"lat"_qs, shortestRealText(location.latitude)},
                                  {u"lon"_qs, shortestRealText(location.longitude)},
                                  {u"dev"_qs, u"1"_qs}}));
    case DashboardMapApp::baidu: {
        const QString label = mapLabel(location);
        return u"baidumap://map/marker?"_qs +
               mapLatin(mapQuery({{u"location"_qs, coordinates},
                                  {u"title"_qs, label},
                                  {u"content"_qs, label},
                                  {u"coord_type"_qs, u"wgs84"_qs},
                                  {u"src"_qs, iOS ? u"ios.sorvik.velk"_qs : u"andr.sorvik.velk"_qs}}));
    }
    // Both targets share the web address below, so choosing google does not require its app.
    case DashboardMapApp::google:
    case DashboardMapApp::web:
        break;
    }
    return u"https://"_qs + m_hosts.google + u"/maps/search/?"_qs +
           mapLatin(mapQuery({{u"api"_qs, u"1"_qs}, {u"query"_qs, coordinates}}));
}

// The place is taken by value, so the coroutine keeps its own copy while it is suspended.
QCoro::Task<bool> DashboardMapLauncher::open(DashboardMapApp app, DevicePlatform platform,
                                             DashboardLocation location) const
{
    if (!location.valid())
        co_return false;
    // The address is already percent-encoded; parsing it as encoded avoids escaping it twice, and
    // strict mode rejects a malformed one instead of repairing it.
    const QUrl url = QUrl::fromEncoded(address(app, platform, location).toLatin1(), QUrl::StrictMode);
    if (!url.isValid())
        co_return false;
    try {
        auto openTask = m_launcher.open(url);
        co_return co_await openTask;
    } catch (const UrlLaunchError&) {
        co_return false;
    }
}

QCoro::Task<bool> DashboardMapLauncher::openDefault(DevicePlatform platform, DashboardLocation location) const
{
    const DashboardMapApp first = apps(platform).constFirst();
    auto openTask = open(first, platform, location);
    if (co_await openTask)
        co_return true;
    // A second try is pointless when the web map has just failed or the place is invalid.
    if (first == DashboardMapApp::web || !location.valid())
        co_return false;
    // This runs after a suspension and still uses the object, which must therefore outlive the
    // task.
    auto openWebTask = open(DashboardMapApp::web, platform, location);
    co_return co_await openWebTask;
}

} // namespace velk
