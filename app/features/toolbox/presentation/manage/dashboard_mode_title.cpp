/*
 * Shows the current work mode as a button with icon, name and caret, and lets the user switch
 * modes through a popup list. A press builds a fresh menu, whose chosen signal leads to select,
 * which tells the controller's record. The way back runs through refresh, called on changes of the
 * controller, platform appearance, theme or language, which sets text, icon, tool tip and enabled
 * state from the record. The title holds its menu in a guarded pointer, because the menu deletes
 * itself once closed.
 */
#include "features/toolbox/presentation/manage/dashboard_mode_title.h"

#include "core/design/app_button_styles.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/widgets/accessibility_roles.h"
#include "core/widgets/app_dropdown.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/safe_text.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/domain/catalog/catalog_labels.h"
#include "features/toolbox/domain/catalog/mode_title_metrics.h"
#include "features/toolbox/presentation/shared/dashboard_palette.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtMath>

namespace velk {

namespace dashboard_mode_title_style {
constexpr int kMenuIcon = 18;
constexpr int kMenuEntryHeight = 48;
constexpr int kMenuPadding = 8;
constexpr int kMenuEntryPadding = 12;
constexpr int kButtonPadding = 8;
constexpr int kTitleWeight = 600;
} // namespace dashboard_mode_title_style

AppIcon dashboardProfileIcon(DashboardProfile profile)
{
    using P = DashboardProfile;
    // There is no default case, so a compiler can warn when a new profile has no icon. The return
    // after the switch serves values outside the enum.
    switch (profile) {
    case P::general:
        return AppIcon::toolbox;
    case P::officeAdministration:
        return AppIcon::toolChecklist;
    case P::softwareDevelopment:
        return AppIcon::toolJson;
    case P::study:
        return AppIcon::toolNotes;
    case P::educationTraining:
        return AppIcon::toolText;
    case P::contentOperations:
        return AppIcon::edit;
    case P::eventCheckIn:
        return AppIcon::toolQr;
    case P::outdoor:
        return AppIcon::toolCompass;
    case P::outdoorExploration:
        return AppIcon::productDiscovery;
    case P::tripBudget:
        return AppIcon::toolFuel;
    case P::travel:
        return AppIcon::webDirectory;
    case P::deliveryLogistics:
        return AppIcon::send;
    case P::training:
        return AppIcon::toolStopwatch;
    case P::home:
        return AppIcon::favorites;
    case P::financePurchasing:
        return AppIcon::toolCalculator;
    case P::hardwareRepair:
        return AppIcon::modelSettings;
    case P::leisure:
        return AppIcon::toolDice;
    }
    return AppIcon::toolbox;
}

namespace {

// Shared by the name label and toolbarHeight, so the bar is measured with the same type size the
// title is drawn in.
TextStyle titleStyle(const AppTheme& theme)
{
    TextStyle style = theme.text.titleLarge.withWeight(dashboard_mode_title_style::kTitleWeight);
    style.height = ModeTitleMetrics::kLineHeight;
    return style;
}

bool titleWraps()
{
    return ModeTitleMetrics::wraps(PlatformAppearance::instance().textScale());
}

// One entry of the mode menu; a click chooses it.
class ModeMenuEntry : public QWidget {
public:
    // The entry is built for one opening of the menu: colours, text and check mark are set here
    // once and not updated later.
    ModeMenuEntry(DashboardProfile profile, bool current, std::function<void()> onChosen, QWidget* parent)
        : QWidget(parent), m_onChosen(std::move(onChosen))
    {
        setObjectName(QStringLiteral("mode-") + profileId(profile));
        // Gives a repaint when the pointer enters or leaves, which paintEvent relies on to show
        // and clear its tint.
        setAttribute(Qt::WA_Hover);
        setMinimumHeight(dashboard_mode_title_style::kMenuEntryHeight);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(dashboard_mode_title_style::kMenuEntryPadding, 0,
                                dashboard_mode_title_style::kMenuEntryPadding, 0);
        row->setSpacing(12);
        const AppTheme& theme = ThemeContext::of(parent);
        auto* icon = new IconView(dashboardProfileIcon(profile), dashboard_mode_title_style::kMenuIcon, this);
        icon->setColor(theme.scheme.onSurfaceVariant);
        auto* name = new ElidedLabel(DashboardProfileLabels::label(profile, l10n()), this);
        name->setMaxLines(1);
        name->setTextStyle(theme.text.bodyLarge);
        row->addWidget(icon, 0, Qt::AlignVCenter);
        row->addWidget(name, 1, Qt::AlignVCenter);
        if (current) {
            auto* check = new IconView(AppIcon::check, dashboard_mode_title_style::kMenuIcon, this);
            check->setObjectName(QStringLiteral("check"));
            check->setColor(theme.scheme.primary);
            row->addWidget(check, 0, Qt::AlignVCenter);
        }
        // The row takes the focus itself, so it carries the name for assistive tools rather than
        // leaving it to the child label.
        setAccessibleName(name->text());
    }

