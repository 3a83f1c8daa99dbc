/*
 * Shows the fuel tool: three input fields, and under them a card with a dial, the cost and the
 * volume needed. The fields edit text models owned by a FuelDraft, which computes the estimate;
 * its changed signal leads to inputsChanged(), which keeps the result, may start the dial's sweep,
 * and then calls refresh() to rewrite labels, errors and results. Location, locale and appearance
 * changes take a second path, through a deferred syncRegion() that hands region and number format
 * to the draft. While the sweep runs, the readouts hold a dash and the result bar stays hidden;
 * its finished signal brings the real values in.
 */
#include "features/toolbox/presentation/tools/fuel_tool.h"

#include "core/app_services/page_navigator.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/text/text_measures.h"
#include "core/widgets/app_heading.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/dashboard_location_tracker.h"
#include "features/toolbox/presentation/shared/panel_box.h"
#include "features/toolbox/presentation/shared/tool_readout.h"
#include "features/toolbox/presentation/shared/tool_result.h"
#include "features/toolbox/presentation/shared/tool_view_parts.h"
#include "features/toolbox/presentation/tools/fuel_dial.h"
#include "features/toolbox/presentation/tools/tool_text_fields.h"

#include <QAccessible>
#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QTimer>
#include <QVariantAnimation>

#include <cfloat>
#include <cmath>

