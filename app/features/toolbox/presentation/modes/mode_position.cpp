/*
 * Shows the current place with its coordinates, environment readings and status, and offers to
 * open, copy or share the position. Controller changes lead to refresh, which takes a snapshot of
 * the inputs and rebuilds the whole body when that snapshot differs from the last one shown.
 * Language and theme changes force the rebuild, as texts and colours are fixed when the widgets
 * are made. The two title bar buttons outlive rebuilds and are only updated. User actions fetch
 * the place anew from the controller, and the asynchronous ones that report a result check that
 * the panel still exists first.
 */
#include "features/toolbox/presentation/modes/mode_position.h"

#include "core/app_services/transient_message_bar.h"
#include "core/design/theme_context.h"
#include "core/localization/display_numbers.h"
#include "core/localization/localization.h"
#include "core/number/number_text.h"
#include "core/widgets/accessibility_roles.h"
#include "core/widgets/app_heading.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/collapsible_section.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/page_storage.h"
#include "core/widgets/safe_text.h"
#include "features/environment/domain/weather_label.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/dashboard_location_tracker.h"
#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/domain/clock/clock_region.h"
#include "features/toolbox/presentation/environment/location_page.h"
#include "features/toolbox/presentation/modes/location_parts.h"
#include "features/toolbox/presentation/modes/mode_parts.h"
#include "features/toolbox/presentation/shared/tool_sharing.h"
#include "features/toolbox/presentation/shared/tool_view_parts.h"
#include "features/toolbox/presentation/world_clock/world_clock_labels.h"
#include "platform/clipboard.h"
#include "platform/url_launcher.h"
#include "platform/widgets/qt_clipboard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace velk {

namespace mode_position_style {
constexpr int gap = 12;
constexpr int rowGap = 8;
constexpr int sheetPadding = 16;
constexpr int sheetEntryHeight = 56;
constexpr int sheetIcon = 24;
constexpr int coordinateColumns = 2;
// Shared by the main readings and the details grid; the main readings number three at most, so
// they fit in one row.
constexpr int readingColumns = 3;
} // namespace mode_position_style

// Storage key for the open state of the details section. Changing it makes states saved under the
// old key unreachable.
const QString ModePosition::detailsIdentity = QStringLiteral("toolbox.position.environmentDetails");

namespace positiontext {

QString reading(double value)
{
    return fractionPatternText(value, 1);
}

// Five fraction digits resolve about one metre of latitude, as a degree spans roughly 111 km.
QString coordinate(double value)
{
    return fractionPatternText(value, 5) + QStringLiteral("°");
}

// Takes no time zone from the place, so the zone listed among the details has no influence on the
// times shown. Date and clock share one context and therefore one locale.
QString localTime(const Instant& at)
{
    const ClockTextContext context = ClockTextContext::current();
    const QDateTime local = at.toLocal().toDateTime();
    return displayDate(local.date(), QLocale::ShortFormat, context.locale) + u' ' +
           formatClockTime(local.time(), context.use24Hour, context.locale);
}

} // namespace positiontext

namespace {

// Runs before the panel's members exist, so the buttons cannot be stored here. The constructor
// finds them again by object name, and the names in both spots must match.
QWidget* positionTrailing()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(modeparts::iconButton(row, QStringLiteral("position.update"), AppIcon::refresh));
    layout->addWidget(
        modeparts::iconButton(row, QStringLiteral("position.chooseMap"), AppIcon::modeMap, true));
    return row;
}

// A missing metric gives nullopt and not zero, which lets callers show a real 0 mm of
// precipitation and leave out a value that was never supplied.
std::optional<double> positionMetric(const DashboardEnvironment& environment, DashboardWeatherMetric metric)
{
    const auto found = environment.metrics.constFind(metric);
    if (found == environment.metrics.constEnd())
        return std::nullopt;
    return *found;
}

} // namespace

