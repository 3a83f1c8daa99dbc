/*
 * Shows the stored calculations as cards and gives the chosen one back through the navigator and
 * the chosen signal. Loading and clearing are coroutines that put their outcome into the phase,
 * the entries and the clearing flag, and refresh() rebuilds the whole body from these. Each load
 * has a number, so a late answer to an earlier one is dropped. While the history is being cleared,
 * the cards and the clear button are disabled and choose() refuses.
 */
#include "features/toolbox/presentation/tools/calculator_history_page.h"

#include "core/app_services/page_navigator.h"
#include "core/app_services/transient_message_bar.h"
#include "core/design/app_icons.h"
#include "core/design/theme_context.h"
#include "core/localization/app_date_time_format.h"
#include "core/localization/localization.h"
#include "core/widgets/app_empty_state.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/safe_text.h"
#include "core/widgets/tool_feedback.h"
#include "features/toolbox/application/clock/clock_services.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace velk {

namespace calculator_history_page_style {
constexpr int maxWidth = 720;
constexpr int cardGap = 8;
constexpr int cardPadding = 16;
constexpr int cardRadius = 12;
constexpr int timeGap = 8;
constexpr int expressionLines = 2;
constexpr int actionSize = 48;
constexpr int actionIcon = 24;
constexpr int valueWeight = 600;
} // namespace calculator_history_page_style

// One remembered calculation: value, expression, time; the whole card is the button.
class CalculatorHistoryCard : public QAbstractButton {
public:
    CalculatorHistoryCard(const CalculatorHistoryEntry& entry, const QString& time, QWidget* parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("calculator.history.entry"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        const QString value = formatCalculatorNumber(entry.value);
        // The button has no text of its own, only labels inside it, so a screen reader gets the
        // parts joined: "192, 128 + 64, " and then the time.
        setAccessibleName(value + QStringLiteral(", ") + entry.expression + QStringLiteral(", ") + time);
        auto* column = new QVBoxLayout(this);
        const int p = calculator_history_page_style::cardPadding;
        column->setContentsMargins(p, p, p, p);
        column->setSpacing(0);
        m_value = new ElidedLabel(value, this);
        m_value->setObjectName(QStringLiteral("calculator.history.value"));
        m_value->setMaxLines(1);
        // Numbers and expressions keep their left-to-right order in a right-to-left interface; the
        // time below follows the interface.
        m_value->setLayoutDirection(Qt::LeftToRight);
        m_expression = new ElidedLabel(entry.expression, this);
        m_expression->setObjectName(QStringLiteral("calculator.history.expression"));
        m_expression->setMaxLines(calculator_history_page_style::expressionLines);
        m_expression->setLayoutDirection(Qt::LeftToRight);
        m_time = new ElidedLabel(time, this);
        m_time->setObjectName(QStringLiteral("calculator.history.time"));
        m_time->setMaxLines(1);
        // The labels let mouse events through to the card, so a click on the text presses the
        // button too.
        for (QWidget* label : {static_cast<QWidget*>(m_value), static_cast<QWidget*>(m_expression),
                               static_cast<QWidget*>(m_time)})
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(m_value);
        column->addWidget(m_expression);
        column->addSpacing(calculator_history_page_style::timeGap);
        column->addWidget(m_time);
        // The labels get their colours here, while fill and outline are read from the theme in
        // paintEvent() and therefore need the update().
        onThemeChanged(this, [this] {
            const AppTheme& theme = ThemeContext::of(this);
            m_value->setTextStyle(theme.text.titleLarge.withWeight(calculator_history_page_style::valueWeight)
                                      .withColor(theme.scheme.onSurface));
            m_expression->setTextStyle(theme.text.bodyMedium.withColor(theme.scheme.onSurfaceVariant));
            m_time->setTextStyle(theme.text.labelSmall.withColor(theme.scheme.onSurfaceVariant));
            update();
        });
    }

    ElidedLabel* expressionLabel() const { return m_expression; }
    ElidedLabel* timeLabel() const { return m_time; }

    // A plain button does not take its size from a layout, so the three size methods pass the
    // question on. The height depends on the width because a long expression may take a second
    // line.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return layout()->totalHeightForWidth(width); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppTheme& theme = ThemeContext::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = theme.scheme.surface;
        if (isDown() || underMouse())
            fill = theme.scheme.surfaceContainerHigh;
        painter.setBrush(fill);
        painter.setPen(QPen(hasFocus() ? theme.scheme.primary : theme.scheme.outlineVariant, 1));
        const qreal r = calculator_history_page_style::cardRadius;
        // A pen of width 1 is centred on its path, so the path is moved in by half a pixel to keep
        // the outline whole: on a card 200 wide it runs from 0.5 to 199.5.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
        if (!isEnabled()) {
            QColor veil = theme.scheme.surface;
            veil.setAlphaF(0.5);
            painter.setBrush(veil);
            painter.setPen(Qt::NoPen);
            painter.drawRoundedRect(QRectF(rect()), r, r);
        }
    }
    // The fill depends on underMouse(), and a widget is not sure to be repainted when the pointer
    // enters or leaves, so both events ask for it.
    void enterEvent(QEnterEvent* event) override
    {
        QAbstractButton::enterEvent(event);
        update();
    }
    void leaveEvent(QEvent* event) override
    {
        QAbstractButton::leaveEvent(event);
        update();
    }

private:
    ElidedLabel* m_value;
    ElidedLabel* m_expression;
    ElidedLabel* m_time;
};

