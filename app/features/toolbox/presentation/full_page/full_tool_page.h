#pragma once

#include "features/toolbox/domain/dashboard_tool.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class QScrollArea;
class QToolButton;

namespace velk {

class DashboardController;
class ElidedLabel;
class FavoriteToolButton;
class ToolContent;
class ToolInputs;

// The route name of a tool's full page: "/tools/" and the tool's member name.
QString dashboardToolRoute(DashboardTool tool);

// Opens the tool on a page of its own over the window's pages and records one use; completes
// when the page is closed, or at once when nothing opens (not loaded yet, tool disabled, no page
// stack around the context).
QCoro::Task<> openDashboardTool(QWidget* context, DashboardTool tool, DashboardController* controller,
                                ToolInputs* inputs, bool autofocusNote = false);

// The frame of a full tool page: a bar with back, the tool's name and its actions, over one
// centred column (720 wide at most, 1440 for the world clock) holding the tool's expanded view or
// the given content.
class ToolPageFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 720;
    static constexpr int kWideMaxWidth = 1440;

    ToolPageFrame(DashboardTool tool, DashboardController* controller, ToolInputs* inputs, bool autofocusNote,
                  QWidget* beforeFavorite = nullptr, QWidget* content = nullptr, QWidget* parent = nullptr);

    DashboardTool tool() const { return m_tool; }
    // The tool's expanded view; none when the page was given its content.
    ToolContent* toolContent() const { return m_toolContent; }
    QWidget* body() const { return m_body; }
    FavoriteToolButton* favoriteButton() const { return m_favorite; }
    QToolButton* backButton() const { return m_back; }
    int maxBodyWidth() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void relayout();
    void restyle();
    void refresh();

    DashboardTool m_tool;
    QPointer<DashboardController> m_controller;
    bool m_autofocusNote;
    bool m_focusDone = false;
    QWidget* m_bar;
    QToolButton* m_back;
    ElidedLabel* m_title;
    FavoriteToolButton* m_favorite;
    QScrollArea* m_scroll;
    QWidget* m_column;
    QWidget* m_body;
    ToolContent* m_toolContent = nullptr;
};

} // namespace velk
