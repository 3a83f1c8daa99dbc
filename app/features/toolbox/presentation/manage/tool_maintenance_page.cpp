/*
 * Shows the tools that the record counts as inactive at the clock's time and, below them, the
 * removed ones, each as a card with buttons to keep, remove or restore it. A click runs review(),
 * which marks the page busy, waits while the record saves the decision and then reports the
 * outcome in the message bar. The lists change through refresh(), called on the controller's
 * changed signal and on a new language: it compares the record's lists with those last shown and
 * syncs the cards when they differ. Much of the remaining code keeps the keyboard focus in place
 * while buttons are disabled or cards go.
 */
#include "features/toolbox/presentation/manage/tool_maintenance_page.h"

#include "core/app_services/transient_message_bar.h"
#include "core/design/app_button_styles.h"
#include "core/design/theme_context.h"
#include "core/localization/date_patterns.h"
#include "core/localization/localization.h"
#include "core/time/clock.h"
#include "core/widgets/accessibility_roles.h"
#include "core/widgets/app_empty_state.h"
#include "core/widgets/app_heading.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/safe_text.h"
#include "core/widgets/tool_feedback.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/presentation/shared/dashboard_tool_labels.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velk {

namespace tool_maintenance_page_style {
constexpr int kMaxWidth = 720;
constexpr int kGap = 12;
constexpr int kCardPadding = 16;
constexpr int kCardSpacing = 8;
constexpr int kCompactHeight = 32;
} // namespace tool_maintenance_page_style

namespace {

// The locale's medium date ("Mar 7, 2024") in the UI language.
QString mediumDate(const Instant& at)
{
    const QString dateLocale = dateLocaleFor(l10n().localeTag());
    // The day is read in local time, since one instant can fall on two dates: 23:30 UTC on March 7
    // is already March 8 one hour further east.
    const QDateTime local = at.toLocal().toDateTime();
    return formatDatePattern(datePatternsFor(dateLocale).yearMonthDay, local.date(), local.time(),
                             QLocale(dateLocale));
}

} // namespace

// Builds the widgets without texts or cards: the retranslation callback at the end sets the texts
// and calls refresh(), which makes the cards. Without a controller refresh() returns at once, so
// both lists stay empty.
ToolMaintenancePage::ToolMaintenancePage(DashboardController* controller, std::shared_ptr<const Clock> clock,
                                         QWidget* parent)
    : ManagePageFrame(tool_maintenance_page_style::kMaxWidth, parent), m_controller(controller),
      m_clock(clock ? std::move(clock) : std::make_shared<SystemClock>())
{
    setObjectName(QStringLiteral("toolMaintenance"));
    m_help = new QLabel(bodyWidget());
    m_help->setWordWrap(true);
    m_help->setTextFormat(Qt::PlainText);
    body()->addWidget(m_help);
    body()->addSpacing(tool_maintenance_page_style::kGap);
    m_saveFailed = new QLabel(bodyWidget());
    m_saveFailed->setObjectName(QStringLiteral("saveFailed"));
    m_saveFailed->setWordWrap(true);
    body()->addWidget(m_saveFailed);
    m_empty = new AppEmptyState(AppIcon::history, QString(), nullptr, bodyWidget());
    body()->addWidget(m_empty);
    m_inactiveList = new QWidget(bodyWidget());
    auto* inactive = new QVBoxLayout(m_inactiveList);
    inactive->setContentsMargins(0, 0, 0, 0);
    inactive->setSpacing(tool_maintenance_page_style::kCardSpacing);
    // Keeps the cards by tool and places them in this column; refresh() gives it the tools wanted
    // now and a function that makes the card of a new one.
    m_inactiveCards = std::make_unique<KeyedWidgets<DashboardTool>>(inactive);
    body()->addWidget(m_inactiveList);
    body()->addSpacing(tool_maintenance_page_style::kGap);
    m_removedHeading = new AppHeading(QString(), 2, 0, bodyWidget());
    body()->addWidget(m_removedHeading);
    body()->addSpacing(tool_maintenance_page_style::kCardSpacing);
    m_removedList = new QWidget(bodyWidget());
    auto* removed = new QVBoxLayout(m_removedList);
    removed->setContentsMargins(0, 0, 0, 0);
    removed->setSpacing(tool_maintenance_page_style::kCardSpacing);
    m_removedCards = std::make_unique<KeyedWidgets<DashboardTool>>(removed);
    body()->addWidget(m_removedList);

    if (controller)
        connect(controller, &DashboardController::changed, this, &ToolMaintenancePage::refresh);
    onThemeChanged(this, [this] {
        const AppTheme& theme = ThemeContext::of(this);
        const TextStyle help = AppTypography::supportingText(theme);
        m_help->setFont(help.font());
        m_help->setStyleSheet(QStringLiteral("color: %1;").arg(help.color.name()));
        m_saveFailed->setFont(theme.text.bodyMedium.font());
        m_saveFailed->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.error.name()));
    });
    bindRetranslate(this, [this] {
        const AppLocalizations texts = l10n();
        setTitle(texts.inactiveTitle());
        m_help->setText(texts.inactiveHelp());
        m_saveFailed->setText(texts.dashboardSaveFailed());
        m_empty->setMessage(texts.inactiveEmpty());
        m_removedHeading->setText(texts.inactiveRemoved());
        // New texts: every card is made again.
        m_inactiveCards->clear();
        m_removedCards->clear();
        // The remembered lists must go with the cards. refresh() syncs only when the record's
        // lists differ from these, so with the old values left in place it would find nothing
        // changed and the page would stay without cards.
        m_inactive.clear();
        m_removed.clear();
        refresh();
    });
}

