/*
 * Lays out the toolbox dashboard as a scrolled list of a save-failure line, an overview and a
 * content column of panels and tool cards. A DashboardPlan is derived from the controller's
 * record, and rebuild() acts when it differs from the last one built, when the order mode or a
 * relevant width changed, or when forced. A rebuild takes the old content apart for reuse, places
 * the panels and the first cards, and leaves the rest to the card queue, which accessors such as
 * card() and cards() flush before they answer. Visibility, lifecycle and language meet in
 * syncLocation(), which passes them to the controller's location.
 */
#include "features/toolbox/presentation/dashboard/dashboard_page.h"

#include "core/app_services/app_lifecycle.h"
#include "core/app_services/page_navigator.h"
#include "core/design/app_button_styles.h"
#include "core/design/app_layout.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/widgets/safe_text.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/dashboard_location_tracker.h"
#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/application/scenario_labels.h"
#include "features/toolbox/application/tool_inputs.h"
#include "features/toolbox/domain/catalog/catalog_labels.h"
#include "features/toolbox/domain/scenario/scenario_drafts.h"
#include "features/toolbox/presentation/dashboard/dashboard_reminders.h"
#include "features/toolbox/presentation/dashboard/mode_transition.h"
#include "features/toolbox/presentation/dashboard/tool_card.h"
#include "features/toolbox/presentation/dashboard/tool_masonry.h"
#include "features/toolbox/presentation/full_page/full_tool_page.h"
#include "features/toolbox/presentation/manage/dashboard_overview.h"
#include "features/toolbox/presentation/modes/mode_business_overview.h"
#include "features/toolbox/presentation/modes/mode_position.h"
#include "features/toolbox/presentation/modes/scenario_content.h"
#include "features/toolbox/presentation/shared/dashboard_palette.h"
#include "features/toolbox/presentation/shared/mode_panel.h"
#include "features/toolbox/presentation/tool_host/tool_content_args.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace velk {

namespace dashboard_page_style {
constexpr int gap = 16;
constexpr int saveFailedGap = 8;
constexpr int overviewGapAfter = 16;
constexpr int overviewGapBefore = 24;
constexpr int narrowInset = 12;
constexpr int maxListWidth = 1440;
constexpr double minTileWidth = 296;
constexpr int maxColumns = 3;
constexpr double spacing = 16;
// Lower than any card's height, so the first screen is never short of cards.
constexpr int cardMinHeight = 160;
constexpr int minRowsAtOnce = 2;
} // namespace dashboard_page_style

namespace {

// Picks the tools that get a leading block of their own in the automatic order of the general
// mode.
bool isWisdom(DashboardTool tool)
{
    return tool == DashboardTool::dailyFortune || tool == DashboardTool::ichingDivination ||
           tool == DashboardTool::zodiacDaily;
}

// Gives the tool whose card stands ahead of the others in a mode; DashboardPlan::of() drops it
// again when that tool is not visible.
std::optional<DashboardTool> leadToolOf(DashboardProfile mode)
{
    switch (mode) {
    case DashboardProfile::officeAdministration:
        return DashboardTool::notes;
    case DashboardProfile::softwareDevelopment:
        return DashboardTool::json;
    case DashboardProfile::outdoor:
    case DashboardProfile::outdoorExploration:
        return DashboardTool::compass;
    default:
        return std::nullopt;
    }
}

} // namespace

// Turns the record into a plain description of what the page shows, without touching widgets, so
// that rebuild() can compare two of them. Tools shown in another part of the page are left out of
// cardTools and so do not appear twice.
DashboardPlan DashboardPlan::of(const DashboardController& controller)
{
    DashboardPlan plan;
    const DashboardProfile mode = controller.record().profile();
    const QList<DashboardTool> visible = controller.record().visibleTools();
    for (DashboardScenario scenario : profileScenarios(mode)) {
        if (!DashboardScenarioLabels::available(scenario, controller))
            continue;
        // The trip panel takes the place of the converter and fuel cards, so it needs both tools
        // visible. With only one of them, that tool keeps its own card.
        if (scenario == DashboardScenario::trip &&
            !(visible.contains(DashboardTool::converter) && visible.contains(DashboardTool::fuel)))
            continue;
        plan.scenarios.append(scenario);
    }
    plan.modeTools = visible;
    if (plan.scenarios.contains(DashboardScenario::trip)) {
        plan.modeTools.removeAll(DashboardTool::converter);
        plan.modeTools.removeAll(DashboardTool::fuel);
    }
    plan.lead = leadToolOf(mode);
    if (plan.lead && !plan.modeTools.contains(*plan.lead))
        plan.lead.reset();
    // The countdown card goes into the business lead, so like the lead card it is kept out of
    // cardTools below.
    plan.countdownBeside =
        mode == DashboardProfile::officeAdministration && plan.modeTools.contains(DashboardTool::countdown);
    // With json, text and notes visible in softwareDevelopment, json is the lead, text is skipped
    // because json leads, and cardTools holds notes alone. modeTools keeps all three.
    for (DashboardTool tool : plan.modeTools) {
        if (plan.lead && tool == *plan.lead)
            continue;
        if (plan.countdownBeside && tool == DashboardTool::countdown)
            continue;
        if (plan.lead == DashboardTool::json && tool == DashboardTool::text)
            continue;
        plan.cardTools.append(tool);
    }
    plan.showsPosition = profileShowsLocation(mode);
    return plan;
}

