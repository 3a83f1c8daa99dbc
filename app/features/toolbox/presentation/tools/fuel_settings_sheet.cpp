/*
 * Lets the user choose the units for fuel costs, either following a region or by hand, through a
 * button that shows the current units and a sheet that edits them. The sheet works on its own
 * copies of the units, and save hands them to the draft. Reading the current location is the
 * exception: a region that is found goes to the draft at once. Almost every change of state ends
 * in refresh, which derives the widgets' state from the members, the draft and the controller.
 * Each location read has a run number, and a callback from an older run is ignored.
 */
#include "features/toolbox/presentation/tools/fuel_settings_sheet.h"

#include "core/app_services/app_lifecycle.h"
#include "core/app_services/transient_message_bar.h"
#include "core/design/app_button_styles.h"
#include "core/design/app_icons.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/system/timer_source.h"
#include "core/widgets/app_heading.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/safe_text.h"
#include "features/toolbox/application/clock/clock_services.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/dashboard_location_tracker.h"
#include "features/toolbox/presentation/environment/location_page.h"
#include "features/toolbox/presentation/shared/tool_view_parts.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace velk {

namespace fuel_settings_sheet_style {
constexpr int inset = 16;
constexpr int gap = 12;
constexpr int buttonGap = 8;
constexpr int arrow = 16;
// Height aimed at for the currency list; it is turned into a number of rows below.
constexpr int menuHeight = 416;
constexpr int captionGap = 4;
} // namespace fuel_settings_sheet_style

QString fuelRegionLabel(const FuelRegion& region, const AppLocalizations& l10n)
{
    QString source;
    switch (region.source) {
    case FuelRegionSource::device:
        source = l10n.environmentDeviceSource();
        break;
    case FuelRegionSource::network:
        source = l10n.environmentNetworkSource();
        break;
    case FuelRegionSource::selected:
        source = l10n.fuelSelectedPlace();
        break;
    case FuelRegionSource::system:
        source = l10n.fuelSystemRegion();
        break;
    case FuelRegionSource::unavailable:
        source = l10n.fuelMetricDefaults();
        break;
    }
    // The country is preferred and the code is the fallback; with neither, the place stays empty.
    const QString place = region.country ? *region.country : region.code.value_or(QString());
    QStringList parts;
    // Empty parts are left out so that no separator dangles: a source and the code FR are joined
    // by a dot, a source alone stands by itself.
    for (const QString& part : {source, place})
        if (!part.isEmpty())
            parts << part;
    return parts.join(QStringLiteral(" \u00b7 "));
}

QString fuelUnitsButtonText(const FuelUnits& units)
{
    QString currency = QStringLiteral("\u2014");
    // CNY appears as RMB on the button only, for example km/RMB; fuelAutomaticUnitsText keeps the
    // code. Without a currency a dash takes its place.
    if (units.currency)
        currency = *units.currency == QLatin1String("CNY") ? QStringLiteral("RMB") : *units.currency;
    return lengthUnitSymbol(units.distance) + QLatin1Char('/') + currency;
}

QString fuelAutomaticUnitsText(const FuelUnits& units)
{
    // With a currency this is a price unit such as EUR/ followed by the volume symbol, otherwise
    // just the volume symbol.
    const QString price = units.currency ? *units.currency + QLatin1Char('/') + fuelVolumeSymbol(units.volume)
                                         : fuelVolumeSymbol(units.volume);
    return QStringList{lengthUnitSymbol(units.distance), fuelConsumptionLabel(units.consumption), price}.join(
        QStringLiteral(" \u00b7 "));
}

