/*
 * Builds a trip calculator widget and keeps it in step with a shared draft. The constructor fills
 * the controls from that draft and connects them; after that each edit is written to the draft
 * first, and refresh() then reads the draft, not the widgets, to work out the total, the estimate,
 * the error lines and the result text. Language changes come in through retranslate(), which ends
 * in refresh(), and theme changes through restyle(). The draft is shared through a shared_ptr, so
 * it can outlive this widget and seed the next one.
 */
#include "features/toolbox/presentation/modes/trip_flow.h"

#include "core/design/app_button_styles.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/widgets/app_heading.h"
#include "core/widgets/app_switch.h"
#include "features/toolbox/application/scenario_labels.h"
#include "features/toolbox/domain/scenario/scenario_drafts.h"
#include "features/toolbox/domain/tool_operations.h"
#include "features/toolbox/presentation/shared/panel_box.h"
#include "features/toolbox/presentation/shared/tool_readout.h"
#include "features/toolbox/presentation/shared/tool_view_parts.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velk {

namespace trip_flow_style {
constexpr int gap = 12;
constexpr int captionGap = 4;
// Zero lets the two unit buttons touch, so they read as one control.
constexpr int segmentGap = 0;
constexpr qreal cardRadius = 12;
constexpr int cardInset = 16;
constexpr int fieldLimit = 64;
} // namespace trip_flow_style