// Makes the outlined card of one tool: its name as a heading, then the children from top to
// bottom. The caller makes the children without a parent and hands them over here.
QWidget* ToolMaintenancePage::toolCard(DashboardTool tool, const QList<QWidget*>& children, QWidget* list)
{
    auto* card = new QFrame(list);
    card->setObjectName(QStringLiteral("review-") + toolName(tool));
    card->setProperty("appCard", "outlined");
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(
        tool_maintenance_page_style::kCardPadding, tool_maintenance_page_style::kCardPadding,
        tool_maintenance_page_style::kCardPadding, tool_maintenance_page_style::kCardPadding);
    column->setSpacing(tool_maintenance_page_style::kCardSpacing);
    column->addWidget(new AppHeading(DashboardToolLabels::label(tool, l10n()), 3, 0, card));
    for (QWidget* child : children) {
        // From here the card owns the child, so its buttons and lines are deleted together with
        // it.
        child->setParent(card);
        column->addWidget(child);
    }
    return card;
}

// Collects the buttons from the present cards at each call, inactive tools first, instead of
// keeping a list that would have to follow each sync. The search goes down through the holder
// widgets between a card and its buttons.
QList<QPushButton*> ToolMaintenancePage::reviewButtons() const
{
    QList<QPushButton*> buttons;
    for (const auto* cards : {m_inactiveCards.get(), m_removedCards.get()}) {
        for (QWidget* card : cards->widgets())
            buttons += card->findChildren<QPushButton*>();
    }
    return buttons;
}

// The object name alone is not enough, as each inactive card has a "keep" and a "remove"; the tool
// property tells the cards apart. Null when the tool is not listed or its card has no button of
// that kind.
QPushButton* ToolMaintenancePage::button(DashboardTool tool, const QString& kind) const
{
    for (QPushButton* button : reviewButtons()) {
        if (button->objectName() == kind && button->property("tool").toString() == toolName(tool))
            return button;
    }
    return nullptr;
}

QWidget* ToolMaintenancePage::reviewCard(DashboardTool tool) const
{
    if (QWidget* card = m_inactiveCards->widget(tool))
        return card;
    return m_removedCards->widget(tool);
}