FuelSettingsButton::FuelSettingsButton(FuelDraft* draft, DashboardController* controller, QWidget* parent)
    : QPushButton(parent), m_draft(draft), m_controller(controller)
{
    setObjectName(QStringLiteral("fuel.settings"));
    AppButtonStyles::setKind(this, ButtonKind::text);
    // Symbols read left to right: "km/EUR" in every language, the arrow after them.
    setLayoutDirection(Qt::RightToLeft);
    connect(this, &QPushButton::clicked, this, [this] {
        // Tested at the click, not when connecting, so a button without a draft or controller
        // simply does nothing.
        if (m_draft && m_controller)
            openFuelSettings(this, m_draft, m_controller);
    });
    if (draft)
        connect(draft, &FuelDraft::changed, this, &FuelSettingsButton::refresh);
    bindRetranslate(this, [this] {
        // The button's face shows only symbols, so the tooltip and the accessible name carry its
        // meaning in words.
        setToolTip(plainToolTip(l10n().fuelSettings()));
        setAccessibleName(l10n().fuelSettings());
    });
    onThemeChanged(this, [this] {
        const AppTheme& theme = ThemeContext::of(this);
        setFont(theme.text.labelMedium.font());
        setIcon(AppIcons::icon(AppIcon::dropDown, theme.scheme.primary, QColor(),
                               fuel_settings_sheet_style::arrow));
        setIconSize(QSize(fuel_settings_sheet_style::arrow, fuel_settings_sheet_style::arrow));
    });
    refresh();
}

void FuelSettingsButton::refresh()
{
    if (!m_draft)
        return;
    // An embedded left-to-right run: "km/EUR" also in a right-to-left window.
    setText(QChar(0x202A) + escapeMnemonic(fuelUnitsButtonText(m_draft->units())) + QChar(0x202C));
    // Closed until the draft has loaded, so that the sheet doesn't copy its units too early. Since
    // refresh follows the draft's changed signal, the button opens up by itself.
    setEnabled(m_draft->loaded());
}

void openFuelSettings(QWidget* context, FuelDraft* draft, DashboardController* controller)
{
    auto* sheet = new FuelSettingsSheet(draft, controller);
    QPointer<QWidget> caller(context);
    QPointer<DashboardController> owner(controller);
    // Shared by two callbacks that outlive this function: the handler of finished writes it, the
    // one given to BottomSheet::open reads it.
    auto openLocation = std::make_shared<bool>(false);
    // In a short window (or with taller Arabic lines) the choosers scroll rather than shrink.
    BottomSheet* bottom =
        BottomSheet::open(context, BottomSheet::scrolling(sheet), [caller, owner, openLocation] {
            // The page for the location opens from the caller, so the caller must still exist and
            // be visible by then, and the controller must still be there.
            if (*openLocation && caller && caller->isVisible() && owner)
                openDashboardLocationSettings(caller, owner);
        });
    QPointer<BottomSheet> shown(bottom);
    // The flag has to be set before close(), or the other callback would miss the request for the
    // location page. The sheet's container may already be gone, hence the guarded pointer.
    QObject::connect(sheet, &FuelSettingsSheet::finished, sheet, [shown, openLocation](bool location) {
        *openLocation = location;
        if (shown)
            shown->close();
    });
}

