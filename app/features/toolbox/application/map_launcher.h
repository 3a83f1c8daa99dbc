#pragma once

#include "features/toolbox/domain/checklist/checklist_reminder.h"

#include <QCoroTask>
#include <QList>
#include <QString>

namespace velk {

struct DashboardLocation;
class UrlLauncher;

// The map targets, in the order the map chooser lists them.
enum class DashboardMapApp { system, apple, amap, baidu, google, web };

// Hosts of the two web map addresses; configuration, so a later setting can move them.
struct DashboardMapHosts {
    QString apple = QStringLiteral("maps.apple.com");
    QString google = QStringLiteral("www.google.com");
};

// Opens a place in a map application or the web map. Stateless: the platform comes in with
// every call, so tests can drive phone platforms from a desktop build.
class DashboardMapLauncher {
public:
    explicit DashboardMapLauncher(UrlLauncher& launcher, DashboardMapHosts hosts = {})
        : m_launcher(launcher), m_hosts(std::move(hosts))
    {
    }

    // The targets offered on a platform; the first is its default.
    static QList<DashboardMapApp> apps(DevicePlatform platform);

    QString address(DashboardMapApp app, DevicePlatform platform, const DashboardLocation& location) const;

    // False at once for an invalid place; otherwise the launcher's answer (a launcher that
    // fails counts as false). The desktop launcher has no launch modes: any handler may take
    // the address.
    QCoro::Task<bool> open(DashboardMapApp app, DevicePlatform platform, DashboardLocation location) const;

    // The platform's default target, then the web map once when that was not already the web map.
    QCoro::Task<bool> openDefault(DevicePlatform platform, DashboardLocation location) const;

private:
    UrlLauncher& m_launcher;
    DashboardMapHosts m_hosts;
};

// "48.8584,2.2945": each coordinate in its shortest round-trip form ("-12.0,0.0").
QString mapCoordinatesText(const DashboardLocation& location);

// The place's name, else its country, else the coordinates text.
QString mapLabel(const DashboardLocation& location);

} // namespace velk
