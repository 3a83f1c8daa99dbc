/*
 * Opens a tool as a full page and builds the frame around it: a top bar over a scrolling, centred
 * column of limited width. openDashboardTool() checks that the tool may open, pushes the page and
 * waits until it is popped. The body is either made by ToolPageFrame or handed in by a tool's own
 * page factory, which places the frame itself. After construction the frame only reacts: a
 * controller change updates the profile, a theme or direction change restyles, and a resize
 * computes the column width again.
 */
#include "features/toolbox/presentation/full_page/full_tool_page.h"

#include "core/design/directional_icon.h"

#include "core/app_services/page_navigator.h"
#include "core/app_services/page_route.h"
#include "core/design/app_icons.h"
#include "core/design/app_layout.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/localization/qt_translations.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/page_top_bar.h"
#include "core/widgets/safe_text.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/application/tool_inputs.h"
#include "features/toolbox/presentation/shared/dashboard_palette.h"
#include "features/toolbox/presentation/shared/dashboard_tool_labels.h"
#include "features/toolbox/presentation/shared/favorite_tool_button.h"
#include "features/toolbox/presentation/tool_host/tool_content.h"
#include "features/toolbox/presentation/tool_host/tool_view_registry.h"
#include "features/toolbox/presentation/tools/fuel_settings_sheet.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace velk {

namespace full_tool_page_style {
constexpr int barHeight = AppLayout::kTopBarHeight;
constexpr int barStartPadding = 4;
constexpr int barEndPadding = 8;
constexpr int titleSpacing = 8;
constexpr int backButton = 48;
constexpr int backIcon = 24;
} // namespace full_tool_page_style

QString dashboardToolRoute(DashboardTool tool)
{
    return QStringLiteral("/tools/") + toolName(tool);
}

