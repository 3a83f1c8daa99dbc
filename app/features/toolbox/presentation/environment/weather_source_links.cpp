/*
 * Lays one or two text links in a wrapping row and passes a click on either to the callback given
 * at construction. The widget opens nothing itself: each link's handler fetches its address at the
 * click and sends it through open(), which adds the widget as the context.
 */
#include "features/toolbox/presentation/environment/weather_source_links.h"

#include "core/widgets/app_text_link.h"
#include "core/widgets/flow_layout.h"
#include "features/toolbox/domain/environment_panel_texts.h"

namespace velk {

namespace weather_source_links_style {
constexpr int spacing = 8;
} // namespace weather_source_links_style

WeatherSourceLinks::WeatherSourceLinks(bool showAirQuality, OpenWebsite openWebsite, QWidget* parent)
    : QWidget(parent), m_openWebsite(std::move(openWebsite))
{
    setObjectName(QStringLiteral("environment.credits"));
    auto* row =
        new FlowLayout(this, weather_source_links_style::spacing, weather_source_links_style::spacing);
    row->setContentsMargins(0, 0, 0, 0);
    // Names of services and licences: the same in every language.
    m_licence = new AppTextLink(
        QStringLiteral("Open-Meteo · CC BY 4.0"), [this] { open(weatherLicenceAddress()); }, this);
    m_licence->setObjectName(QStringLiteral("environment.credits.licence"));
    row->addWidget(m_licence);
    // Without this branch m_airQuality keeps its null default, and showAirQuality() reads exactly
    // that.
    if (showAirQuality) {
        m_airQuality = new AppTextLink(
            QStringLiteral("CAMS ENSEMBLE"), [this] { open(airQualityDocsAddress()); }, this);
        m_airQuality->setObjectName(QStringLiteral("environment.credits.airQuality"));
        row->addWidget(m_airQuality);
    }
}

// An empty callback makes a click do nothing; calling an empty std::function would throw.
void WeatherSourceLinks::open(const QUrl& address)
{
    if (m_openWebsite)
        m_openWebsite(this, address);
}

} // namespace velk
