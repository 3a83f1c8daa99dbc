/*
 * Lays out the side panel and passes the clicks and tooltip requests of its buttons on as signals.
 * A click changes nothing in the rail itself: the owner answers destinationSelected with
 * setSelectedIndex(), and extendToggled with configure(). Tooltips of the items and of the toggle
 * leave through the same two signals, as an anchor and a text.
 */
#include "shell/home/navigation_rail.h"

#include "core/design/app_icons.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "shell/home/navigation_item.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace velk {

namespace navigation_rail_style {
// Comes on top of the rail width: a rail of 72 makes a widget 73 wide.
constexpr int kDividerWidth = 1;
constexpr int kToggleSpacing = 8;
constexpr int kButtonSize = 48;
constexpr int kIconSize = 24;
// The toggle stands centred on the collapsed rail's column.
constexpr int kColumnWidth = 72;
} // namespace navigation_rail_style

// The toggle is created without a parent because it is declared, and so initialised, before the
// row that will hold it. The body hands it over.
NavigationRail::NavigationRail(QWidget* parent)
    : QWidget(parent), m_toggle(new QToolButton()), m_toggleRow(new QWidget(this)),
      m_scroll(new QScrollArea(this))
{
    setObjectName(QStringLiteral("navigationRail"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, navigation_rail_style::kDividerWidth, 0);
    column->setSpacing(0);

    auto* toggleLayout = new QHBoxLayout(m_toggleRow);
    // The left margin is (72 - 48) / 2 = 12, so in a left-to-right layout the button's middle lies
    // at 36, in line with the icons below it.
    toggleLayout->setContentsMargins(
        (navigation_rail_style::kColumnWidth - navigation_rail_style::kButtonSize) / 2,
        navigation_rail_style::kToggleSpacing, 0, navigation_rail_style::kToggleSpacing);
    m_toggle->setParent(m_toggleRow);
    m_toggle->setObjectName(QStringLiteral("railExtendToggle"));
    m_toggle->setFixedSize(navigation_rail_style::kButtonSize, navigation_rail_style::kButtonSize);
    m_toggle->setIconSize(QSize(navigation_rail_style::kIconSize, navigation_rail_style::kIconSize));
    // Lets eventFilter() see the tooltip events of a plain QToolButton without subclassing it.
    m_toggle->installEventFilter(this);
    toggleLayout->addWidget(m_toggle);
    toggleLayout->addStretch(1);
    column->addWidget(m_toggleRow);
    connect(m_toggle, &QToolButton::clicked, this, [this] {
        // The tooltip goes first, since its text describes the state that the owner is about to
        // change.
        emit tooltipDismissed();
        emit extendToggled();
    });

    // The destinations scroll when the window is too short for all of them.
    auto* list = new QWidget();
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    for (HomeDestination destination : allHomeDestinations()) {
        auto* item = new NavigationItem(destination, NavigationItem::Form::railCollapsed, list);
        // The index is both the slot in m_items and the value sent to the owner. The destinations
        // must fill all four slots, because configure() and setSelectedIndex() use each slot
        // without a null check.
        const int index = destinationIndex(destination);
        m_items[index] = item;
        listLayout->addWidget(item);
        connect(item, &QAbstractButton::clicked, this, [this, index] { emit destinationSelected(index); });
        // Adds the label to the request, so the receiver need not know about NavigationItem.
        connect(item, &NavigationItem::tooltipRequested, this,
                [this](NavigationItem* source) { emit tooltipRequested(source, source->label()); });
        connect(item, &NavigationItem::tooltipDismissed, this, &NavigationRail::tooltipDismissed);
    }
    listLayout->addStretch(1);
    m_scroll->setWidget(list);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(m_scroll, 1);
    // Matches the initial m_selected of 0, which no setter has announced to the items yet.
    m_items[0]->setSelected(true);

    bindRetranslate(this, [this] { refreshToggle(); });
    onThemeChanged(this, [this] {
        refreshToggle();
        update();
    });
    // Has to come after the loop, as it sets the form of the items. The rail starts collapsed,
    // with its toggle shown.
    configure(navigation_rail_style::kColumnWidth, true, false);
}

// Gives null for an index out of range, which setSelectedIndex() uses as its range check.
NavigationItem* NavigationRail::item(int index) const
{
    return index >= 0 && index < int(m_items.size()) ? m_items[index] : nullptr;
}

QString NavigationRail::toggleTooltip() const
{
    return m_extended ? l10n().collapseNavigation() : l10n().expandNavigation();
}

void NavigationRail::refreshToggle()
{
    const AppTheme& theme = ThemeContext::of(this);
    m_toggle->setIcon(AppIcons::icon(m_extended ? AppIcon::navigationCollapse : AppIcon::navigationExpand,
                                     theme.scheme.onSurfaceVariant));
    // The toggle's tooltip is read out, unlike the destinations'.
    m_toggle->setAccessibleName(toggleTooltip());
}

void NavigationRail::configure(int railWidth, bool showsToggle, bool extended)
{
    m_railWidth = railWidth;
    m_showsToggle = showsToggle;
    m_extended = extended;
    setFixedWidth(railWidth + navigation_rail_style::kDividerWidth);
    m_toggleRow->setVisible(showsToggle);
    for (NavigationItem* item : m_items)
        item->setForm(extended ? NavigationItem::Form::railExtended : NavigationItem::Form::railCollapsed);
    // The icon and the accessible name depend on m_extended, so they are renewed after it changes.
    refreshToggle();
}

void NavigationRail::setSelectedIndex(int index)
{
    // An unknown index keeps the current selection instead of clearing it.
    if (!item(index))
        return;
    m_selected = index;
    for (int i = 0; i < int(m_items.size()); ++i)
        m_items[i]->setSelected(i == index);
}

// The toggle's tooltip event is consumed here, while its other events go on to the button, so
// clicks and hovering work as usual.
bool NavigationRail::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_toggle) {
        switch (event->type()) {
        case QEvent::ToolTip:
            emit tooltipRequested(m_toggle, toggleTooltip());
            return true;
        case QEvent::Leave:
        // configure() can hide the toggle while its tooltip is up, so hiding dismisses it just as
        // leaving does.
        case QEvent::Hide:
            emit tooltipDismissed();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void NavigationRail::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = ThemeContext::of(this);
    QPainter painter(this);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // With a rail of 72, the divider is at x = 72 from left to right; from right to left it is at
    // 0 and the panel starts at 1.
    const QRect panel = rtl ? QRect(navigation_rail_style::kDividerWidth, 0, m_railWidth, height())
                            : QRect(0, 0, m_railWidth, height());
    painter.fillRect(panel, theme.scheme.surface);
    const QRect divider = rtl ? QRect(0, 0, navigation_rail_style::kDividerWidth, height())
                              : QRect(m_railWidth, 0, navigation_rail_style::kDividerWidth, height());
    painter.fillRect(divider, theme.scheme.outlineVariant);
}

} // namespace velk
