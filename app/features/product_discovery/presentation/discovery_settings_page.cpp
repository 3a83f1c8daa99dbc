/*
 * Builds a settings form over the discovery controller's schedule and keeps it a mirror of that
 * controller. The constructor lays out the widgets once; their texts come from the retranslate
 * callback and their states from refresh(). A click on the switch or on a cadence goes to
 * configure(), and the controller's changed signal leads back to refresh(), which reads the state
 * anew. What the controller reports wins over what was clicked, and edits need a controller that
 * is loaded and idle.
 */
#include "features/product_discovery/presentation/discovery_settings_page.h"

#include "core/design/app_button_styles.h"
#include "core/design/app_typography.h"
#include "core/design/theme_context.h"
#include "core/localization/bidi_isolate.h"
#include "core/localization/localization.h"
#include "core/widgets/app_heading.h"
#include "core/widgets/app_switch.h"
#include "core/widgets/safe_text.h"
#include "features/ai/presentation/model_settings_page.h"
#include "features/product_discovery/application/product_discovery_controller.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace velk {

namespace discovery_settings_page_style {
constexpr int kSectionGap = 16;
constexpr int kCardPadding = 16;
constexpr int kChoiceHeight = 48;
constexpr int kTextGap = 4;
} // namespace discovery_settings_page_style

namespace {

// Looks the text up in the localizations passed in, so a change of language needs only another
// call.
QString discoveryCadenceLabel(DiscoveryCadence cadence, const AppLocalizations& texts)
{
    switch (cadence) {
    case DiscoveryCadence::daily:
        return texts.discoveryDaily();
    case DiscoveryCadence::everyThreeDays:
        return texts.discoveryThreeDays();
    case DiscoveryCadence::weekly:
        return texts.discoveryWeekly();
    case DiscoveryCadence::everyFifteenDays:
        return texts.discoveryFifteenDays();
    case DiscoveryCadence::monthly:
        return texts.discoveryMonthly();
    case DiscoveryCadence::everySixMonths:
        return texts.discoverySixMonths();
    }
    // Only a value outside the six cases gets here; it yields an empty label.
    return QString();
}

} // namespace

// The controller may be null, and may also be destroyed while the page lives, because m_controller
// is a QPointer; the click handlers and refresh() test it before using it. An empty
// modelSettingsPage is allowed too and gives a disabled button in place of the link.
DiscoverySettingsPage::DiscoverySettingsPage(ProductDiscoveryController* controller,
                                             std::function<QWidget*()> modelSettingsPage, QWidget* parent)
    : DiscoveryScaffold(parent), m_controller(controller)
{
    using namespace discovery_settings_page_style;
    setObjectName(QStringLiteral("discoverySettingsPage"));
    const AppTheme& theme = ThemeContext::of(this);
    column()->setSpacing(kSectionGap);

    auto* automaticRow = new QWidget(this);
    auto* row = new QHBoxLayout(automaticRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kSectionGap);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(kTextGap);
    m_automaticTitle = discoveryLabel(automaticRow, theme.text.titleMedium);
    m_automaticHelp = discoveryLabel(automaticRow, AppTypography::supportingText(theme));
    texts->addWidget(m_automaticTitle);
    texts->addWidget(m_automaticHelp);
    // The stretch factor of 1 gives the texts the spare width, so the switch stays at the trailing
    // edge.
    row->addLayout(texts, 1);
    m_automatic = new AppSwitch(automaticRow);
    m_automatic->setObjectName(QStringLiteral("discoveryAutomatic"));
    row->addWidget(m_automatic, 0, Qt::AlignVCenter);
    column()->addWidget(automaticRow);
    // clicked is emitted for a click, not for setChecked(), so refresh() can set the switch
    // without starting another configure().
    connect(m_automatic, &QAbstractButton::clicked, this, [this](bool on) {
        // The switch has already flipped when this runs. If the controller is not loaded or not
        // idle the edit is dropped, and refresh() puts the switch back to the schedule's value:
        // flipped from off to on at such a moment, it returns to off.
        if (m_controller && m_controller->loaded() && m_controller->idle())
            m_controller->configure(on, m_controller->schedule().cadence);
        refresh();
    });

    m_cadenceHeading = new AppHeading(QString(), 2, 0, this);
    column()->addWidget(m_cadenceHeading);
    auto* card = new QFrame(this);
    card->setProperty("appCard", "outlined");
    auto* choices = new QVBoxLayout(card);
    choices->setContentsMargins(kCardPadding, kCardPadding / 2, kCardPadding, kCardPadding / 2);
    choices->setSpacing(0);
    auto* group = new QButtonGroup(this);
    // The buttons are appended in the order of allDiscoveryCadences; the retranslate callback and
    // refresh() rely on this when they pair button i with cadence i.
    for (DiscoveryCadence cadence : allDiscoveryCadences) {
        auto* choice = new QRadioButton(card);
        choice->setMinimumHeight(kChoiceHeight);
        group->addButton(choice, int(cadence));
        choices->addWidget(choice);
        m_cadences.append(choice);
        connect(choice, &QAbstractButton::clicked, this, [this, cadence] {
            // A click on the cadence already in force configures nothing. The automatic value is
            // passed on unchanged, since configure() takes both halves of the schedule.
            if (m_controller && m_controller->loaded() && m_controller->idle() &&
                m_controller->schedule().cadence != cadence)
                m_controller->configure(m_controller->schedule().automatic, cadence);
            refresh();
        });
    }
    column()->addWidget(card);

    m_nextCheck = discoveryLabel(this, AppTypography::technicalText(theme));
    m_nextCheck->setObjectName(QStringLiteral("discoveryNextCheck"));
    column()->addWidget(m_nextCheck);
    m_error = discoveryLabel(this, theme.text.bodyMedium.withColor(theme.scheme.error));
    m_error->setObjectName(QStringLiteral("discoveryError"));
    column()->addWidget(m_error);
    if (modelSettingsPage) {
        m_settingsLink = new ModelSettingsLink(std::move(modelSettingsPage), {}, this);
    } else {
        // Without the settings page the link has nowhere to go.
        auto* inert = new QPushButton(this);
        inert->setEnabled(false);
        m_settingsLink = inert;
    }
    column()->addWidget(m_settingsLink, 0, Qt::AlignLeading);
    m_retry = new QPushButton(this);
    m_retry->setObjectName(QStringLiteral("discoveryRetry"));
    AppButtonStyles::setKind(m_retry, ButtonKind::text);
    m_retry->setAutoDefault(false);
    column()->addWidget(m_retry, 0, Qt::AlignLeading);
    connect(m_retry, &QPushButton::clicked, this, [this] {
        if (m_controller)
            m_controller->load();
    });
    column()->addStretch(1);

    if (m_controller)
        connect(m_controller, &ProductDiscoveryController::changed, this, &DiscoverySettingsPage::refresh);
    followDiscoveryTheme(this);
    bindRetranslate(this, [this] {
        const AppLocalizations texts = l10n();
        setTitle(texts.discoverySettings());
        m_automaticTitle->setText(texts.discoveryAutomatic());
        m_automaticHelp->setText(texts.discoveryAutomaticHelp());
        m_automatic->setAccessibleName(texts.discoveryAutomatic());
        m_cadenceHeading->setText(texts.discoveryCadence());
        for (int i = 0; i < m_cadences.size(); ++i)
            m_cadences[i]->setText(
                escapeMnemonic(discoveryCadenceLabel(allDiscoveryCadences[size_t(i)], texts)));
        // Only the plain button made for an empty modelSettingsPage gets its text here. The second
        // cast leaves out a ModelSettingsLink, which the first would let through if that class is
        // itself a push button.
        if (auto* inert = qobject_cast<QPushButton*>(m_settingsLink);
            inert && !qobject_cast<ModelSettingsLink*>(inert))
            inert->setText(escapeMnemonic(texts.modelSettings()));
        m_retry->setText(escapeMnemonic(texts.toolRetry()));
        // The next-check line and the error message are put together in refresh(), so they need it
        // to change language.
        refresh();
    });
}

