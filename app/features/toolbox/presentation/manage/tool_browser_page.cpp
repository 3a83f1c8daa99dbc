/*
 * Shows the tools as a list narrowed by one selected chip and a search text, on a page pushed onto
 * the navigator. Typing, a chip click, a change in the controller and a language change all end in
 * refresh(), which takes the list from results(), hands it to the catalog and swaps the empty
 * state in or out. The chips and their filter values sit in two lists that share an index, so both
 * must grow together.
 */
#include "features/toolbox/presentation/manage/tool_browser_page.h"

#include "core/app_services/page_navigator.h"
#include "core/design/app_button_styles.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/localization/qt_translations.h"
#include "core/widgets/app_empty_state.h"
#include "core/widgets/clear_field_action.h"
#include "core/widgets/filter_chip.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/safe_text.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/domain/catalog/catalog_labels.h"
#include "features/toolbox/domain/catalog/tool_search.h"
#include "features/toolbox/presentation/manage/tool_catalog.h"
#include "features/toolbox/presentation/shared/dashboard_palette.h"

#include <QAction>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velk {

namespace tool_browser_page_style {
constexpr int kMaxWidth = 1440;
constexpr int kGap = 12;
} // namespace tool_browser_page_style

void openDashboardToolBrowser(QWidget* context, DashboardController* controller,
                              ToolInputs::OpenTool onOpenTool)
{
    // Without a navigator around the context nothing is built, and the call has no effect.
    PageNavigator* navigator = PageNavigator::of(context);
    if (!navigator)
        return;
    // Made inside the navigator, so the push does not take every row's style and palette afresh.
    auto* page = new ToolBrowserPage(controller, std::move(onOpenTool), navigator);
    DashboardPalette::scope(page);
    navigator->push(QStringLiteral("/tools/browser"), page);
}

ToolBrowserPage::ToolBrowserPage(DashboardController* controller, ToolInputs::OpenTool onOpenTool,
                                 QWidget* parent)
    : ManagePageFrame(tool_browser_page_style::kMaxWidth, parent), m_controller(controller),
      m_onOpenTool(std::move(onOpenTool))
{
    setObjectName(QStringLiteral("toolBrowser"));
    m_search = new QLineEdit(bodyWidget());
    m_search->setObjectName(QStringLiteral("toolSearch"));
    addClearAction(m_search);
    // textChanged also fires when code changes the text, so the empty state's clear button
    // refreshes the list with no call of its own.
    connect(m_search, &QLineEdit::textChanged, this, &ToolBrowserPage::refresh);
    // Submitting only puts the keyboard away.
    connect(m_search, &QLineEdit::returnPressed, m_search, [this] { m_search->clearFocus(); });
    body()->addWidget(m_search);
    body()->addSpacing(tool_browser_page_style::kGap);

    auto* chips = new QWidget(bodyWidget());
    auto* flow = new FlowLayout(chips);
    flow->setContentsMargins(0, 0, 0, 0);
    m_chipValues.append(Filter{});
    m_chipValues.append(Filter{Filter::Kind::favorites});
    m_chipValues.append(Filter{Filter::Kind::recent});
    for (ToolCategory category : allToolCategories)
        m_chipValues.append(Filter{Filter::Kind::category, category});
    // Each chip is appended in the order of its value, so m_chips[i] belongs to m_chipValues[i];
    // refresh() and retranslate() rely on that. The labels stay empty here and are set by
    // retranslate().
    for (const Filter& value : std::as_const(m_chipValues)) {
        auto* chip = new FilterChip(QString(), chips);
        chip->setCheckable(true);
        flow->addWidget(chip);
        m_chips.append(chip);
        // The lambda holds its own copy of the filter value, so it does not depend on the list the
        // loop reads.
        connect(chip, &FilterChip::clicked, this, [this, value] { chipClicked(value); });
    }
    body()->addWidget(chips);
    body()->addSpacing(tool_browser_page_style::kGap);

    // Starts with no tools; refresh() gives it the first list.
    m_catalog = new ToolCatalog({}, controller, m_onOpenTool, bodyWidget());
    body()->addWidget(m_catalog);
    // Keeps a fixed place in the body for the empty state, which refresh() deletes and makes anew.
    m_emptyHolder = new QWidget(bodyWidget());
    new QVBoxLayout(m_emptyHolder);
    m_emptyHolder->layout()->setContentsMargins(0, 0, 0, 0);
    body()->addWidget(m_emptyHolder);

    if (controller)
        connect(controller, &DashboardController::changed, this, &ToolBrowserPage::refresh);
    // Both bindings come last because restyle() and retranslate() use the search field, the chips,
    // the catalog and the empty holder without checking that they exist.
    onThemeChanged(this, [this] { restyle(); });
    bindRetranslate(this, [this] { retranslate(); });
}

void ToolBrowserPage::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    // The search sign only: the field's other action is its shared clear button.
    const QIcon icon = AppIcons::icon(AppIcon::toolSearch, theme.scheme.onSurfaceVariant);
    // The action is added once and only gets a new icon afterwards; adding it on each theme change
    // would line up one sign after another in the field.
    if (m_searchSign)
        m_searchSign->setIcon(icon);
    else
        m_searchSign = m_search->addAction(icon, QLineEdit::LeadingPosition);
}

