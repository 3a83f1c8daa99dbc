#pragma once

#include "features/environment/domain/dashboard_environment_repository.h"

namespace velk {

// A quiet repository for screen tests that do not look at places: no place can be had and no
// weather read. Each subscription reports "no location" once, on a later turn of the loop, so
// the dashboard shows the unavailable state instead of locating for ever.
class UnavailableEnvironmentRepository : public DashboardEnvironmentRepository {
public:
    std::unique_ptr<LocationSubscription> watchLocations(const QString& languageTag, bool deviceAllowed,
                                                         bool networkAllowed,
                                                         LocationListener listener) override;
    QCoro::Task<DashboardEnvironment> conditions(DashboardLocation location) override;
    QCoro::Task<QList<DashboardLocation>> searchLocations(QString query, QString languageTag) override;
    QCoro::Task<DashboardLocation> locationAt(QString languageTag, double latitude, double longitude,
                                              std::optional<double> accuracy, std::optional<double> elevation,
                                              std::optional<Instant> locatedAt,
                                              DashboardLocationSource source) override;
};

} // namespace velk
