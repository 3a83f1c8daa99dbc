#pragma once

#include "features/toolbox/domain/dashboard_profile.h"
#include "features/toolbox/domain/dashboard_tool.h"
#include "features/toolbox/presentation/tool_host/tool_content_args.h"

#include <QColor>
#include <QFrame>
#include <QPointer>

#include <functional>
#include <optional>

class QLabel;
class QMimeData;
class QToolButton;

namespace velk {

class DashboardController;
class ToolContent;
class ToolInputs;
class AppHeading;
class ChecklistAddButton;

// The MIME type of a dragged dashboard card: the tool's member name in UTF-8.
inline constexpr char dashboardToolMimeType[] = "application/x-velk-dashboard-tool";

// The dragged tool of a drag that started in this window; none for anything else.
std::optional<DashboardTool> draggedDashboardTool(const QMimeData* mime, const QObject* source,
                                                  const QWidget* window);

// One tool of the dashboard: a header with the tool's glyph, title and actions over the tool's
// compact view. Reorderable cards carry a drag handle and take drops of other cards.
class ToolCard : public QFrame {
    Q_OBJECT
public:
    struct Config {
        DashboardTool tool = DashboardTool::calculator;
        DashboardController* controller = nullptr;
        ToolInputs* inputs = nullptr;
        std::function<void()> open;
        bool reorderable = false;
        DashboardProfile mode = DashboardProfile::general;
        NoteFocus* noteFocus = nullptr;
        bool countdownSideBySide = false;
    };

    explicit ToolCard(Config config, QWidget* parent = nullptr);

    DashboardTool tool() const { return m_config.tool; }
    const Config& config() const { return m_config; }
    bool reorderable() const { return m_config.reorderable; }
    // Whether the card can stand in another mode as it is (its title and view come out the same).
    bool fitsMode(DashboardProfile mode) const;
    // Moves the card to a mode it fits.
    void setMode(DashboardProfile mode);
    // The header row: the page scrolls to it to reveal the card.
    QWidget* header() const { return m_header; }
    QString title() const;
    ToolContent* content() const { return m_content; }
    QToolButton* openButton() const { return m_openButton; }
    QWidget* dragHandle() const { return m_dragHandle; }
    // The tool category's accent the card is drawn in now.
    QColor accent() const { return m_accent; }
    // The date difference badge; none for other tools.
    QLabel* daysBadge() const { return m_badge; }
    // The checklist's add button beside the title; none for other tools.
    ChecklistAddButton* checklistAddButton() const { return m_checklistAdd; }
    bool dropHighlighted() const { return m_dropHover; }

    // Moves the dropped tool to this card's place when the card takes it; false otherwise.
    bool dropTool(DashboardTool dragged);
    // Would this card take the dragged tool now?
    bool acceptsDrop(DashboardTool dragged) const;
    // The drag image: a raised card with the tool's icon and title.
    QPixmap dragPixmap() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void restyle();
    void retranslate();
    void openPage();
    void setDropHover(bool on);

    Config m_config;
    QWidget* m_header;
    QWidget* m_glyph;
    AppHeading* m_title;
    QLabel* m_badge = nullptr;
    ChecklistAddButton* m_checklistAdd = nullptr;
    QToolButton* m_openButton;
    QWidget* m_dragHandle = nullptr;
    QColor m_accent;
    ToolContent* m_content;
    bool m_dropHover = false;
};

} // namespace velk