namespace velk {

namespace fuel_tool_style {
constexpr int fieldGap = 12;
constexpr int captionGap = 4;
constexpr int cardPadding = 12;
constexpr int cardGap = 8;
constexpr int cardRadius = 12;
// Equals two columns and the gap between them: 2 * 288 + 24 = 600. Keep it in step with
// columnWidth and columnGap.
constexpr int sideBySideWidth = 600;
constexpr int columnWidth = 288;
constexpr int columnGap = 24;
// Width for one readout at text scale 1; placeResult() multiplies it by the current scale before
// deciding whether two fit in a row.
constexpr int readoutWidth = 120;
constexpr int readoutGap = 16;
constexpr int readoutStackGap = 8;
constexpr int sweepMs = 1300;
constexpr qsizetype fieldLimit = 32;
constexpr int helpLines = 3;
const QString dash = QStringLiteral("\u2014");
} // namespace fuel_tool_style

// Picks the dial's end mark: the smallest of 1, 2 or 5 times a power of ten that is not below x,
// and at least 10. So 8 gives 10, 37 gives 50 and 730 gives 1000. The result is finite and never
// zero, so refresh() can divide by it.
double fuelGaugeLimit(double x)
{
    // Written as a negated comparison so that NaN, which fails every comparison, also returns 10.
    if (!(x > 10))
        return 10;
    // The largest power of ten not above x, using log(x) / ln 10. For 37 the quotient is about
    // 1.57, its floor is 1 and m is 10; the steps 10 and 20 are too small, so 50 is taken. Should
    // rounding put the floor one too low at an exact power, the 10 * m step still reaches x.
    const double m = std::pow(10.0, std::floor(std::log(x) / 2.302585092994046));
    for (double step : {m, 2 * m, 5 * m, 10 * m}) {
        // Near the top of the double range a step can overflow to infinity, so it is capped at the
        // largest finite value.
        if (step >= x)
            return std::min(step, DBL_MAX);
    }
    return DBL_MAX;
}

namespace {

QString fuelCurrencySuffix(const FuelUnits& units)
{
    // Empty without a currency; refresh() hides the label in that case.
    return units.currency.value_or(QString());
}

} // namespace

FuelTool::FuelTool(DashboardController* controller, FuelDraft* draft, UseInAssistant onUseInAssistant,
                   QWidget* parent)
    : QWidget(parent), m_controller(controller), m_draft(draft)
{
    setObjectName(QStringLiteral("fuel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(fuel_tool_style::fieldGap);

    // Index 0 is distance, 1 consumption and 2 price, here and in m_labels and m_fields; refresh()
    // and the label getters depend on this order. Without a draft the fields get null models.
    TextModel* models[3] = {draft ? draft->distance() : nullptr, draft ? draft->consumption() : nullptr,
                            draft ? draft->price() : nullptr};
    const char* names[3] = {"fuel.distance", "fuel.consumption", "fuel.price"};
    m_suffix = nullptr;
    for (int i = 0; i < 3; ++i) {
        auto* box = new QVBoxLayout;
        box->setSpacing(fuel_tool_style::captionGap);
        m_labels[i] = toolparts::label(this, QString::fromLatin1(names[i]) + QStringLiteral(".label"));
        m_fields[i] = new ToolLineEdit(models[i], fuel_tool_style::fieldLimit, this);
        m_fields[i]->setObjectName(QString::fromLatin1(names[i]));
        m_fields[i]->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        m_labels[i]->setBuddy(m_fields[i]);
        box->addWidget(m_labels[i]);
        // Only the price has a currency suffix beside its field and a help line below it.
        if (i == 2) {
            auto* row = new QHBoxLayout;
            row->addWidget(m_fields[i], 1);
            m_suffix = toolparts::label(this, QStringLiteral("fuel.price.suffix"));
            row->addWidget(m_suffix);
            box->addLayout(row);
            m_help = toolparts::label(this, QStringLiteral("fuel.price.help"));
            m_help->setWordWrap(true);
            box->addWidget(m_help);
        } else {
            box->addWidget(m_fields[i]);
        }
        column->addLayout(box);
    }
    m_invalid = toolparts::errorLine(this, QStringLiteral("fuel.invalid"));
    column->addWidget(m_invalid);

    auto* card = new PanelBox(PanelBox::Kind::surface, fuel_tool_style::cardRadius,
                              fuel_tool_style::cardPadding, this);
    m_card = card;
    m_card->setObjectName(QStringLiteral("fuel.result"));
    QVBoxLayout* cardColumn = card->column();
    cardColumn->setSpacing(fuel_tool_style::cardGap);
    auto* heading = new AppHeading(QString(), 2, 1, m_card);
    cardColumn->addWidget(heading);
    // Has to stay the second item in the card's column, right after the heading, because
    // placeResult() finds it by index 1.
    auto* body = new QBoxLayout(QBoxLayout::TopToBottom);
    body->setSpacing(fuel_tool_style::cardGap);
    m_dial = new FuelDial(m_card);
    body->addWidget(m_dial, 0, Qt::AlignHCenter);
    m_readouts = new QWidget(m_card);
    m_readouts->setObjectName(QStringLiteral("fuel.readouts"));
    m_readouts->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* readoutRow = new QBoxLayout(QBoxLayout::LeftToRight, m_readouts);
    readoutRow->setContentsMargins(0, 0, 0, 0);
    readoutRow->setSpacing(fuel_tool_style::readoutGap);
    // Builds one caption with its value below and stores both through the pointers passed in.
    // Equal stretch gives the two readouts equal shares of the row.
    const auto readout = [this, readoutRow](QLabel** label, ToolReadout** value, const char* name) {
        auto* box = new QVBoxLayout;
        box->setSpacing(fuel_tool_style::captionGap);
        *label = toolparts::label(m_readouts, QString::fromLatin1(name) + QStringLiteral(".label"));
        *value = new ToolReadout(QString(), false, std::nullopt, Qt::LeftToRight, m_readouts);
        (*value)->setObjectName(QString::fromLatin1(name));
        box->addWidget(*label);
        box->addWidget(*value);
        readoutRow->addLayout(box, 1);
    };
    readout(&m_costLabel, &m_cost, "fuel.cost");
    readout(&m_volumeLabel, &m_volume, "fuel.volume");
    // Needs both readouts to exist, so it follows the two calls above.
    ToolReadout::shareScale({m_cost, m_volume});
    body->addWidget(m_readouts, 0, Qt::AlignVCenter);
    cardColumn->addLayout(body);
    column->addWidget(m_card);

    m_result = new ToolResult(QString(), DashboardTool::fuel, controller, std::move(onUseInAssistant), false,
                              nullptr, this);
    column->addWidget(m_result);

    m_sweep = new QVariantAnimation(this);
    m_sweep->setDuration(fuel_tool_style::sweepMs);
    m_sweep->setStartValue(0.0);
    m_sweep->setEndValue(1.0);
    connect(m_sweep, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { m_dial->setSweep(value.toDouble()); });
    // The animation is already stopped when this signal arrives, so refresh() sees the tool at
    // rest, replaces the dashes with values and shows the result bar.
    connect(m_sweep, &QVariantAnimation::finished, this, [this] {
        m_dial->setSweep(1);
        refresh();
    });

    if (draft) {
        // Taken before connecting, so a result the draft already holds counts as known and does
        // not start a sweep. load() comes after the connection, and after the sweep and widgets
        // exist, since a change it reports runs inputsChanged().
        m_input = draft->result();
        connect(draft, &FuelDraft::changed, this, &FuelTool::inputsChanged);
        draft->load();
    }
    if (controller)
        connect(controller, &DashboardController::changed, this, &FuelTool::scheduleRegionSync);
    connect(&Localization::instance(), &Localization::deviceLocalesUpdated, this,
            &FuelTool::scheduleRegionSync);
    // Reduced motion and text scale both come from here: the first can end a running sweep, the
    // second can change how the readouts are arranged.
    connect(&PlatformAppearance::instance(), &PlatformAppearance::changed, this,
            &FuelTool::dependenciesChanged);
    bindRetranslate(this, [this, heading] {
        heading->setText(l10n().toolOutput());
        dependenciesChanged();
    });
    onThemeChanged(this, [this] {
        const AppTheme& theme = ThemeContext::of(this);
        for (QLabel* label : {m_labels[0], m_labels[1], m_labels[2], m_costLabel, m_volumeLabel})
            toolparts::setLabelStyle(label, theme.text.bodySmall, theme.scheme.onSurfaceVariant);
        toolparts::setLabelStyle(m_suffix, theme.text.bodyMedium, theme.scheme.onSurfaceVariant);
        toolparts::setLabelStyle(m_help, theme.text.bodySmall, theme.scheme.onSurfaceVariant);
    });
    refresh();
}

FuelTool::~FuelTool()
{
    // The animation is a child object, deleted only in the base class destructor, when this
    // class's own members are gone; stopping it here keeps it from ticking in between.
    m_sweep->stop();
}

// Decides whether a new result may sweep: not with reduced motion, and inside a navigator only on
// its top page. Without a navigator it may.
bool FuelTool::animate() const
{
    if (PlatformAppearance::instance().reducedMotion())
        return false;
    const PageNavigator* navigator = PageNavigator::of(this);
    if (!navigator)
        return true;
    // Only the page on top sweeps; a page under another shows its result at rest.
    const QWidget* page = this;
    // Climbs to the ancestor that is a direct child of the navigator, which is the page it knows.
    // If the climb runs out of parents, page is null and the answer is no.
    while (page && page->parentWidget() != navigator)
        page = page->parentWidget();
    return page && navigator->isOnTop(page);
}

void FuelTool::dependenciesChanged()
{
    // Must come before refresh(), which shows dashes as long as the sweep runs. Stopping partway
    // emits no finished signal, so the dial is set to its end position by hand.
    if (!animate() && m_sweep->state() == QAbstractAnimation::Running) {
        m_sweep->stop();
        m_dial->setSweep(1);
    }
    // refresh() formats with the draft's numbers, not with this member; the scheduled syncRegion()
    // passes the new format on to the draft.
    m_numbers = FuelNumbers(l10n().localeTag());
    scheduleRegionSync();
    refresh();
}

void FuelTool::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Connects on the first show only: showEvent() runs again each time the page reappears, and a
    // second connection would run dependenciesChanged() twice per change.
    if (!m_shownOnce) {
        m_shownOnce = true;
        // A page pushed over this one stops the sweep: results wait at rest underneath.
        if (PageNavigator* navigator = PageNavigator::of(this))
            connect(navigator, &PageNavigator::changed, this, &FuelTool::dependenciesChanged);
        scheduleRegionSync();
    }
}

void FuelTool::scheduleRegionSync()
{
    if (m_syncScheduled)
        return;
    m_syncScheduled = true;
    // Several triggers in one turn give one sync, after the current frame's work.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the sync, so a trigger raised during syncRegion() can schedule another
        // one instead of being lost.
        m_syncScheduled = false;
        syncRegion();
    });
}

