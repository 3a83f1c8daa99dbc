/*
 * Declares a page that shows and edits the discovery schedule of a controller it does not own,
 * with accessors to its widgets.
 */
#pragma once

#include "features/product_discovery/domain/discovery_schedule.h"
#include "features/product_discovery/presentation/discovery_page_parts.h"

#include <QPointer>

class QLabel;
class QPushButton;
class QRadioButton;

namespace velk {

class AppHeading;
class AppSwitch;
class ProductDiscoveryController;

// "Product watch settings": automatic checks, how often, when the next one is due.
class DiscoverySettingsPage : public DiscoveryScaffold {
    Q_OBJECT
public:
    DiscoverySettingsPage(ProductDiscoveryController* controller, std::function<QWidget*()> modelSettingsPage,
                          QWidget* parent = nullptr);

    AppSwitch* automaticSwitch() const { return m_automatic; }
    // The six cadences in order.
    QList<QRadioButton*> cadenceChoices() const { return m_cadences; }
    QLabel* nextCheckLabel() const { return m_nextCheck; }
    QLabel* errorLabel() const { return m_error; }
    QWidget* modelSettingsLink() const { return m_settingsLink; }
    QPushButton* retryButton() const { return m_retry; }

    // Brings the widgets in line with the controller; it also runs on the controller's changed
    // signal and after a click on the switch or a cadence.
    void refresh();

private:
    // Turns null by itself when the controller is destroyed.
    QPointer<ProductDiscoveryController> m_controller;
    QLabel* m_automaticTitle;
    QLabel* m_automaticHelp;
    AppSwitch* m_automatic;
    AppHeading* m_cadenceHeading;
    // Button i stands for allDiscoveryCadences[i].
    QList<QRadioButton*> m_cadences;
    QLabel* m_nextCheck;
    QLabel* m_error;
    // A ModelSettingsLink, or a disabled QPushButton when no page function was given.
    QWidget* m_settingsLink;
    QPushButton* m_retry;
};

} // namespace velk
