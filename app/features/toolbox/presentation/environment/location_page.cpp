/*
 * Lets the user choose the dashboard's place by following the device, searching for a city,
 * entering coordinates or clearing the current place. Each of these ends in finish(), which
 * reports to the close callback at most once. Search, lookup and the clear question are
 * coroutines: after waiting they check that the page still exists and is still open before
 * touching it. While a request runs, m_busy blocks further actions and refresh() disables the
 * body. openDashboardLocationSettings() pushes the page and applies the place it reports.
 */
#include "features/toolbox/presentation/environment/location_page.h"

#include "core/app_services/page_navigator.h"
#include "core/design/app_button_styles.h"
#include "core/design/app_icons.h"
#include "core/design/app_typography.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/widgets/app_empty_state.h"
#include "core/widgets/app_switch.h"
#include "core/widgets/await_dialog.h"
#include "core/widgets/collapsible_section.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/dialog_scrim.h"
#include "core/widgets/safe_text.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/dashboard_location_tracker.h"
#include "features/toolbox/domain/scenario/scenario_operations.h"
#include "features/toolbox/presentation/shared/dashboard_palette.h"
#include "features/toolbox/presentation/shared/panel_box.h"
#include "features/toolbox/presentation/shared/tool_view_parts.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace velk {

namespace location_page_style {
constexpr int maxWidth = 720;
constexpr int gap = 16;
constexpr int innerGap = 8;
constexpr int captionGap = 4;
constexpr qreal cardRadius = 12;
constexpr int cardInset = 16;
constexpr int resultInset = 12;
constexpr int iconSize = 24;
constexpr int fieldLimit = 64;
constexpr int queryMinimum = 2;
constexpr double latitudeBound = 90;
constexpr double longitudeBound = 180;
constexpr int dialogGap = 16;
constexpr int dialogMinWidth = 280;
constexpr int dialogMaxWidth = 560;
constexpr int dialogMargin = 16;
constexpr int progressHeight = 4;
} // namespace location_page_style

namespace {

// One search result: the whole card is the tap target; Enter and Space choose it too.
class LocationResultCard : public PanelBox {
public:
    // The callback is called without a check, so it must not be empty.
    LocationResultCard(std::function<void()> chosen, QWidget* parent)
        : PanelBox(Kind::outlined, location_page_style::cardRadius, location_page_style::resultInset, parent),
          m_chosen(std::move(chosen))
    {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Qt delivers the release to the widget that was pressed even when the pointer has moved
        // away. Testing the position lets the user drag off the card to change their mind.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && isEnabled())
            m_chosen();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
            m_chosen();
        else
            PanelBox::keyPressEvent(event);
    }

private:
    std::function<void()> m_chosen;
};

// Builds a label and switch side by side and returns the row. The two widgets are handed back
// through label and toggle, which must both point to valid variables; the row owns the widgets.
QWidget* locationSwitchRow(QWidget* parent, QLabel** label, AppSwitch** toggle, const QString& name)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    *label = toolparts::label(row, name + QStringLiteral(".label"));
    (*label)->setWordWrap(true);
    *toggle = new AppSwitch(row);
    (*toggle)->setObjectName(name);
    (*label)->setBuddy(*toggle);
    layout->addWidget(*label, 1);
    layout->addWidget(*toggle);
    return row;
}

} // namespace

