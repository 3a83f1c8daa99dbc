#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>

namespace velk {

class AppTextLink;

// The credits of the weather data: the forecast service's licence and, when an air quality index
// is shown, the air-quality model's documentation. Opened in the browser through the hand-over.
class WeatherSourceLinks : public QWidget {
    Q_OBJECT
public:
    using OpenWebsite = std::function<void(QWidget* context, const QUrl& address)>;

    WeatherSourceLinks(bool showAirQuality, OpenWebsite openWebsite, QWidget* parent = nullptr);

    bool showAirQuality() const { return m_airQuality != nullptr; }
    AppTextLink* licenceLink() const { return m_licence; }
    AppTextLink* airQualityLink() const { return m_airQuality; }

private:
    void open(const QUrl& address);

    OpenWebsite m_openWebsite;
    AppTextLink* m_licence;
    AppTextLink* m_airQuality = nullptr;
};

} // namespace velk