// The panel starts with an empty title and an empty body widget; the retranslate callback supplies
// the title and the refresh calls fill the body.
ModePosition::ModePosition(DashboardController* controller, Services services, QWidget* parent)
    : ModePanel(AppIcon::modePosition, QString(), new QWidget, {positionTrailing()}, parent),
      m_controller(controller), m_services(std::move(services))
{
    setObjectName(QStringLiteral("toolbox.panel.position"));
    m_update = findChild<QToolButton*>(QStringLiteral("position.update"));
    m_chooseMap = findChild<QToolButton*>(QStringLiteral("position.chooseMap"));
    // rebuildBody casts the body's layout back to QVBoxLayout, so this type must not change on its
    // own.
    auto* bodyLayout = new QVBoxLayout(body());
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    connect(m_update, &QToolButton::clicked, this, [this] {
        if (m_controller)
            m_controller->location().refreshEnvironment();
    });
    connect(m_chooseMap, &QToolButton::clicked, this, &ModePosition::chooseMap);
    // Not forced: the controller can report changes that do not concern this panel, and refresh
    // drops those whose inputs are equal.
    if (m_controller)
        connect(m_controller, &DashboardController::changed, this, [this] { refresh(); });
    bindRetranslate(this, [this] {
        setTitle(l10n().modePosition());
        m_update->setToolTip(plainToolTip(l10n().environmentUpdate()));
        m_update->setAccessibleName(l10n().environmentUpdate());
        m_chooseMap->setToolTip(plainToolTip(l10n().modeChooseMap()));
        m_chooseMap->setAccessibleName(l10n().modeChooseMap());
        // Forced because the language is not part of the compared inputs; without it the body
        // would keep its old texts.
        refresh(true);
    });
    // The theme is not part of the inputs either, and label styles and icons take their colours
    // during the rebuild.
    onThemeChanged(this, [this] { refresh(true); });
}

// Gathers everything the body depends on from the controller. A value used in rebuildBody but left
// out here would not trigger a redraw when it changes. Without a controller the default inputs
// stand for no place.
ModePosition::Inputs ModePosition::read() const
{
    Inputs inputs;
    if (!m_controller)
        return inputs;
    inputs.environment = m_controller->location().environment();
    inputs.loaded = m_controller->record().loaded();
    inputs.locating = m_controller->location().locating();
    inputs.loading = m_controller->location().environmentLoading();
    inputs.locationUnavailable = m_controller->location().locationUnavailable();
    inputs.environmentUnavailable = m_controller->location().environmentUnavailable();
    inputs.follows = m_controller->location().followsDeviceLocation();
    return inputs;
}

// Returns a copy, so a coroutine can keep using the place across a wait even if the controller
// moves to another one meanwhile.
std::optional<DashboardLocation> ModePosition::validPlace() const
{
    if (!m_controller || !m_controller->location().environment() ||
        !m_controller->location().environment()->location.valid())
        return std::nullopt;
    return m_controller->location().environment()->location;
}

// An empty result means there is no valid place; copyCoordinates relies on that as its only test.
QString ModePosition::coordinateText() const
{
    const std::optional<DashboardLocation> place = validPlace();
    return place ? mapCoordinatesText(*place) : QString();
}

// Skips the rebuild when the new snapshot equals the one on screen, which also keeps the existing
// widgets and their focus in place.
void ModePosition::refresh(bool force)
{
    const Inputs inputs = read();
    if (!force && m_shown && *m_shown == inputs)
        return;
    m_shown = inputs;
    const bool valid = inputs.environment && inputs.environment->location.valid();
    // Updating needs a loaded record and no request under way. It also needs something to update:
    // valid coordinates, or following the device, which can deliver a first position. A fixed
    // place without valid coordinates therefore leaves the button disabled.
    m_update->setEnabled(inputs.loaded && !inputs.locating && !inputs.loading && (valid || inputs.follows));
    m_chooseMap->setVisible(valid);
    rebuildBody(inputs);
}