    void press()
    {
        if (m_onChosen)
            m_onChosen();
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Acts on release and only inside the row, so dragging off before letting go cancels the
        // choice.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            press();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            press();
            return;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
            // The menu moves the focus; the scroll area between would take these keys to scroll.
            QCoreApplication::sendEvent(window(), event);
            return;
        default:
            QWidget::keyPressEvent(event);
        }
    }
    void paintEvent(QPaintEvent*) override
    {
        // Pointer and keyboard focus share one highlight; a row with neither paints nothing and
        // shows the menu's background.
        if (!underMouse() && !hasFocus())
            return;
        QPainter painter(this);
        QColor hover = ThemeContext::of(this).scheme.onSurface;
        hover.setAlphaF(0.08);
        painter.fillRect(rect(), hover);
    }

private:
    std::function<void()> m_onChosen;
};

} // namespace

DashboardModeMenu::DashboardModeMenu(DashboardProfile current, QWidget* parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint), m_current(0)
{
    setObjectName(QStringLiteral("toolbox.profileMenu"));
    // Closing destroys the menu, whether by a choice, an outside press or the title. Holders must
    // use a guarded pointer, as DashboardModeTitle does.
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty("appCard", "true");
    setAutoFillBackground(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, dashboard_mode_title_style::kMenuPadding, 0,
                              dashboard_mode_title_style::kMenuPadding);
    auto* scroll = new QScrollArea(this);
    m_scroll = scroll;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent; setWidget below hands its ownership to the scroll area.
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (DashboardProfile profile : allDashboardProfiles()) {
        // Taken before the append, so the size is the index the current entry is about to get.
        if (profile == current)
            m_current = int(m_entries.size());
        auto* entry = new ModeMenuEntry(
            profile, profile == current, [this, profile] { choose(profile); }, list);
        m_entries.append(entry);
        column->addWidget(entry);
    }
    scroll->setWidget(list);
    outer->addWidget(scroll);

    // The parent's screen counts first, so the height limit fits the display the title is on; 800
    // serves when no screen is known.
    const QScreen* screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    const int screenHeight = screen ? screen->availableGeometry().height() : 800;
    const int wanted = list->sizeHint().height() + 2 * dashboard_mode_title_style::kMenuPadding;
    // The width stays between 200 and 288: a list wanting 150 gets 200, one wanting 230 gets 254,
    // and one wanting 300 gets 288.
    setFixedWidth(qMin(kMaxWidth, qMax(list->sizeHint().width() + 24, 200)));
    // Seventeen rows of at least 48 plus the padding want 832 or more. A screen with 1000
    // available caps that at 680, and the rest scrolls.
    setFixedHeight(qMin(wanted, int(screenHeight * kScreenShare)));
}

// Uses the enum value as the index, so it depends on allDashboardProfiles listing the profiles in
// enum order from zero. A value outside the list gives null.
QWidget* DashboardModeMenu::entry(DashboardProfile profile) const
{
    const int index = int(profile);
    return index >= 0 && index < m_entries.size() ? m_entries.at(index) : nullptr;
}

void DashboardModeMenu::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    // The keyboard starts on the current mode.
    focusEntry(m_current);
}

// Every keyboard move ends here. The index is clamped to the list, and the entry is scrolled into
// view because setting the focus on its own need not do that in a scroll area.
void DashboardModeMenu::focusEntry(int index)
{
    if (m_entries.isEmpty())
        return;
    QWidget* entry = m_entries.at(qBound(0, index, int(m_entries.size()) - 1));
    entry->setFocus(Qt::TabFocusReason);
    m_scroll->ensureWidgetVisible(entry, 0, 0);
}