DashboardPage::DashboardPage(DashboardController* controller, ToolInputs* inputs, QWidget* parent)
    : DashboardPage(controller, inputs, Services{}, parent)
{
}

// Widgets and connections are set up first and the record is loaded near the end, because load()
// can report its record at once and the page is then built from within that call.
DashboardPage::DashboardPage(DashboardController* controller, ToolInputs* inputs, Services services,
                             QWidget* parent)
    : QWidget(parent), m_controller(controller), m_inputs(inputs), m_services(std::move(services)),
      m_noteFocus(new NoteFocus(this))
{
    setObjectName(QStringLiteral("toolbox.dashboard"));
    m_reminders = std::make_unique<DashboardReminders>(
        controller, this,
        DashboardReminders::Services{m_services.clock, m_services.timers, m_services.playAlertSound});
    // Made before the scroll area: Qt deletes child objects in the order they were added, so the
    // queue and the connections tied to it go before the widgets they use.
    m_cardQueue =
        new CardBuildQueue([this](const CardBuildQueue::Card& card) { return placeCard(card); }, this);
    DashboardPalette::scope(this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("toolbox.dashboard.scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_scroll);

    auto* holder = new QWidget(m_scroll);
    auto* holderRow = new QHBoxLayout(holder);
    holderRow->setContentsMargins(0, 0, 0, 0);
    m_list = new QWidget(holder);
    m_list->setObjectName(QStringLiteral("toolbox.dashboard.list"));
    m_list->setMaximumWidth(dashboard_page_style::maxListWidth);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setSpacing(0);
    // Only the list has a stretch factor, so it takes the width up to its maximum and is centred
    // beyond that.
    holderRow->addStretch(0);
    holderRow->addWidget(m_list, 1);
    holderRow->addStretch(0);
    m_scroll->setWidget(holder);

    m_saveFailed = new QLabel(m_list);
    m_saveFailed->setObjectName(QStringLiteral("toolbox.dashboard.saveFailed"));
    m_saveFailed->setTextFormat(Qt::PlainText);
    m_saveFailed->setWordWrap(true);
    m_overview = new DashboardOverview(
        controller, m_overviewDetail,
        [this](DashboardOverviewDetail detail) {
            // Choosing the open detail again closes it.
            if (m_overviewDetail == detail)
                m_overviewDetail.reset();
            else
                m_overviewDetail = detail;
            m_overview->setDetail(m_overviewDetail);
        },
        m_list);
    // The callback is kept by the overview, so the inputs are held through a guarded pointer;
    // without them or without openWebsite the call does nothing.
    QPointer<ToolInputs> handOvers(inputs);
    m_overview->setOpenWebsite([handOvers](QWidget* context, const QUrl& address) {
        if (handOvers && handOvers->openWebsite)
            handOvers->openWebsite(context, address);
    });
    m_contentColumn = new DashboardContentColumn(m_list);
    m_contentColumn->setObjectName(QStringLiteral("toolbox.dashboard.content"));
    m_contentLayout = new QVBoxLayout(m_contentColumn);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(dashboard_page_style::gap);
    m_transition =
        new ModeTransition(m_contentColumn, m_contentLayout,
                           controller ? controller->record().profile() : DashboardProfile::general, this);

    if (controller) {
        connect(controller, &DashboardController::changed, this, &DashboardPage::onControllerChanged);
        connect(controller->selectedTool(), &ObservableNotifier::changed, this,
                &DashboardPage::revealSelectedTool);
    }
    if (m_services.lifecycle)
        attachLifecycle(m_services.lifecycle);

    bindRetranslate(this, [this] {
        m_saveFailed->setText(l10n().dashboardSaveFailed());
        if (m_emptyButton)
            m_emptyButton->setText(escapeMnemonic(l10n().dashboardEmptyCards()));
        const LocaleTag locale = Localization::instance().locale();
        // The Hant script gives zh-Hant whatever the rest of the locale says; otherwise the bare
        // language code is used, so de-AT gives de.
        m_languageTag =
            locale.script() == QLatin1String("Hant") ? QStringLiteral("zh-Hant") : locale.language();
        if (m_languageTag.isEmpty())
            m_languageTag = QStringLiteral("en");
        // The tag travels with the location visibility, so a new language is passed on at once.
        syncLocation();
    });
    onThemeChanged(this, [this] {
        const AppTheme& theme = ThemeContext::of(this);
        QPalette palette = m_scroll->palette();
        palette.setColor(QPalette::Window, theme.pageBackground);
        m_scroll->setPalette(palette);
        m_scroll->viewport()->setPalette(palette);
        m_scroll->viewport()->setAutoFillBackground(true);
        QPalette error = m_saveFailed->palette();
        error.setColor(QPalette::WindowText, theme.scheme.error);
        m_saveFailed->setPalette(error);
        m_saveFailed->setFont(theme.text.bodyMedium.font());
    });
    // Forced because the text scale enters the column widths but not the plan, so a plain
    // rebuild() could return early.
    connect(&PlatformAppearance::instance(), &PlatformAppearance::changed, this, [this] { rebuild(true); });
    // Focus inside the page or scrolling asks for the cards still to come, so the tab chain and
    // the scrolled-to part are whole. Tied to the queue, which goes before the page's widgets.
    connect(qApp, &QApplication::focusChanged, m_cardQueue, [this](QWidget*, QWidget* now) {
        if (now && !m_cardQueue->isEmpty() && isAncestorOf(now))
            m_cardQueue->buildUpTo(std::nullopt);
    });
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, m_cardQueue, [this](int value) {
        // Value 0 is left out: a mode change and a reveal set the bar to the top themselves, and
        // that must not flush the queue.
        if (value > 0 && !m_cardQueue->isEmpty()) {
            // Scrolled to the end (the End key): the end is where the last card will be.
            m_followEnd = value == m_scroll->verticalScrollBar()->maximum();
            m_cardQueue->buildUpTo(std::nullopt);
        }
    });
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int maximum) {
        if (!m_followEnd)
            return;
        // Cleared before the jump, so that later range changes do not pull the view down again.
        m_followEnd = false;
        m_scroll->verticalScrollBar()->setValue(maximum);
    });

    // A record already read is taken over at once, and the cards are made for it below; one still
    // being read holds them until it has come (onControllerChanged).
    if (controller)
        controller->load();
    // m_planBuilt is already set when load() reported a finished record and onControllerChanged()
    // built the page, so the work is not done twice. Without a controller rebuild() only updates
    // the save-failure line.
    if (!m_planBuilt)
        rebuild(true);
    applyInsets();
}