// Builds the page from top to bottom: settings, search, progress and error, results, manual
// coordinates, clear button. The result area starts without cards, as rebuildResults() fills it
// later, and the closing refresh() sets the switches and visibility from the controller.
LocationPage::LocationPage(DashboardController* controller, Close close, QWidget* parent)
    : ManagePageFrame(location_page_style::maxWidth, parent), m_controller(controller),
      m_close(std::move(close))
{
    setObjectName(QStringLiteral("environment.locationPage"));
    QWidget* content = bodyWidget();
    body()->setSpacing(location_page_style::gap);

    m_settings = new PanelBox(PanelBox::Kind::outlined, location_page_style::cardRadius,
                              location_page_style::cardInset, content);
    m_notice = toolparts::label(m_settings, QStringLiteral("environment.page.notice"));
    m_notice->setWordWrap(true);
    m_services = toolparts::label(m_settings, QStringLiteral("environment.page.services"));
    // Names of the services the page's requests go to; the same in every language.
    m_services->setText(QStringLiteral("Open-Meteo · CAMS · IPWhois"));
    m_settings->column()->addWidget(m_notice);
    m_settings->column()->addWidget(m_services);
    auto* divider = new QFrame(m_settings);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    m_settings->column()->addWidget(divider);
    m_settings->column()->addWidget(
        locationSwitchRow(m_settings, &m_followLabel, &m_follow, QStringLiteral("environment.page.follow")));
    m_deviceRow =
        locationSwitchRow(m_settings, &m_deviceLabel, &m_device, QStringLiteral("environment.page.device"));
    m_settings->column()->addWidget(m_deviceRow);
    body()->addWidget(m_settings);
    connect(m_follow, &AppSwitch::clicked, this, [this](bool on) {
        if (!m_controller || m_busy)
            return;
        m_controller->location().setFollowDeviceLocation(on);
        // Following takes over from here: the page closes without a place.
        if (on)
            finish(std::nullopt);
        else
            refresh();
    });
    connect(m_device, &AppSwitch::clicked, this, [this](bool on) {
        if (!m_controller || m_busy)
            return;
        m_controller->location().setDeviceLocationAllowed(on);
        // Reads the setting back from the controller, so the switch shows what the controller
        // holds rather than what was clicked.
        refresh();
    });

    auto* searchBox = new QVBoxLayout;
    searchBox->setSpacing(location_page_style::captionGap);
    m_searchLabel = toolparts::label(content, QStringLiteral("environment.page.search.label"));
    auto* searchRow = new QHBoxLayout;
    m_search = new QLineEdit(content);
    m_search->setObjectName(QStringLiteral("environment.page.search"));
    m_search->setInputMethodHints(Qt::ImhNoPredictiveText);
    m_searchLabel->setBuddy(m_search);
    m_searchButton = new QToolButton(content);
    m_searchButton->setObjectName(QStringLiteral("environment.page.searchButton"));
    m_searchButton->setAutoRaise(true);
    m_searchButton->setIconSize(QSize(location_page_style::iconSize, location_page_style::iconSize));
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(m_searchButton);
    searchBox->addWidget(m_searchLabel);
    searchBox->addLayout(searchRow);
    body()->addLayout(searchBox);
    // A QCoro task starts at once and keeps running when its handle is dropped, so the lambda can
    // discard the result. The coroutine itself guards against starting twice.
    connect(m_search, &QLineEdit::returnPressed, this, [this] { search(); });
    connect(m_searchButton, &QToolButton::clicked, this, [this] { search(); });

    m_progress = new QProgressBar(content);
    m_progress->setObjectName(QStringLiteral("environment.page.progress"));
    // An empty range gives an endless busy indicator, since the length of a request is not known.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(location_page_style::progressHeight);
    body()->addWidget(m_progress);
    m_errorLine = toolparts::errorLine(content, QStringLiteral("environment.page.error"));
    body()->addWidget(m_errorLine);

    m_resultArea = new QWidget(content);
    m_resultArea->setObjectName(QStringLiteral("environment.page.results"));
    auto* results = new QVBoxLayout(m_resultArea);
    results->setContentsMargins(0, 0, 0, 0);
    results->setSpacing(location_page_style::innerGap);
    body()->addWidget(m_resultArea);

    auto* manual = new QWidget;
    auto* manualColumn = new QVBoxLayout(manual);
    manualColumn->setSpacing(location_page_style::innerGap);
    m_latitude = toolparts::numberField(manual, manualColumn, &m_latitudeLabel,
                                        QStringLiteral("environment.page.latitude"),
                                        location_page_style::fieldLimit, location_page_style::captionGap);
    m_longitude = toolparts::numberField(manual, manualColumn, &m_longitudeLabel,
                                         QStringLiteral("environment.page.longitude"),
                                         location_page_style::fieldLimit, location_page_style::captionGap);
    auto* applyRow = new QHBoxLayout;
    applyRow->addStretch(1);
    m_apply = new QPushButton(manual);
    m_apply->setObjectName(QStringLiteral("environment.page.apply"));
    AppButtonStyles::setKind(m_apply, ButtonKind::filled);
    applyRow->addWidget(m_apply);
    manualColumn->addLayout(applyRow);
    m_manual = new CollapsibleSection(QString(), manual, false, content);
    m_manual->setObjectName(QStringLiteral("environment.page.manual"));
    body()->addWidget(m_manual);
    connect(m_apply, &QPushButton::clicked, this, [this] { applyCoordinates(); });

    auto* clearRow = new QHBoxLayout;
    m_clear = new QPushButton(content);
    m_clear->setObjectName(QStringLiteral("environment.page.clear"));
    AppButtonStyles::setKind(m_clear, ButtonKind::text);
    clearRow->addWidget(m_clear);
    clearRow->addStretch(1);
    body()->addLayout(clearRow);
    body()->addStretch(1);
    connect(m_clear, &QPushButton::clicked, this, [this] { clear(); });

    // Changes made elsewhere while the page is open reach the switches and the clear button this
    // way.
    if (controller)
        connect(controller, &DashboardController::changed, this, &LocationPage::refresh);
    bindRetranslate(this, [this] { retranslate(); });
    onThemeChanged(this, [this] { restyle(); });
    refresh();
}

