/*
 * Shows the current place and its readings as a column of labels, tiles, credits and notices. The
 * constructor creates the lasting widgets once; refresh() then collects a state from the
 * controller, has environmentPanelTexts() turn it into texts and visibility flags, and writes
 * those to the widgets. The last texts stay in m_texts, so tiles and credits are replaced just
 * when they differ. Clearing m_tilesBuilt before refresh() forces new tiles, which theme,
 * appearance and language changes need.
 */
#include "features/toolbox/presentation/environment/environment_panel.h"

#include "core/design/app_button_styles.h"
#include "core/design/app_icons.h"
#include "core/design/app_typography.h"
#include "core/design/outlined_box.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/widgets/app_heading.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/responsive_masonry.h"
#include "core/widgets/safe_text.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/dashboard_location_tracker.h"
#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/presentation/environment/location_page.h"
#include "features/toolbox/presentation/shared/panel_box.h"
#include "features/toolbox/presentation/shared/tool_readout.h"
#include "features/toolbox/presentation/shared/tool_view_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimeZone>
#include <QToolButton>
#include <QVBoxLayout>

namespace velk {

namespace environment_panel_style {
constexpr qreal radius = 20;
constexpr int inset = 16;
constexpr int gap = 8;
constexpr int headerIcon = 24;
constexpr int buttonIcon = 20;
constexpr int progressHeight = 2;
constexpr double tileMinWidth = 88;
constexpr int tileColumns = 3;
constexpr int tileColumnsLargeText = 2;
constexpr double tileSpacing = 8;
constexpr qreal tileRadius = 8;
constexpr int tileInset = 8;
constexpr int tileIcon = 16;
constexpr int tileLineGap = 2;
constexpr int tileIconGap = 4;
constexpr int tileLabelLines = 2;
constexpr int tileCoordinateLines = 2;
// 12-point text at the user's scale from which the tiles get fewer columns.
constexpr qreal largeTextPoints = 19;
// Multiplied by the text scale and compared with largeTextPoints in rebuildTiles().
constexpr qreal baseTextPoints = 12;
} // namespace environment_panel_style

namespace {

// The switch has no default, so a compiler that checks enum switches can point out a kind that was
// added but not handled. Elevation leaves through the final return, which also gives the function
// a result for a value outside the enumerators.
AppIcon environmentTileIcon(EnvironmentTileKind kind)
{
    switch (kind) {
    case EnvironmentTileKind::temperature:
        return AppIcon::temperature;
    case EnvironmentTileKind::humidity:
        return AppIcon::humidity;
    case EnvironmentTileKind::airQuality:
        return AppIcon::airQuality;
    case EnvironmentTileKind::country:
        return AppIcon::country;
    case EnvironmentTileKind::coordinates:
        return AppIcon::coordinates;
    case EnvironmentTileKind::elevation:
        break;
    }
    return AppIcon::elevation;
}

QToolButton* environmentHeaderButton(QWidget* parent, const QString& name)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIconSize(QSize(environment_panel_style::buttonIcon, environment_panel_style::buttonIcon));
    return button;
}

} // namespace

