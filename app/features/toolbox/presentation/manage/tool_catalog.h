#pragma once

#include "core/widgets/keyed_widgets.h"
#include "features/toolbox/application/tool_inputs.h"
#include "features/toolbox/domain/dashboard_tool.h"
#include "l10n/app_localizations.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;

namespace velk {

class DashboardController;
class ElidedLabel;
class FavoriteToolButton;
class ResponsiveMasonry;

// True when the tool is found by the query (trimmed and lower-cased by the caller; see
// normalizedToolQuery). Compares the tool's label, id, category label and keywords.
bool matchesTool(DashboardTool tool, const AppLocalizations& l10n, const QString& query);

// One tool of a catalog: the tool's icon on a tile of its category's colour, its name and guide,
// its favourite button; a tap opens the tool once the controller has loaded.
class ToolCatalogRow : public QFrame {
    Q_OBJECT
public:
    ToolCatalogRow(DashboardTool tool, DashboardController* controller, ToolInputs::OpenTool onOpenTool,
                   QWidget* parent = nullptr);

    DashboardTool tool() const { return m_tool; }
    // What a tap does now: open the tool, or nothing before loading.
    void activate();
    FavoriteToolButton* favoriteButton() const { return m_favorite; }
    QWidget* iconTile() const { return m_tile; }
    ElidedLabel* title() const { return m_title; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void placeRow();
    void restyle();
    void retranslate();
    void refresh();

    DashboardTool m_tool;
    QPointer<DashboardController> m_controller;
    ToolInputs::OpenTool m_onOpenTool;
    QWidget* m_tile;
    QWidget* m_icon;
    ElidedLabel* m_title;
    ElidedLabel* m_guide;
    FavoriteToolButton* m_favorite;
    bool m_pressed = false;
};

// The tappable list of tools that the tool browser and the favourites page show, in the order
// given, laid out in columns of at least 248. Rows keep their identity across setTools, so focus
// and favourite buttons survive a refresh. The first eight rows are made at once and the others a
// few an event-loop turn, in order.
class ToolCatalog : public QWidget {
    Q_OBJECT
public:
    ToolCatalog(const QList<DashboardTool>& tools, DashboardController* controller,
                ToolInputs::OpenTool onOpenTool, QWidget* parent = nullptr);

    void setTools(const QList<DashboardTool>& tools);
    const QList<DashboardTool>& tools() const { return m_tools; }
    // The row of a shown tool; none when it is not shown or not made yet.
    ToolCatalogRow* row(DashboardTool tool) const;

private:
    void syncRows();

    QList<DashboardTool> m_tools;
    QPointer<DashboardController> m_controller;
    ToolInputs::OpenTool m_onOpenTool;
    ResponsiveMasonry* m_layout;
    // How many rows may have been made so far, and whether more are due on a later turn.
    qsizetype m_rowBudget;
    bool m_moreRowsDue = false;
    KeyedWidgets<DashboardTool, ToolCatalogRow> m_rows;
};

} // namespace velk