// Each control gets its saved value before its signal is connected. The order matters: the
// handlers call refresh(), which uses pointers such as m_fuel and m_estimate that have no value
// until they are created further down.
TripFlow::TripFlow(std::shared_ptr<ScenarioDrafts> drafts, QWidget* parent)
    : QWidget(parent), m_drafts(std::move(drafts))
{
    setObjectName(QStringLiteral("scenario.trip"));
    TripDraft& draft = m_drafts->trip;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(trip_flow_style::gap);

    m_heading = new AppHeading(QString(), 2, 0, this);
    column->addWidget(m_heading);

    // Two segments, km and mi, with no check mark: the chosen one is simply filled.
    auto* segments = new QHBoxLayout;
    segments->setSpacing(trip_flow_style::segmentGap);
    // A button group is exclusive by default, so checking one segment unchecks the other, and
    // clicking the checked one leaves it checked.
    auto* group = new QButtonGroup(this);
    const LengthUnit units[2] = {LengthUnit::kilometer, LengthUnit::mile};
    for (int i = 0; i < 2; ++i) {
        m_units[i] = new QPushButton(lengthUnitSymbol(units[i]), this);
        m_units[i]->setObjectName(i == 0 ? QStringLiteral("scenario.trip.km")
                                         : QStringLiteral("scenario.trip.mi"));
        m_units[i]->setCheckable(true);
        m_units[i]->setChecked(draft.unit == units[i]);
        group->addButton(m_units[i]);
        segments->addWidget(m_units[i]);
        // The handler outlives this loop and the local array, so it captures its own copy of the
        // unit.
        const LengthUnit unit = units[i];
        connect(m_units[i], &QPushButton::toggled, this, [this, unit](bool on) {
            // One switch makes both segments emit toggled. From km to mi, the km handler gets
            // false and stops here, and only the mi handler goes on to store the unit and redraw.
            if (!on || m_drafts->trip.unit == unit)
                return;
            m_drafts->trip.unit = unit;
            // The filled and outlined looks follow the checked state, so a unit change needs
            // restyle() as well as refresh().
            restyle();
            refresh();
        });
    }
    // The stretch takes the spare width and keeps the segments together at the leading edge.
    segments->addStretch(1);
    column->addLayout(segments);

    // The helper receives the column and the address of the label pointer, so it sets
    // m_distanceLabel as well as returning the field. The error line below has to be added to the
    // column by hand.
    m_distance =
        toolparts::numberField(this, column, &m_distanceLabel, QStringLiteral("scenario.trip.distance"),
                               trip_flow_style::fieldLimit, trip_flow_style::captionGap);
    m_distance->setText(draft.distanceText);
    m_distanceError = toolparts::errorLine(this, QStringLiteral("scenario.trip.distance.error"));
    column->addWidget(m_distanceError);
    connect(m_distance, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The draft keeps the raw text, not a parsed number, so half-typed or invalid input is
        // also there when the flow is rebuilt.
        m_drafts->trip.distanceText = text;
        refresh();
    });

    auto* roundRow = new QHBoxLayout;
    m_roundTripLabel = toolparts::label(this, QStringLiteral("scenario.trip.return.label"));
    m_roundTripLabel->setWordWrap(true);
    m_roundTrip = new AppSwitch(this);
    m_roundTrip->setObjectName(QStringLiteral("scenario.trip.return"));
    m_roundTrip->setChecked(draft.roundTrip);
    m_roundTripLabel->setBuddy(m_roundTrip);
    // Stretch 1 gives the label the free width, where it can wrap, and leaves the switch at the
    // trailing edge.
    roundRow->addWidget(m_roundTripLabel, 1);
    roundRow->addWidget(m_roundTrip);
    column->addLayout(roundRow);
    connect(m_roundTrip, &AppSwitch::toggled, this, [this](bool on) {
        m_drafts->trip.roundTrip = on;
        refresh();
    });

    // All fuel widgets are children of this one container, so refresh() hides or shows the whole
    // section with a single call.
    m_fuel = new QWidget(this);
    m_fuel->setObjectName(QStringLiteral("scenario.trip.fuel"));
    auto* fuel = new QVBoxLayout(m_fuel);
    fuel->setContentsMargins(0, 0, 0, 0);
    fuel->setSpacing(trip_flow_style::gap);
    auto* divider = new QFrame(m_fuel);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    fuel->addWidget(divider);
    m_fuelHeading = new AppHeading(QString(), 2, 0, m_fuel);
    fuel->addWidget(m_fuelHeading);
    m_totalLabel = toolparts::label(m_fuel, QStringLiteral("scenario.trip.total.label"));
    fuel->addWidget(m_totalLabel);
    m_total =
        new ToolReadout(QString(), false, ThemeContext::of(this).text.titleLarge, Qt::LeftToRight, m_fuel);
    m_total->setObjectName(QStringLiteral("scenario.trip.total"));
    fuel->addWidget(m_total);
    m_consumption =
        toolparts::numberField(m_fuel, fuel, &m_consumptionLabel, QStringLiteral("scenario.trip.consumption"),
                               trip_flow_style::fieldLimit, trip_flow_style::captionGap);
    m_consumption->setText(draft.consumptionText);
    connect(m_consumption, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_drafts->trip.consumptionText = text;
        refresh();
    });
    m_price = toolparts::numberField(m_fuel, fuel, &m_priceLabel, QStringLiteral("scenario.trip.price"),
                                     trip_flow_style::fieldLimit, trip_flow_style::captionGap);
    m_price->setText(draft.priceText);
    connect(m_price, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_drafts->trip.priceText = text;
        refresh();
    });

    // The card groups cost and litres, which appear together or not at all; m_invalid stays
    // outside it so that it can show while the card is hidden.
    m_estimate =
        new PanelBox(PanelBox::Kind::filled, trip_flow_style::cardRadius, trip_flow_style::cardInset, m_fuel);
    m_estimate->setObjectName(QStringLiteral("scenario.trip.estimate"));
    m_costLabel = toolparts::label(m_estimate, QStringLiteral("scenario.trip.cost.label"));
    m_cost = new ToolReadout(QString(), false, std::nullopt, Qt::LeftToRight, m_estimate);
    m_cost->setObjectName(QStringLiteral("scenario.trip.cost"));
    m_litres = toolparts::label(m_estimate, QStringLiteral("scenario.trip.litres"));
    m_estimate->column()->addWidget(m_costLabel);
    m_estimate->column()->addWidget(m_cost);
    m_estimate->column()->addWidget(m_litres);
    fuel->addWidget(m_estimate);
    m_invalid = toolparts::errorLine(m_fuel, QStringLiteral("scenario.trip.invalid"));
    fuel->addWidget(m_invalid);
    column->addWidget(m_fuel);

    bindRetranslate(this, [this] { retranslate(); });
    onThemeChanged(this, [this] { restyle(); });
    // The saved values were set before the signals were connected, so this call makes a restored
    // draft show its total and estimate without an edit.
    refresh();
}