EnvironmentPanel::EnvironmentPanel(DashboardController* controller,
                                   WeatherSourceLinks::OpenWebsite openWebsite, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_openWebsite(std::move(openWebsite))
{
    setObjectName(QStringLiteral("environment.panel"));
    auto* column = new QVBoxLayout(this);
    const int inset = environment_panel_style::inset;
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(environment_panel_style::gap);

    auto* header = new QHBoxLayout;
    header->setSpacing(environment_panel_style::gap);
    header->addWidget(new IconView(AppIcon::environment, environment_panel_style::headerIcon, this));
    m_heading = new AppHeading(QString(), 2, 1, this);
    header->addWidget(m_heading, 1);
    m_update = environmentHeaderButton(this, QStringLiteral("environment.update"));
    connect(m_update, &QToolButton::clicked, this, [this] {
        // m_controller is a QPointer and turns null when the controller is destroyed, so a click
        // after that does nothing.
        if (m_controller)
            m_controller->location().refreshEnvironment();
    });
    header->addWidget(m_update);
    m_locationIcon = environmentHeaderButton(this, QStringLiteral("environment.locationIcon"));
    connect(m_locationIcon, &QToolButton::clicked, this, &EnvironmentPanel::openLocation);
    header->addWidget(m_locationIcon);
    column->addLayout(header);

    m_caption = toolparts::label(this, QStringLiteral("environment.caption"));
    column->addWidget(m_caption);
    m_temperature = new ToolReadout(QString(), false, std::nullopt, Qt::LeftToRight, this);
    m_temperature->setObjectName(QStringLiteral("environment.temperature"));
    column->addWidget(m_temperature);
    m_place = toolparts::label(this, QStringLiteral("environment.place"));
    m_place->setWordWrap(true);
    column->addWidget(m_place);
    m_source = toolparts::label(this, QStringLiteral("environment.source"));
    column->addWidget(m_source);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("environment.progress"));
    // An empty range makes QProgressBar show an endless busy indicator instead of a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(environment_panel_style::progressHeight);
    column->addWidget(m_progress);

    m_tileArea = new QWidget(this);
    m_tileArea->setObjectName(QStringLiteral("environment.tiles"));
    m_tileLayout =
        new ResponsiveMasonry(environment_panel_style::tileMinWidth, environment_panel_style::tileColumns,
                              environment_panel_style::tileSpacing, m_tileArea);
    m_tileLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_tileArea);

    m_status = toolparts::label(this, QStringLiteral("environment.status"));
    m_status->setWordWrap(true);
    column->addWidget(m_status);
    // The credits widget comes and goes in refresh(). This holder stays in the column, so a new
    // credits widget appears at the same position between the status and the notices.
    m_creditsHolder = new QWidget(this);
    auto* credits = new QVBoxLayout(m_creditsHolder);
    credits->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_creditsHolder);
    m_environmentNotice = toolparts::errorLine(this, QStringLiteral("environment.unavailable"));
    column->addWidget(m_environmentNotice);
    m_locationNotice = toolparts::errorLine(this, QStringLiteral("environment.locationError"));
    column->addWidget(m_locationNotice);

    auto* buttonRow = new QHBoxLayout;
    m_location = new QPushButton(this);
    m_location->setObjectName(QStringLiteral("environment.location"));
    AppButtonStyles::setKind(m_location, ButtonKind::outlined);
    connect(m_location, &QPushButton::clicked, this, &EnvironmentPanel::openLocation);
    buttonRow->addWidget(m_location);
    buttonRow->addStretch(1);
    column->addLayout(buttonRow);

    // The panel can be built without a controller; refresh() then returns early and the panel
    // shows no readings.
    if (controller)
        connect(controller, &DashboardController::changed, this, &EnvironmentPanel::refresh);
    connect(&PlatformAppearance::instance(), &PlatformAppearance::changed, this, [this] {
        // The text scale decides the number of tile columns, but the comparison in refresh() looks
        // at the tiles' contents alone. Without clearing the flag, a new scale would leave the old
        // column limit in place.
        m_tilesBuilt = false;
        refresh();
    });
    bindRetranslate(this, [this] {
        m_heading->setText(l10n().environmentTitle());
        m_update->setToolTip(plainToolTip(l10n().environmentUpdate()));
        m_update->setAccessibleName(l10n().environmentUpdate());
        m_locationIcon->setToolTip(plainToolTip(l10n().environmentLocation()));
        m_locationIcon->setAccessibleName(l10n().environmentLocation());
        m_location->setText(escapeMnemonic(l10n().environmentLocation()));
        // Must come before refresh(), which reads the flag to decide about the tiles.
        m_tilesBuilt = false;
        refresh();
    });
    onThemeChanged(this, [this] { restyle(); });
}

// Applies the theme's colours and text styles to the lasting widgets, then has the tiles made anew
// through refresh().
void EnvironmentPanel::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    const QColor icon = theme.scheme.onSurfaceVariant;
    m_update->setIcon(
        AppIcons::icon(AppIcon::refresh, icon, theme.scheme.outline, environment_panel_style::buttonIcon));
    m_locationIcon->setIcon(AppIcons::icon(AppIcon::editLocation, icon, theme.scheme.outline,
                                           environment_panel_style::buttonIcon));
    m_location->setIcon(AppIcons::icon(AppIcon::editLocation, theme.scheme.primary, theme.scheme.outline,
                                       environment_panel_style::buttonIcon));
    const TextStyle supporting = AppTypography::supportingText(theme);
    toolparts::setLabelStyle(m_caption, theme.text.bodySmall, supporting.color);
    toolparts::setLabelStyle(m_place, theme.text.titleMedium, theme.scheme.onSurface);
    toolparts::setLabelStyle(m_source, theme.text.bodySmall, supporting.color);
    toolparts::setLabelStyle(m_status, theme.text.bodySmall, supporting.color);
    // Tiles receive their colours and text styles when they are built, and the comparison in
    // refresh() covers just kind, label and value. A theme change alone would therefore look like
    // no change and keep the old colours.
    m_tilesBuilt = false;
    refresh();
    // The outline in paintEvent() is drawn from the theme's scheme, so the panel itself has to be
    // repainted too.
    update();
}