DashboardPage::~DashboardPage()
{
    // The alert stands in the window, not in the page: it goes with the page all the same.
    m_reminders.reset();
}

DashboardController* DashboardPage::controller() const
{
    return m_controller;
}

ToolInputs* DashboardPage::inputs() const
{
    return m_inputs;
}

// Can build although it is const: a card still waiting is placed, with those queued before it,
// ahead of the lookup. Null when the present layout has no card for the tool.
ToolCard* DashboardPage::card(DashboardTool tool) const
{
    m_cardQueue->buildUpTo(tool);
    return m_cards.value(tool);
}

int DashboardPage::pendingCards() const
{
    return m_cardQueue->pending();
}

QList<DashboardTool> DashboardPage::builtTools() const
{
    return m_cardQueue->placed();
}

// Flushes the whole queue first. The result follows allDashboardTools(), not the page;
// builtTools() gives the order of placing.
QList<ToolCard*> DashboardPage::cards() const
{
    m_cardQueue->buildUpTo(std::nullopt);
    QList<ToolCard*> out;
    for (DashboardTool tool : allDashboardTools()) {
        if (ToolCard* c = m_cards.value(tool))
            out.append(c);
    }
    return out;
}

// Waiting cards are placed first, so the blocks returned hold all their tiles.
QList<ToolMasonry*> DashboardPage::blocks() const
{
    m_cardQueue->buildUpTo(std::nullopt);
    QList<ToolMasonry*> out;
    for (const auto& block : m_blocks) {
        if (block)
            out.append(block);
    }
    return out;
}

ChecklistReminderAlert* DashboardPage::reminderAlert() const
{
    return m_reminders->alert();
}

bool DashboardPage::reminderTimerPending() const
{
    return m_reminders->timerPending();
}

bool DashboardPage::transitionRunning() const
{
    return m_transition->running();
}

// ---- building

void DashboardPage::onControllerChanged()
{
    // The stored record's mode is where the page starts, not a change to show.
    if (m_planBuilt)
        onModeChanged();
    else if (m_controller)
        m_transition->setShownMode(m_controller->record().profile());
    // Not forced, so a change that leaves the plan, the order mode and the relevant width alone
    // keeps the cards as they are.
    rebuild();
    m_reminders->schedule();
}

void DashboardPage::refreshSaveFailed()
{
    m_saveFailed->setVisible(m_controller && m_controller->record().saveFailed());
}

// Hands back the tool's card, reusing the present one when its mode and configuration fit and
// otherwise replacing it in m_cards. The caller still has to put the result in a block or layout
// and show it, since a reused card was hidden by clearContent().
ToolCard* DashboardPage::takeOrMakeCard(DashboardTool tool, DashboardProfile mode, bool reorderable,
                                        NoteFocus* focus, bool countdownSideBySide)
{
    ToolCard* existing = m_cards.value(tool);
    if (existing) {
        const ToolCard::Config& c = existing->config();
        // A card that looks the same in the new mode stays, with what it holds laid out already.
        if (existing->fitsMode(mode) && c.reorderable == reorderable && c.noteFocus == focus &&
            c.countdownSideBySide == countdownSideBySide) {
            existing->setMode(mode);
            return existing;
        }
        // Taken out of the map before the new card goes in. The old one is deleted later rather
        // than at once, as control may still be inside one of its handlers.
        m_cards.remove(tool);
        existing->deleteLater();
        existing->hide();
    }
    ToolCard::Config config;
    config.tool = tool;
    config.controller = m_controller;
    config.inputs = m_inputs;
    // The card keeps this callback, so it holds the page through a guarded pointer.
    QPointer<DashboardPage> self(this);
    config.open = [self, tool] {
        if (self)
            self->openTool(tool);
    };
    config.reorderable = reorderable;
    config.mode = mode;
    config.noteFocus = focus;
    config.countdownSideBySide = countdownSideBySide;
    auto* card = new ToolCard(config);
    // Reused cards return earlier and are not counted.
    ++m_cardsMade;
    m_cards.insert(tool, card);
    return card;
}

