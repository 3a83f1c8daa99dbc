#pragma once

#include "features/toolbox/domain/dashboard_tool.h"

#include <QPointer>
#include <QToolButton>

namespace velk {

class DashboardController;

// Marks a tool as a favourite of the personal library or takes the mark away; follows the
// controller, pressable once the record has loaded, and says so when the change was not saved.
class FavoriteToolButton : public QToolButton {
    Q_OBJECT
public:
    FavoriteToolButton(DashboardTool tool, DashboardController* controller, QWidget* parent = nullptr);

    DashboardTool tool() const { return m_tool; }
    bool selected() const;

private:
    void refresh();
    void toggle();

    DashboardTool m_tool;
    QPointer<DashboardController> m_controller;
};

} // namespace velk