void FuelTool::syncRegion()
{
    if (!m_draft || !m_controller)
        return;
    ++m_regionSyncs;
    const std::optional<DashboardEnvironment>& environment = m_controller->location().environment();
    // Stays empty when there is no environment yet; resolveFuelRegion() then has only the device
    // locales to go by.
    const std::optional<DashboardLocation> location =
        environment ? environment->location : std::optional<DashboardLocation>();
    m_draft->updateContext(resolveFuelRegion(location, Localization::deviceLocales()), m_numbers,
                           m_controller->location().followsDeviceLocation());
}

// Runs on every change of the draft, but restarts the sweep only when the result differs from the
// last one. Other changes, such as the draft finishing its load, just refresh the texts and leave
// a running sweep alone.
void FuelTool::inputsChanged()
{
    if (!m_draft)
        return;
    const FuelDraft::Result result = m_draft->result();
    const bool changed = result != m_input;
    m_input = result;
    if (changed) {
        if (animate() && result.estimate) {
            // start() does nothing on a running animation, so it is stopped first to begin again
            // from zero.
            m_sweep->stop();
            m_dial->setSweep(0);
            m_sweep->start();
        } else if (m_sweep->state() == QAbstractAnimation::Running) {
            // Reached when the estimate is gone or motion is no longer allowed: the old sweep is
            // cut short and the dial put at rest.
            m_sweep->stop();
            m_dial->setSweep(1);
        }
    }
    refresh();
}

