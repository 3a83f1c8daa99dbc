/*
 * Builds a fixed-height bar from a back button, a stretching title and any actions appended after
 * it. The constructor sets up structure alone: the back icon, its tooltip and the title's style
 * come from restyle, which the constructor does not call, so the owner must call it once before
 * the bar is complete.
 */
#include "core/widgets/page_top_bar.h"

#include "core/design/app_layout.h"
#include "core/design/directional_icon.h"
#include "core/design/theme_context.h"
#include "core/localization/qt_translations.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/safe_text.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace velk {

namespace page_top_bar_style {
constexpr int kBarHeight = AppLayout::kTopBarHeight;
constexpr int kBarStartPadding = 4;
constexpr int kBarEndPadding = 16;
constexpr int kTitleSpacing = 8;
constexpr int kBackSize = 48;
constexpr int kBackIcon = 24;
} // namespace page_top_bar_style

PageTopBar::PageTopBar(std::function<void()> onBack, QWidget* parent) : QWidget(parent)
{
    using namespace page_top_bar_style;
    setProperty("appTopBar", "true");
    // A QWidget subclass does not paint a style sheet's background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(kBarHeight);
    auto* bar = new QHBoxLayout(this);
    bar->setContentsMargins(kBarStartPadding, 0, kBarEndPadding, 0);
    bar->setSpacing(kTitleSpacing);
    m_back = new QToolButton(this);
    m_back->setObjectName(QStringLiteral("back"));
    m_back->setFixedSize(kBackSize, kBackSize);
    m_back->setIconSize({kBackIcon, kBackIcon});
    m_back->setAutoRaise(true);
    // The connection owns the callback, and an empty one makes the click do nothing.
    connect(m_back, &QToolButton::clicked, this, [onBack = std::move(onBack)] {
        if (onBack)
            onBack();
    });
    m_title = new ElidedLabel(this);
    m_title->setObjectName(QStringLiteral("pageTitle"));
    m_title->setMaxLines(1);
    // The title stays beside the back arrow, also an English one in a right-to-left window.
    m_title->setPlacedByWindow(true);
    bar->addWidget(m_back);
    // The stretch hands the title all spare width, which pushes later actions to the end.
    bar->addWidget(m_title, 1, Qt::AlignVCenter);
}

void PageTopBar::addAction(QWidget* action)
{
    action->setParent(this);
    // The cast relies on the constructor having installed a QHBoxLayout; replacing the layout
    // would break it.
    static_cast<QHBoxLayout*>(layout())->addWidget(action, 0, Qt::AlignVCenter);
}

void PageTopBar::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    // An invalid foreground means the theme sets none for bars, so the general ink is used.
    m_title->setTextStyle(theme.text.titleLarge.withColor(
        theme.topBar.foreground.isValid() ? theme.topBar.foreground : theme.scheme.onSurface));
    // Back points the way the page came from, which is the other side in a mirrored layout.
    m_back->setIcon(directionalIcon(AppIcon::back, layoutDirection(), theme.scheme.onSurface,
                                    theme.scheme.onSurfaceVariant, page_top_bar_style::kBackIcon));
    m_back->setToolTip(plainToolTip(toolkitTexts::back()));
    setTopBarPadding(this, page_top_bar_style::kBarStartPadding, page_top_bar_style::kBarEndPadding);
}

void setTopBarPadding(QWidget* bar, int start, int end)
{
    if (!bar || !bar->layout())
        return;
    const bool rtl = bar->layoutDirection() == Qt::RightToLeft;
    // The arguments run left, top, right, bottom: start 4 and end 16 become left 4 and right 16,
    // or left 16 and right 4 when mirrored.
    bar->layout()->setContentsMargins(rtl ? end : start, 0, rtl ? start : end, 0);
}

} // namespace velk