// Brings the widgets in line with the controller. It can be called at any time and as often as
// needed: simple widgets are just set again, while tiles and credits are compared with what is
// showing and replaced on a difference.
void EnvironmentPanel::refresh()
{
    // Without a controller there is nothing to read, so the widgets keep what they showed last.
    if (!m_controller)
        return;
    EnvironmentPanelState state;
    state.environment = m_controller->location().environment();
    state.loaded = m_controller->record().loaded();
    state.locating = m_controller->location().locating();
    state.environmentLoading = m_controller->location().environmentLoading();
    state.environmentUnavailable = m_controller->location().environmentUnavailable();
    state.locationUnavailable = m_controller->location().locationUnavailable();
    state.followsDeviceLocation = m_controller->location().followsDeviceLocation();
    const PlatformAppearance& appearance = PlatformAppearance::instance();
    EnvironmentPanelTexts texts = environmentPanelTexts(
        l10n(), QLocale(), state, appearance.use24HourFormat(), QTimeZone::systemTimeZone());

    m_update->setVisible(texts.showUpdate);
    m_update->setEnabled(texts.updateEnabled);
    m_locationIcon->setVisible(texts.showLocationIcon);
    m_locationIcon->setEnabled(texts.locationEnabled);

    // The full weather caption wins; weatherOnly is used when there is none. With neither, the
    // string is empty and the label is hidden, so it leaves no blank line.
    const QString caption =
        texts.weatherCaption ? *texts.weatherCaption : texts.weatherOnly.value_or(QString());
    m_caption->setText(caption);
    m_caption->setVisible(!caption.isEmpty());
    m_temperature->setText(texts.temperature.value_or(QString()));
    m_temperature->setVisible(texts.temperature.has_value());
    // Place names come from outside: plain text only (the labels are made plain).
    m_place->setText(texts.place.value_or(QString()));
    m_place->setVisible(texts.place.has_value());
    m_source->setText(texts.source.value_or(QString()));
    m_source->setVisible(texts.source.has_value());
    // The bar moves without end, so it stays hidden under reduced motion even while a reading is
    // under way.
    m_progress->setVisible(texts.busy && !appearance.reducedMotion());

    // The sizes are compared first because this form of std::equal reads as many elements from the
    // second range as the first one has. With six new tiles and four old ones it would otherwise
    // read two past the end.
    const bool tilesChanged =
        !m_tilesBuilt || texts.tiles.size() != m_texts.tiles.size() ||
        !std::equal(texts.tiles.begin(), texts.tiles.end(), m_texts.tiles.begin(),
                    [](const EnvironmentTile& a, const EnvironmentTile& b) {
                        // These three values are what a tile displays; a field added to the tile's
                        // display has to be compared here as well, or its changes will not show.
                        return a.kind == b.kind && a.label == b.label && a.value == b.value;
                    });
    // The two negations turn pointer and flag into comparable truth values: they differ when
    // credits are showing but no longer wanted, or wanted but not there. The second part catches
    // credits that stay but must start or stop naming the air quality source.
    const bool creditsChanged = !m_credits != !texts.showCredits ||
                                (m_credits && m_credits->showAirQuality() != texts.creditsAirQuality);
    // Both comparisons above need the previous state, so the new texts are stored after them. From
    // here on the local texts is moved from, and the remaining code, rebuildTiles() included,
    // reads m_texts.
    m_texts = std::move(texts);
    if (tilesChanged)
        rebuildTiles();
    // The area depends on there being a place, not on the number of tiles.
    m_tileArea->setVisible(m_texts.hasPlace);

    m_status->setText(m_texts.status.value_or(QString()));
    m_status->setVisible(m_texts.status.has_value());
    if (creditsChanged) {
        if (m_credits) {
            // deleteLater() takes effect when control is back in the event loop, so the old
            // credits are hidden now to avoid showing next to the new ones. The QPointer would
            // stay set until then, hence the explicit null.
            m_credits->hide();
            m_credits->deleteLater();
            m_credits = nullptr;
        }
        if (m_texts.showCredits) {
            m_credits = new WeatherSourceLinks(m_texts.creditsAirQuality, m_openWebsite, m_creditsHolder);
            m_creditsHolder->layout()->addWidget(m_credits);
        }
    }
    m_creditsHolder->setVisible(m_texts.showCredits);
    // The two failures are separate flags, so both notices can be filled by the same refresh. An
    // empty string stands for no error.
    toolparts::showError(m_environmentNotice,
                         state.environmentUnavailable ? l10n().environmentUnavailable() : QString());
    toolparts::showError(m_locationNotice,
                         state.locationUnavailable ? l10n().environmentLocationError() : QString());
    m_location->setVisible(m_texts.showSetLocation);
    m_location->setEnabled(m_texts.locationEnabled);
}