void DashboardModeMenu::keyPressEvent(QKeyEvent* event)
{
    // Gives -1 when no entry has the focus; Down then starts at the first entry and Up at the
    // last. An empty list also gives -1, so the remainders below never divide by zero.
    const int at = int(m_entries.indexOf(focusWidget()));
    const int count = int(m_entries.size());
    switch (event->key()) {
    case Qt::Key_Down:
        // Wraps at the foot: with 17 entries, index 16 goes to 17 % 17 = 0.
        focusEntry(at < 0 ? 0 : (at + 1) % count);
        return;
    case Qt::Key_Up:
        // Adding the count keeps the left side from going negative: from index 0 it is (0 - 1 +
        // 17) % 17 = 16.
        focusEntry(at < 0 ? count - 1 : (at - 1 + count) % count);
        return;
    case Qt::Key_Home:
        focusEntry(0);
        return;
    case Qt::Key_End:
        focusEntry(count - 1);
        return;
    default:
        // The base class must see the other keys, since it is what closes a popup on Escape.
        QFrame::keyPressEvent(event);
    }
}

// Closes before it emits, so receivers run with the popup already gone from the screen. Emitting
// after close is sound because delete-on-close defers the deletion to the event loop; the entry
// whose callback led here also lives until then.
void DashboardModeMenu::choose(DashboardProfile profile)
{
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    close();
    emit chosen(profile);
}

// The controller may be null: the title then shows the general mode and stays disabled.
DashboardModeTitle::DashboardModeTitle(DashboardController* controller, QWidget* parent)
    : QPushButton(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("toolbox.profile"));
    AppButtonStyles::setKind(this, ButtonKind::text);
    setMinimumHeight(kMinHeight);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(dashboard_mode_title_style::kButtonPadding, 0,
                            dashboard_mode_title_style::kButtonPadding, 0);
    row->setSpacing(kGap);
    m_icon = new IconView(AppIcon::toolbox, kIcon, this);
    m_name = new ElidedLabel(this);
    m_name->setObjectName(QStringLiteral("modeName"));
    // Lets the layout squeeze the name below its natural width, so it is cut or wrapped instead of
    // forcing the button wider. The width the button would like comes from its own sizeHint.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setAccessibleRole(m_name, QAccessible::Heading);
    m_caret = new IconView(AppIcon::dropDown, kCaret, this);
    // The parts cover most of the button; letting mouse events pass through them makes a press
    // anywhere count as a press on the button.
    for (QWidget* part :
         {static_cast<QWidget*>(m_icon), static_cast<QWidget*>(m_name), static_cast<QWidget*>(m_caret)})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    row->addWidget(m_name, 1, Qt::AlignVCenter);
    row->addWidget(m_caret, 0, Qt::AlignVCenter);
    connect(this, &QPushButton::clicked, this, &DashboardModeTitle::toggleMenu);
    if (controller)
        connect(controller, &DashboardController::changed, this, &DashboardModeTitle::refresh);
    connect(&PlatformAppearance::instance(), &PlatformAppearance::changed, this,
            &DashboardModeTitle::refresh);
    onThemeChanged(this, [this] { restyle(); });
    bindRetranslate(this, [this] { refresh(); });
}

// Static, so a bar can be sized before it has a title. Without a context widget the
// application-wide theme is used.
double DashboardModeTitle::toolbarHeight(const QWidget* context)
{
    const AppTheme& theme = context ? ThemeContext::of(context) : ThemeContext::instance().theme();
    return ModeTitleMetrics::toolbarHeightForScaled(titleStyle(theme).size,
                                                    PlatformAppearance::instance().textScale());
}

void DashboardModeTitle::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    m_name->setTextStyle(titleStyle(theme));
    m_icon->setColor(theme.scheme.primary);
    m_caret->setColor(theme.scheme.onSurfaceVariant);
    // The type style decides how wide the name is, so icon, size and tool tip have to be worked
    // out again.
    refresh();
}