// Replaces the content widget and everything in it. The steps run from top to bottom because each
// section is appended to the column as it is built.
void ModePosition::rebuildBody(const Inputs& inputs)
{
    using namespace mode_position_style;
    const AppLocalizations& texts = l10n();
    const AppTheme& theme = ThemeContext::of(this);
    // Hiding takes the old content off screen at once, while deleteLater lets a signal handler
    // still running in one of its buttons return before that button is destroyed.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    // These widgets exist only under certain conditions, so their pointers are cleared to avoid
    // pointing into the deleted content. The title and settings button are created on every pass
    // and simply overwritten.
    m_badges.clear();
    m_coordinates = m_readings = m_details = nullptr;
    m_status = nullptr;
    m_openMap = m_copy = nullptr;
    m_share = nullptr;
    m_detailsSection = nullptr;
    m_updated = nullptr;

    m_content = new QWidget(body());
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(gap);

    const std::optional<DashboardEnvironment>& environment = inputs.environment;
    // Points into the inputs, which live only for this call. The click handlers below must not
    // capture it; they ask the controller again instead. A valid place also implies that the
    // environment is set.
    const DashboardLocation* place = environment ? &environment->location : nullptr;
    const bool valid = place && place->valid();

    // Title line and badges.
    auto* titleRow = new QWidget(m_content);
    auto* titleFlow = new FlowLayout(titleRow, rowGap, rowGap);
    titleFlow->setContentsMargins(0, 0, 0, 0);
    m_title = toolparts::label(titleRow, QStringLiteral("position.place"));
    m_title->setWordWrap(true);
    QString title;
    // Falls back from name to country, then to a general text for bare coordinates. Name and
    // country do not require valid coordinates, so a place can have a title and still offer no map
    // actions.
    if (place && place->name && !place->name->isEmpty())
        title = *place->name;
    else if (place && place->country && !place->country->isEmpty())
        title = *place->country;
    else if (valid)
        title = texts.environmentCoordinates();
    else
        title = texts.environmentLocationUnset();
    m_title->setText(title);
    toolparts::setLabelStyle(m_title, theme.text.titleMedium.withWeight(600), theme.scheme.onSurface);
    titleFlow->addWidget(m_title);
    // The source badge appears for any place, even one whose coordinates are not valid.
    if (place) {
        QString source;
        switch (place->source) {
        case DashboardLocationSource::device:
            source = texts.environmentDeviceSource();
            break;
        case DashboardLocationSource::network:
            source = texts.environmentNetworkSource();
            break;
        case DashboardLocationSource::manual:
            source = texts.modeFixedLocation();
            break;
        }
        m_badges.append(new LocationBadge(source, titleRow));
        m_badges.last()->setObjectName(QStringLiteral("position.source"));
    }
    if (environment) {
        // Metrics are held as floating point numbers, so the weather code is rounded to an integer
        // before the lookup. If the code is missing or has no label, no badge is added.
        std::optional<qint64> code;
        if (const std::optional<double> raw =
                positionMetric(*environment, DashboardWeatherMetric::weatherCode))
            code = roundedWeatherCode(*raw);
        if (const std::optional<QString> weather = dashboardWeatherLabel(texts, code)) {
            m_badges.append(new LocationBadge(*weather, titleRow));
            m_badges.last()->setObjectName(QStringLiteral("position.weather"));
        }
    }
    for (LocationBadge* badge : std::as_const(m_badges))
        titleFlow->addWidget(badge);
    column->addWidget(titleRow);

    // Coordinates and the main readings.
    if (valid) {
        auto* latitude = new LocationReading(texts.modeLatitude(), positiontext::coordinate(place->latitude),
                                             std::nullopt, true);
        latitude->setObjectName(QStringLiteral("location.latitude"));
        auto* longitude = new LocationReading(texts.modeLongitude(),
                                              positiontext::coordinate(place->longitude), std::nullopt, true);
        longitude->setObjectName(QStringLiteral("location.longitude"));
        m_coordinates = new LocationGrid({latitude, longitude}, coordinateColumns, m_content);
        m_coordinates->setObjectName(QStringLiteral("position.coordinates"));
        column->addWidget(m_coordinates);

        QList<LocationReading*> readings;
        // Elevation keeps its cell and shows a dash when unknown, whereas temperature and air
        // quality are left out entirely.
        readings.append(new LocationReading(texts.environmentElevation(),
                                            place->elevation ? positiontext::reading(*place->elevation) +
                                                                   QStringLiteral(" m")
                                                             : QStringLiteral("—"),
                                            AppIcon::modeElevation));
        readings.last()->setObjectName(QStringLiteral("position.elevation"));
        if (environment->temperature) {
            readings.append(
                new LocationReading(texts.environmentTemperature(),
                                    positiontext::reading(*environment->temperature) + QStringLiteral(" °C"),
                                    AppIcon::modeTemperature));
            readings.last()->setObjectName(QStringLiteral("position.temperature"));
        }
        if (environment->aqi) {
            readings.append(new LocationReading(
                texts.environmentAirQuality(), QString::number(*environment->aqi) + QStringLiteral(" US AQI"),
                AppIcon::modeAirQuality));
            readings.last()->setObjectName(QStringLiteral("position.airQuality"));
        }
        m_readings = new LocationGrid(readings, readingColumns, m_content);
        m_readings->setObjectName(QStringLiteral("position.readings"));
        column->addWidget(m_readings);
    }

    // Status line, the first rule that holds.
    QString status;
    // Work in progress hides earlier errors: while locating, a location that was unavailable
    // before still reads as locating. A location error in turn takes precedence over an
    // environment error.
    if (inputs.locating)
        status = texts.environmentLocating();
    else if (inputs.loading)
        status = texts.modeEnvironmentUpdating();
    else if (inputs.locationUnavailable)
        status = texts.environmentLocationError();
    else if (inputs.environmentUnavailable)
        status = texts.environmentUnavailable();
    if (!status.isEmpty()) {
        m_status = toolparts::label(m_content, QStringLiteral("position.status"));
        m_status->setWordWrap(true);
        m_status->setText(status);
        toolparts::setLabelStyle(m_status, theme.text.bodySmall, theme.scheme.onSurfaceVariant);
        setAccessibleRole(m_status, QAccessible::StatusBar);
        column->addWidget(m_status);
        // Announced after text and role are set. Each rebuild with a status announces it again, so
        // a forced refresh repeats the message while an unforced one with equal inputs stays
        // silent.
        announce(m_status);
    }

    // Actions.
    auto* actions = new QWidget(m_content);
    auto* actionFlow = new FlowLayout(actions, rowGap, rowGap);
    actionFlow->setContentsMargins(0, 0, 0, 0);
    // Opening, copying and sharing all need coordinates, so without a valid place only the
    // settings button remains, and that is where a place can be set.
    if (valid) {
        m_openMap = modeparts::iconTextButton(actions, QStringLiteral("position.openMap"), ButtonKind::filled,
                                              AppIcon::modeMap);
        m_openMap->setText(escapeMnemonic(texts.modeOpenMap()));
        connect(m_openMap, &QPushButton::clicked, this, [this] { openMap(); });
        actionFlow->addWidget(m_openMap);
        m_copy = modeparts::iconTextButton(actions, QStringLiteral("position.copy"), ButtonKind::outlined,
                                           AppIcon::copy);
        m_copy->setText(escapeMnemonic(texts.modeCopyCoordinates()));
        connect(m_copy, &QPushButton::clicked, this, [this] { copyCoordinates(); });
        actionFlow->addWidget(m_copy);
        if (supportsToolSharing()) {
            m_share = modeparts::iconButton(actions, QStringLiteral("position.share"), AppIcon::share);
            m_share->setToolTip(plainToolTip(texts.modeShareCoordinates()));
            m_share->setAccessibleName(texts.modeShareCoordinates());
            connect(m_share, &QToolButton::clicked, this, [this] { shareCoordinates(); });
            actionFlow->addWidget(m_share);
        }
    }
    m_settings = new QPushButton(escapeMnemonic(texts.environmentLocation()), actions);
    m_settings->setObjectName(QStringLiteral("position.settings"));
    m_settings->setAutoDefault(false);
    AppButtonStyles::setKind(m_settings, ButtonKind::text);
    m_settings->setEnabled(inputs.loaded);
    connect(m_settings, &QPushButton::clicked, this, [this] {
        if (!m_controller)
            return;
        // A supplied service takes precedence over the built-in settings page.
        if (m_services.openLocationSettings)
            m_services.openLocationSettings(this, m_controller);
        else
            openDashboardLocationSettings(this, m_controller);
    });
    actionFlow->addWidget(m_settings);
    column->addWidget(actions);

    // Environment details.
    QList<LocationReading*> details;
    if (valid) {
        if (place->country && !place->country->isEmpty())
            details.append(new LocationReading(texts.environmentCountry(), *place->country));
        // The region is dropped when it repeats the name: Berlin in the region Berlin lists it
        // once, in the title. If the place has no name, the two differ and the region is shown.
        if (place->region && !place->region->isEmpty() && place->region != place->name)
            details.append(new LocationReading(texts.modeLocationRegion(), *place->region));
        if (place->timezone && !place->timezone->isEmpty())
            details.append(new LocationReading(texts.modeTimeZone(), *place->timezone));
        // An accuracy of zero or less is treated as unknown, so no line claims ±0 m.
        if (place->accuracy && *place->accuracy > 0)
            details.append(new LocationReading(texts.modeLocationAccuracy(),
                                               QStringLiteral("±") + positiontext::reading(*place->accuracy) +
                                                   QStringLiteral(" m")));
        if (place->locatedAt)
            details.append(
                new LocationReading(texts.modeLocationTime(), positiontext::localTime(*place->locatedAt)));
    }
    // Depends on the environment alone, so these values are listed even when the coordinates are
    // not valid.
    if (environment) {
        // The test is for presence and not for a nonzero value, so 0 % cloud cover still gets its
        // line.
        auto add = [&](const QString& label, std::optional<double> value, const QString& unit) {
            if (value)
                details.append(new LocationReading(label, positiontext::reading(*value) + unit));
        };
        add(texts.environmentHumidity(), environment->humidity, QStringLiteral(" %"));
        add(texts.modeFeelsLike(), positionMetric(*environment, DashboardWeatherMetric::feelsLike),
            QStringLiteral(" °C"));
        add(texts.modeWind(), positionMetric(*environment, DashboardWeatherMetric::wind),
            QStringLiteral(" km/h"));
        add(texts.modeWindDirection(), positionMetric(*environment, DashboardWeatherMetric::windDirection),
            QStringLiteral("°"));
        add(texts.modeGusts(), positionMetric(*environment, DashboardWeatherMetric::gusts),
            QStringLiteral(" km/h"));
        add(texts.modeSurfacePressure(), positionMetric(*environment, DashboardWeatherMetric::pressure),
            QStringLiteral(" hPa"));
        add(texts.modePrecipitation(), positionMetric(*environment, DashboardWeatherMetric::precipitation),
            QStringLiteral(" mm"));
        add(texts.modeCloudCover(), positionMetric(*environment, DashboardWeatherMetric::clouds),
            QStringLiteral(" %"));
        // Converted from metres to match the km unit: 12400 becomes 12.4. The division is guarded
        // because the metric may be missing.
        std::optional<double> visibility = positionMetric(*environment, DashboardWeatherMetric::visibility);
        if (visibility)
            *visibility /= 1000;
        add(texts.modeVisibility(), visibility, QStringLiteral(" km"));
    }
    // An update time alone is enough for the section to appear, even with no readings to list.
    const bool hasUpdate = environment && environment->updatedAt;
    if (!details.isEmpty() || hasUpdate) {
        auto* inner = new QWidget;
        auto* innerColumn = new QVBoxLayout(inner);
        innerColumn->setContentsMargins(0, 0, 0, 0);
        innerColumn->setSpacing(rowGap);
        if (!details.isEmpty()) {
            m_details = new LocationGrid(details, readingColumns, inner);
            m_details->setObjectName(QStringLiteral("position.details"));
            innerColumn->addWidget(m_details);
        } else {
            qDeleteAll(details);
        }
        if (hasUpdate) {
            m_updated = toolparts::label(inner, QStringLiteral("position.updated"));
            m_updated->setText(texts.environmentUpdated() + u' ' +
                               positiontext::localTime(*environment->updatedAt));
            toolparts::setLabelStyle(m_updated, theme.text.bodySmall, theme.scheme.onSurfaceVariant);
            innerColumn->addWidget(m_updated);
        }
        // The section is created anew on each rebuild, so its open state has to come from storage.
        // Without storage it starts closed every time.
        bool expanded = false;
        if (m_services.storage)
            expanded = m_services.storage->read(detailsIdentity).value_or(false).toBool();
        m_detailsSection = new CollapsibleSection(texts.modeEnvironmentDetails(), inner, expanded, m_content);
        m_detailsSection->setObjectName(QStringLiteral("position.detailsSection"));
        connect(m_detailsSection, &CollapsibleSection::expandedChanged, this, [this](bool open) {
            if (m_services.storage)
                m_services.storage->write(detailsIdentity, open);
        });
        column->addWidget(m_detailsSection);
    }
    // Relies on the constructor having installed a QVBoxLayout on the body.
    static_cast<QVBoxLayout*>(body()->layout())->addWidget(m_content);
    // Qt does not show a new child by itself when its parent is already visible, so a rebuild on
    // screen needs this call.
    m_content->show();
}