// Copies the controller's state into the widgets and asks nothing of the controller in return, so
// it can run as often as needed.
void DiscoverySettingsPage::refresh()
{
    if (!m_controller)
        return;
    const ProductDiscoveryController& controller = *m_controller;
    const AppLocalizations texts = l10n();
    // Until the schedule is loaded, and while the controller is busy, the choices are shown but
    // locked; the click handlers make the same test.
    const bool idle = controller.loaded() && controller.idle();
    const DiscoverySchedule& schedule = controller.schedule();
    m_automatic->setChecked(schedule.automatic);
    m_automatic->setEnabled(idle);
    for (int i = 0; i < m_cadences.size(); ++i) {
        // In an exclusive group Qt ignores setChecked(false) on the checked button; the old choice
        // goes out when the new one is set. Going from daily to weekly, the false for daily does
        // nothing and the true for weekly clears it.
        m_cadences[i]->setChecked(allDiscoveryCadences[size_t(i)] == schedule.cadence);
        m_cadences[i]->setEnabled(idle);
    }
    const std::optional<Instant> next = controller.nextCheck();
    // A date is shown only while automatic checks are on, even if the controller still has one;
    // the same test guards the dereference below.
    m_nextCheck->setVisible(schedule.automatic && bool(next));
    if (schedule.automatic && next)
        m_nextCheck->setText(
            texts.discoveryNextCheck(isolatedUnit(discoveryMediumDate(controller.localDate(*next)))));
    const std::optional<DiscoveryError> error = controller.error();
    m_error->setVisible(bool(error));
    if (error) {
        const QString text = *error == DiscoveryError::storage         ? texts.personalSaveFailed()
                             : *error == DiscoveryError::modelRequired ? texts.discoveryModelRequired()
                                                                       : texts.discoveryFailed();
        // Repeated refreshes with the same error leave the label and its accessible name
        // untouched.
        if (m_error->text() != text) {
            m_error->setText(text);
            m_error->setAccessibleName(text);
        }
    }
    // A storage failure has nothing to do with the model settings, so the link stays hidden for it
    // and appears for the other errors.
    m_settingsLink->setVisible(error && *error != DiscoveryError::storage);
    // Retry calls load(), so it is offered only while nothing is loaded; an error after a
    // successful load shows its message without it.
    m_retry->setVisible(!controller.loaded() && bool(error));
}

} // namespace velk