// Takes the content apart ahead of a build: known cards are hidden and kept, their blocks go to
// m_spareBlocks, and other tiles and panels are deleted. placeCardBlocks() then draws on the spare
// blocks, and dropSpareBlocks() has to release the remainder.
void DashboardPage::clearContent()
{
    // Cards are kept for reuse, and so are the blocks with the cards in them: a card placed again
    // in the block it was in keeps its parent. A new parent polishes each of a card's widgets
    // again under the style sheets, most of what a mode switch cost.
    QSet<QWidget*> cards;
    for (const auto& card : std::as_const(m_cards)) {
        if (card)
            cards.insert(card);
    }
    QSet<QWidget*> inBlocks;
    m_spareBlocks.clear();
    for (const auto& block : std::as_const(m_blocks)) {
        if (!block)
            continue;
        // takeTiles() ends the block's hold on its tiles as a layout, while a kept card stays the
        // block's child, which is what makes reuse cheap.
        for (QWidget* tile : block->takeTiles()) {
            if (cards.contains(tile)) {
                inBlocks.insert(tile);
            } else {
                tile->hide();
                tile->deleteLater();
            }
        }
        m_spareBlocks.append(block);
    }
    for (QWidget* card : std::as_const(cards)) {
        card->hide();
        // A card outside the blocks, such as one in the business lead, would be deleted with its
        // container, so the page adopts it. This must come before the layout is emptied below.
        if (!inBlocks.contains(card))
            card->setParent(this);
    }
    // takeAt() hands over the layout item but leaves the widget to its parent, so the two are
    // dealt with separately: spare blocks are only hidden, other widgets are deleted later.
    while (QLayoutItem* item = m_contentLayout->takeAt(0)) {
        QWidget* w = item->widget();
        if (w && m_spareBlocks.contains(w))
            w->hide();
        else if (w)
            w->deleteLater(), w->hide();
        delete item;
    }
    m_blocks.clear();
    // Waiting cards name blocks of the old layout, so they are forgotten here and queued afresh by
    // the build that follows.
    m_cardQueue->clear();
    // Both stood in the content just dropped, and the build sets them again if the new plan calls
    // for them.
    m_tripPanel = nullptr;
    m_emptyButton = nullptr;
}

QWidget* DashboardPage::buildPosition()
{
    ModePosition::Services services;
    if (m_inputs) {
        services.clipboard = m_inputs->clipboard;
        services.urlLauncher = m_inputs->urlLauncher;
    }
    // The storage belongs to the page, so it outlasts the panel and each rebuild hands the same
    // one to the next panel.
    services.storage = &m_pageStorage;
    return new ModePosition(m_controller, std::move(services));
}

// Brings the page in line with the record. The steps depend on their order: clearContent() frees
// the old cards and blocks, the building steps collect the tools they need in used, and only then
// can spare blocks and unneeded cards be dropped. The queue is started last, when all blocks stand
// in the layout.
void DashboardPage::rebuild(bool force)
{
    refreshSaveFailed();
    if (!m_controller)
        return;
    const DashboardPlan plan = DashboardPlan::of(*m_controller);
    const DashboardProfile mode = m_controller->record().profile();
    // Done ahead of the check below, so the overview has its place even while the cards wait for
    // the record.
    placeListParts(mode);
    // The cards wait for the stored record: made for the defaults first, most of them would be
    // made again in the stored order once it came.
    if (!m_controller->record().loaded())
        return;
    const bool automatic = !m_controller->record().order().has_value();
    // Only 176 of the 296 pixels grow with the text scale and 120 stay fixed: scale 1 gives 296,
    // scale 1.5 gives 176 × 1.5 + 120 = 384.
    const double minWidth =
        (dashboard_page_style::minTileWidth - 120) * PlatformAppearance::instance().textScale() + 120;
    // Two columns and the gap have to fit, which at text scale 1 takes 2 × 296 + 16 = 608 pixels.
    const bool wide = m_contentColumn->width() >= 2 * minWidth + dashboard_page_style::gap;
    // The width is compared only while the notes card leads, and only by the side of the limit it
    // falls on: going from 700 to 900 at scale 1 rebuilds nothing, going from 700 to 500 does.
    if (!force && m_planBuilt && plan == m_plan && automatic == m_automaticAtBuild &&
        (plan.lead != DashboardTool::notes || wide == m_wideBusiness))
        return;
    m_planBuilt = true;
    m_plan = plan;
    m_automaticAtBuild = automatic;
    m_wideBusiness = wide;

    clearContent();

    QSet<DashboardTool> used;
    QList<QWidget*> panels = buildPanels(plan, mode, used);
    if (mode == DashboardProfile::officeAdministration) {
        // The business mode's panels stand in its lead.
        placeBusinessLead(plan, mode, panels, wide, minWidth, used);
        // These panels now belong to the lead; passing them on would move them out of it into a
        // block.
        panels.clear();
    }
    // A countdown card in the lead counts as content, so the empty button stays away even when
    // cardTools and the panels are empty.
    if (!panels.isEmpty() || !plan.cardTools.isEmpty())
        placeCardBlocks(plan, mode, automatic, panels, used);
    else if (!plan.countdownBeside)
        placeEmptyButton();
    dropSpareBlocks();
    dropCardsOutside(used);
    m_cardQueue->schedule();
}