// The language sent with searches and place lookups; English when there is no controller to ask.
QString LocationPage::language() const
{
    return m_controller ? m_controller->location().languageTag() : QStringLiteral("en");
}

void LocationPage::retranslate()
{
    setTitle(l10n().environmentLocation());
    m_notice->setText(l10n().environmentRequestNotice());
    m_followLabel->setText(l10n().environmentFollowLocation());
    m_deviceLabel->setText(l10n().environmentUseDeviceLocation());
    m_searchLabel->setText(l10n().environmentFindCity());
    m_search->setPlaceholderText(l10n().environmentFindCity());
    m_searchButton->setToolTip(plainToolTip(l10n().environmentSearch()));
    m_searchButton->setAccessibleName(l10n().environmentSearch());
    m_manual->setTitle(l10n().environmentManualLocation());
    m_latitudeLabel->setText(l10n().modeLatitude());
    m_longitudeLabel->setText(l10n().modeLongitude());
    m_apply->setText(escapeMnemonic(l10n().environmentApplyCoordinates()));
    m_clear->setText(escapeMnemonic(l10n().environmentClearLocation()));
    // The cards' fallback title and the text for no matches are translated when they are built, so
    // they have to be built again.
    rebuildResults();
}

void LocationPage::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    const TextStyle supporting = AppTypography::supportingText(theme);
    toolparts::setLabelStyle(m_notice, supporting, supporting.color);
    const TextStyle technical = AppTypography::technicalText(theme);
    toolparts::setLabelStyle(m_services, technical, supporting.color);
    for (QLabel* label : {m_followLabel, m_deviceLabel})
        toolparts::setLabelStyle(label, theme.text.bodyLarge, theme.scheme.onSurface);
    for (QLabel* label : {m_searchLabel, m_latitudeLabel, m_longitudeLabel})
        toolparts::setLabelStyle(label, theme.text.bodySmall, theme.scheme.onSurfaceVariant);
    m_searchButton->setIcon(AppIcons::icon(AppIcon::toolSearch, theme.scheme.onSurfaceVariant,
                                           theme.scheme.outline, location_page_style::iconSize));
    // The cards take their icon colour and text styles from the theme at the time they are built,
    // so a new theme needs new cards.
    rebuildResults();
}

// Sets the switches, progress, error and clear button from the controller and from m_busy and
// m_error. It does not touch the results: code that changes m_results calls rebuildResults()
// itself.
void LocationPage::refresh()
{
    // The controller can still signal changes after the page has given its answer; a closed page
    // ignores them.
    if (m_closed)
        return;
    const bool follows = m_controller && m_controller->location().followsDeviceLocation();
    const bool deviceAllowed = m_controller && m_controller->location().deviceLocationAllowed();
    m_follow->setChecked(follows);
    m_device->setChecked(deviceAllowed);
    // The row also stays while follow is off but device location is still allowed, so that the
    // permission can be taken back. It disappears when both are off.
    m_deviceRow->setVisible(follows || deviceAllowed);
    m_progress->setVisible(m_busy);
    toolparts::showError(m_errorLine, m_error.value_or(QString()));
    // Clearing is offered just while there is an environment to clear.
    m_clear->setVisible(m_controller && m_controller->location().environment().has_value());
    // While busy, nothing on the page can be used.
    bodyWidget()->setEnabled(!m_busy);
}

