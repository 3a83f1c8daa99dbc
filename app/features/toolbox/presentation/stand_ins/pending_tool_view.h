#pragma once

#include "features/toolbox/domain/dashboard_tool.h"

#include <QWidget>

#include <optional>

class QLabel;

namespace velk {

// The honest body of a tool whose view has not landed yet: its guide line and the catalog's
// "currently unavailable" text, nothing pretending to work.
class PendingToolView : public QWidget {
    Q_OBJECT
public:
    explicit PendingToolView(std::optional<DashboardTool> tool, QWidget* parent = nullptr);
    std::optional<DashboardTool> tool() const { return m_tool; }

private:
    void retranslate();
    void restyle();

    std::optional<DashboardTool> m_tool;
    QLabel* m_guide;
    QLabel* m_status;
};

} // namespace velk
