/*
 * Lists tools as rows in a masonry of up to four columns, each row opening its tool by a tap or a
 * key. The catalog keeps the full list of tools but makes rows only up to a budget, which a timer
 * raises turn by turn until the list is covered. A row takes its colours from restyle(), its texts
 * from retranslate() and its cursor from refresh(), while taps and keys meet in activate(), which
 * checks that the tool can be opened.
 */
#include "features/toolbox/presentation/manage/tool_catalog.h"
#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/presentation/shared/tool_accent.h"

#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/responsive_masonry.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/domain/catalog/catalog_labels.h"
#include "features/toolbox/domain/catalog/tool_search.h"
#include "features/toolbox/presentation/shared/dashboard_palette.h"
#include "features/toolbox/presentation/shared/dashboard_tool_labels.h"
#include "features/toolbox/presentation/shared/favorite_tool_button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace velk {

namespace tool_catalog_style {
constexpr double kMinColumnWidth = 248;
constexpr int kMaxColumns = 4;
constexpr double kSpacing = 8;
constexpr int kIcon = 20;
constexpr int kTile = 36;
constexpr int kTileRadius = 10;
constexpr int kTileAlphaPercent = 12;
constexpr int kRowPadding = 12;
constexpr int kRowEndPadding = 4;
constexpr int kRowGap = 12;
constexpr int kGuideLines = 2;
// A row shapes its title and guide and is polished by the style sheet: twenty at once held the UI
// thread 60-110 ms when the browser opened.
constexpr qsizetype kFirstRows = 8;
// Added on each later turn of the event loop: twenty tools get 8 rows at once, then 12, 16 and 20
// after three turns.
constexpr qsizetype kRowsPerTurn = 4;
} // namespace tool_catalog_style

namespace {

// The tool's icon stands on a tile of its category's colour, painted rather than styled: a style
// sheet of its own on every row cost a parse and a polish of its own.
class CatalogIconTile : public QWidget {
public:
    using QWidget::QWidget;
    // Set by the row's restyle(), which must also call update(), since assigning the field
    // repaints nothing.
    QColor fill;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(rect(), tool_catalog_style::kTileRadius, tool_catalog_style::kTileRadius);
    }
};

} // namespace

// The query has to be normalized by the caller. The candidates include the tool's name and its
// category's name in the given language, so a search for a category finds its tools.
bool matchesTool(DashboardTool tool, const AppLocalizations& l10n, const QString& query)
{
    // An empty query matches every tool, and the labels need not be looked up.
    if (query.isEmpty())
        return true;
    return matchesToolCandidates(toolSearchCandidates(tool, DashboardToolLabels::label(tool, l10n),
                                                      ToolCategoryLabel::label(toolCategory(tool), l10n)),
                                 query);
}

ToolCatalogRow::ToolCatalogRow(DashboardTool tool, DashboardController* controller,
                               ToolInputs::OpenTool onOpenTool, QWidget* parent)
    : QFrame(parent), m_tool(tool), m_controller(controller), m_onOpenTool(std::move(onOpenTool))
{
    setObjectName(QStringLiteral("catalog-") + toolName(tool));
    setProperty("appCard", "outlined");
    // Takes focus by Tab and by click; without it keyPressEvent() would get no keys.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleDescription(QString());

    auto* row = new QHBoxLayout(this);
    row->setSpacing(tool_catalog_style::kRowGap);
    // Must follow the creation of the layout, because placeRow() uses layout() unchecked.
    placeRow();

    m_tile = new CatalogIconTile(this);
    m_tile->setObjectName(QStringLiteral("iconTile"));
    m_tile->setFixedSize(tool_catalog_style::kTile, tool_catalog_style::kTile);
    auto* tileLayout = new QHBoxLayout(m_tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    // restyle() deletes the old icon before making a new one, so the pointer has to be null before
    // the first call.
    m_icon = nullptr;
    row->addWidget(m_tile, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new ElidedLabel(this);
    m_title->setMaxLines(1);
    // Both lines start beside the icon, also a title that falls back to English in right to left.
    m_title->setPlacedByWindow(true);
    m_guide = new ElidedLabel(this);
    m_guide->setMaxLines(tool_catalog_style::kGuideLines);
    m_guide->setPlacedByWindow(true);
    texts->addWidget(m_title);
    texts->addWidget(m_guide);
    row->addLayout(texts, 1);

    m_favorite = new FavoriteToolButton(tool, controller, this);
    row->addWidget(m_favorite, 0, Qt::AlignVCenter);

    if (controller)
        connect(controller, &DashboardController::changed, this, &ToolCatalogRow::refresh);
    onThemeChanged(this, [this] { restyle(); });
    bindRetranslate(this, [this] { retranslate(); });
    refresh();
}

void ToolCatalogRow::placeRow()
{
    // Layout margins do not mirror: the card's padding goes on its start side, the favourite
    // button's small one on its end side.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int start = tool_catalog_style::kRowPadding;
    const int end = tool_catalog_style::kRowEndPadding;
    // Left to right gives 12 on the left and 4 on the right, right to left gives 4 and 12; top and
    // bottom are 12 in both.
    layout()->setContentsMargins(rtl ? end : start, tool_catalog_style::kRowPadding, rtl ? start : end,
                                 tool_catalog_style::kRowPadding);
}

void ToolCatalogRow::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    // The margins are set as plain left and right values, so they must be worked out again when
    // the direction turns.
    if (event->type() == QEvent::LayoutDirectionChange)
        placeRow();
}

void ToolCatalogRow::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    const QColor accent = toolAccent(theme.scheme, toolCategory(m_tool));
    QColor fill = accent;
    // The accent at 12 percent, an alpha of 0.12, makes the tile; the icon on it gets the full
    // accent.
    fill.setAlphaF(tool_catalog_style::kTileAlphaPercent / 100.0);
    // The constructor makes m_tile as a CatalogIconTile and nothing here replaces it, which is
    // what the static cast rests on.
    static_cast<CatalogIconTile*>(m_tile)->fill = fill;
    m_tile->update();
    // The accent is handed over when the icon is built, so a theme change needs a new icon.
    // Deleting the old widget also takes it out of the tile's layout, leaving room for one icon at
    // a time.
    delete m_icon;
    m_icon = DashboardToolLabels::buildIcon(m_tool, accent, tool_catalog_style::kIcon, m_tile);
    m_tile->layout()->addWidget(m_icon);
    m_tile->layout()->setAlignment(m_icon, Qt::AlignCenter);
    m_title->setTextStyle(theme.text.titleSmall);
    m_guide->setTextStyle(theme.text.bodySmall.withColor(theme.scheme.onSurfaceVariant));
}