// Rebuilds the result area from m_results, which has three states: unset means there is no search
// result to show and hides the area, an empty list shows the message for no matches, and a filled
// list gets one card per place.
void LocationPage::rebuildResults()
{
    for (PanelBox* card : std::as_const(m_cards)) {
        // Hidden now, destroyed later from the event loop, so the old cards do not show beside the
        // new ones. Clearing m_cards afterwards keeps it free of pointers to destroyed cards.
        card->hide();
        card->deleteLater();
    }
    m_cards.clear();
    if (m_empty) {
        m_empty->hide();
        m_empty->deleteLater();
        m_empty = nullptr;
    }
    m_resultArea->setVisible(m_results.has_value());
    // The old cards are already gone at this point, so a reset of m_results followed by this
    // method empties the area.
    if (!m_results)
        return;
    if (m_results->isEmpty()) {
        m_empty = new AppEmptyState(AppIcon::noMatches, l10n().environmentCityEmpty(), nullptr, m_resultArea);
        m_resultArea->layout()->addWidget(m_empty);
        return;
    }
    const AppTheme& theme = ThemeContext::of(this);
    const TextStyle supporting = AppTypography::supportingText(theme);
    for (const DashboardLocation& place : std::as_const(*m_results)) {
        // The place is captured by value: search() resets m_results, so a reference into the list
        // would dangle while the card is still waiting to be destroyed.
        auto* card = new LocationResultCard([this, place] { choose(place); }, m_resultArea);
        card->setObjectName(QStringLiteral("environment.page.result"));
        auto* row = new QHBoxLayout;
        auto* icon = new IconView(AppIcon::clockPlace, location_page_style::iconSize, card);
        icon->setColor(theme.scheme.primary);
        row->addWidget(icon, 0, Qt::AlignTop);
        auto* text = new QVBoxLayout;
        text->setSpacing(location_page_style::captionGap);
        // Names from the search service: plain text only.
        auto* title = toolparts::label(card, QStringLiteral("environment.page.result.title"));
        title->setWordWrap(true);
        // A place without a name gets the general word for coordinates as its title, so no card is
        // left without one.
        title->setText(place.name && !place.name->isEmpty() ? *place.name : l10n().environmentCoordinates());
        toolparts::setLabelStyle(title, theme.text.titleMedium, theme.scheme.onSurface);
        text->addWidget(title);
        // Joining a list puts the separator between existing parts only: "Germany · Europe/Berlin"
        // with both, "Germany" without a time zone, and no line at all with neither.
        QStringList details;
        if (place.country && !place.country->isEmpty())
            details.append(*place.country);
        if (place.timezone && !place.timezone->isEmpty())
            details.append(*place.timezone);
        if (!details.isEmpty()) {
            auto* detail = toolparts::label(card, QStringLiteral("environment.page.result.detail"));
            detail->setWordWrap(true);
            detail->setText(details.join(QStringLiteral(" · ")));
            TextStyle style = theme.text.bodySmall;
            style.tabularFigures = true;
            toolparts::setLabelStyle(detail, style, supporting.color);
            text->addWidget(detail);
        }
        row->addLayout(text, 1);
        card->column()->addLayout(row);
        // The card, not its labels, takes the keyboard focus, so it carries the title for screen
        // readers.
        card->setAccessibleName(title->text());
        m_resultArea->layout()->addWidget(card);
        m_cards.append(card);
    }
}

// Reports the page's answer: a place to apply, or nullopt when there is none to apply because
// following took over or the place was cleared. Later calls do nothing.
void LocationPage::finish(std::optional<DashboardLocation> place)
{
    if (m_closed)
        return;
    // Set before the callback runs, because the callback can take the page off the navigator.
    // Anything that reaches the page during or after that finds it closed.
    m_closed = true;
    if (m_close)
        m_close(std::move(place));
}

