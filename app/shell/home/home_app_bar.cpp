/*
 * Lays out the home page's title and action buttons in one row and adapts them to the shown
 * destination. The row is built once with every part in it, and refresh then shows, hides and
 * sizes the parts when setDestination changes the page. Enabling is kept apart in refreshEnabled,
 * because the dashboard and the add action can change while the destination stays. Texts are
 * renewed by retranslate, and icons, title colour and padding by restyle.
 */
#include "shell/home/home_app_bar.h"

#include "core/design/app_icons.h"
#include "core/design/directional_icon.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/widgets/accessibility_roles.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/page_top_bar.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/dashboard_record.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

namespace velk {

namespace home_app_bar_style {
constexpr int kTitleStartPadding = 16;
constexpr int kTitleGap = 16;
constexpr int kActionSpacing = 0;
constexpr int kButtonSize = 48;
constexpr int kIconSize = 24;
constexpr int kHeadingLevel = 1;
} // namespace home_app_bar_style

HomeAppBar::HomeAppBar(Parts parts, QWidget* parent)
    : QWidget(parent), m_parts(std::move(parts)), m_heading(new ElidedLabel(this)), m_search(nullptr),
      m_more(nullptr), m_add(nullptr)
{
    setObjectName(QStringLiteral("homeAppBar"));
    m_heading->setObjectName(QStringLiteral("homeTitle"));
    m_heading->setMaxLines(1);
    // At the start edge in either direction, also a title that falls back to English.
    m_heading->setPlacedByWindow(true);
    setAccessibleRole(m_heading, QAccessible::Heading);
    m_heading->setProperty("headingLevel", home_app_bar_style::kHeadingLevel);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(home_app_bar_style::kTitleStartPadding, 0,
                            ThemeContext::of(this).topBar.actionsEndPadding, 0);
    row->setSpacing(home_app_bar_style::kActionSpacing);
    // Both titles get stretch 1, but refresh shows only one at a time, and a hidden widget takes
    // no room in the row.
    row->addWidget(m_heading, 1, Qt::AlignVCenter);
    if (m_parts.toolboxTitle) {
        m_parts.toolboxTitle->setParent(this);
        // Its cell takes the room; the title itself keeps its own width at the start.
        row->addWidget(m_parts.toolboxTitle, 1, Qt::AlignLeading | Qt::AlignVCenter);
    }
    row->addSpacing(home_app_bar_style::kTitleGap);

    m_search = makeAction(QStringLiteral("toolSearchButton"), [this] {
        if (m_parts.searchTools)
            m_parts.searchTools();
    });
    m_more = makeAction(QStringLiteral("moreToolsButton"), [this] {
        // The same condition refreshEnabled uses for the button, tested again at the click so that
        // the action never runs before the record is loaded.
        if (m_parts.moreTools && m_parts.dashboard && m_parts.dashboard->record().loaded())
            m_parts.moreTools();
    });
    row->addWidget(m_search);
    row->addWidget(m_more);
    if (m_parts.themeButton) {
        m_parts.themeButton->setParent(this);
        row->addWidget(m_parts.themeButton);
    }
    if (m_parts.languageButton) {
        m_parts.languageButton->setParent(this);
        row->addWidget(m_parts.languageButton);
    }
    m_add = makeAction(QStringLiteral("addWebsiteButton"), [this] {
        if (!m_parts.addAction)
            return;
        // Copied first: the action may well change the value it came from.
        const std::optional<std::function<void()>> action = m_parts.addAction->value();
        // Two levels can be empty: the optional may hold no action, and the function it holds may
        // have no target.
        if (action && *action)
            (*action)();
    });
    row->addWidget(m_add);
    // Tab follows the row: the theme and language buttons were made before the bar, and a
    // widget keeps its place in the window's focus chain when it moves into the bar.
    QWidget* previous = m_more;
    // Absent buttons are skipped and the chain closes over them: with both present it runs more
    // tools, theme, language, add website; with neither, add website follows more tools directly.
    for (QWidget* next : {m_parts.themeButton, m_parts.languageButton, static_cast<QWidget*>(m_add)}) {
        if (!next)
            continue;
        setTabOrder(previous, next);
        previous = next;
    }

    // Only the enabled state depends on these two sources, so their signals skip the full refresh.
    // Either may be null, and then its button stays disabled.
    if (m_parts.dashboard)
        connect(m_parts.dashboard, &DashboardController::changed, this, &HomeAppBar::refreshEnabled);
    if (m_parts.addAction)
        connect(m_parts.addAction, &ObservableNotifier::changed, this, &HomeAppBar::refreshEnabled);

    bindRetranslate(this, [this] { retranslate(); });
    onThemeChanged(this, [this] { restyle(); });
    onLayoutDirectionChanged(this, [this] { restyle(); });
    // Called directly because m_destination already starts as toolbox, so setDestination(toolbox)
    // would return early. It dereferences all three action buttons and so must come after they are
    // made.
    refresh();
}

// Makes a button without icon or tooltip; restyle and retranslate supply those. The connection
// keeps its own copy of onClick, so the caller's lambda may be a temporary.
QToolButton* HomeAppBar::makeAction(const QString& name, const std::function<void()>& onClick)
{
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setMinimumSize(home_app_bar_style::kButtonSize, home_app_bar_style::kButtonSize);
    button->setIconSize(QSize(home_app_bar_style::kIconSize, home_app_bar_style::kIconSize));
    button->setAutoRaise(true);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(button, &QToolButton::clicked, this, onClick);
    return button;
}

// Makes the same choice as ownTitle in refresh; the two must stay in step, or this returns a
// hidden widget.
QWidget* HomeAppBar::titleWidget() const
{
    if (m_destination == HomeDestination::toolbox && m_parts.toolboxTitle)
        return m_parts.toolboxTitle;
    return m_heading;
}

QString HomeAppBar::headingText() const
{
    return m_heading->text();
}

// Evaluated at each paint, so the update() in refresh is enough to change the colour with the
// destination.
QColor HomeAppBar::background() const
{
    const AppTheme& theme = ThemeContext::of(this);
    // The assistant's bar melts into its page.
    return m_destination == HomeDestination::assistant ? theme.pageBackground : theme.topBar.background;
}

void HomeAppBar::setDestination(HomeDestination destination)
{
    if (destination == m_destination)
        return;
    m_destination = destination;
    refresh();
}

void HomeAppBar::refresh()
{
    const bool toolbox = m_destination == HomeDestination::toolbox;
    const bool ownTitle = toolbox && m_parts.toolboxTitle;
    m_heading->setVisible(!ownTitle);
    if (m_parts.toolboxTitle)
        m_parts.toolboxTitle->setVisible(ownTitle);
    // Set even while the toolbox's own title hides the heading, so headingText() still gives the
    // current label.
    m_heading->setText(destinationLabel(m_destination));
    m_search->setVisible(toolbox);
    m_more->setVisible(toolbox);
    m_add->setVisible(m_destination == HomeDestination::webDirectory);
    // The callback counts only on the toolbox and receives this bar as its context; elsewhere, or
    // without it, the height is 56.
    const int height = toolbox && m_parts.toolboxBarHeight ? m_parts.toolboxBarHeight(this) : kDefaultHeight;
    setFixedHeight(height);
    refreshEnabled();
    update();
}

void HomeAppBar::refreshEnabled()
{
    m_search->setEnabled(bool(m_parts.searchTools));
    // Picking tools needs the stored choices first.
    m_more->setEnabled(m_parts.moreTools && m_parts.dashboard && m_parts.dashboard->record().loaded());
    // Needs the notifier, a value in it and a callable in that value, matching the checks made at
    // the click.
    m_add->setEnabled(m_parts.addAction && m_parts.addAction->value() && *m_parts.addAction->value());
}

// The buttons show icons only, so the tooltip and the accessible name carry their whole meaning
// and are set together.
void HomeAppBar::retranslate()
{
    const AppLocalizations texts = l10n();
    m_heading->setText(destinationLabel(m_destination));
    m_search->setToolTip(texts.toolSearch());
    m_search->setAccessibleName(texts.toolSearch());
    m_more->setToolTip(texts.moreTools());
    m_more->setAccessibleName(texts.moreTools());
    m_add->setToolTip(texts.directoryAdd());
    m_add->setAccessibleName(texts.directoryAdd());
}

void HomeAppBar::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    TextStyle title = theme.text.titleLarge;
    // A theme without a valid top bar foreground falls back to the scheme's onSurface.
    title.color = theme.topBar.foreground.isValid() ? theme.topBar.foreground : theme.scheme.onSurface;
    m_heading->setTextStyle(title);
    setTopBarPadding(this, home_app_bar_style::kTitleStartPadding, theme.topBar.actionsEndPadding);
    const QColor icon = theme.scheme.onSurfaceVariant;
    QColor disabled = theme.scheme.onSurface;
    disabled.setAlphaF(0.38);
    // Icons are made for given colours, so a theme change has to build them again. The disabled
    // variant is onSurface at 38 percent opacity.
    m_search->setIcon(AppIcons::icon(AppIcon::toolSearch, icon, disabled));
    m_more->setIcon(AppIcons::icon(AppIcon::moreTools, icon, disabled));
    m_add->setIcon(AppIcons::icon(AppIcon::addWebsite, icon, disabled));
    update();
}

void HomeAppBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), background());
}

} // namespace velk