void ToolCatalogRow::retranslate()
{
    const AppLocalizations texts = l10n();
    m_title->setText(DashboardToolLabels::label(m_tool, texts));
    m_guide->setText(DashboardToolLabels::guide(m_tool, texts));
    setAccessibleName(m_title->text());
}

void ToolCatalogRow::refresh()
{
    // The same test of controller and loaded record as in activate(), so the hand cursor does not
    // appear while a tap would do nothing.
    const bool live = m_controller && m_controller->record().loaded();
    setCursor(live ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void ToolCatalogRow::activate()
{
    // Taps and keys before the record is loaded, or after the controller is gone, are dropped and
    // not kept for later.
    if (!m_controller || !m_controller->record().loaded() || !m_onOpenTool)
        return;
    m_onOpenTool(this, m_tool);
}

void ToolCatalogRow::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton;
    QFrame::mousePressEvent(event);
}

void ToolCatalogRow::mouseReleaseEvent(QMouseEvent* event)
{
    // A tap needs the left button both pressed and released inside the row, so dragging off the
    // row before letting go cancels it.
    const bool tap =
        m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    QFrame::mouseReleaseEvent(event);
    // Opening the tool comes last, after the flag is reset and the base class is done, so nothing
    // here touches the row once the callback has run.
    if (tap)
        activate();
}

void ToolCatalogRow::keyPressEvent(QKeyEvent* event)
{
    // Returning without the base class leaves the event accepted, so these keys do not travel on
    // to the parent. Other keys go to QFrame and can.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        activate();
        return;
    }
    QFrame::keyPressEvent(event);
}

void ToolCatalogRow::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    // The outlined card draws no focus of its own; the ring goes over its outline.
    QPainter painter(this);
    paintFocusRing(painter, this, QRectF(rect()), ThemeContext::of(this).card.radius);
}

ToolCatalog::ToolCatalog(const QList<DashboardTool>& tools, DashboardController* controller,
                         ToolInputs::OpenTool onOpenTool, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_onOpenTool(std::move(onOpenTool)),
      m_layout(new ResponsiveMasonry(tool_catalog_style::kMinColumnWidth, tool_catalog_style::kMaxColumns,
                                     tool_catalog_style::kSpacing, this)),
      m_rowBudget(tool_catalog_style::kFirstRows), m_rows(m_layout)
{
    setObjectName(QStringLiteral("toolCatalog"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    // Makes the first rows right away, up to the starting budget; the rest follow from the timer.
    setTools(tools);
}

// A listed tool beyond the current budget has no row yet, so callers cannot count on one straight
// after setTools().
ToolCatalogRow* ToolCatalog::row(DashboardTool tool) const
{
    return m_rows.widget(tool);
}

void ToolCatalog::setTools(const QList<DashboardTool>& tools)
{
    // The whole list is kept, not just the part with rows: later turns read it again, so a list
    // set between two turns is the one they go on with.
    m_tools = tools;
    syncRows();
}

void ToolCatalog::syncRows()
{
    // The flag allows one pending timer at a time. Without it, several calls to setTools() in one
    // turn, as while typing, would each raise the budget and bring back the long stall.
    if (m_tools.size() > m_rowBudget && !m_moreRowsDue) {
        m_moreRowsDue = true;
        // Bound to this object, so the call is dropped if the catalog is destroyed first.
        QTimer::singleShot(0, this, [this] {
            m_moreRowsDue = false;
            // The budget is never lowered: once it has reached 20, narrowing to 3 tools and going
            // back to 20 asks for all rows in one go.
            m_rowBudget += tool_catalog_style::kRowsPerTurn;
            syncRows();
        });
    }
    // mid() returns the whole list when it is shorter than the budget, so short lists need no case
    // of their own.
    const bool changed = m_rows.sync(m_tools.mid(0, m_rowBudget), [this](DashboardTool tool) {
        return new ToolCatalogRow(tool, m_controller, m_onOpenTool, this);
    });
    if (changed)
        updateGeometry();
}

} // namespace velk