// Takes a search result as the answer without another request, as the result already is a complete
// DashboardLocation. A card chosen while a lookup is running is ignored.
void LocationPage::choose(const DashboardLocation& place)
{
    if (m_busy)
        return;
    finish(place);
}

// Searches for places by name and shows the result or an error. The page is put in its busy state
// before the wait and released after it; a page that closes in between is left alone.
QCoro::Task<> LocationPage::search()
{
    const QString query = m_search->text().trimmed();
    // The length is measured after trimming, so " a " counts as one character and starts nothing,
    // while "Ur" is searched. Too short a text is ignored without an error.
    if (m_busy || m_closed || query.size() < location_page_style::queryMinimum || !m_controller)
        co_return;
    const auto repository = m_controller->location().environmentRepository();
    if (!repository)
        co_return;
    // The focused field gives up the keyboard before refresh() disables the body around it.
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    // Old results and errors go before the request, so a failed search does not leave cards from
    // an earlier query under its error.
    m_results.reset();
    m_error.reset();
    // Set before the first co_await: a second Enter or click during the wait then ends at the
    // check above.
    m_busy = true;
    rebuildResults();
    refresh();
    // The coroutine outlives the page if the page is destroyed during the wait. This pointer lives
    // in the coroutine's own frame, so it can still be tested then, and it has to be tested before
    // any member is read.
    QPointer<LocationPage> self(this);
    std::optional<QList<DashboardLocation>> found;
    try {
        auto task = repository->searchLocations(query, language());
        found = co_await task;
    } catch (...) {
        // An exception of any type ends up as no value, the same as a request that returned none,
        // and both lead to the error text below.
        found.reset();
    }
    // The page may have been closed while the search ran.
    if (!self || m_closed)
        co_return;
    // This tests whether there is a list, not whether it has entries: an empty list counts as a
    // successful search and leads to the message for no matches.
    if (found)
        m_results = std::move(found);
    else
        m_error = l10n().environmentSearchError();
    // refresh() reads m_busy to hide the progress bar and enable the body again, so the flag has
    // to be cleared first.
    m_busy = false;
    rebuildResults();
    refresh();
}

// Checks the two typed coordinates and passes them to select(). Bad input is answered on the page
// with an error and sends no request.
QCoro::Task<> LocationPage::applyCoordinates()
{
    if (m_busy || m_closed)
        co_return;
    const std::optional<double> latitude = scenarioNumber(m_latitude->text());
    const std::optional<double> longitude = scenarioNumber(m_longitude->text());
    // The bounds themselves are allowed: 90 and -180 pass, 90.5 as latitude does not. The finite
    // check is needed for NaN, since a comparison with NaN is false and would let it through the
    // bounds.
    if (!latitude || !longitude || !std::isfinite(*latitude) || !std::isfinite(*longitude) ||
        std::fabs(*latitude) > location_page_style::latitudeBound ||
        std::fabs(*longitude) > location_page_style::longitudeBound) {
        m_error = l10n().environmentCoordinatesInvalid();
        refresh();
        co_return;
    }
    auto task = select(*latitude, *longitude);
    // Nothing of the page is used after this wait, because select() may end with the page closed
    // or destroyed.
    co_await task;
}

// Looks up the place at the given coordinates and finishes the page with it. The values are
// expected to be checked already, as applyCoordinates() does. Unlike search(), it leaves earlier
// results alone, so they can still be chosen after a failed lookup.
QCoro::Task<> LocationPage::select(double latitude, double longitude)
{
    if (!m_controller)
        co_return;
    const auto repository = m_controller->location().environmentRepository();
    if (!repository)
        co_return;
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    m_busy = true;
    m_error.reset();
    refresh();
    // Tested after the wait for the same reason as in search(): the page may be destroyed
    // meanwhile.
    QPointer<LocationPage> self(this);
    std::optional<DashboardLocation> place;
    try {
        auto task = repository->locationAt(language(), latitude, longitude, std::nullopt, std::nullopt,
                                           std::nullopt, DashboardLocationSource::manual);
        place = co_await task;
    } catch (...) {
        // A thrown error and an answer without a place are treated alike: both show the location
        // error below.
        place.reset();
    }
    if (!self || m_closed)
        co_return;
    if (place) {
        // Stays busy until it is gone.
        finish(std::move(place));
        co_return;
    }
    // The typed coordinates stay in their fields, so the user can correct them or try again once
    // the page is enabled.
    m_error = l10n().environmentLocationError();
    m_busy = false;
    refresh();
}