// Reads the record anew and brings the page in line with it. The cards are touched only when a
// list has changed, while the failure line, the empty message and the visibility of the lists are
// set each time.
void ToolMaintenancePage::refresh()
{
    if (!m_controller)
        return;
    const bool failed = m_controller->record().saveFailed();
    const QList<DashboardTool> inactive = m_controller->record().inactiveTools(m_clock->now());
    const QList<DashboardTool> removed = m_controller->record().removedTools();

    m_saveFailed->setVisible(failed);
    // The mark is kept on the label itself, so the refreshes that follow a failed save do not
    // announce the same line again.
    if (failed && m_saveFailed->property("announced").toBool() == false) {
        m_saveFailed->setProperty("announced", true);
        announce(m_saveFailed);
    }
    // While the failure line shows, the empty message stays hidden, even with no tool to review.
    m_empty->setVisible(!failed && inactive.isEmpty());

    const AppTheme& theme = ThemeContext::of(this);
    auto makeButton = [this](DashboardTool tool, const QString& kind, const QString& text, ButtonKind look) {
        // An ampersand in a translated text would otherwise be taken as a shortcut marker and
        // vanish from the button.
        auto* button = new QPushButton(escapeMnemonic(text));
        button->setObjectName(kind);
        button->setProperty("tool", toolName(tool));
        button->setMinimumHeight(tool_maintenance_page_style::kCompactHeight);
        AppButtonStyles::setKind(button, look);
        // A refresh can make cards while a decision is still being saved; their buttons start
        // disabled like the others, and setBusy(false) enables them too, as it looks the buttons
        // up afresh.
        button->setEnabled(!m_busy);
        return button;
    };

    if (inactive != m_inactive || removed != m_removed) {
        const AppLocalizations texts = l10n();
        // Hiding the focused button would hand the focus down the chain and scroll the list
        // after it: a card about to go gives the focus up first, and the card that takes its
        // place gets it afterwards.
        std::optional<FocusReturn> focusBack;
        if (QWidget* focus = QApplication::focusWidget()) {
            // Runs before the sync, while the card that is about to go and its position still
            // exist. It notes the tool, the kind of button and the old position, which
            // returnFocus() needs to find a replacement.
            const auto leaving = [&](const KeyedWidgets<DashboardTool>& cards,
                                     const QList<DashboardTool>& now, bool inactiveList) {
                for (DashboardTool tool : cards.keys()) {
                    QWidget* card = cards.widget(tool);
                    if (!now.contains(tool) && card && card->isAncestorOf(focus)) {
                        focusBack = FocusReturn{tool, focus->objectName(), inactiveList,
                                                int(cards.keys().indexOf(tool))};
                        focus->clearFocus();
                    }
                }
            };
            leaving(*m_inactiveCards, inactive, true);
            leaving(*m_removedCards, removed, false);
        }

        // Cards are kept by tool across refreshes, so the list keeps its scroll position and the
        // remaining buttons their identity; only cards of tools that left are dropped.
        m_inactiveCards->sync(inactive, [&](DashboardTool tool) {
            auto* line = new QLabel;
            line->setObjectName(QStringLiteral("lastUsed"));
            line->setWordWrap(true);
            line->setTextFormat(Qt::PlainText);
            // There may be no recorded use at all; the card then says so instead of giving a date.
            const auto last = m_controller->record().activity().lastUse(tool);
            line->setText(last ? texts.inactiveLastUsed(mediumDate(*last)) : texts.inactiveUnobserved());
            line->setFont(theme.text.bodyMedium.font());
            line->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.onSurfaceVariant.name()));
            auto* buttons = new QWidget;
            auto* flow = new FlowLayout(buttons);
            flow->setContentsMargins(0, 0, 0, 0);
            QPushButton* keep =
                makeButton(tool, QStringLiteral("keep"), texts.inactiveKeep(), ButtonKind::tonal);
            QPushButton* remove =
                makeButton(tool, QStringLiteral("remove"), texts.inactiveRemove(), ButtonKind::text);
            flow->addWidget(keep);
            flow->addWidget(remove);
            // QCoro starts a task as soon as it is called and lets it run on when the returned
            // object is dropped, so the slot need not hold it.
            connect(keep, &QPushButton::clicked, this, [this, tool] { review(tool, false); });
            connect(remove, &QPushButton::clicked, this, [this, tool] { review(tool, true); });
            return toolCard(tool, {line, buttons}, m_inactiveList);
        });
        m_removedCards->sync(removed, [&](DashboardTool tool) {
            QPushButton* restore =
                makeButton(tool, QStringLiteral("restore"), texts.inactiveRestore(), ButtonKind::outlined);
            // Restoring is the same decision as keeping: review() without the remove flag, and so
            // without a question first.
            connect(restore, &QPushButton::clicked, this, [this, tool] { review(tool, false); });
            auto* holder = new QWidget;
            auto* row = new QHBoxLayout(holder);
            row->setContentsMargins(0, 0, 0, 0);
            row->addWidget(restore);
            row->addStretch(1);
            return toolCard(tool, {holder}, m_removedList);
        });
        // Stored before the focus goes back, because returnFocus() picks the replacement card from
        // these lists.
        m_inactive = inactive;
        m_removed = removed;
        if (focusBack)
            returnFocus(*focusBack);
    }
    m_inactiveList->setVisible(!inactive.isEmpty());
    m_removedHeading->setVisible(!removed.isEmpty());
    m_removedList->setVisible(!removed.isEmpty());
}