// Replaces the whole set of tiles with one built from m_texts.tiles, using the current theme and
// text scale. It relies on refresh() having stored the new texts first.
void EnvironmentPanel::rebuildTiles()
{
    m_tilesBuilt = true;
    for (QWidget* tile : std::as_const(m_tiles)) {
        // The old tiles disappear at once and are destroyed later from the event loop. The list is
        // cleared right after the loop because it holds plain pointers, which would dangle once
        // that has happened.
        tile->hide();
        tile->deleteLater();
    }
    m_tiles.clear();
    const PlatformAppearance& appearance = PlatformAppearance::instance();
    // The limit is reached at a scale of 19 / 12, about 1.58: a scale of 1.5 gives 18 and keeps
    // three columns, 1.6 gives 19.2 and leaves two.
    const bool largeText = environment_panel_style::baseTextPoints * appearance.textScale() >=
                           environment_panel_style::largeTextPoints;
    m_tileLayout->setMaxColumns(largeText ? environment_panel_style::tileColumnsLargeText
                                          : environment_panel_style::tileColumns);
    const AppTheme& theme = ThemeContext::of(this);
    for (const EnvironmentTile& tile : std::as_const(m_texts.tiles)) {
        auto* box = new PanelBox(PanelBox::Kind::outlined, environment_panel_style::tileRadius,
                                 environment_panel_style::tileInset, m_tileArea);
        box->setObjectName(QStringLiteral("environment.tile"));
        box->column()->setSpacing(environment_panel_style::tileLineGap);
        auto* top = new QHBoxLayout;
        top->setSpacing(environment_panel_style::tileIconGap);
        auto* icon = new IconView(environmentTileIcon(tile.kind), environment_panel_style::tileIcon, box);
        icon->setColor(theme.scheme.primary);
        top->addWidget(icon);
        // Cut labels and values end in an ellipsis with the whole text as tool tip, or go on in
        // a second line at a space: a word or number is never broken up, so nothing reads as
        // another value ("13.4" of "13.405°").
        auto* label = new ElidedLabel(tile.label, box);
        label->setObjectName(QStringLiteral("environment.tile.label"));
        label->setWordsWhole(true);
        label->setMaxLines(environment_panel_style::tileLabelLines);
        label->setTextStyle(theme.text.labelSmall.withColor(AppTypography::supportingText(theme).color));
        top->addWidget(label, 1);
        box->column()->addLayout(top);
        auto* value = new ElidedLabel(tile.value, box);
        value->setObjectName(QStringLiteral("environment.tile.value"));
        value->setWordsWhole(true);
        value->setTextStyle(theme.text.titleSmall.withColor(theme.scheme.onSurface));
        if (tile.kind == EnvironmentTileKind::coordinates) {
            // Numbers with degree signs: left to right, latitude and longitude on one line or two,
            // whole in the tool tip.
            value->setLayoutDirection(Qt::LeftToRight);
            // A second line lets longitude move below latitude when both do not fit side by side.
            value->setMaxLines(environment_panel_style::tileCoordinateLines);
            value->setToolTip(plainToolTip(tile.value));
        }
        box->column()->addWidget(value);
        m_tileLayout->addWidget(box);
        // The tile belongs to m_tileArea as its child; the list just remembers it for tiles() and
        // for the next rebuild.
        m_tiles.append(box);
    }
}

// Serves both the header icon and the button at the bottom. The panel passes itself as context: it
// is used to find the navigator, and the chosen place is applied only if the panel still exists by
// then.
void EnvironmentPanel::openLocation()
{
    if (m_controller)
        openDashboardLocationSettings(this, m_controller);
}

// Child widgets are painted after their parent, so the outlined box lies behind the labels and
// tiles.
void EnvironmentPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintOutlinedBox(painter, ThemeContext::of(this).scheme, rect(), environment_panel_style::radius);
}

} // namespace velk
