#pragma once

#include "features/toolbox/application/tool_inputs.h"
#include "features/toolbox/domain/dashboard_tool.h"
#include "features/toolbox/presentation/manage/manage_page_frame.h"

#include <QList>
#include <QPointer>

#include <optional>

class QAction;
class QLineEdit;

namespace velk {

class AppEmptyState;
class DashboardController;
class FilterChip;
class ToolCatalog;

// Opens the tool browser over the context's page; onOpenTool opens a chosen tool above it.
void openDashboardToolBrowser(QWidget* context, DashboardController* controller,
                              ToolInputs::OpenTool onOpenTool);

// Every tool, searchable, filtered by favourites, recent use or category.
class ToolBrowserPage : public ManagePageFrame {
    Q_OBJECT
public:
    // Which chip is selected; none of the fields set means all tools.
    struct Filter {
        enum class Kind { all, favorites, recent, category };
        Kind kind = Kind::all;
        ToolCategory category = ToolCategory::calculation;
        bool operator==(const Filter&) const = default;
    };

    ToolBrowserPage(DashboardController* controller, ToolInputs::OpenTool onOpenTool,
                    QWidget* parent = nullptr);

    QLineEdit* searchField() const { return m_search; }
    const Filter& filter() const { return m_filter; }
    // The chips in their order: all, favourites, recent, then the seven categories.
    const QList<FilterChip*>& chips() const { return m_chips; }
    ToolCatalog* catalog() const { return m_catalog; }
    AppEmptyState* emptyState() const { return m_empty; }
    // The tools listed now.
    QList<DashboardTool> results() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void retranslate();
    void restyle();
    void chipClicked(const Filter& value);

    QPointer<DashboardController> m_controller;
    ToolInputs::OpenTool m_onOpenTool;
    Filter m_filter;
    QList<Filter> m_chipValues;
    QLineEdit* m_search;
    QAction* m_searchSign = nullptr;
    QList<FilterChip*> m_chips;
    ToolCatalog* m_catalog;
    QWidget* m_emptyHolder;
    AppEmptyState* m_empty = nullptr;
    bool m_focused = false;
};

} // namespace velk