// Disables the review buttons while a decision is saved and enables them afterwards. If one of
// them had the focus, its tool, kind and position are noted first, so that returnFocus() can find
// it or its neighbour once the save is over.
void ToolMaintenancePage::setBusy(bool busy)
{
    m_busy = busy;
    if (busy) {
        // Disabling the focused button would hand the focus down the chain and scroll the list
        // to wherever it lands; the list holds it meanwhile and gives it back afterwards.
        if (auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
            focused && reviewButtons().contains(focused)) {
            const std::optional<DashboardTool> tool = toolFromId(focused->property("tool").toString());
            if (tool) {
                // A listed button that is not in the inactive list belongs to a removed tool, and
                // its position is then taken from that list.
                const bool inactive = m_inactive.contains(*tool);
                m_focusReturn = FocusReturn{*tool, focused->objectName(), inactive,
                                            int((inactive ? m_inactive : m_removed).indexOf(*tool))};
                scrollArea()->setFocus(Qt::OtherFocusReason);
            }
        }
    }
    for (QPushButton* button : reviewButtons())
        button->setEnabled(!busy);
    // Comes after the buttons are enabled, since Qt gives no focus to a disabled widget.
    if (!busy && m_focusReturn) {
        const FocusReturn back = *m_focusReturn;
        m_focusReturn.reset();
        // If the scroll area no longer holds the focus, it has moved elsewhere during the save and
        // is left there.
        if (scrollArea()->hasFocus())
            returnFocus(back);
    }
}

void ToolMaintenancePage::returnFocus(const FocusReturn& back)
{
    // The same button when its tool is still listed, else the card that took its place.
    if (QPushButton* same = button(back.tool, back.kind)) {
        same->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QList<DashboardTool>& list = back.inactiveList ? m_inactive : m_removed;
    if (list.isEmpty() || back.index < 0)
        return;
    // The old position is cut to the end of the list. With A, B and C listed, removing B (position
    // 1) leaves A and C, and position 1 is now C; removing C (position 2) leaves two tools, and
    // min(2, 1) gives B.
    if (QWidget* card = reviewCard(list.at(qMin(back.index, int(list.size()) - 1)))) {
        if (auto* next = card->findChild<QPushButton*>())
            next->setFocus(Qt::OtherFocusReason);
    }
}

// Runs in two waits, the question (for a removal only) and the save. The page can be destroyed
// during either, so after each one it is reached through the guarded pointer and not through this.
QCoro::Task<> ToolMaintenancePage::review(DashboardTool tool, bool remove)
{
    QPointer<ToolMaintenancePage> self(this);
    if (remove) {
        const QString message = l10n().inactiveRemoveConfirmation(DashboardToolLabels::label(tool, l10n()));
        const QString confirm = l10n().inactiveRemove();
        auto confirmToolChangeTask = confirmToolChange(this, message, confirm);
        const bool confirmed = co_await confirmToolChangeTask;
        if (!confirmed)
            co_return;
    }
    // A decision confirmed while another one was being saved is dropped.
    if (!self || self->m_busy || !self->m_controller)
        co_return;
    QPointer<DashboardController> controller = self->m_controller;
    // Set with no wait between the check above and this line, so a second decision cannot slip in:
    // it finds the page busy and ends there.
    self->setBusy(true);
    auto reviewToolTask = controller->record().reviewTool(tool, remove);
    const bool saved = co_await reviewToolTask;
    if (!self)
        co_return;
    // The buttons come back whether or not the save worked, so a failed decision can be tried
    // again.
    self->setBusy(false);
    TransientMessageBar::show(self, saved ? l10n().inactiveSaved() : l10n().personalSaveFailed());
}

} // namespace velk