FuelSettingsSheet::FuelSettingsSheet(FuelDraft* draft, DashboardController* controller, QWidget* parent)
    : QWidget(parent), m_draft(draft), m_controller(controller)
{
    setObjectName(QStringLiteral("fuel.sheet"));
    // Copies to edit: choices made by hand don't reach the draft before save. Without a draft the
    // sheet starts with default units in automatic mode.
    const FuelUnits units = draft ? draft->units() : FuelUnits();
    m_automatic = !draft || !draft->manualUnits();
    m_distanceUnit = units.distance;
    m_consumptionUnit = units.consumption;
    m_volumeUnit = units.volume;
    m_currencyCode = units.currency;

    auto* column = new QVBoxLayout(this);
    const int i = fuel_settings_sheet_style::inset;
    column->setContentsMargins(i, i, i, i);
    column->setSpacing(fuel_settings_sheet_style::gap);
    auto* heading = new AppHeading(QString(), 2, 0, this);
    column->addWidget(heading);

    auto* group = new QButtonGroup(this);
    m_automaticChoice = new QRadioButton(this);
    m_automaticChoice->setObjectName(QStringLiteral("fuel.sheet.automatic"));
    m_regionLine = toolparts::label(this, QStringLiteral("fuel.sheet.region"));
    m_manualChoice = new QRadioButton(this);
    m_manualChoice->setObjectName(QStringLiteral("fuel.sheet.manual"));
    group->addButton(m_automaticChoice);
    group->addButton(m_manualChoice);
    column->addWidget(m_automaticChoice);
    column->addWidget(m_regionLine);
    column->addWidget(m_manualChoice);
    // clicked comes from the user only, not from setChecked, so refresh can set the buttons
    // without calling setAutomatic again.
    connect(m_automaticChoice, &QRadioButton::clicked, this, [this] { setAutomatic(true); });
    connect(m_manualChoice, &QRadioButton::clicked, this, [this] { setAutomatic(false); });

    m_automaticPart = new QWidget(this);
    auto* automaticColumn = new QVBoxLayout(m_automaticPart);
    automaticColumn->setContentsMargins(0, 0, 0, 0);
    automaticColumn->setSpacing(fuel_settings_sheet_style::gap);
    m_unitsLine = toolparts::label(m_automaticPart, QStringLiteral("fuel.sheet.units"));
    automaticColumn->addWidget(m_unitsLine);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(fuel_settings_sheet_style::buttonGap);
    m_locate = new QPushButton(m_automaticPart);
    m_locate->setObjectName(QStringLiteral("fuel.sheet.locate"));
    AppButtonStyles::setKind(m_locate, ButtonKind::text);
    connect(m_locate, &QPushButton::clicked, this, &FuelSettingsSheet::readLocation);
    m_location = new QPushButton(m_automaticPart);
    m_location->setObjectName(QStringLiteral("fuel.sheet.location"));
    AppButtonStyles::setKind(m_location, ButtonKind::text);
    // Stops a running read first, then finishes with true, which openFuelSettings takes as the
    // wish to go on to the location page.
    connect(m_location, &QPushButton::clicked, this, [this] {
        cancelRead();
        emit finished(true);
    });
    buttons->addWidget(m_locate);
    buttons->addWidget(m_location);
    buttons->addStretch(1);
    automaticColumn->addLayout(buttons);
    m_progress = new QProgressBar(m_automaticPart);
    // An empty range makes the bar a busy indicator, as the length of a read isn't known.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    automaticColumn->addWidget(m_progress);
    m_error = toolparts::errorLine(m_automaticPart, QStringLiteral("fuel.sheet.error"));
    m_error->setWordWrap(true);
    automaticColumn->addWidget(m_error);
    column->addWidget(m_automaticPart);

    m_manualPart = new QWidget(this);
    auto* manualColumn = new QVBoxLayout(m_manualPart);
    manualColumn->setContentsMargins(0, 0, 0, 0);
    manualColumn->setSpacing(fuel_settings_sheet_style::gap);
    // Filled by chooser in the order of its calls. The retranslation below picks captions by
    // index, so a new or moved chooser needs the same change there.
    QList<QLabel*> captions;
    const auto chooser = [this, manualColumn, &captions](const char* name) {
        auto* box = new QVBoxLayout;
        box->setSpacing(fuel_settings_sheet_style::captionGap);
        // The caption's object name derives from the chooser's, for example
        // fuel.sheet.distance.label.
        QLabel* caption =
            toolparts::label(m_manualPart, QString::fromLatin1(name) + QStringLiteral(".label"));
        auto* combo = new QComboBox(m_manualPart);
        combo->setObjectName(QString::fromLatin1(name));
        // Ties the caption to its chooser, for keyboard shortcuts and assistive tools.
        caption->setBuddy(combo);
        captions << caption;
        box->addWidget(caption);
        box->addWidget(combo);
        manualColumn->addLayout(box);
        return combo;
    };
    m_distance = chooser("fuel.sheet.distance");
    // Each entry carries its enum value as data. Selection and reading back go by that data, so
    // the order of the entries can change freely.
    for (LengthUnit unit : {LengthUnit::kilometer, LengthUnit::mile})
        m_distance->addItem(lengthUnitSymbol(unit), int(unit));
    m_consumption = chooser("fuel.sheet.consumption");
    for (FuelConsumption unit : allFuelConsumptions)
        m_consumption->addItem(fuelConsumptionLabel(unit), int(unit));
    m_volume = chooser("fuel.sheet.volume");
    for (FuelVolume unit : allFuelVolumes)
        m_volume->addItem(fuelVolumeSymbol(unit), int(unit));
    m_currency = chooser("fuel.sheet.currency");
    // Editable so that the user can type to search; NoInsert keeps the typed text from becoming an
    // entry.
    m_currency->setEditable(true);
    m_currency->setInsertPolicy(QComboBox::NoInsert);
    // The empty code stands for no currency. This entry must stay at index 0, because the
    // retranslation sets its text by that index.
    m_currency->addItem(QString(), QString());
    for (const QString& code : fuelCurrencyCodes())
        m_currency->addItem(code, code);
    // The completer exists only once the box is editable, so this can't move above setEditable.
    // Matching inside the code and without regard to case lets "ur" find EUR.
    m_currency->completer()->setFilterMode(Qt::MatchContains);
    m_currency->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    // Whole rows that fit the height: with a font 16 high, 416 / 16 = 26.
    m_currency->setMaxVisibleItems(fuel_settings_sheet_style::menuHeight / fontMetrics().height());
    // Editable, it has less padding around its text (room for Arabic letters): as high as the others.
    m_distance->ensurePolished();
    m_currency->setMinimumHeight(m_distance->sizeHint().height());
    // The start values are set before the signals are connected, so filling the choosers doesn't
    // write to the members.
    m_distance->setCurrentIndex(m_distance->findData(int(m_distanceUnit)));
    m_consumption->setCurrentIndex(m_consumption->findData(int(m_consumptionUnit)));
    m_volume->setCurrentIndex(m_volume->findData(int(m_volumeUnit)));
    // findData gives -1 for a code that isn't listed, and qMax turns that into the first entry.
    m_currency->setCurrentIndex(qMax(0, m_currency->findData(m_currencyCode.value_or(QString()))));
    // activated reports only choices made by the user.
    connect(m_distance, &QComboBox::activated, this,
            [this](int index) { m_distanceUnit = LengthUnit(m_distance->itemData(index).toInt()); });
    connect(m_consumption, &QComboBox::activated, this, [this](int index) {
        m_consumptionUnit = FuelConsumption(m_consumption->itemData(index).toInt());
    });
    connect(m_volume, &QComboBox::activated, this,
            [this](int index) { m_volumeUnit = FuelVolume(m_volume->itemData(index).toInt()); });
    connect(m_currency, &QComboBox::currentIndexChanged, this, [this](int index) {
        // This handler follows each change of index, including to -1 when nothing is selected;
        // that and the empty entry both mean no currency.
        const QString code = index >= 0 ? m_currency->itemData(index).toString() : QString();
        m_currencyCode = code.isEmpty() ? std::nullopt : std::optional<QString>(code);
    });
    column->addWidget(m_manualPart);

    auto* saveRow = new QHBoxLayout;
    saveRow->addStretch(1);
    m_save = new QPushButton(this);
    m_save->setObjectName(QStringLiteral("fuel.sheet.save"));
    AppButtonStyles::setKind(m_save, ButtonKind::filled);
    connect(m_save, &QPushButton::clicked, this, &FuelSettingsSheet::save);
    saveRow->addWidget(m_save);
    column->addLayout(saveRow);

    // The draft reports saving and changed units or region, the controller whether the device's
    // location is followed; refresh reads both.
    if (draft)
        connect(draft, &FuelDraft::changed, this, &FuelSettingsSheet::refresh);
    if (controller)
        connect(controller, &DashboardController::changed, this, &FuelSettingsSheet::refresh);
    bindRetranslate(this, [this, heading, captions] {
        heading->setText(l10n().fuelSettings());
        m_automaticChoice->setText(escapeMnemonic(l10n().fuelAutomatic()));
        m_manualChoice->setText(escapeMnemonic(l10n().fuelManual()));
        m_locate->setText(escapeMnemonic(l10n().fuelLocate()));
        m_location->setText(escapeMnemonic(l10n().environmentLocation()));
        m_save->setText(escapeMnemonic(l10n().toolSave()));
        captions[0]->setText(l10n().fuelDistance());
        captions[1]->setText(l10n().fuelEconomy());
        captions[2]->setText(l10n().fuelPriceUnit());
        captions[3]->setText(l10n().fuelCurrency());
        m_currency->setItemText(0, l10n().fuelCurrencyUnset());
        m_currency->lineEdit()->setPlaceholderText(l10n().fuelCurrencySearch());
        // The region, units and error lines are put together in refresh, so they need it to appear
        // in the new language.
        refresh();
    });
    onThemeChanged(this, [this] {
        const AppTheme& theme = ThemeContext::of(this);
        toolparts::setLabelStyle(m_regionLine, theme.text.bodySmall, theme.scheme.onSurfaceVariant);
        toolparts::setLabelStyle(m_unitsLine, theme.text.bodyMedium, theme.scheme.onSurface);
    });
    refresh();
}