// Collects the panels in page order: position, lead card, then scenarios. They are not placed yet;
// the business lead or the first card block takes them in.
QList<QWidget*> DashboardPage::buildPanels(const DashboardPlan& plan, DashboardProfile mode,
                                           QSet<DashboardTool>& used)
{
    QList<QWidget*> panels;
    if (plan.showsPosition)
        panels.append(buildPosition());
    if (plan.lead) {
        used.insert(*plan.lead);
        // Only a leading notes card gets m_noteFocus, through which addBusinessTask() reaches its
        // field.
        panels.append(takeOrMakeCard(*plan.lead, mode, false,
                                     plan.lead == DashboardTool::notes ? m_noteFocus : nullptr, false));
        // Panels are placed in this build and never queued, so the lead is entered ahead of the
        // other cards and builtTools() starts with it.
        m_cardQueue->markPlaced(*plan.lead);
    }
    if (!plan.scenarios.isEmpty()) {
        // Drafts are kept per mode and shared with the panels, so they outlast the panels when a
        // rebuild or a mode switch replaces these.
        std::shared_ptr<ScenarioDrafts>& drafts = m_scenarioDrafts[mode];
        if (!drafts)
            drafts = std::make_shared<ScenarioDrafts>();
        for (DashboardScenario scenario : plan.scenarios) {
            auto* panel =
                new ScenarioContent(scenario, m_controller, drafts,
                                    m_inputs ? m_inputs->useInAssistant : ToolInputs::UseInAssistant());
            panel->setObjectName(QStringLiteral("toolbox.panel.") + scenarioName(scenario));
            // revealSelectedTool() scrolls to this panel for converter and fuel, which have no
            // cards while it is shown.
            if (scenario == DashboardScenario::trip)
                m_tripPanel = panel;
            panels.append(panel);
        }
    }
    return panels;
}

void DashboardPage::placeBusinessLead(const DashboardPlan& plan, DashboardProfile mode,
                                      const QList<QWidget*>& panels, bool wide, double minWidth,
                                      QSet<DashboardTool>& used)
{
    // The business lead: the overview beside (or above) the panels and the countdown card.
    auto* lead = new QWidget;
    lead->setObjectName(QStringLiteral("toolbox.businessLead"));
    // Stays an empty function unless notes and checklist are both enabled, and the overview is
    // handed it either way.
    std::function<void()> addTask;
    if (m_controller->record().isToolEnabled(DashboardTool::notes) &&
        m_controller->record().isToolEnabled(DashboardTool::checklist)) {
        QPointer<DashboardPage> self(this);
        addTask = [self] {
            if (self)
                self->addBusinessTask();
        };
    }
    auto* overview = new ModeBusinessOverview(m_controller, wide, addTask);
    QPointer<ToolInputs> handOvers(m_inputs);
    overview->setOpenWebsite([handOvers](QWidget* context, const QUrl& address) {
        if (handOvers && handOvers->openWebsite)
            handOvers->openWebsite(context, address);
    });
    QList<QWidget*> items = panels;
    if (plan.countdownBeside) {
        // In two columns each gets half of what the gap leaves: 1000 pixels give (1000 - 16) / 2 =
        // 492. That is above the 296 needed at text scale 1, so the countdown card is asked for
        // its side-by-side form.
        const double columnWidth =
            wide ? (m_contentColumn->width() - dashboard_page_style::gap) / 2.0 : m_contentColumn->width();
        used.insert(DashboardTool::countdown);
        items.append(takeOrMakeCard(DashboardTool::countdown, mode, false, nullptr, minWidth <= columnWidth));
        m_cardQueue->markPlaced(DashboardTool::countdown);
    }
    auto* grid = new QGridLayout(lead);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(dashboard_page_style::gap);
    if (items.isEmpty()) {
        grid->addWidget(overview, 0, 0);
    } else {
        auto* stack = new QWidget;
        auto* stackColumn = new QVBoxLayout(stack);
        stackColumn->setContentsMargins(0, 0, 0, 0);
        stackColumn->setSpacing(dashboard_page_style::gap);
        // Only the last item has a stretch factor, so it takes the height left over when the
        // overview beside the stack is taller.
        for (int i = 0; i < items.size(); ++i)
            stackColumn->addWidget(items[i], i == items.size() - 1 ? 1 : 0);
        // clearContent() hid the reused cards explicitly, and such a widget does not appear along
        // with its parent, so the items are shown by hand.
        for (QWidget* item : items)
            item->show();
        if (wide) {
            grid->addWidget(overview, 0, 0);
            grid->addWidget(stack, 0, 1);
            grid->setColumnStretch(0, 1);
            grid->setColumnStretch(1, 1);
        } else {
            grid->addWidget(overview, 0, 0);
            grid->addWidget(stack, 1, 0);
        }
    }
    m_contentLayout->addWidget(lead);
}

