/*
 * Condenses the environment state into a headline value, a subtitle and a status line. The
 * headline is a measurement if there is one, otherwise the place, and the subtitle takes what the
 * headline left over. The status is worked out separately from the state's flags.
 */
#include "features/toolbox/domain/catalog/overview_summary.h"

#include "core/number/number_text.h"
#include "features/environment/domain/weather_label.h"

#include <QStringList>

namespace velk {

namespace {

const QString kSeparator = QStringLiteral(" · ");

bool present(const std::optional<QString>& text)
{
    // Text made up of blanks counts as absent, so placeLine() moves on from a blank name to the
    // country and then to the coordinates label.
    return text && !text->trimmed().isEmpty();
}

QString placeLine(const EnvironmentSummaryState& state, const AppLocalizations& l10n)
{
    if (!state.environment)
        return state.locating ? l10n.environmentLocating() : l10n.environmentLocationUnset();
    const DashboardLocation& location = state.environment->location;
    if (present(location.name))
        return *location.name;
    if (present(location.country))
        return *location.country;
    return l10n.environmentCoordinates();
}

} // namespace

QString overviewTemperatureText(double celsius)
{
    return fractionPatternText(celsius, 1) + QStringLiteral(" °C");
}

EnvironmentSummary environmentSummary(const EnvironmentSummaryState& state, const AppLocalizations& l10n)
{
    EnvironmentSummary summary;
    const QString place = placeLine(state, l10n);

    std::optional<QString> headline;
    std::optional<QString> weather;
    if (state.environment) {
        const DashboardEnvironment& environment = *state.environment;
        // Temperature takes precedence, and the air quality index stands in when there is none.
        if (environment.temperature)
            headline = overviewTemperatureText(*environment.temperature);
        else if (environment.aqi)
            headline = QString::number(*environment.aqi) + QStringLiteral(" US AQI");
        // Looking the entry up with constFind() keeps a missing weather code apart from a stored
        // code of 0.
        const auto code = environment.metrics.constFind(DashboardWeatherMetric::weatherCode);
        if (code != environment.metrics.constEnd())
            weather = dashboardWeatherLabel(l10n, roundedWeatherCode(code.value()));
    }

    summary.numericValue = headline.has_value();
    summary.value = headline.value_or(place);
    QStringList parts;
    // The place joins the subtitle just when a measurement holds the headline, so it is not shown
    // twice. With 21.5 degrees in Oslo the value is "21.5 °C" and the subtitle starts with "Oslo".
    if (headline)
        parts << place;
    if (weather)
        parts << *weather;
    summary.subtitle = parts.join(kSeparator);

    // The first matching state gives the text. Locating counts here if older data is on display;
    // without data, placeLine() already says it in the headline.
    if (state.locating && state.environment)
        summary.status = l10n.environmentLocating();
    else if (state.locationUnavailable)
        summary.status = l10n.environmentLocationError();
    else if (state.environmentUnavailable)
        summary.status = l10n.environmentUnavailable();
    summary.statusIsError = state.locationUnavailable || state.environmentUnavailable;
    return summary;
}

} // namespace velk