FuelSettingsSheet::~FuelSettingsSheet()
{
    // The sheet can close in the middle of a read, so its timer and subscription are ended here
    // too.
    cancelRead();
}

void FuelSettingsSheet::refresh()
{
    if (!m_draft)
        return;
    const bool saving = m_draft->saving();
    // In an exclusive group the checked button can't be unchecked directly. Checking the other one
    // does it, so both calls are needed to cover both directions.
    m_automaticChoice->setChecked(m_automatic);
    m_manualChoice->setChecked(!m_automatic);
    m_automaticChoice->setEnabled(!saving);
    m_manualChoice->setEnabled(!saving);
    m_regionLine->setText(fuelRegionLabel(m_draft->region(), l10n()));
    m_automaticPart->setVisible(m_automatic);
    m_manualPart->setVisible(!m_automatic);
    // Shows what automatic mode would give, even while the draft still uses units set by hand.
    m_unitsLine->setText(fuelAutomaticUnitsText(m_draft->automatic()));
    // Reading the position makes sense only while the dashboard follows the device, so the button
    // is hidden for a place chosen by hand.
    const bool following = m_controller && m_controller->location().followsDeviceLocation();
    m_locate->setVisible(following);
    m_locate->setEnabled(!saving && !m_read);
    m_location->setEnabled(!saving);
    // A held subscription is the sign of a running read: it shows the bar and, above, blocks a
    // second start.
    m_progress->setVisible(bool(m_read));
    // The message stays until the next read begins or succeeds; cancelling one doesn't clear it.
    toolparts::showError(m_error, m_readFailed ? l10n().environmentLocationError() : QString());
    for (QComboBox* combo : {m_distance, m_consumption, m_volume, m_currency})
        combo->setEnabled(!saving);
    m_save->setEnabled(!saving);
}