CalculatorHistoryPage::CalculatorHistoryPage(std::shared_ptr<CalculatorHistoryStore> store, QWidget* parent)
    : ManagePageFrame(calculator_history_page_style::maxWidth, parent), m_store(std::move(store))
{
    setObjectName(QStringLiteral("calculator.history"));
    m_clearButton = new QToolButton;
    m_clearButton->setObjectName(QStringLiteral("calculator.history.clear"));
    m_clearButton->setAutoRaise(true);
    m_clearButton->setFixedSize(calculator_history_page_style::actionSize,
                                calculator_history_page_style::actionSize);
    m_clearButton->setIconSize(
        QSize(calculator_history_page_style::actionIcon, calculator_history_page_style::actionIcon));
    addAction(m_clearButton);
    // The store is handed over as a shared pointer of its own, so it lasts until the clearing is
    // done even if the page is closed.
    connect(m_clearButton, &QToolButton::clicked, this, [this] { runClear(this, m_store); });
    // The texts in the body are made in refresh(), so a change of language rebuilds it, and the
    // times are formatted anew with it.
    bindRetranslate(this, [this] {
        setTitle(l10n().calculatorHistory());
        m_clearButton->setToolTip(plainToolTip(l10n().personalClear()));
        m_clearButton->setAccessibleName(l10n().personalClear());
        refresh();
    });
    onThemeChanged(this, [this] {
        const AppTheme& theme = ThemeContext::of(this);
        m_clearButton->setIcon(AppIcons::icon(AppIcon::clearAll, theme.scheme.onSurfaceVariant,
                                              theme.scheme.onSurface.lighter(),
                                              calculator_history_page_style::actionIcon));
    });
    // Comes last because refresh() uses the clear button without a null check.
    reload();
}

// Empties the list and shows the loading state at once, so old cards cannot be chosen while the
// answer is awaited.
void CalculatorHistoryPage::reload()
{
    m_phase = Phase::loading;
    m_entries.clear();
    refresh();
    // The higher number makes a load still under way out of date: with run 1 waiting, a second
    // reload() sets 2, and the answer to run 1 is dropped when it comes.
    runLoad(this, m_store, ++m_run);
}

QCoro::Task<> CalculatorHistoryPage::runLoad(QPointer<CalculatorHistoryPage> page,
                                             std::shared_ptr<CalculatorHistoryStore> store, quint64 run)
{
    // No value and an empty list mean different things: the first is a failed load and leads to
    // the retry button, the second is a history without entries.
    std::optional<std::vector<CalculatorHistoryEntry>> entries;
    try {
        auto loadTask = store->load();
        entries = co_await loadTask;
    } catch (const std::exception&) {
        entries.reset();
    }
    // Tested after the wait and before the page is touched, as it may have been closed or have
    // started a newer load meanwhile.
    if (!page || page->m_run != run)
        co_return;
    page->m_phase = entries ? Phase::loaded : Phase::failed;
    page->m_entries = entries ? std::move(*entries) : std::vector<CalculatorHistoryEntry>();
    page->refresh();
}

