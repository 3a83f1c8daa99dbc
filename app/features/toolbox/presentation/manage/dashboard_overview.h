#pragma once

#include "core/design/app_icons.h"

#include <QFrame>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QTimer;
class QVariantAnimation;

namespace velk {

class DashboardController;
class ElidedLabel;
class IconView;
class ToolReadout;
class WorldClockSummary;

// Which detail is open under the overview tiles.
enum class DashboardOverviewDetail { clock, environment };

// One summary tile of the overview: caption with icon and expand indicator, a value, and
// optional subtitle, highlight and status lines. The whole tile is one tap target.
class SummaryTile : public QFrame {
    Q_OBJECT
public:
    struct Content {
        AppIcon icon = AppIcon::info;
        QString title;
        QString value;
        bool numericValue = false;
        QString subtitle;
        std::optional<QString> highlight;
        bool highlightAccent = false;
        std::optional<QString> status;
        bool statusIsError = false;
        bool expanded = false;
    };

    explicit SummaryTile(QWidget* parent = nullptr);
    void setContent(const Content& content);
    const Content& content() const { return m_content; }
    // The tile accent: a fixed indigo, lighter in the dark theme.
    static QColor accent(bool dark);

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void restyle();

    Content m_content;
    IconView* m_icon;
    ElidedLabel* m_caption;
    IconView* m_indicator;
    ToolReadout* m_readout;
    ElidedLabel* m_valueText;
    ElidedLabel* m_subtitle;
    ElidedLabel* m_status;
    QVariantAnimation* m_fade;
    qreal m_expandedShare = 0;
};

// The clock and environment tiles the dashboard shows with every mode, and the detail of the
// tapped one below them. The page keeps which detail is open and passes it in; the overview only
// reports taps. Follows the controller; the clock tile ticks every 5 seconds while shown.
//
//   auto* overview = new DashboardOverview(controller, std::nullopt, [page](auto detail) { ... });
//   overview->setDetail(detail);   // when the page's choice changes
class DashboardOverview : public QWidget {
    Q_OBJECT
public:
    using OnDetailSelected = std::function<void(DashboardOverviewDetail)>;
    static constexpr int kTileMinWidth = 168;
    static constexpr int kSpacing = 8;
    static constexpr int kDetailMaxWidth = 720;

    DashboardOverview(DashboardController* controller, std::optional<DashboardOverviewDetail> detail,
                      OnDetailSelected onDetailSelected, QWidget* parent = nullptr);

    void setDetail(std::optional<DashboardOverviewDetail> detail);
    // How the environment detail's credit links open in the browser.
    using OpenWebsite = std::function<void(QWidget* context, const QUrl& address)>;
    void setOpenWebsite(OpenWebsite openWebsite) { m_openWebsite = std::move(openWebsite); }
    std::optional<DashboardOverviewDetail> detail() const { return m_detail; }
    // The detail shown now: the given one, except the clock while the world clock is removed.
    std::optional<DashboardOverviewDetail> effectiveDetail() const;

    SummaryTile* clockTile() const { return m_clock; }
    SummaryTile* environmentTile() const { return m_environment; }
    QWidget* detailView() const { return m_detailView; }
    // True while the tiles stand side by side.
    bool sideBySide() const { return m_sideBySide; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void refreshClock();
    void arrange();
    void showDetail();

    QPointer<DashboardController> m_controller;
    std::optional<DashboardOverviewDetail> m_detail;
    OnDetailSelected m_onDetailSelected;
    OpenWebsite m_openWebsite;
    SummaryTile* m_clock;
    SummaryTile* m_environment;
    QWidget* m_detailView = nullptr;
    std::optional<DashboardOverviewDetail> m_detailShown;
    WorldClockSummary* m_clockSummary = nullptr;
    bool m_sideBySide = false;
};

} // namespace velk