void FuelSettingsSheet::setAutomatic(bool automatic)
{
    if (m_draft && m_draft->saving()) {
        // The click has already moved the radio button, so refresh puts it back to the mode being
        // saved.
        refresh();
        return;
    }
    m_automatic = automatic;
    // Manual mode hides the progress bar and the error line, and a late result would still change
    // the draft's region.
    if (!automatic)
        cancelRead();
    refresh();
}

void FuelSettingsSheet::readLocation()
{
    // One read at a time: a second would replace the subscription while the first still counted as
    // running.
    if (!m_controller || !m_controller->location().followsDeviceLocation() || m_read)
        return;
    const LocaleTag locale = Localization::instance().locale();
    // Only the traditional Chinese script is kept in the tag; other locales are cut down to their
    // language.
    const QString tag =
        locale.script() == QLatin1String("Hant") ? QStringLiteral("zh-Hant") : locale.language();
    m_readFailed = false;
    // The callbacks below carry this number. Once cancelRead or a new read raises the counter,
    // they no longer match and do nothing.
    const quint64 run = ++m_readRun;
    QPointer<FuelSettingsSheet> self(this);
    // The guarded pointer covers a sheet that is gone, the run number a read that is over; either
    // can happen before an event arrives.
    m_read = m_controller->location().watchLocations(
        tag, [self, run](const DashboardEnvironmentRepository::LocationEvent& event) {
            if (self && self->m_readRun == run)
                self->finishLocation(event);
        });
    // No subscription means that the read couldn't start. The error is shown at once and no timer
    // is needed.
    if (!m_read) {
        m_readFailed = true;
        refresh();
        return;
    }
    // Limits the wait. Running out of time takes the same path as an event without a location.
    m_readTimer =
        ClockServices::current().timers->startSingleShot(std::chrono::milliseconds(readLimitMs), [self, run] {
            if (self && self->m_readRun == run)
                self->finishLocation(std::nullopt);
        });
    // Leaving the foreground stops the read without a message.
    if (AppLifecycle* lifecycle = AppLifecycle::of(this)) {
        connect(lifecycle, &AppLifecycle::changed, this, [this, run](AppLifecycleState state) {
            // The run number ties this handler to its own read, so it can't cancel a later one.
            // m_readFailed is left alone, which is why no error appears.
            if (state != AppLifecycleState::resumed && m_readRun == run && m_read) {
                cancelRead();
                refresh();
            }
        });
    }
    refresh();
}