QCoro::Task<> CalculatorHistoryPage::runClear(QPointer<CalculatorHistoryPage> page,
                                              std::shared_ptr<CalculatorHistoryStore> store)
{
    if (!page || page->m_clearing)
        co_return;
    auto confirmToolChangeTask =
        confirmToolChange(page, l10n().calculatorConfirmClearHistory(), l10n().personalClear());
    const bool confirmed = co_await confirmToolChangeTask;
    // The page can be closed while the question is open, so the pointer is tested again here, and
    // once more after the clearing.
    if (!confirmed || !page)
        co_return;
    // Set only after the user agreed, so a refusal leaves the page as it was. The refresh() then
    // disables the cards and the button.
    page->m_clearing = true;
    page->refresh();
    bool cleared = true;
    try {
        auto clearTask = store->clear();
        co_await clearTask;
    } catch (const std::exception&) {
        cleared = false;
    }
    if (!page)
        co_return;
    // After success the list is read again from the store and not just assumed to be empty. After
    // a failure the entries are still held and become usable again below.
    if (cleared)
        page->reload();
    else
        TransientMessageBar::show(page, l10n().personalSaveFailed());
    // Reached after both outcomes, or the page would stay locked. If reload() is still loading,
    // the button remains disabled by the phase.
    page->m_clearing = false;
    page->refresh();
}

void CalculatorHistoryPage::choose(const CalculatorHistoryEntry& entry)
{
    if (m_clearing)
        return;
    // Sent before the page is popped, and also when there is no navigator.
    emit chosen(entry);
    // Popped only while this page is on top; otherwise the pop would close another page lying over
    // it.
    if (PageNavigator* navigator = PageNavigator::of(this); navigator && navigator->isOnTop(this))
        navigator->pop(QVariant::fromValue(entry));
}

// Deletes the body and builds it again for the current phase, so no widget has to be carried from
// one state to the next. Pointers to cards or labels are therefore good only until the next call.
void CalculatorHistoryPage::refresh()
{
    // Clearing stays possible after a failed load, when it is not known what is stored. After a
    // good load it needs at least one entry, and during a load it is disabled.
    m_clearButton->setEnabled(!m_clearing &&
                              (m_phase == Phase::failed || (m_phase == Phase::loaded && !m_entries.empty())));
    delete m_body;
    m_body = new QWidget(bodyWidget());
    m_body->setObjectName(QStringLiteral("calculator.history.body"));
    body()->addWidget(m_body);
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(calculator_history_page_style::cardGap);
    // These pointed into the body just deleted; the cases below set only the ones that their phase
    // shows.
    m_emptyState = nullptr;
    m_retry = nullptr;
    m_cards.clear();
    switch (m_phase) {
    case Phase::loading: {
        auto* progress = new QProgressBar(m_body);
        progress->setObjectName(QStringLiteral("calculator.history.loading"));
        // A range from 0 to 0 makes QProgressBar show that it is busy, since there is no amount to
        // measure.
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setMaximumWidth(calculator_history_page_style::maxWidth / 4);
        column->addWidget(progress, 0, Qt::AlignHCenter);
        break;
    }
    case Phase::failed: {
        auto* retry = new QPushButton(escapeMnemonic(l10n().toolRetry()));
        retry->setObjectName(QStringLiteral("calculator.history.retry"));
        connect(retry, &QPushButton::clicked, this, [this] { reload(); });
        m_retry = retry;
        m_emptyState = new AppEmptyState(AppIcon::error, l10n().calculatorHistoryLoadFailed(), retry, m_body);
        column->addWidget(m_emptyState);
        break;
    }
    case Phase::loaded: {
        if (m_entries.empty()) {
            m_emptyState = new AppEmptyState(AppIcon::history, l10n().personalEmpty(), nullptr, m_body);
            column->addWidget(m_emptyState);
            break;
        }
        // The clock is read once for the whole list, so all the cards are formatted against the
        // same moment.
        const std::shared_ptr<const Clock> clock = ClockServices::current().clock;
        const AppDateTimeFormat format(l10n(), clock->now().toDateTime(), clock->localZone());
        for (const CalculatorHistoryEntry& entry : m_entries) {
            auto* card = new CalculatorHistoryCard(entry, format.timestamp(entry.at.toDateTime()), m_body);
            card->setEnabled(!m_clearing);
            // The entry is captured by value, so the card does not depend on m_entries, which a
            // reload empties.
            connect(card, &QAbstractButton::clicked, this, [this, entry] { choose(entry); });
            column->addWidget(card);
            m_cards.append(card);
        }
        break;
    }
    }
    // Takes up the spare height, so the cards stay together at the top.
    column->addStretch(1);
    // Qt keeps a child hidden that was made after its parent was shown, so the new body is shown
    // outright.
    m_body->show();
}

} // namespace velk
