#pragma once

#include "features/toolbox/domain/dashboard_profile.h"
#include "features/toolbox/domain/dashboard_tool.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace velk {

class DashboardController;
class ToolInputs;

// A focus handle the dashboard gives to the business mode's quick-note card: the note view
// attaches its field, and the page can then focus it and scroll to it.
class NoteFocus : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void attach(QWidget* field)
    {
        m_field = field;
        emit attachedChanged();
    }
    QWidget* field() const { return m_field; }
    bool attached() const { return m_field && m_field->isVisible(); }
signals:
    void attachedChanged();

private:
    QPointer<QWidget> m_field;
};

// What every tool view is made with; the same values on a card and on the full page, apart from
// `expanded` and the card-only ones.
struct ToolContentArgs {
    DashboardTool tool = DashboardTool::calculator;
    DashboardController* controller = nullptr;
    ToolInputs* inputs = nullptr;
    bool expanded = false;
    DashboardProfile profile = DashboardProfile::general;
    NoteFocus* noteFocus = nullptr;
    bool autofocusNote = false;
    bool countdownSideBySide = false;
};

// Makes a tool's view for the given values; the host owns the result.
using ToolViewFactory = std::function<QWidget*(const ToolContentArgs& args, QWidget* parent)>;

} // namespace velk
