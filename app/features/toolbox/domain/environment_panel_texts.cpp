/*
 * Turns the environment panel's state into ready texts and switches, so the widget needs no
 * formatting or choices of its own. One pass sets the header buttons, then the weather line, the
 * place with its source and tiles, and last the status and credits. Small helpers format the
 * numbers: temperature and coordinates with English digits, rounded values in the user's locale.
 * Nothing is kept between calls, so the result depends only on the arguments.
 */
#include "features/toolbox/domain/environment_panel_texts.h"

#include "core/localization/display_numbers.h"
#include "features/environment/domain/weather_label.h"
#include "features/toolbox/domain/clock/clock_region.h"

#include <QTimeZone>

#include <cmath>

namespace velk {

namespace {

// The forecast service's public site, which the credit links point into.
const QString kWeatherSiteOrigin = QStringLiteral("https://open-meteo.com");
// Stands in a tile for a value that is absent, so the tile keeps its position.
const QString kDash = QStringLiteral("—");

// QString::number ignores the user's locale and writes a decimal point. A small negative value can
// round to zero with its sign left over: -0.04 at one decimal gives "-0.0", which is returned as
// "0.0".
QString fixedEnglish(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    // "-0.000" reads as a sign with nothing to show for it.
    bool allZero = true;
    // Looks at the rounded text, not the value, because only the text shows whether a nonzero
    // digit survived the rounding.
    for (QChar c : text) {
        if (c.isDigit() && c != u'0')
            allZero = false;
    }
    if (allZero && text.startsWith(u'-'))
        text.remove(0, 1);
    return text;
}

} // namespace

QString environmentTemperatureText(double celsius)
{
    return fixedEnglish(celsius, 1) + QStringLiteral(" °C");
}

QString environmentCoordinatesText(double latitude, double longitude)
{
    return fixedEnglish(latitude, 3) + QStringLiteral("° ") + fixedEnglish(longitude, 3) +
           QStringLiteral("°");
}

// Halves round away from zero, so 1234.5 becomes 1235. The value must be finite and fit 64 bits,
// as llround's result is unspecified otherwise. The unit is appended as given and brings its own
// leading space.
QString environmentRoundedValue(const QLocale& locale, double value, const QString& unit)
{
    return displayInteger(qint64(std::llround(value)), locale) + unit;
}

QUrl weatherLicenceAddress()
{
    // The origin has no trailing slash, so the path must begin with one.
    return QUrl(kWeatherSiteOrigin + QStringLiteral("/en/license"));
}
QUrl airQualityDocsAddress()
{
    return QUrl(kWeatherSiteOrigin + QStringLiteral("/en/docs/air-quality-api"));
}

EnvironmentPanelTexts environmentPanelTexts(const AppLocalizations& l10n, const QLocale& locale,
                                            const EnvironmentPanelState& state, bool use24Hour,
                                            const QTimeZone& zone)
{
    EnvironmentPanelTexts texts;
    const std::optional<DashboardEnvironment>& environment = state.environment;
    // Points into the caller's state, without a copy. It is set exactly when the environment is,
    // which is why the place block below may dereference the environment unchecked.
    const DashboardLocation* place = environment ? &environment->location : nullptr;
    texts.hasPlace = place != nullptr;
    texts.busy = state.locating || state.environmentLoading;
    // Without a place the button still appears while the device location is followed.
    texts.showUpdate = texts.hasPlace || state.followsDeviceLocation;
    texts.updateEnabled = state.loaded && !texts.busy;
    texts.showLocationIcon = texts.hasPlace;
    texts.locationEnabled = state.loaded;
    texts.showSetLocation = !texts.hasPlace;

    // Stays empty when there is no weather code, so a missing code is not shown as some weather.
    std::optional<QString> weather;
    if (environment) {
        const auto code = environment->metrics.find(DashboardWeatherMetric::weatherCode);
        if (code != environment->metrics.end())
            weather = dashboardWeatherLabel(l10n, roundedWeatherCode(code.value()));
    }
    // With a temperature, the weather word joins the caption; without one it stands alone in
    // weatherOnly. With neither, all three texts stay unset.
    if (environment && environment->temperature) {
        texts.weatherCaption = weather ? l10n.environmentTemperature() + QStringLiteral(" · ") + *weather
                                       : l10n.environmentTemperature();
        texts.temperature = environmentTemperatureText(*environment->temperature);
    } else if (weather) {
        texts.weatherOnly = weather;
    }

    if (place) {
        const bool named = place->name && !place->name->isEmpty();
        const bool hasCountry = place->country && !place->country->isEmpty();
        // A city name wins over the country, and with neither the place text stays unset. A city
        // found from the device location is worded as nearby rather than as the exact place.
        if (named)
            texts.place = place->source == DashboardLocationSource::device
                              ? l10n.environmentNearbyCity(*place->name)
                              : *place->name;
        else if (hasCountry)
            texts.place = *place->country;
        switch (place->source) {
        case DashboardLocationSource::device:
            texts.source = l10n.environmentDeviceSource();
            break;
        case DashboardLocationSource::network:
            texts.source = l10n.environmentNetworkSource();
            break;
        case DashboardLocationSource::manual:
            // A manual place gets a source line only while following is on, where it would
            // otherwise pass for the device's position.
            if (state.followsDeviceLocation)
                texts.source = l10n.environmentSavedSource();
            break;
        }

        // A known temperature is already shown above the tiles, so its tile appears only with a
        // dash. The list therefore has five tiles, or six without a temperature.
        if (!environment->temperature)
            texts.tiles.append({EnvironmentTileKind::temperature, l10n.environmentTemperature(), kDash});
        texts.tiles.append({EnvironmentTileKind::humidity, l10n.environmentHumidity(),
                            environment->humidity ? environmentRoundedValue(locale, *environment->humidity,
                                                                            QStringLiteral(" %"))
                                                  : kDash});
        // Plain digits without the locale's grouping, unlike the humidity and elevation tiles.
        texts.tiles.append(
            {EnvironmentTileKind::airQuality, l10n.environmentAirQuality(),
             environment->aqi ? QString::number(*environment->aqi) + QStringLiteral(" US AQI") : kDash});
        texts.tiles.append(
            {EnvironmentTileKind::country, l10n.environmentCountry(), hasCountry ? *place->country : kDash});
        texts.tiles.append({EnvironmentTileKind::coordinates, l10n.environmentCoordinates(),
                            environmentCoordinatesText(place->latitude, place->longitude)});
        texts.tiles.append({EnvironmentTileKind::elevation, l10n.environmentElevation(),
                            place->elevation
                                ? environmentRoundedValue(locale, *place->elevation, QStringLiteral(" m"))
                                : kDash});
    }

    // The first matching case wins, so locating outranks the unset notice. While following without
    // an environment and not locating, the status stays empty.
    if (!environment && state.locating) {
        texts.status = l10n.environmentLocating();
    } else if (!environment && !state.followsDeviceLocation) {
        texts.status = l10n.environmentLocationUnset();
    } else if (environment && environment->hasConditions() && environment->updatedAt) {
        // Converted before the date and time are taken apart, since the zone can change the day:
        // 23:30 UTC is 01:30 on the next day in a zone two hours ahead.
        const QDateTime at = environment->updatedAt->toDateTime().toTimeZone(zone);
        texts.status = l10n.environmentUpdated() + u' ' +
                       displayDate(at.date(), QLocale::ShortFormat, locale) + u' ' +
                       formatClockTime(at.time(), use24Hour, locale);
    }

    texts.showCredits = environment && environment->hasConditions();
    // Needs the general credits as well as an air quality value, so this credit never appears
    // alone.
    texts.creditsAirQuality = texts.showCredits && environment->aqi.has_value();
    return texts;
}

} // namespace velk
