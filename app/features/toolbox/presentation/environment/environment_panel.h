#pragma once

#include "features/toolbox/domain/environment_panel_texts.h"
#include "features/toolbox/presentation/environment/weather_source_links.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace velk {

class AppHeading;
class DashboardController;
class ResponsiveMasonry;
class ToolReadout;

// The place and its weather under the overview's environment tile: temperature and weather,
// where the place came from, tiles of the other readings, when it was read, the data's credits
// and what failed, with buttons to read again and to choose the place. It keeps no state of its
// own: every change of the controller redraws it.
class EnvironmentPanel : public QWidget {
    Q_OBJECT
public:
    EnvironmentPanel(DashboardController* controller, WeatherSourceLinks::OpenWebsite openWebsite,
                     QWidget* parent = nullptr);

    const EnvironmentPanelTexts& texts() const { return m_texts; }
    QToolButton* updateButton() const { return m_update; }
    QToolButton* locationIconButton() const { return m_locationIcon; }
    QPushButton* locationButton() const { return m_location; }
    QLabel* weatherCaption() const { return m_caption; }
    ToolReadout* temperatureReadout() const { return m_temperature; }
    QLabel* placeLine() const { return m_place; }
    QLabel* sourceLine() const { return m_source; }
    QProgressBar* progress() const { return m_progress; }
    QList<QWidget*> tiles() const { return m_tiles; }
    QLabel* statusLine() const { return m_status; }
    WeatherSourceLinks* credits() const { return m_credits.data(); }
    QLabel* environmentNotice() const { return m_environmentNotice; }
    QLabel* locationNotice() const { return m_locationNotice; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void restyle();
    void rebuildTiles();
    void openLocation();

    QPointer<DashboardController> m_controller;
    WeatherSourceLinks::OpenWebsite m_openWebsite;
    EnvironmentPanelTexts m_texts;
    bool m_tilesBuilt = false;

    AppHeading* m_heading;
    QToolButton* m_update;
    QToolButton* m_locationIcon;
    QLabel* m_caption;
    ToolReadout* m_temperature;
    QLabel* m_place;
    QLabel* m_source;
    QProgressBar* m_progress;
    QWidget* m_tileArea;
    ResponsiveMasonry* m_tileLayout;
    QList<QWidget*> m_tiles;
    QLabel* m_status;
    QPointer<WeatherSourceLinks> m_credits;
    QWidget* m_creditsHolder;
    QLabel* m_environmentNotice;
    QLabel* m_locationNotice;
    QPushButton* m_location;
};

} // namespace velk
