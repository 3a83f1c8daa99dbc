#pragma once

#include "features/environment/domain/dashboard_location.h"
#include "features/toolbox/presentation/manage/manage_page_frame.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace velk {

class AppEmptyState;
class AppSwitch;
class CollapsibleSection;
class DashboardController;
class PanelBox;

// Where the toolbox's place is chosen: following the device or network location, a city search,
// typed coordinates and clearing the saved place. It changes the controller only through the two
// switches and clearing; a chosen place goes back to whoever opened the page.
class LocationPage : public ManagePageFrame {
    Q_OBJECT
public:
    // Called once with the chosen place, or none when following was turned on or the place was
    // cleared; the opener closes the page.
    using Close = std::function<void(std::optional<DashboardLocation> place)>;

    LocationPage(DashboardController* controller, Close close, QWidget* parent = nullptr);

    bool busy() const { return m_busy; }
    const std::optional<QList<DashboardLocation>>& results() const { return m_results; }
    std::optional<QString> error() const { return m_error; }

    AppSwitch* followSwitch() const { return m_follow; }
    AppSwitch* deviceSwitch() const { return m_device; }
    QWidget* deviceRow() const { return m_deviceRow; }
    QLineEdit* searchField() const { return m_search; }
    QToolButton* searchButton() const { return m_searchButton; }
    QProgressBar* progress() const { return m_progress; }
    QLabel* errorLine() const { return m_errorLine; }
    AppEmptyState* emptyResults() const { return m_empty; }
    QList<PanelBox*> resultCards() const { return m_cards; }
    CollapsibleSection* manualSection() const { return m_manual; }
    QLineEdit* latitudeField() const { return m_latitude; }
    QLineEdit* longitudeField() const { return m_longitude; }
    QPushButton* applyButton() const { return m_apply; }
    QPushButton* clearButton() const { return m_clear; }

    // What the search action, the apply button and the clear button do; each completes when its
    // work is done or the page is gone.
    QCoro::Task<> search();
    QCoro::Task<> applyCoordinates();
    QCoro::Task<> clear();
    void choose(const DashboardLocation& place);

private:
    QCoro::Task<> select(double latitude, double longitude);
    void finish(std::optional<DashboardLocation> place);
    void retranslate();
    void restyle();
    void refresh();
    void rebuildResults();
    QString language() const;

    QPointer<DashboardController> m_controller;
    Close m_close;
    bool m_closed = false;
    bool m_busy = false;
    std::optional<QList<DashboardLocation>> m_results;
    std::optional<QString> m_error;

    PanelBox* m_settings;
    QLabel* m_notice;
    QLabel* m_services;
    QLabel* m_followLabel;
    AppSwitch* m_follow;
    QWidget* m_deviceRow;
    QLabel* m_deviceLabel;
    AppSwitch* m_device;
    QLabel* m_searchLabel;
    QLineEdit* m_search;
    QToolButton* m_searchButton;
    QProgressBar* m_progress;
    QLabel* m_errorLine;
    QWidget* m_resultArea;
    AppEmptyState* m_empty = nullptr;
    QList<PanelBox*> m_cards;
    CollapsibleSection* m_manual;
    QLabel* m_latitudeLabel;
    QLineEdit* m_latitude;
    QLabel* m_longitudeLabel;
    QLineEdit* m_longitude;
    QPushButton* m_apply;
    QPushButton* m_clear;
};

// Opens the location page over the window, in the toolbox's colours. When it gives back a place
// and `context` still exists, the controller takes that place (following off, weather read).
void openDashboardLocationSettings(QWidget* context, DashboardController* controller);

} // namespace velk
