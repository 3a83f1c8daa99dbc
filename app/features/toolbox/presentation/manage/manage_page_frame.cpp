#include "features/toolbox/presentation/manage/manage_page_frame.h"

#include "core/design/directional_icon.h"

#include "core/app_services/page_navigator.h"
#include "core/design/app_icons.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/localization/qt_translations.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/page_top_bar.h"
#include "core/widgets/safe_text.h"
#include "core/widgets/scrolling_column.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace velk {

namespace manage_page_frame_style {
constexpr int kBarHeight = 56;
constexpr int kBarStartPadding = 4;
constexpr int kBarEndPadding = 16;
constexpr int kTitleSpacing = 8;
constexpr int kBackSize = 48;
constexpr int kBackIcon = 24;
} // namespace manage_page_frame_style

ManagePageFrame::ManagePageFrame(int maxWidth, QWidget* parent) : QWidget(parent), m_maxWidth(maxWidth)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("managePageBar"));
    m_bar->setProperty("appTopBar", "true");
    m_bar->setAttribute(Qt::WA_StyledBackground);
    m_bar->setFixedHeight(manage_page_frame_style::kBarHeight);
    m_barLayout = new QHBoxLayout(m_bar);
    m_barLayout->setContentsMargins(manage_page_frame_style::kBarStartPadding, 0,
                                    manage_page_frame_style::kBarEndPadding, 0);
    m_barLayout->setSpacing(manage_page_frame_style::kTitleSpacing);
    m_back = new QToolButton(m_bar);
    m_back->setObjectName(QStringLiteral("back"));
    m_back->setFixedSize(manage_page_frame_style::kBackSize, manage_page_frame_style::kBackSize);
    m_back->setIconSize({manage_page_frame_style::kBackIcon, manage_page_frame_style::kBackIcon});
    m_back->setAutoRaise(true);
    connect(m_back, &QToolButton::clicked, this, &ManagePageFrame::goBack);
    m_title = new ElidedLabel(m_bar);
    m_title->setObjectName(QStringLiteral("pageTitle"));
    m_title->setMaxLines(1);
    // The title stays beside the back arrow, also an English one in a right-to-left window.
    m_title->setPlacedByWindow(true);
    m_barLayout->addWidget(m_back);
    m_barLayout->addWidget(m_title, 1, Qt::AlignVCenter);
    column->addWidget(m_bar);

    const ScrollingColumn body = makeScrollingColumn(this, this);
    m_scroll = body.scroll;
    m_content = body.column;
    m_viewport = m_scroll->widget();
    m_viewport->setObjectName(QStringLiteral("managePageViewport"));
    m_content->setObjectName(QStringLiteral("managePageBody"));
    m_body = new QVBoxLayout(m_content);
    m_body->setSpacing(0);
    // No alignment on the column: an aligned layout lays itself out in its size hint, which counts
    // one row of wrapping content, so chips and cards would overlap. The column is placed at the
    // top by the scroll area's centring row, as tall as its content needs for the width.
    column->addWidget(m_scroll, 1);

    onThemeChanged(this, [this] { restyle(); });
    onLayoutDirectionChanged(this, [this] { restyle(); });
    bindRetranslate(this, [this] { m_back->setToolTip(plainToolTip(toolkitTexts::back())); });
    placeColumn();
}

void ManagePageFrame::setTitle(const QString& title)
{
    m_title->setText(title);
}

QString ManagePageFrame::title() const
{
    return m_title->text();
}

void ManagePageFrame::addAction(QWidget* action)
{
    action->setParent(m_bar);
    m_barLayout->addWidget(action, 0, Qt::AlignVCenter);
}

void ManagePageFrame::goBack()
{
    if (PageNavigator* navigator = PageNavigator::of(this); navigator && navigator->isOnTop(this))
        navigator->pop();
}

void ManagePageFrame::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    m_title->setTextStyle(theme.text.titleLarge.withColor(
        theme.topBar.foreground.isValid() ? theme.topBar.foreground : theme.scheme.onSurface));
    // The back arrow points to where reading came from: right in a right-to-left layout.
    m_back->setIcon(directionalIcon(AppIcon::back, layoutDirection(), theme.scheme.onSurface,
                                    theme.scheme.onSurfaceVariant));
    setTopBarPadding(m_bar, manage_page_frame_style::kBarStartPadding,
                     manage_page_frame_style::kBarEndPadding);
}

void ManagePageFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeColumn();
}

bool ManagePageFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        placeColumn();
    return QWidget::eventFilter(watched, event);
}

// The column takes the whole width up to the limit; the insets follow the width it gets.
void ManagePageFrame::placeColumn()
{
    placeScrollingColumn(m_scroll, m_content, m_maxWidth);
}

} // namespace velk