// Spreads the card tools over one or two blocks with the panels at the head of the first. Each
// card is either placed now or queued with its block, and the tab chain is laid in the same order.
void DashboardPage::placeCardBlocks(const DashboardPlan& plan, DashboardProfile mode, bool automatic,
                                    const QList<QWidget*>& panels, QSet<DashboardTool>& used)
{
    const bool reorderable = mode == DashboardProfile::general;
    QList<QList<DashboardTool>> runs;
    // The leading block ends at the first other tool: dailyFortune, zodiacDaily, notes,
    // ichingDivination gives a block of two and a second one with notes and ichingDivination. A
    // stored order keeps everything in one block.
    if (mode == DashboardProfile::general && automatic) {
        QList<DashboardTool> wisdom, rest;
        int i = 0;
        while (i < plan.cardTools.size() && isWisdom(plan.cardTools[i]))
            wisdom.append(plan.cardTools[i++]);
        for (; i < plan.cardTools.size(); ++i)
            rest.append(plan.cardTools[i]);
        if (!wisdom.isEmpty())
            runs.append(wisdom);
        // Without card tools an empty run is still added, so that there is a block to hold the
        // panels.
        if (!rest.isEmpty() || runs.isEmpty())
            runs.append(rest);
    } else {
        runs.append(plan.cardTools);
    }
    // The first screen's cards now, the rest in order on later turns; a card that is
    // already made for the same place is reused now as long as nothing before it waits.
    m_cardQueue->setAtOnce(cardsAtOnce());
    // Has to agree with the test in takeOrMakeCard() for the arguments used below. If the two
    // differed, a card taken as free would be made anew outside the at-once count.
    const auto reusable = [this, mode, reorderable](DashboardTool tool) {
        const ToolCard* existing = m_cards.value(tool);
        if (!existing)
            return false;
        const ToolCard::Config& c = existing->config();
        return existing->fitsMode(mode) && c.reorderable == reorderable && !c.noteFocus &&
               !c.countdownSideBySide;
    };
    QWidget* previous = nullptr;
    for (int r = 0; r < runs.size(); ++r) {
        // Spare blocks come back in their former order, so a card that stays in its run usually
        // finds itself in the block it already has as parent.
        const bool reused = !m_spareBlocks.isEmpty();
        ToolMasonry* block =
            reused ? m_spareBlocks.takeFirst().data()
                   : new ToolMasonry(dashboard_page_style::minTileWidth, dashboard_page_style::maxColumns,
                                     dashboard_page_style::spacing);
        if (r == 0) {
            for (QWidget* panel : panels) {
                block->addTile(panel);
                panel->show();
                putAfterInTabOrder(previous, panel);
                previous = panel;
            }
        }
        for (DashboardTool tool : runs[r]) {
            // Noted for queued tools as well, so dropCardsOutside() spares an existing card that
            // waits for its turn.
            used.insert(tool);
            if (!m_cardQueue->takesNow(reusable(tool))) {
                m_cardQueue->append(CardBuildQueue::Card{block, tool, mode, reorderable});
                continue;
            }
            ToolCard* card = takeOrMakeCard(tool, mode, reorderable, nullptr, false);
            block->addTile(card);
            card->show();
            // A card kept in its block keeps its place in the tab chain: it follows the new order.
            putAfterInTabOrder(previous, card);
            previous = card;
            m_cardQueue->markPlaced(tool);
        }
        m_blocks.append(block);
        m_contentLayout->addWidget(block);
        // clearContent() hid the block explicitly, so it must be shown again; a new one is shown
        // by the layout it joins.
        if (reused)
            block->show();
    }
}

void DashboardPage::dropSpareBlocks()
{
    // Blocks a build did not need go; the cards still in them wait with the page for later turns.
    for (const QPointer<ToolMasonry>& block : std::exchange(m_spareBlocks, {})) {
        if (!block)
            continue;
        for (const auto& card : std::as_const(m_cards)) {
            // Without the new parent these cards would be deleted together with the block.
            if (card && block->isAncestorOf(card))
                card->setParent(this);
        }
        block->deleteLater();
    }
}

// Stands in the content column when the plan has neither panels nor cards. The button is disabled
// when no tool picker was supplied.
void DashboardPage::placeEmptyButton()
{
    auto* row = new QWidget;
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    m_emptyButton = new QPushButton(escapeMnemonic(l10n().dashboardEmptyCards()), row);
    m_emptyButton->setObjectName(QStringLiteral("toolbox.dashboard.empty"));
    AppButtonStyles::setKind(m_emptyButton, ButtonKind::outlined);
    m_emptyButton->setEnabled(bool(m_services.openToolPicker));
    connect(m_emptyButton, &QPushButton::clicked, this, [this] {
        if (m_services.openToolPicker)
            m_services.openToolPicker(this, m_controller);
    });
    rowLayout->addWidget(m_emptyButton);
    rowLayout->addStretch(1);
    m_contentLayout->addWidget(row);
}

void DashboardPage::dropCardsOutside(const QSet<DashboardTool>& used)
{
    // Cards of tools no longer shown go.
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        // An entry whose card is already gone is cleared out too. erase() gives the next position,
        // so the iterator is advanced by hand only in the other branch.
        if (!used.contains(it.key()) || !*it) {
            if (*it) {
                (*it)->hide();
                (*it)->deleteLater();
            }
            it = m_cards.erase(it);
        } else {
            ++it;
        }
    }
}