// Asks for confirmation in a dialog and, when it is accepted, clears the environment and closes
// the page. Any other answer leaves the page as it was.
QCoro::Task<> LocationPage::clear()
{
    if (m_busy || m_closed)
        co_return;
    auto* dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("environment.page.clearDialog"));
    dialog->setWindowTitle(l10n().environmentClearLocation());
    DashboardPalette::scope(dialog);
    fillDialogBackground(dialog, ThemeContext::of(dialog));
    auto* column = new QVBoxLayout(dialog);
    auto* title = new QLabel(dialog);
    title->setTextFormat(Qt::PlainText);
    title->setText(l10n().environmentClearLocation());
    column->addWidget(title);
    const toolparts::DialogButtons buttons =
        toolparts::addDialogButtons(dialog, column, location_page_style::dialogGap,
                                    QStringLiteral("environment.page.clearDialog"), false);
    connect(buttons.ok, &QPushButton::clicked, dialog, &QDialog::accept);
    // Over the page, dimmed behind, as the app's other questions; the answer that changes nothing
    // has the keyboard first, and a press beside it cancels.
    DialogScrim::open(this, dialog,
                      {location_page_style::dialogMaxWidth, location_page_style::dialogMargin,
                       /*pressBesideRejects=*/true, location_page_style::dialogMinWidth},
                      buttons.cancel);
    // The dialog is a child of the window rather than of the page, so the page can go away while
    // the question is open.
    QPointer<LocationPage> self(this);
    auto answer = awaitDialog(dialog);
    const int code = co_await answer;
    // The self test has to come first, as the members after it belong to the page. The controller
    // is tested again because it may have been destroyed during the wait.
    if (!self || m_closed || code != QDialog::Accepted || !m_controller)
        co_return;
    // Clearing is done here and not by the caller: finish() then reports no place, and the
    // callback in openDashboardLocationSettings() applies nothing.
    m_controller->location().clearEnvironment();
    finish(std::nullopt);
}

// Opens the page on the navigator found from context and passes a chosen place to the controller.
// Does nothing without a navigator or a controller.
void openDashboardLocationSettings(QWidget* context, DashboardController* controller)
{
    PageNavigator* navigator = PageNavigator::of(context);
    if (!navigator || !controller)
        return;
    // Shared by the page's close callback, which writes it, and the callback given to push(),
    // which reads it. It stays empty if the page is left without an answer.
    auto chosen = std::make_shared<std::optional<DashboardLocation>>();
    QPointer<PageNavigator> stack(navigator);
    // The close callback needs the page's address, but it is created before the page exists. Both
    // share this holder, which is filled once the constructor returns. It contains a QPointer, so
    // the callback does not keep the page alive and sees null after the page is destroyed.
    auto page = std::make_shared<QPointer<LocationPage>>();
    *page = new LocationPage(controller, [stack, chosen, page](std::optional<DashboardLocation> place) {
        *chosen = std::move(place);
        // The place is stored before the pop, so it is there for whoever reads it afterwards.
        // Without the test for the top page, pop() could remove a different page that was opened
        // over this one.
        if (stack && *page && stack->isOnTop(*page))
            stack->pop();
    });
    DashboardPalette::scope(*page);
    // Both may be destroyed while the page is open, so the callback holds guarded pointers and
    // checks them before use.
    QPointer<QWidget> caller(context);
    QPointer<DashboardController> owner(controller);
    navigator->push(QStringLiteral("environment.location"), *page, [chosen, caller, owner](const QVariant&) {
        // The place is applied only while the screen that asked is still there.
        if (*chosen && caller && owner)
            owner->location().selectEnvironment(**chosen);
    });
}

} // namespace velk
