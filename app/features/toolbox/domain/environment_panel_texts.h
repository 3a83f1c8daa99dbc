#pragma once

#include "features/environment/domain/dashboard_environment.h"
#include "l10n/app_localizations.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QUrl>

#include <optional>

namespace velk {

// What the environment panel reads of the dashboard controller.
struct EnvironmentPanelState {
    std::optional<DashboardEnvironment> environment;
    bool loaded = false;
    bool locating = false;
    bool environmentLoading = false;
    bool environmentUnavailable = false;
    bool locationUnavailable = false;
    bool followsDeviceLocation = false;
};

enum class EnvironmentTileKind { temperature, humidity, airQuality, country, coordinates, elevation };

struct EnvironmentTile {
    EnvironmentTileKind kind;
    QString label;
    QString value;
};

// Every text and switch of the panel, worked out once so the widget only places them. Place and
// country names come from outside and must be shown as plain text.
struct EnvironmentPanelTexts {
    bool hasPlace = false;
    bool busy = false;
    bool showUpdate = false; // header refresh button
    bool updateEnabled = false;
    bool showLocationIcon = false; // header location-settings button
    bool locationEnabled = false;
    std::optional<QString> weatherCaption; // "Temperature · Rain"
    std::optional<QString> temperature;    // "7.0 °C"
    std::optional<QString> weatherOnly;    // the weather word when there is no temperature
    std::optional<QString> place;
    std::optional<QString> source;
    QList<EnvironmentTile> tiles;
    std::optional<QString> status;
    bool showCredits = false;
    bool creditsAirQuality = false;
    bool showSetLocation = false; // the outlined button when there is no place
};

// `use24Hour` and `zone` decide how the update time reads; `locale` gives the number and date forms.
EnvironmentPanelTexts environmentPanelTexts(const AppLocalizations& l10n, const QLocale& locale,
                                            const EnvironmentPanelState& state, bool use24Hour,
                                            const QTimeZone& zone);

// "7.0 °C": exactly one decimal, English digits.
QString environmentTemperatureText(double celsius);
// "51.507° -0.128°": three decimals each, English digits.
QString environmentCoordinatesText(double latitude, double longitude);
// A whole number in the locale's decimal form ("1,234") followed by the unit ("1,234 m").
QString environmentRoundedValue(const QLocale& locale, double value, const QString& unit);

// The credit links' pages on the forecast service's own site.
QUrl weatherLicenceAddress();
QUrl airQualityDocsAddress();

} // namespace velk