void DashboardPage::placeListParts(DashboardProfile mode)
{
    // List order: save failure, overview first in the everyday mode, content, overview last otherwise.
    const bool overviewFirst = mode == DashboardProfile::general;
    // The list is laid out again only when the overview changes its place; otherwise a rebuild()
    // pays for this comparison alone.
    if (m_overviewFirst == overviewFirst)
        return;
    m_overviewFirst = overviewFirst;
    // Deleting a layout item leaves its widget alone, so the widgets stay children of the list and
    // can be added again below.
    while (m_listLayout->count() > 0)
        delete m_listLayout->takeAt(0);
    m_listLayout->addWidget(m_saveFailed);
    m_listLayout->addSpacing(dashboard_page_style::saveFailedGap);
    if (overviewFirst) {
        m_listLayout->addWidget(m_overview);
        m_listLayout->addSpacing(dashboard_page_style::overviewGapAfter);
        m_listLayout->addWidget(m_contentColumn);
    } else {
        m_listLayout->addWidget(m_contentColumn);
        m_listLayout->addSpacing(dashboard_page_style::overviewGapBefore);
        m_listLayout->addWidget(m_overview);
    }
    m_listLayout->addStretch(1);
}

// Estimates the cards that fill the first screen as columns times rows, with one row more for the
// part cut off at the bottom. A viewport 800 high gives 800 / 160 + 1 = 6 rows, so 3 columns make
// 18 cards. A viewport without height yet still gets 2 rows.
int DashboardPage::cardsAtOnce() const
{
    // The column may not have been laid out yet and report a small width, so the wider of the two
    // is used.
    const double width = std::max(m_contentColumn->width(), m_scroll->viewport()->width());
    const int columns =
        ToolMasonry::metrics(dashboard_page_style::minTileWidth, dashboard_page_style::maxColumns,
                             dashboard_page_style::spacing, width, PlatformAppearance::instance().textScale())
            .columns;
    const int rows = std::max(dashboard_page_style::minRowsAtOnce,
                              m_scroll->viewport()->height() / dashboard_page_style::cardMinHeight + 1);
    return columns * rows;
}

// The queue's placing step. False keeps the tool out of the queue's placed list when its block was
// deleted while the card waited.
bool DashboardPage::placeCard(const CardBuildQueue::Card& next)
{
    ToolMasonry* block = next.block;
    if (!block)
        return false;
    // The tile before it in the page: the block's last, or the last of an earlier block.
    QWidget* before = nullptr;
    // Walks back from the card's own block past blocks that are empty or gone. When no tile is
    // found, before stays null and the tab chain is left as it is.
    for (qsizetype b = m_blocks.indexOf(block); b >= 0 && !before; --b) {
        if (m_blocks[b]) {
            const QList<QWidget*> tiles = m_blocks[b]->tiles();
            if (!tiles.isEmpty())
                before = tiles.last();
        }
    }
    ToolCard* card = takeOrMakeCard(next.tool, next.mode, next.reorderable, nullptr, false);
    block->addTile(card);
    card->show();
    // A widget placed late joins the end of the window's tab chain: put the card back after the
    // tile before it.
    putAfterInTabOrder(before, card);
    return true;
}

void DashboardPage::putAfterInTabOrder(QWidget* before, QWidget* tile)
{
    // setTabOrder moves the tile with its children but ignores unfocusable widgets.
    if (!before || before == tile)
        return;
    const Qt::FocusPolicy beforePolicy = before->focusPolicy();
    const Qt::FocusPolicy tilePolicy = tile->focusPolicy();
    // The policies are lent for this one call and put back right after, or the tiles themselves
    // would become tab stops.
    before->setFocusPolicy(Qt::TabFocus);
    tile->setFocusPolicy(Qt::TabFocus);
    QWidget::setTabOrder(before, tile);
    before->setFocusPolicy(beforePolicy);
    tile->setFocusPolicy(tilePolicy);
}

void DashboardPage::applyInsets()
{
    const int available = m_scroll->viewport()->width();
    // Wide viewports take their inset from AppLayout, narrower ones the fixed 12 pixels.
    const int inset = available >= AppLayout::kWideFrom ? int(AppLayout::pageInsets(available))
                                                        : dashboard_page_style::narrowInset;
    // The page ends with room for whatever floats over its bottom edge.
    const int bottom = inset + qMax(0, property(AppLayout::kBottomObstructionProperty).toInt());
    // An inset of 12 with an obstruction of 56 gives a bottom margin of 68; an unset or negative
    // property adds nothing.
    m_list->layout()->setContentsMargins(inset, inset, inset, bottom);
}

// A change of the obstruction property brings no resize with it, so the margins are renewed here.
bool DashboardPage::event(QEvent* event)
{
    if (event->type() == QEvent::DynamicPropertyChange &&
        static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() ==
            AppLayout::kBottomObstructionProperty)
        applyInsets();
    return QWidget::event(event);
}

void DashboardPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyInsets();
    // The business lead switches between one and two columns by width. The rebuild waits for a
    // later turn so that the content column can take its new width before rebuild() reads it.
    if (m_controller && m_controller->record().profile() == DashboardProfile::officeAdministration) {
        QPointer<DashboardPage> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->rebuild();
        });
    }
}

// ---- lifecycle and visibility

void DashboardPage::attachLifecycle(AppLifecycle* lifecycle)
{
    // The same lifecycle again, or none, changes nothing. For a different one the old connections
    // are cut first, so states arrive from a single source.
    if (m_lifecycle == lifecycle || !lifecycle)
        return;
    if (m_lifecycle)
        disconnect(m_lifecycle, nullptr, this, nullptr);
    m_lifecycle = lifecycle;
    connect(lifecycle, &AppLifecycle::changed, this, &DashboardPage::onLifecycle);
    // Connecting does not repeat past signals, so the state that holds now is taken over by hand.
    const AppLifecycleState state = lifecycle->state();
    m_foreground = AppLifecycle::isForeground(state);
    syncLocation();
    m_reminders->setResumed(state == AppLifecycleState::resumed);
}

