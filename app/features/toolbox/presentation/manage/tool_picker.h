#pragma once

#include "features/toolbox/domain/dashboard_tool.h"
#include "features/toolbox/presentation/manage/manage_page_frame.h"

#include <QFrame>
#include <QMap>
#include <QPointer>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace velk {

class AppHeading;
class AppSwitch;
class DashboardController;
class ElidedLabel;

// Opens the tool picker over the context's page: the user chooses which tools the current work
// mode shows. When it closes and the mode is still the same, the controller's selectedTool is set
// to the last tool the picker made visible (or none), so the dashboard can bring it into view.
// onClosed runs after that. Does nothing without a navigator above the context.
void openDashboardToolPicker(QWidget* context, DashboardController* controller,
                             std::function<void()> onClosed = {});

// One tool of the picker: ticked while the mode shows it, with its use count.
class ToolPickerRow : public QFrame {
    Q_OBJECT
public:
    ToolPickerRow(DashboardTool tool, DashboardController* controller, QWidget* parent = nullptr);
    DashboardTool tool() const { return m_tool; }
    QCheckBox* box() const { return m_box; }
    void refresh(bool ticked, qint64 uses);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void restyle();

    DashboardTool m_tool;
    QPointer<DashboardController> m_controller;
    QWidget* m_icon = nullptr;
    ElidedLabel* m_title;
    ElidedLabel* m_subtitle;
    QCheckBox* m_box;
};

// The picker's list: the mode's name, help, search, the automatic-order switch of the everyday
// mode and one check row per enabled tool that matches the search. Follows the controller.
class ToolPickerList : public QWidget {
    Q_OBJECT
public:
    explicit ToolPickerList(DashboardController* controller, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return m_search; }
    QWidget* layoutRow() const { return m_layoutRow; }
    AppSwitch* layoutSwitch() const { return m_switch; }
    ToolPickerRow* row(DashboardTool tool) const { return m_rows.value(tool); }
    QLabel* noMatches() const { return m_noMatches; }
    QLabel* saveFailedLine() const { return m_saveFailed; }
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restyle();
    void retranslate();
    void toggleLayoutRow();

    QPointer<DashboardController> m_controller;
    QString m_query;
    AppHeading* m_heading;
    QLabel* m_help;
    QLineEdit* m_search;
    QLabel* m_saveFailed;
    QWidget* m_layoutRow;
    QLabel* m_layoutLabel;
    AppSwitch* m_switch;
    QLabel* m_noMatches;
    QMap<DashboardTool, ToolPickerRow*> m_rows;
};

// The picker page: "More tools" over the list, at most 720 wide.
class ToolPicker : public ManagePageFrame {
    Q_OBJECT
public:
    explicit ToolPicker(DashboardController* controller, QWidget* parent = nullptr);
    ToolPickerList* list() const { return m_list; }

private:
    ToolPickerList* m_list;
};

} // namespace velk
