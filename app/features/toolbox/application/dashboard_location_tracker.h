#pragma once

#include "features/environment/domain/dashboard_environment.h"
#include "features/environment/domain/dashboard_environment_repository.h"
#include "features/environment/domain/dashboard_location.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace velk {

class DashboardRecord;

// Location following and the environment's conditions for the dashboard. The choices and the last
// environment are saved with the toolbox record; the rest lives for the run.
class DashboardLocationTracker : public QObject {
public:
    DashboardLocationTracker(DashboardRecord& record,
                             std::shared_ptr<DashboardEnvironmentRepository> repository);
    ~DashboardLocationTracker() override;

    // ---- saved with the record
    const std::optional<DashboardEnvironment>& environment() const;
    bool followsDeviceLocation() const;
    bool networkLocationApproved() const;
    bool deviceLocationAllowed() const;
    bool locationPermissionRequested() const;

    // ---- for the run
    bool dashboardVisible() const { return m_dashboardVisible; }
    const QString& languageTag() const { return m_languageTag; }
    bool locating() const { return m_locating; }
    bool locationUnavailable() const { return m_locationUnavailable; }
    bool environmentLoading() const { return m_environmentLoading; }
    bool environmentUnavailable() const { return m_environmentUnavailable; }
    quint64 conditionsToken() const { return m_conditionsToken; }
    bool hasLocationSubscription() const { return bool(m_locationSubscription); }

    void setLocationVisibility(bool visible, const QString& languageTag);
    void setFollowDeviceLocation(bool on);
    void setDeviceLocationAllowed(bool allowed);
    QCoro::Task<> selectEnvironment(DashboardLocation location);
    void refreshEnvironment();
    void clearEnvironment();
    // A run of the location stream of its own for a screen's one-off read, with the user's
    // permissions (device positioning, IP lookups); none without a repository. Destroy it to stop.
    std::unique_ptr<LocationSubscription>
    watchLocations(const QString& languageTag, DashboardEnvironmentRepository::LocationListener listener);
    // Place search and offline naming for the location page; none without a repository.
    std::shared_ptr<DashboardEnvironmentRepository> environmentRepository() const { return m_repository; }

    // Starts following once the record is read, when the user chose it.
    void trackLocation(bool refresh = false);
    void stopLocation();

private:
    void onLocationEvent(const DashboardEnvironmentRepository::LocationEvent& event, bool refresh);
    QCoro::Task<> readConditions(DashboardLocation location, bool sameArea);
    static bool sameArea(const std::optional<DashboardLocation>& first, const DashboardLocation& second);
    static DashboardLocation carryLocationMetadata(const DashboardLocation& fix,
                                                   const DashboardLocation& earlier);

    DashboardRecord& m_record;
    std::shared_ptr<DashboardEnvironmentRepository> m_repository;

    bool m_dashboardVisible = false;
    QString m_languageTag = QStringLiteral("en");
    std::unique_ptr<LocationSubscription> m_locationSubscription;
    quint64 m_conditionsToken = 0;
    // Which subscription an event belongs to, so a late event of a cancelled one is ignored.
    quint64 m_subscriptionRun = 0;
    bool m_firstLocatedEvent = true;
    bool m_locating = false;
    bool m_locationUnavailable = false;
    bool m_environmentLoading = false;
    bool m_environmentUnavailable = false;
};

} // namespace velk
