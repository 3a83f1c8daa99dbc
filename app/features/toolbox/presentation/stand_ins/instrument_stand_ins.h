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

class ModeProgrammingContent : public PendingToolView {
    Q_OBJECT
public:
    ModeProgrammingContent(DashboardController* controller, ToolInputs* inputs, QWidget* parent = nullptr);
};

// The I Ching screen builds its whole page through the builder it is given.
class IChingContent : public QWidget {
    Q_OBJECT
public:
    using PageBuilder = std::function<QWidget*(QWidget* beforeFavorite, QWidget* content)>;
    IChingContent(DashboardController* controller, PageBuilder builder, QWidget* parent = nullptr);
};

// The views the extended tool content hands out (text, JSON, QR, checklist, stopwatch...).
class ExtendedToolContent : public PendingToolView {
    Q_OBJECT
public:
    ExtendedToolContent(DashboardTool tool, DashboardController* controller, ToolInputs* inputs, bool expanded,
                        QWidget* parent = nullptr);
};

// ---- mode panels

class ModePosition : public PendingToolView {
    Q_OBJECT
public:
    explicit ModePosition(DashboardController* controller, QWidget* parent = nullptr);
};

class ModeBusinessOverview : public PendingToolView {
    Q_OBJECT
public:
    ModeBusinessOverview(DashboardController* controller, bool wide, std::function<void()> addTask,
                         QWidget* parent = nullptr);
    bool hasAddTask() const { return bool(m_addTask); }
    void runAddTask() const
    {
        if (m_addTask)
            m_addTask();
    }

private:
    std::function<void()> m_addTask;
};

// The location page of the environment feature: a page saying it is not there yet.
void openDashboardLocationSettings(QWidget* context, DashboardController* controller);

} // namespace standin
} // namespace velk