QString ModePosition::mapAppLabel(const AppLocalizations& texts, DashboardMapApp app)
{
    switch (app) {
    case DashboardMapApp::system:
        return texts.modeSystemMaps();
    case DashboardMapApp::apple:
        return texts.modeAppleMaps();
    case DashboardMapApp::amap:
        return texts.modeAmap();
    case DashboardMapApp::baidu:
        return texts.modeBaiduMaps();
    case DashboardMapApp::google:
        return QStringLiteral("Google Maps");
    case DashboardMapApp::web:
        return texts.modeBrowserMap();
    }
    // Reached only for a value outside the listed enumerators, which is then labelled as the
    // browser map.
    return texts.modeBrowserMap();
}

// Place and launcher are held in the coroutine itself, so they stay alive if the panel is
// destroyed during the wait. A missing launcher counts as a failed opening and leads to the same
// message.
QCoro::Task<> ModePosition::openMap()
{
    const std::optional<DashboardLocation> place = validPlace();
    if (!place)
        co_return;
    QPointer<ModePosition> self(this);
    bool opened = false;
    if (std::shared_ptr<UrlLauncher> launcher = m_services.urlLauncher) {
        const DashboardMapLauncher maps(*launcher);
        QCoro::Task<bool> opening = maps.openDefault(m_services.platform, *place);
        opened = co_await opening;
    }
    if (!opened && modeparts::stillShown(self))
        TransientMessageBar::show(self, l10n().modeMapUnavailable());
}

