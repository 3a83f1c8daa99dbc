#pragma once

#include "features/toolbox/application/fuel_draft.h"

#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;
class QProgressBar;
class QRadioButton;

namespace velk {

class AppLocalizations;
class DashboardController;
class LocationSubscription;
class TimerHandle;

// "Device location · Germany", "Device region · DE", "Metric defaults".
QString fuelRegionLabel(const FuelRegion& region, const AppLocalizations& l10n);
// "km/EUR", "mi/USD", "km/RMB" for CNY, "km/—" without a currency.
QString fuelUnitsButtonText(const FuelUnits& units);
// "km · L/100 km · EUR/L", "mi · MPG (US) · USD/US gal".
QString fuelAutomaticUnitsText(const FuelUnits& units);

// The small button beside the fuel tool's title: the units in force; opens the settings sheet.
class FuelSettingsButton : public QPushButton {
    Q_OBJECT
public:
    FuelSettingsButton(FuelDraft* draft, DashboardController* controller, QWidget* parent = nullptr);

private:
    void refresh();
    QPointer<FuelDraft> m_draft;
    QPointer<DashboardController> m_controller;
};

// Opens the settings sheet over the context's window; when the sheet asks for the location page,
// opens that while the context is still shown.
void openFuelSettings(QWidget* context, FuelDraft* draft, DashboardController* controller);

// Automatic units (the region's, with a one-off location read) or units set by hand, saved
// through the draft.
class FuelSettingsSheet : public QWidget {
    Q_OBJECT
public:
    // How long a location read may go without an event.
    static constexpr int readLimitMs = 16000;

    FuelSettingsSheet(FuelDraft* draft, DashboardController* controller, QWidget* parent = nullptr);
    ~FuelSettingsSheet() override;

    bool automatic() const { return m_automatic; }
    bool reading() const { return bool(m_read); }
    bool readFailed() const { return m_readFailed; }
    QRadioButton* automaticChoice() const { return m_automaticChoice; }
    QRadioButton* manualChoice() const { return m_manualChoice; }
    QLabel* regionLine() const { return m_regionLine; }
    QLabel* unitsLine() const { return m_unitsLine; }
    QLabel* errorLine() const { return m_error; }
    QPushButton* locateButton() const { return m_locate; }
    QPushButton* locationButton() const { return m_location; }
    QPushButton* saveButton() const { return m_save; }
    QComboBox* distanceChooser() const { return m_distance; }
    QComboBox* consumptionChooser() const { return m_consumption; }
    QComboBox* volumeChooser() const { return m_volume; }
    QComboBox* currencyChooser() const { return m_currency; }

    void setAutomatic(bool automatic);
    void readLocation();
    void save();

signals:
    // The sheet is done: `openLocation` when the location page was asked for.
    void finished(bool openLocation);

private:
    static QCoro::Task<> runSave(QPointer<FuelSettingsSheet> sheet, QPointer<FuelDraft> draft,
                                 std::optional<FuelUnits> units);
    void refresh();
    void finishLocation(std::optional<DashboardLocation> location);
    void cancelRead();

    QPointer<FuelDraft> m_draft;
    QPointer<DashboardController> m_controller;
    bool m_automatic;
    LengthUnit m_distanceUnit;
    FuelConsumption m_consumptionUnit;
    FuelVolume m_volumeUnit;
    std::optional<QString> m_currencyCode;
    std::unique_ptr<LocationSubscription> m_read;
    std::unique_ptr<TimerHandle> m_readTimer;
    quint64 m_readRun = 0;
    bool m_readFailed = false;

    QRadioButton* m_automaticChoice;
    QRadioButton* m_manualChoice;
    QLabel* m_regionLine;
    QWidget* m_automaticPart;
    QWidget* m_manualPart;
    QLabel* m_unitsLine;
    QPushButton* m_locate;
    QPushButton* m_location;
    QProgressBar* m_progress;
    QLabel* m_error;
    QComboBox* m_distance;
    QComboBox* m_consumption;
    QComboBox* m_volume;
    QComboBox* m_currency;
    QPushButton* m_save;
};

} // namespace velk
