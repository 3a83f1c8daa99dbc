#pragma once

#include "core/system/timer_source.h"
#include "core/time/clock.h"
#include "features/environment/data/place_table_loader.h"
#include "features/environment/domain/dashboard_environment_repository.h"
#include "features/environment/domain/environment_queries.h"
#include "platform/connectivity/connectivity_monitor.h"
#include "platform/http/http_client.h"
#include "platform/location/location_permission.h"
#include "platform/location/position_source.h"

#include <memory>

namespace velk {

struct EnvironmentRepositoryServices {
    HttpClient http;
    EnvironmentServiceBases bases = EnvironmentServiceBases::standard();
    std::shared_ptr<PlaceTableLoader> tables;
    std::shared_ptr<PositionSource> positions;
    std::shared_ptr<LocationPermission> permission;
    ConnectivityMonitorFactory connectivity;
    std::shared_ptr<TimerSource> timers;
    std::shared_ptr<Clock> clock;
};

// The real source of places and weather: the device's positions or IP lookups, offline naming
// from the shipped tables, and the forecast, air-quality and place-search services. It keeps no
// state of its own beyond the process-wide tables, so copies are interchangeable.
class EnvironmentRepository : public DashboardEnvironmentRepository {
public:
    explicit EnvironmentRepository(EnvironmentRepositoryServices services);

    // The platform's positioning, permission and connectivity, Qt timers, the system clock and
    // the tables under `assetsPath`.
    static EnvironmentRepositoryServices platformServices(HttpClient http, const QString& assetsPath);

    std::unique_ptr<LocationSubscription> watchLocations(const QString& languageTag, bool deviceAllowed,
                                                         bool networkAllowed,
                                                         LocationListener listener) override;
    // Never fails for a request that failed (that half is no data); throws RecordFormatError for
    // a reply of the wrong shape.
    QCoro::Task<DashboardEnvironment> conditions(DashboardLocation location) override;
    // Throws HttpError, EnvironmentRequestError or RecordFormatError.
    QCoro::Task<QList<DashboardLocation>> searchLocations(QString query, QString languageTag) override;
    // Throws PlaceTableError when the walk meets a malformed table entry.
    QCoro::Task<DashboardLocation> locationAt(QString languageTag, double latitude, double longitude,
                                              std::optional<double> accuracy, std::optional<double> elevation,
                                              std::optional<Instant> locatedAt,
                                              DashboardLocationSource source) override;

    // The place of one IP lookup, or none for any failure.
    QCoro::Task<std::optional<DashboardLocation>> networkLocation(QString languageTag,
                                                                  HttpCancelToken cancel = {});
    // A device fix as a named place.
    QCoro::Task<DashboardLocation> deviceLocation(QString languageTag, PositionFix fix);

private:
    EnvironmentRepositoryServices m_services;
};

} // namespace velk