void ToolBrowserPage::retranslate()
{
    const AppLocalizations texts = l10n();
    setTitle(texts.allTools());
    m_search->setPlaceholderText(texts.toolSearch());
    m_search->setAccessibleName(texts.toolSearch());
    for (int i = 0; i < m_chips.size(); ++i) {
        const Filter& value = m_chipValues.at(i);
        switch (value.kind) {
        case Filter::Kind::all:
            m_chips[i]->setLabel(texts.allTools());
            break;
        case Filter::Kind::favorites:
            m_chips[i]->setLabel(texts.favoriteTools());
            break;
        case Filter::Kind::recent:
            m_chips[i]->setLabel(texts.recentTools());
            break;
        case Filter::Kind::category:
            m_chips[i]->setLabel(ToolCategoryLabel::label(value.category, texts));
            break;
        }
    }
    // The search matches against translated names and the empty state carries translated text, so
    // a new language can change both the list and the message.
    refresh();
}

void ToolBrowserPage::showEvent(QShowEvent* event)
{
    ManagePageFrame::showEvent(event);
    // Only the first show moves the keyboard to the search; later shows leave the focus where it
    // was.
    if (!m_focused) {
        m_focused = true;
        m_search->setFocus(Qt::OtherFocusReason);
    }
}

// Tapping the selected chip again goes back to all tools; "All tools" itself stays selected.
void ToolBrowserPage::chipClicked(const Filter& value)
{
    // Filter{} has kind all, so tapping favourites twice gives favourites and then all, while
    // tapping all twice gives all both times. The comparison covers kind and category, so all and
    // the calculation category stay distinct although both hold calculation.
    m_filter = (value == m_filter) ? Filter{} : value;
    refresh();
}

QList<DashboardTool> ToolBrowserPage::results() const
{
    // The pointer turns null when the controller is destroyed; the page then lists nothing.
    if (!m_controller)
        return {};
    // The source sets the order of the result, as the loop below only leaves tools out: favourites
    // and recent tools keep the order the library gives them.
    QList<DashboardTool> source;
    switch (m_filter.kind) {
    case Filter::Kind::all:
        source = QList<DashboardTool>(allDashboardTools().begin(), allDashboardTools().end());
        break;
    case Filter::Kind::favorites:
        source = m_controller->record().library().favorites;
        break;
    case Filter::Kind::recent:
        source = m_controller->record().library().recent();
        break;
    case Filter::Kind::category:
        for (DashboardTool tool : allDashboardTools()) {
            if (toolCategory(tool) == m_filter.category)
                source.append(tool);
        }
        break;
    }
    // Normalized once for the whole loop, since matchesTool() takes the query as it comes.
    const QString query = normalizedToolQuery(m_search->text());
    const AppLocalizations texts = l10n();
    QList<DashboardTool> shown;
    for (DashboardTool tool : std::as_const(source)) {
        // Disabled tools are dropped for every filter, so a favourite that has been switched off
        // is not listed either.
        if (m_controller->record().isToolEnabled(tool) && matchesTool(tool, texts, query))
            shown.append(tool);
    }
    return shown;
}

void ToolBrowserPage::refresh()
{
    // Set from m_filter for every chip, so the checked state follows the filter and not what the
    // click itself did to a checkable chip.
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setChecked(m_chipValues.at(i) == m_filter);

    const QList<DashboardTool> shown = results();
    m_catalog->setTools(shown);
    // A hidden catalog takes no room in the body, which leaves the place to the empty state.
    m_catalog->setVisible(!shown.isEmpty());

    // The clear button of the old empty state may be what got us here: let it finish first.
    if (m_empty) {
        // Deletion waits for the event loop, so the old state is hidden at once and never shows
        // beside a new one. The pointer is cleared so that emptyState() does not return a widget
        // about to go.
        m_empty->hide();
        m_empty->deleteLater();
        m_empty = nullptr;
    }
    if (shown.isEmpty()) {
        const AppLocalizations texts = l10n();
        // Uses the same normalized text as results(), so input that normalizes to nothing counts
        // as no query. With no favourites and no query the favourites message appears; with a
        // query the message is that nothing matches, along with a clear button.
        const bool hasQuery = !normalizedToolQuery(m_search->text()).isEmpty();
        AppIcon icon = AppIcon::toolSearch;
        QString message = texts.toolsNoMatches();
        if (!hasQuery && m_filter.kind == Filter::Kind::favorites) {
            icon = AppIcon::favorites;
            message = texts.toolsEmptyFavorites();
        } else if (!hasQuery && m_filter.kind == Filter::Kind::recent) {
            icon = AppIcon::history;
            message = texts.toolsEmptyRecent();
        }
        QPushButton* clear = nullptr;
        if (hasQuery) {
            clear = new QPushButton(escapeMnemonic(toolkitTexts::clear()));
            clear->setObjectName(QStringLiteral("clearSearch"));
            AppButtonStyles::setKind(clear, ButtonKind::text);
            // Clearing the text leaves the chip as it is, so an empty favourites list then shows
            // its own message instead.
            connect(clear, &QPushButton::clicked, this, [this] { m_search->clear(); });
        }
        m_empty = new AppEmptyState(icon, message, clear, m_emptyHolder);
        m_emptyHolder->layout()->addWidget(m_empty);
    }
}

} // namespace velk
