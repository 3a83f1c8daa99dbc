#pragma once

#include "shell/home/stand_ins/placeholder_page.h"

#include <QPointer>

namespace velk {

class DashboardController;
class ToolInputs;

// Stands in for the dashboard until it is built. Like the dashboard it starts loading the
// controller, so the state the rest of the home page depends on arrives.
class PlaceholderToolboxPage : public PlaceholderPage {
    Q_OBJECT
public:
    PlaceholderToolboxPage(DashboardController* controller, ToolInputs* toolInputs, QWidget* parent = nullptr);

private:
    QPointer<DashboardController> m_controller;
    QPointer<ToolInputs> m_toolInputs;
};

} // namespace velk
