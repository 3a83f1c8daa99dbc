#pragma once

// Plain stand-ins for the views the toolbox hosts from the instrument, workbench and wisdom
// features. Each takes exactly the values its feature's view is made with, so the host's call
// stays as it is when the real view replaces it; until then each shows PendingToolView.
// They live in their own namespace so the real classes can land under the plain names.

#include "features/toolbox/application/tool_inputs.h"
#include "features/toolbox/domain/dashboard_profile.h"
#include "features/toolbox/presentation/stand_ins/pending_tool_view.h"

#include <QMap>

#include <functional>

namespace velk {

class DashboardController;
class TextModel;

namespace standin {

using ResultHandOver = std::function<void(const QString& text)>;

// The views the extended tool content hands out (text, JSON, QR, checklist, stopwatch...).
class ExtendedToolContent : public PendingToolView {
    Q_OBJECT
public:
    ExtendedToolContent(DashboardTool tool, DashboardController* controller, ToolInputs* inputs, bool expanded,
                        QWidget* parent = nullptr);
};

} // namespace standin
} // namespace velk