void FuelSettingsSheet::finishLocation(std::optional<DashboardLocation> location)
{
    // Nothing to finish once the read has been cancelled or answered.
    if (!m_read)
        return;
    const FuelRegion region = resolveFuelRegion(location, {});
    // The first answer ends the read. This comes before the draft is changed, so a refresh set off
    // by the draft already sees no read.
    cancelRead();
    // A location that leads to no region code counts as a failure, just like no location at all.
    m_readFailed = !region.code.has_value();
    // The setting may have changed while the read was running, so it is checked again before the
    // draft takes the region.
    if (region.code && m_draft && m_controller && m_controller->location().followsDeviceLocation())
        m_draft->useCurrentLocation(region);
    refresh();
}

void FuelSettingsSheet::cancelRead()
{
    // Raised even when no read is running, which does no harm: the number is only compared for
    // equality.
    ++m_readRun;
    m_readTimer.reset();
    // Ended on the next turn: the listener may be running inside the subscription right now.
    if (m_read) {
        // Moving it out leaves m_read empty at once, so refresh shows the read as over. The lambda
        // then holds the last reference and releases it after its turn. Its context is the
        // application, so the release still happens if the sheet is destroyed first.
        std::shared_ptr<LocationSubscription> ended(std::move(m_read));
        QTimer::singleShot(0, qApp, [ended] {});
    }
}

void FuelSettingsSheet::save()
{
    if (!m_draft)
        return;
    // Left empty, this tells the draft to use automatic units.
    std::optional<FuelUnits> units;
    // The values are matched by position: consumption, currency, distance, volume. Their order has
    // to follow the members of FuelUnits.
    if (!m_automatic)
        units = FuelUnits{m_consumptionUnit, m_currencyCode, m_distanceUnit, m_volumeUnit};
    // Not awaited: the click returns while the save goes on, and the draft's changed signal keeps
    // the widgets in step.
    runSave(this, m_draft, units);
}

// Takes its arguments by value so that they live in the coroutine across the wait. The guarded
// pointers turn null if the sheet or the draft is destroyed meanwhile, and no member is used
// without going through them.
QCoro::Task<> FuelSettingsSheet::runSave(QPointer<FuelSettingsSheet> sheet, QPointer<FuelDraft> draft,
                                         std::optional<FuelUnits> units)
{
    if (!draft)
        co_return;
    auto saveTask = draft->save(std::move(units));
    const bool saved = co_await saveTask;
    // The sheet may have been closed during the save; the result then has nowhere to go.
    if (!sheet)
        co_return;
    // Success closes the sheet without going on to the location page. After a failure it stays
    // open with the choices intact, so the user can try again.
    if (saved)
        emit sheet->finished(false);
    else
        TransientMessageBar::show(sheet, l10n().personalSaveFailed());
}

} // namespace velk
