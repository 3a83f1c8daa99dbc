#pragma once

#include "features/environment/domain/dashboard_environment.h"
#include "features/toolbox/application/map_launcher.h"
#include "features/toolbox/domain/checklist/checklist_reminder.h"
#include "features/toolbox/presentation/shared/mode_panel.h"

#include <QCoroTask>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

namespace velk {

class AppLocalizations;
class Clipboard;
class CollapsibleSection;
class DashboardController;
class LocationBadge;
class LocationGrid;
class PageStorage;
class UrlLauncher;

// The first panel of the modes that show a location: the tracked or chosen place with its
// coordinates, source, weather and readings, the tracking status, and map, copy, share and
// settings actions. It keeps nothing of its own and redraws from the controller.
class ModePosition : public ModePanel {
    Q_OBJECT
public:
    struct Services {
        std::shared_ptr<Clipboard> clipboard;     // the system clipboard when none
        std::shared_ptr<UrlLauncher> urlLauncher; // maps cannot open without one
        DevicePlatform platform = currentDevicePlatform();
        PageStorage* storage = nullptr; // keeps the details section's state
        std::function<void(QWidget* context, DashboardController* controller)> openLocationSettings;
    };

    // Where the details section's expanded state is kept.
    static const QString detailsIdentity;

    ModePosition(DashboardController* controller, Services services, QWidget* parent = nullptr);

    QToolButton* updateButton() const { return m_update; }
    QToolButton* chooseMapButton() const { return m_chooseMap; }
    QLabel* placeTitle() const { return m_title; }
    QList<LocationBadge*> badges() const { return m_badges; }
    LocationGrid* coordinateGrid() const { return m_coordinates; }
    LocationGrid* readingGrid() const { return m_readings; }
    LocationGrid* detailGrid() const { return m_details; }
    QLabel* statusLine() const { return m_status; }
    QPushButton* openMapButton() const { return m_openMap; }
    QPushButton* copyButton() const { return m_copy; }
    QToolButton* shareButton() const { return m_share; }
    QPushButton* settingsButton() const { return m_settings; }
    CollapsibleSection* detailsSection() const { return m_detailsSection; }
    QLabel* updatedLine() const { return m_updated; }

    QCoro::Task<> openMap();
    void chooseMap();
    QCoro::Task<> openChosenMap(DashboardMapApp app);
    QCoro::Task<> copyCoordinates();
    QCoro::Task<> shareCoordinates();

    // The chooser's label of a map target.
    static QString mapAppLabel(const AppLocalizations& texts, DashboardMapApp app);

private:
    struct Inputs {
        std::optional<DashboardEnvironment> environment;
        bool loaded = false;
        bool locating = false;
        bool loading = false;
        bool locationUnavailable = false;
        bool environmentUnavailable = false;
        bool follows = false;
        bool operator==(const Inputs&) const = default;
    };
    Inputs read() const;
    void refresh(bool force = false);
    void rebuildBody(const Inputs& inputs);
    std::optional<DashboardLocation> validPlace() const;
    QString coordinateText() const;

    QPointer<DashboardController> m_controller;
    Services m_services;
    std::optional<Inputs> m_shown;

    QToolButton* m_update = nullptr;
    QToolButton* m_chooseMap = nullptr;
    QWidget* m_content = nullptr;
    QLabel* m_title = nullptr;
    QList<LocationBadge*> m_badges;
    LocationGrid* m_coordinates = nullptr;
    LocationGrid* m_readings = nullptr;
    LocationGrid* m_details = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_openMap = nullptr;
    QPushButton* m_copy = nullptr;
    QToolButton* m_share = nullptr;
    QPushButton* m_settings = nullptr;
    CollapsibleSection* m_detailsSection = nullptr;
    QLabel* m_updated = nullptr;
};

// The reading texts of the card, English digits without grouping.
namespace positiontext {
// "0.#": at most one decimal.
QString reading(double value);
// "0.#####" followed by "°".
QString coordinate(double value);
// The platform's short date and the time of day, in the device's time.
QString localTime(const Instant& at);
} // namespace positiontext

} // namespace velk