// Ends without opening anything when a check fails; otherwise it completes only when the page has
// been popped. After the wait the body reads none of its pointers, so they need not outlive the
// page for its sake.
QCoro::Task<> openDashboardTool(QWidget* context, DashboardTool tool, DashboardController* controller,
                                ToolInputs* inputs, bool autofocusNote)
{
    if (!context || !controller || !controller->record().loaded() ||
        !controller->record().isToolEnabled(tool))
        co_return;
    PageNavigator* navigator = PageNavigator::of(context);
    if (!navigator)
        co_return;
    // The focused widget gives up the keyboard first, so typing does not go on into a field under
    // the new page.
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    // Counted only after all the checks above, so a refused opening leaves no use in the record.
    controller->record().recordUse(tool);

    // Made inside the navigator and the frame inside the page: a finished tree put into the window
    // took every widget's style, font and palette afresh (a third of the opening).
    auto* page = new QWidget(navigator);
    page->setObjectName(QStringLiteral("toolbox.fullPage"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    DashboardPalette::scope(page);
    // A hosted tool's own page (the I Ching) places the host's frame itself.
    if (const ToolPageFactory ownPage = ToolViewRegistry::instance().toolPage(tool)) {
        // The factory decides when to call the lambda below, so the controller is held weakly: if
        // it is gone by then, the frame gets a null controller instead of a dangling one.
        QPointer<DashboardController> guard(controller);
        ToolContentArgs args;
        args.tool = tool;
        args.controller = controller;
        args.inputs = inputs;
        args.expanded = true;
        args.autofocusNote = autofocusNote;
        layout->addWidget(ownPage(
            args,
            [guard, inputs, tool, autofocusNote](QWidget* beforeFavorite, QWidget* content) -> QWidget* {
                return new ToolPageFrame(tool, guard, inputs, autofocusNote, beforeFavorite, content);
            }));
    } else {
        layout->addWidget(new ToolPageFrame(tool, controller, inputs, autofocusNote, nullptr, nullptr, page));
    }

    auto closing = pushAndAwaitPop(navigator, dashboardToolRoute(tool), page);
    co_await closing;
}

// Both optional widgets are reparented into the frame, which then owns them. With a null `content`
// the frame makes a ToolContent of its own.
ToolPageFrame::ToolPageFrame(DashboardTool tool, DashboardController* controller, ToolInputs* inputs,
                             bool autofocusNote, QWidget* beforeFavorite, QWidget* content, QWidget* parent)
    : QWidget(parent), m_tool(tool), m_controller(controller), m_autofocusNote(autofocusNote)
{
    setObjectName(QStringLiteral("toolbox.toolPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("toolbox.toolPage.bar"));
    m_bar->setProperty("appTopBar", QStringLiteral("true"));
    m_bar->setAttribute(Qt::WA_StyledBackground);
    m_bar->setFixedHeight(full_tool_page_style::barHeight);
    auto* bar = new QHBoxLayout(m_bar);
    bar->setContentsMargins(full_tool_page_style::barStartPadding, 0, full_tool_page_style::barEndPadding, 0);
    bar->setSpacing(0);
    m_back = new QToolButton(m_bar);
    m_back->setObjectName(QStringLiteral("toolbox.toolPage.back"));
    m_back->setAutoRaise(true);
    m_back->setFixedSize(full_tool_page_style::backButton, full_tool_page_style::backButton);
    m_back->setIconSize(QSize(full_tool_page_style::backIcon, full_tool_page_style::backIcon));
    // The navigator is looked up at the click, not here, because a page factory's frame is
    // constructed without a parent and may not be in the window yet.
    connect(m_back, &QToolButton::clicked, this, [this] {
        if (PageNavigator* navigator = PageNavigator::of(this))
            navigator->pop();
    });
    bar->addWidget(m_back);
    bar->addSpacing(full_tool_page_style::titleSpacing);
    m_title = new ElidedLabel(m_bar);
    m_title->setObjectName(QStringLiteral("toolbox.toolPage.title"));
    m_title->setMaxLines(1);
    // The title stays beside the back arrow, also an English one in a right-to-left window.
    m_title->setPlacedByWindow(true);
    bar->addWidget(m_title, 1, Qt::AlignVCenter);
    if (beforeFavorite) {
        beforeFavorite->setParent(m_bar);
        bar->addWidget(beforeFavorite);
    }
    if (tool == DashboardTool::fuel)
        bar->addWidget(new FuelSettingsButton(inputs ? inputs->fuel() : nullptr, controller, m_bar));
    m_favorite = new FavoriteToolButton(tool, controller, m_bar);
    bar->addWidget(m_favorite);
    column->addWidget(m_bar);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("toolbox.toolPage.scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* holder = new QWidget(m_scroll);
    auto* holderRow = new QHBoxLayout(holder);
    holderRow->setContentsMargins(0, 0, 0, 0);
    m_column = new QWidget(holder);
    auto* bodyColumn = new QVBoxLayout(m_column);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    // Only the other branch sets m_toolContent, so a handed-in body gets no profile from
    // refresh(); whoever made it has to follow the profile itself.
    if (content) {
        m_body = content;
        content->setParent(m_column);
    } else {
        ToolContentArgs args;
        args.tool = tool;
        args.controller = controller;
        args.inputs = inputs;
        args.expanded = true;
        // Without a controller there is no record to ask, so the general profile stands in.
        args.profile = controller ? controller->record().profile() : DashboardProfile::general;
        args.autofocusNote = autofocusNote;
        m_toolContent = new ToolContent(args, m_column);
        m_body = m_toolContent;
    }
    bodyColumn->addWidget(m_body);
    // Takes the spare height, so a short body stays at the top instead of being stretched or
    // centred.
    bodyColumn->addStretch(1);
    // A tool's content may grow at the bottom over a few turns (the world clocks make a card a
    // turn): the column then paints only what it adds, not what is on screen already. A content a
    // caller made may paint by its size, so of the body only the tool content is marked.
    for (QWidget* w : {holder, m_column, static_cast<QWidget*>(m_toolContent)}) {
        if (w)
            w->setAttribute(Qt::WA_StaticContents);
    }
    // relayout() fixes the column's width; the room left over goes to the two equal stretches,
    // which centres the column.
    holderRow->addStretch(1);
    holderRow->addWidget(m_column, 100);
    holderRow->addStretch(1);
    m_scroll->setWidget(holder);
    // The viewport also changes width when the vertical scroll bar comes or goes, while the frame
    // keeps its size and gets no resize event.
    m_scroll->viewport()->installEventFilter(this);
    column->addWidget(m_scroll, 1);

    if (controller)
        connect(controller, &DashboardController::changed, this, &ToolPageFrame::refresh);
    bindRetranslate(this, [this] {
        m_title->setText(DashboardToolLabels::label(m_tool, l10n()));
        m_back->setAccessibleName(toolkitTexts::back());
    });
    // The back arrow's picture depends on both the theme and the layout direction, so both changes
    // run the same restyling.
    onThemeChanged(this, [this] { restyle(); });
    onLayoutDirectionChanged(this, [this] { restyle(); });
    relayout();
}

int ToolPageFrame::maxBodyWidth() const
{
    return m_tool == DashboardTool::worldClock ? kWideMaxWidth : kMaxWidth;
}

// Runs on each change the controller reports and passes the profile on without comparing it with
// the last one.
void ToolPageFrame::refresh()
{
    if (m_toolContent && m_controller)
        m_toolContent->setProfile(m_controller->record().profile());
}

void ToolPageFrame::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    // A theme may leave the bar's foreground unset; an invalid colour falls back to the scheme's
    // onSurface.
    m_back->setIcon(
        directionalIcon(AppIcon::back, layoutDirection(),
                        theme.topBar.foreground.isValid() ? theme.topBar.foreground : theme.scheme.onSurface,
                        QColor(), full_tool_page_style::backIcon));
    m_title->setTextStyle(theme.text.titleLarge);
    setTopBarPadding(m_bar, full_tool_page_style::barStartPadding, full_tool_page_style::barEndPadding);
    QPalette palette = m_scroll->palette();
    palette.setColor(QPalette::Window, theme.pageBackground);
    m_scroll->setPalette(palette);
    m_scroll->viewport()->setAutoFillBackground(true);
    m_scroll->viewport()->setPalette(palette);
}

// Sets the column to the viewport width less an inset on each side, capped by maxBodyWidth(). For
// example, a viewport of 400 with an inset of 16 gives 400 - 32 = 368 if the cap is higher. A
// viewport narrower than both insets would give a negative width, so the result stops at 0.
void ToolPageFrame::relayout()
{
    const int available = m_scroll->viewport()->width();
    const int inset = int(AppLayout::pageInsets(available));
    const int width = qMax(0, qMin(maxBodyWidth(), available - 2 * inset));
    m_column->setFixedWidth(width);
    // The side margins stay 0 because the inset is already taken off the width; adding it here too
    // would count it twice.
    m_column->parentWidget()->layout()->setContentsMargins(0, inset, 0, inset);
}

void ToolPageFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

// Only watches: the event goes on to the base class, so the viewport still handles its own resize.
bool ToolPageFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        relayout();
    return QWidget::eventFilter(watched, event);
}

void ToolPageFrame::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    relayout();
    // The flag is set before the timer fires, so showing the page again, even before the focus has
    // moved, does not take the focus a second time.
    if (m_autofocusNote && !m_focusDone) {
        m_focusDone = true;
        // The note view takes the focus itself when it is told to; give it the first frame.
        QPointer<ToolPageFrame> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self && self->m_body)
                self->m_body->setFocus(Qt::OtherFocusReason);
        });
    }
}

} // namespace velk