// Offers the map apps of the platform in a bottom sheet. Tapping an entry only records the choice
// and closes the sheet; the map is opened from the sheet's callback.
void ModePosition::chooseMap()
{
    if (!validPlace())
        return;
    using namespace mode_position_style;
    const AppTheme& theme = ThemeContext::of(this);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("position.mapChooser"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(sheetPadding, sheetPadding, sheetPadding, sheetPadding);
    column->setSpacing(rowGap);
    column->addWidget(new AppHeading(l10n().modeChooseMap(), 2, 0, content));
    // Shared between the entries and the sheet's callback, since both outlive this function. It
    // stays empty when the sheet is dismissed without a choice, and then no map opens.
    auto chosen = std::make_shared<std::optional<DashboardMapApp>>();
    for (DashboardMapApp app : DashboardMapLauncher::apps(m_services.platform)) {
        auto* entry = new QPushButton(escapeMnemonic(mapAppLabel(l10n(), app)), content);
        entry->setObjectName(QStringLiteral("position.mapChoice"));
        entry->setProperty("mapApp", int(app));
        entry->setAutoDefault(false);
        entry->setMinimumHeight(sheetEntryHeight);
        AppButtonStyles::setKind(entry, ButtonKind::text);
        entry->setIcon(
            AppIcons::icon(app == DashboardMapApp::web ? AppIcon::modeBrowserMap : AppIcon::modeMap,
                           theme.scheme.onSurfaceVariant, QColor(), sheetIcon));
        entry->setIconSize(QSize(sheetIcon, sheetIcon));
        // With content as the context object the connection ends together with the sheet's
        // widgets, and the handler does not touch the panel.
        connect(entry, &QPushButton::clicked, content, [content, chosen, app] {
            *chosen = app;
            if (BottomSheet* sheet = BottomSheet::openIn(content))
                sheet->close();
        });
        column->addWidget(entry);
    }
    // The panel may be gone by the time the sheet closes, so the callback holds a guarded pointer.
    QPointer<ModePosition> self(this);
    BottomSheet::open(this, content, [self, chosen] {
        if (*chosen && modeparts::stillShown(self))
            self->openChosenMap(**chosen);
    });
}

QCoro::Task<> ModePosition::openChosenMap(DashboardMapApp app)
{
    // Checked again because the place can change or become invalid while the sheet is open; the
    // map shows the place current at this moment, not the one from when the sheet was opened.
    const std::optional<DashboardLocation> place = validPlace();
    if (!place)
        co_return;
    QPointer<ModePosition> self(this);
    bool opened = false;
    if (std::shared_ptr<UrlLauncher> launcher = m_services.urlLauncher) {
        const DashboardMapLauncher maps(*launcher);
        QCoro::Task<bool> opening = maps.open(app, m_services.platform, *place);
        opened = co_await opening;
    }
    if (!opened && modeparts::stillShown(self))
        TransientMessageBar::show(self, l10n().modeMapUnavailable());
}

QCoro::Task<> ModePosition::copyCoordinates()
{
    // Read before the wait, so the text copied is the position at the time of the click.
    const QString text = coordinateText();
    if (text.isEmpty())
        co_return;
    QPointer<ModePosition> self(this);
    // The local shared pointer keeps the clipboard alive until the write has finished, whether it
    // came from the services or is the Qt fallback.
    std::shared_ptr<Clipboard> clipboard = m_services.clipboard;
    if (!clipboard)
        clipboard = std::make_shared<QtClipboard>();
    bool copied = true;
    // Covers the await as well as the call, because a failure inside the task is rethrown at the
    // point where it is awaited. Other exception types are not caught here.
    try {
        QCoro::Task<> writing = clipboard->setText(text);
        co_await writing;
    } catch (const ClipboardError&) {
        // Never claim a copy that did not happen; the coordinates stay on screen to select.
        copied = false;
    }
    if (copied && modeparts::stillShown(self))
        TransientMessageBar::show(self, l10n().toolCopied());
}

// Shares the coordinates, preceded by the place's name on a line of its own when there is one.
// Nothing in the panel is used after the wait, so no guarded pointer is needed.
QCoro::Task<> ModePosition::shareCoordinates()
{
    const std::optional<DashboardLocation> place = validPlace();
    // Sharing support is tested here too, because this method does not depend on the button that
    // is created only when sharing is supported.
    if (!place || !supportsToolSharing())
        co_return;
    QString text = coordinateText();
    if (place->name && !place->name->isEmpty())
        text = *place->name + u'\n' + text;
    QCoro::Task<> sharing = shareToolContent(this, text);
    co_await sharing;
}

} // namespace velk