void DashboardPage::onLifecycle(AppLifecycleState state)
{
    m_foreground = AppLifecycle::isForeground(state);
    syncLocation();
    m_reminders->setResumed(state == AppLifecycleState::resumed);
}

void DashboardPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A lifecycle from the services or an earlier show is kept; the lookup runs only while there
    // is none.
    if (!m_lifecycle) {
        if (AppLifecycle* lifecycle = AppLifecycle::of(this))
            attachLifecycle(lifecycle);
    }
    // A page can be shown many times, and the unique connection keeps updateVisibility() from
    // being called several times per change.
    if (PageNavigator* navigator = PageNavigator::of(this))
        connect(navigator, &PageNavigator::changed, this, &DashboardPage::updateVisibility,
                Qt::UniqueConnection);
    applyInsets();
    updateVisibility();
}

void DashboardPage::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    updateVisibility();
}

void DashboardPage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
}

void DashboardPage::updateVisibility()
{
    bool visible = isVisible();
    // A page that is shown but not at depth 0 in its navigator counts as hidden.
    if (PageNavigator* navigator = PageNavigator::of(this))
        visible = visible && navigator->depth() == 0;
    // Show, hide and navigator signals can lead to the same result, and only a real change goes
    // on.
    if (visible == m_visible)
        return;
    m_visible = visible;
    // After the frame, when the page is still there.
    QPointer<DashboardPage> self(this);
    // syncLocation() reads m_visible when it runs, so a hide followed at once by a show reports
    // the final state.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->syncLocation();
    });
}

void DashboardPage::syncLocation()
{
    // Location counts as visible only while the page is shown and the application is in the
    // foreground.
    if (m_controller)
        m_controller->location().setLocationVisibility(m_visible && m_foreground, m_languageTag);
}

// ---- reveal, mode change, business task

void DashboardPage::revealSelectedTool()
{
    if (!m_controller)
        return;
    const std::optional<DashboardTool> selected = m_controller->selectedTool()->value();
    if (!selected)
        return;
    // Brings the layout up to date with the record first, so the target is looked up among the
    // cards that will stay.
    rebuild();
    const DashboardProfile mode = m_controller->record().profile();
    const QList<DashboardTool> visible = m_controller->record().visibleTools();
    // Guarded, because the scrolling happens on a later turn and a rebuild in between may delete
    // the target.
    QPointer<QWidget> target;
    // Some tools have no card of their own: with json visible, text is found at the JSON card, and
    // converter and fuel share the trip panel. This has to follow the choices made in
    // DashboardPlan::of().
    if (mode == DashboardProfile::softwareDevelopment && *selected == DashboardTool::text &&
        visible.contains(DashboardTool::json)) {
        if (ToolCard* c = card(DashboardTool::json))
            target = c->header();
    } else if (mode == DashboardProfile::tripBudget &&
               (*selected == DashboardTool::converter || *selected == DashboardTool::fuel) &&
               visible.contains(DashboardTool::converter) && visible.contains(DashboardTool::fuel)) {
        target = m_tripPanel.data();
    } else if (ToolCard* c = card(*selected)) {
        // card() has placed the queue up to this tool, so a card that was still waiting can be a
        // target too.
        target = c->header();
    }
    // With nothing on show to scroll to, the page starts from the top; the step below still moves
    // on if the target exists.
    if (!target || !target->isVisible())
        m_scroll->verticalScrollBar()->setValue(0);
    QPointer<DashboardPage> self(this);
    // Waits a turn so that newly placed cards can be laid out before their position is read. A
    // mode switched in the meantime cancels the scroll.
    QTimer::singleShot(0, this, [self, target, mode] {
        if (!self || !target || !self->m_controller || self->m_controller->record().profile() != mode)
            return;
        QWidget* holder = self->m_scroll->widget();
        // Measured in the scrolled widget's own coordinates, which the bar's value counts in, so
        // the target comes to the viewport's top edge or as near as the range allows.
        const int top = target->mapTo(holder, QPoint(0, 0)).y();
        self->m_scroll->verticalScrollBar()->setValue(top);
    });
}

void DashboardPage::onModeChanged()
{
    if (!m_controller || !m_transition->changesTo(m_controller->record().profile()))
        return;
    m_scroll->verticalScrollBar()->setValue(0);
    // onControllerChanged() gets here before its rebuild(), so the transition starts while the old
    // mode's content is still in place.
    m_transition->start();
}

// Leads to a note field for a new task: the one attached to m_noteFocus is focused and scrolled
// into view, and without one the notes tool is opened instead, provided there is a controller.
void DashboardPage::addBusinessTask()
{
    if (m_noteFocus->attached()) {
        QWidget* field = m_noteFocus->field();
        field->setFocus(Qt::OtherFocusReason);
        m_scroll->ensureWidgetVisible(field, 0, 0);
        return;
    }
    if (m_controller)
        openDashboardTool(this, DashboardTool::notes, m_controller, m_inputs, true);
}

QCoro::Task<> DashboardPage::openTool(DashboardTool tool)
{
    return openDashboardTool(this, tool, m_controller, m_inputs);
}

} // namespace velk
