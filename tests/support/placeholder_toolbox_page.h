#pragma once

#include "shell/home/home_screens.h"
#include "support/placeholder_page.h"

#include <QPointer>

namespace velk {

class DashboardController;
class ToolInputs;

// A plain toolbox destination for the home page's tests. Like the dashboard it starts loading the
// controller, so the state the rest of the home page depends on arrives.
class PlaceholderToolboxPage : public PlaceholderPage {
    Q_OBJECT
public:
    PlaceholderToolboxPage(DashboardController* controller, ToolInputs* toolInputs,
                           QWidget* parent = nullptr);

private:
    QPointer<DashboardController> m_controller;
    QPointer<ToolInputs> m_toolInputs;
};

namespace test {

// The home page's screens with plain pages for the toolbox, the web directory and the assistant,
// and nothing else.
HomeScreens placeholderHomeScreens();

} // namespace test
} // namespace velk