void DashboardModeTitle::refresh()
{
    // The profile is read from the record on each refresh and not kept here, so the title has no
    // copy that could fall out of step.
    const DashboardProfile profile =
        m_controller ? m_controller->record().profile() : DashboardProfile::general;
    const QString name = DashboardProfileLabels::label(profile, l10n());
    m_name->setText(name);
    m_name->setMaxLines(titleWraps() ? 2 : 1);
    m_icon->setIcon(dashboardProfileIcon(profile));
    setAccessibleName(name);
    setEnabled(m_controller && m_controller->record().loaded());
    // sizeHint depends on the text and style set above, so the layout is told after them.
    // placeIcon measures that same text, and the tool tip comes last because it asks whether the
    // name is cut.
    updateGeometry();
    placeIcon();
    refreshToolTip();
}

// The name takes no mouse events, so its own tool tip for a cut name never shows: the button's
// tip names the mode first when it is cut, then says what a press does.
void DashboardModeTitle::refreshToolTip()
{
    const QString action = l10n().scenarioSwitch();
    setToolTip(plainToolTip(m_name->isElided() ? m_name->text() + u'\n' + action : action));
}

// Asks for room for the whole name with its icon: a name 120 wide gives 120 + 56 + 16 = 192. The
// height grows past 48 when the label needs more.
QSize DashboardModeTitle::sizeHint() const
{
    const QFontMetricsF metrics(m_name->textStyle().font());
    const int nameWidth = qCeil(metrics.horizontalAdvance(m_name->text()));
    const int width = nameWidth + kIconRoom + 2 * dashboard_mode_title_style::kButtonPadding;
    return {width, qMax(kMinHeight, m_name->heightForWidth(nameWidth + 1))};
}

// Leaves the icon out, since placeIcon hides it when space is short: caret 16, padding 16, gap 8
// and 24 for the start of the name make 64.
QSize DashboardModeTitle::minimumSizeHint() const
{
    return {kCaret + 2 * dashboard_mode_title_style::kButtonPadding + kGap + 24, kMinHeight};
}

void DashboardModeTitle::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    // A new width can both show or hide the icon and cut or free the name, so both are checked
    // again.
    placeIcon();
    refreshToolTip();
}

bool DashboardModeTitle::iconShown() const
{
    // Tests the icon's own hidden flag, as isVisible would also be false whenever the title's
    // window is not shown.
    return !m_icon->isHidden();
}

// The icon goes first when the name would not fit on one line beside it.
void DashboardModeTitle::placeIcon()
{
    const QFontMetricsF metrics(m_name->textStyle().font(), this);
    const double nameWidth = metrics.horizontalAdvance(m_name->text());
    const double available = width() - 2 * dashboard_mode_title_style::kButtonPadding;
    // A name 120 wide needs 176 with its icon, so a button of 192 still shows it and one of 191
    // does not. The caret is kept in either case.
    m_icon->setVisible(available >= nameWidth + kIconRoom);
}

void DashboardModeTitle::toggleMenu()
{
    // The pointer clears itself when the menu is deleted, so a set pointer means a menu that still
    // exists; it is closed and no second one is built.
    if (m_menu) {
        m_menu->close();
        return;
    }
    // The disabled button stops clicks, but this method is public and can be called directly, so
    // it checks for itself.
    if (!m_controller || !m_controller->record().loaded())
        return;
    m_menu = new DashboardModeMenu(m_controller->record().profile(), this);
    // A press outside only closes the menu, so pressing the title again does not reopen it.
    m_menu->setAttribute(Qt::WA_NoMouseReplay);
    DashboardPalette::scope(m_menu);
    connect(m_menu, &DashboardModeMenu::chosen, this, &DashboardModeTitle::select);
    // Under the title where it fits inside the window, else beside it on the roomier side and
    // scrolling: at the screen's share of the height it ran past the foot of a short window.
    const QRect place = appMenuGeometry(this, m_menu->size());
    // The menu was sized against the screen; the placement may grant less height, and the scroll
    // area takes up the difference. The width stays as the menu fixed it.
    m_menu->setFixedHeight(place.height());
    m_menu->move(place.topLeft());
    m_menu->show();
}

// Changes just the record. The title's text and icon follow through refresh when the controller
// signals a change, so they are not set here.
void DashboardModeTitle::select(DashboardProfile profile)
{
    if (m_controller)
        m_controller->record().selectProfile(profile);
}

} // namespace velk