bool FuelTool::sweeping() const
{
    return m_sweep->state() == QAbstractAnimation::Running;
}

// Rewrites all texts from the draft's units and the stored m_input, so it can be called at any
// time and repeatedly. It does not start or stop the sweep, only reads its state.
void FuelTool::refresh()
{
    if (!m_draft)
        return;
    const FuelUnits units = m_draft->units();
    const FuelNumbers& numbers = m_draft->numbers();
    // Typing is blocked until the draft has loaded.
    for (ToolLineEdit* field : m_fields)
        field->setEnabled(m_draft->loaded());

    // Kilometers, L/100 km and liters have complete captions of their own; other units get a
    // general caption with the unit's symbol or label added.
    m_labels[0]->setText(units.distance == LengthUnit::kilometer
                             ? l10n().toolDistanceKm()
                             : l10n().fuelDistance() + QStringLiteral(" (") +
                                   lengthUnitSymbol(units.distance) + QLatin1Char(')'));
    m_labels[1]->setText(units.consumption == FuelConsumption::litersPer100Km
                             ? l10n().toolConsumption()
                             : l10n().fuelEconomy() + QStringLiteral(" \u00b7 ") +
                                   fuelConsumptionLabel(units.consumption));
    m_labels[2]->setText(units.volume == FuelVolume::liter
                             ? l10n().toolFuelPrice()
                             : l10n().fuelPrice() + QStringLiteral(" (") + fuelVolumeSymbol(units.volume) +
                                   QLatin1Char(')'));
    m_suffix->setText(fuelCurrencySuffix(units));
    m_suffix->setVisible(units.currency.has_value());
    // The hint goes away as soon as something is typed in the price field, even if the draft still
    // asks for a new price.
    const bool needsPrice = m_draft->priceNeedsEntry() && isBlank(m_draft->price()->text());
    m_help->setText(needsPrice ? l10n().fuelNewPrice() : QString());
    m_help->setVisible(needsPrice);
    if (needsPrice)
        m_help->setMaximumHeight(m_help->fontMetrics().lineSpacing() * fuel_tool_style::helpLines);

    const std::optional<FuelEstimate> estimate = m_input.estimate;
    // The error needs complete input that gives no estimate; fields still being filled in show
    // none.
    toolparts::showError(m_invalid, !estimate && m_input.complete ? l10n().toolInvalidInput() : QString());
    m_card->setVisible(estimate.has_value());
    const bool atRest = !sweeping();
    m_result->setVisible(estimate && atRest);
    if (!estimate)
        return;

    const QString cost = numbers.cost(units.currency, estimate->cost);
    // The estimate is in liters; the division turns it into the chosen volume unit. With liters,
    // 40 stays 40, full becomes 50 and the dial gets 40 / 50 = 0.8.
    const double amount = estimate->liters / fuelVolumeLitersPerUnit(units.volume);
    const QString volume = numbers.volume(amount);
    const double full = fuelGaugeLimit(amount);
    QString costLabel = l10n().toolFuelCost();
    if (units.currency)
        costLabel += QStringLiteral(" (") + *units.currency + QLatin1Char(')');
    const QString volumeLabel =
        units.volume == FuelVolume::liter
            ? l10n().toolLiters()
            : l10n().fuelNeeded() + QStringLiteral(" (") + fuelVolumeSymbol(units.volume) + QLatin1Char(')');
    // During a sweep the animation's current position is passed along, so a refresh in the middle
    // does not make the dial jump.
    m_dial->setValues(atRest ? 1.0 : m_sweep->currentValue().toDouble(), amount / full, numbers.volume(0),
                      numbers.volume(full), fuelVolumeSymbol(units.volume));
    m_costLabel->setText(costLabel);
    m_volumeLabel->setText(volumeLabel);
    const QString shownCost = atRest ? cost : fuel_tool_style::dash;
    const QString shownVolume = atRest ? volume : fuel_tool_style::dash;
    // Screen readers are told only when a shown value changes, not on every refresh. A sweep
    // therefore gives one change to dashes and one to the final values.
    if (m_cost->text() != shownCost || m_volume->text() != shownVolume) {
        m_cost->setText(shownCost);
        m_volume->setText(shownVolume);
        m_readouts->setAccessibleName(costLabel + QLatin1Char(' ') + shownCost + QStringLiteral(", ") +
                                      volumeLabel + QLatin1Char(' ') + shownVolume);
        QAccessibleEvent event(m_readouts, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
    // Gets the real values even during a sweep, while the bar is hidden, so its text is ready when
    // the bar appears.
    m_result->setText(costLabel + QStringLiteral("  ") + cost + QLatin1Char('\n') + volumeLabel +
                      QStringLiteral("  ") + volume);
    placeResult();
}

void FuelTool::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeResult();
}

// Arranges the card for the current width, on each resize and after each refresh with an estimate.
// From 600 wide the dial and readouts sit side by side, below that they stack.
void FuelTool::placeResult()
{
    auto* body = static_cast<QBoxLayout*>(m_card->layout()->itemAt(1)->layout());
    const bool wide = width() >= fuel_tool_style::sideBySideWidth;
    body->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    body->setSpacing(wide ? fuel_tool_style::columnGap : fuel_tool_style::cardGap);
    // At most a column wide each; never a minimum, so the width decides and not the content.
    m_dial->setMaximumWidth(fuel_tool_style::columnWidth);
    m_readouts->setMaximumWidth(wide ? fuel_tool_style::columnWidth : QWIDGETSIZE_MAX);
    const qreal scale = PlatformAppearance::instance().textScale();
    // Two readouts and their gap need 2 * 120 + 16 = 256 at text scale 1, which fits a 288 column.
    // At scale 1.2 they need 304, so in a column they stack even in the wide layout.
    const bool readoutsSide =
        m_readouts->width() >= 2 * fuel_tool_style::readoutWidth * scale + fuel_tool_style::readoutGap;
    auto* row = static_cast<QBoxLayout*>(m_readouts->layout());
    row->setDirection(readoutsSide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    row->setSpacing(readoutsSide ? fuel_tool_style::readoutGap : fuel_tool_style::readoutStackGap);
}

QString FuelTool::distanceLabel() const
{
    return m_labels[0]->text();
}
QString FuelTool::consumptionLabel() const
{
    return m_labels[1]->text();
}
QString FuelTool::priceLabel() const
{
    return m_labels[2]->text();
}
QString FuelTool::priceSuffix() const
{
    // isHidden() reflects what refresh() last chose, even while the page around the label is not
    // on screen; isVisible() would be false then.
    return m_suffix->isHidden() ? QString() : m_suffix->text();
}
QString FuelTool::priceHelp() const
{
    return m_help->isHidden() ? QString() : m_help->text();
}
QString FuelTool::invalidText() const
{
    return m_invalid->isHidden() ? QString() : m_invalid->text();
}
bool FuelTool::showsResult() const
{
    return !m_card->isHidden();
}
QString FuelTool::costText() const
{
    // A dash while the sweep runs, as in volumeText().
    return m_cost->text();
}
QString FuelTool::volumeText() const
{
    return m_volume->text();
}
QString FuelTool::costLabel() const
{
    return m_costLabel->text();
}
QString FuelTool::volumeLabel() const
{
    return m_volumeLabel->text();
}
ToolResult* FuelTool::resultBar() const
{
    // Null without an estimate and also during a sweep, so callers have to check it.
    return m_result->isHidden() ? nullptr : m_result;
}

} // namespace velk