void TripFlow::retranslate()
{
    m_heading->setText(l10n().scenarioTripDistance());
    m_distanceLabel->setText(l10n().toolInputValue());
    m_roundTripLabel->setText(l10n().scenarioTripReturn());
    m_fuelHeading->setText(l10n().fuelTool());
    m_totalLabel->setText(l10n().scenarioTripTotalDistance());
    m_consumptionLabel->setText(l10n().toolConsumption());
    m_priceLabel->setText(l10n().toolFuelPrice());
    m_costLabel->setText(l10n().toolFuelCost());
    // The litres line, the error lines and the result text contain translated words but are
    // composed in refresh(), so they have to be built again here.
    refresh();
}

// Styles depend on the theme and on which segment is checked, so this runs after a unit change
// too. It reads the buttons' checked state, which must be settled by then.
void TripFlow::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    for (QLabel* label : {m_distanceLabel, m_totalLabel, m_consumptionLabel, m_priceLabel, m_costLabel})
        toolparts::setLabelStyle(label, theme.text.bodySmall, theme.scheme.onSurfaceVariant);
    toolparts::setLabelStyle(m_roundTripLabel, theme.text.bodyMedium, theme.scheme.onSurface);
    toolparts::setLabelStyle(m_litres, theme.text.bodyMedium, theme.scheme.onSecondaryContainer);
    for (QPushButton* segment : m_units)
        AppButtonStyles::setKind(segment, segment->isChecked() ? ButtonKind::filled : ButtonKind::outlined);
}

// Derives everything shown from the draft and may be called at any time after construction.
// Without a valid distance the section is hidden and its old contents stay in place unseen, while
// the result text becomes none.
void TripFlow::refresh()
{
    const TripDraft& draft = m_drafts->trip;
    toolparts::showError(m_distanceError, draft.distanceInvalid() ? l10n().toolInvalidInput() : QString());
    const std::optional<double> kilometres = draft.kilometres();
    m_fuel->setVisible(kilometres.has_value());
    std::optional<QString> text;
    if (kilometres) {
        // The total is given in km even when the distance was typed in miles.
        m_total->setText(formatToolNumber(*kilometres) + QStringLiteral(" km"));
        const std::optional<FuelEstimate> estimate =
            tripEstimate(*kilometres, draft.consumptionText, draft.priceText);
        m_estimate->setVisible(estimate.has_value());
        if (estimate) {
            m_cost->setText(formatToolNumber(estimate->cost));
            m_litres->setText(l10n().toolLiters() + QStringLiteral("  ") +
                              formatToolNumber(estimate->liters));
            text = tripResultText(l10n(), *kilometres, *estimate);
        }
        // A missing estimate counts as an error only once both fields hold text. With a
        // consumption typed and the price still empty, the card is hidden but no error shows.
        const bool bothTyped = !draft.consumptionText.isEmpty() && !draft.priceText.isEmpty();
        toolparts::showError(m_invalid, !estimate && bothTyped ? l10n().toolInvalidInput() : QString());
    }
    // Listeners hear only of real changes. The new text is stored before the signal, so a slot
    // that calls resultText() already gets it.
    if (text != m_resultText) {
        m_resultText = text;
        emit resultTextChanged();
    }
}

} // namespace velk
