/*
 * Loads usage records asynchronously and shows them as a total card followed by one card per
 * record, with a spinner while loading and a retry button on failure. load() sets the state, and
 * showState() throws away the old list widget and builds a new one for that state. Record cards
 * are made in batches: buildList() adds the first, and scrolling near the end adds the next. The
 * size of m_details doubles as the index of the next record to show, so it must be cleared
 * together with the list.
 */
#include "features/ai/presentation/model_usage_page.h"

#include "core/design/app_button_styles.h"
#include "core/design/app_typography.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/widgets/app_empty_state.h"
#include "core/widgets/safe_text.h"
#include "features/ai/presentation/model_usage_format.h"
#include "features/ai/presentation/model_usage_views.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <exception>

namespace velk {

namespace model_usage_page_style {
constexpr int kCardPadding = 16;
constexpr int kTotalGapBelow = 24;
constexpr int kRecordGapBelow = 8;
constexpr int kTotalLineGap = 4;
constexpr int kLoadingTop = 48;
constexpr int kArcWidth = 4;
constexpr int kArcSpan = 270;
constexpr int kTickMs = 16;
// Degrees per tick: 45 ticks of 16 ms make a full turn in about 720 ms.
constexpr int kTurnStep = 8;
// Within this many pixels of the end, the next cards are made.
constexpr int kLoadAhead = 400;
} // namespace model_usage_page_style

ModelLoadingIndicator::ModelLoadingIndicator(QWidget* parent) : QWidget(parent)
{
    setFixedSize(kSize, kSize);
    setAccessibleName(QStringLiteral("busy"));
}

void ModelLoadingIndicator::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A zero id means no timer is running, so a repeated show event cannot start a second one
    // whose id would be lost.
    if (!m_timer)
        m_timer = startTimer(model_usage_page_style::kTickMs);
}

void ModelLoadingIndicator::hideEvent(QHideEvent* event)
{
    // Stopping the timer here keeps a hidden indicator from waking the event loop.
    QWidget::hideEvent(event);
    if (m_timer) {
        killTimer(m_timer);
        m_timer = 0;
    }
}

void ModelLoadingIndicator::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer)
        return QWidget::timerEvent(event);
    m_angle = (m_angle + model_usage_page_style::kTurnStep) % 360;
    update();
}

void ModelLoadingIndicator::paintEvent(QPaintEvent*)
{
    using namespace model_usage_page_style;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(ThemeContext::of(this).scheme.primary, kArcWidth);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // The pen is centred on the arc's outline, so the box is inset to keep the stroke from being
    // clipped at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(kArcWidth, kArcWidth, -kArcWidth, -kArcWidth);
    // Qt measures arcs in sixteenths of a degree, counterclockwise when positive; the negated
    // start angle makes the arc turn clockwise.
    painter.drawArc(box, -m_angle * 16, kArcSpan * 16);
}

ModelUsagePage::ModelUsagePage(std::shared_ptr<const ModelUsageStore> store, QWidget* parent)
    : AiFullPage(parent), m_store(std::move(store))
{
    setObjectName(QStringLiteral("modelUsagePage"));
    bindRetranslate(this, [this] {
        setTitle(l10n().modelUsage());
        // The loading view holds only the spinner and no translated text, so it need not be
        // rebuilt.
        if (m_state != State::loading)
            showState();
    });
    connect(scrollArea()->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // With a maximum of 1000, cards are added from position 600 on. Each batch raises the
        // maximum, so the condition has to be met anew.
        if (value + model_usage_page_style::kLoadAhead >= scrollArea()->verticalScrollBar()->maximum())
            addBatch();
    });
    // The coroutine runs at once up to its first suspension, and dropping the Task does not cancel
    // it.
    QCoro::Task<> started = load();
    Q_UNUSED(started);
}

void ModelUsagePage::retry()
{
    // A load already under way will deliver its own result, so a second request is ignored.
    if (m_state == State::loading)
        return;
    QCoro::Task<> started = load();
    Q_UNUSED(started);
}

QCoro::Task<> ModelUsagePage::load()
{
    const int generation = ++m_generation;
    m_state = State::loading;
    showState();
    emit stateChanged();
    QPointer<ModelUsagePage> self(this);
    // Local copies, because the page may be destroyed during the wait: the store stays alive until
    // its load ends, and self tells whether the page does too.
    std::shared_ptr<const ModelUsageStore> store = m_store;
    QList<ModelUsageRecord> records;
    bool failed = false;
    try {
        // A missing store takes the same path as a failed load and ends in the retry view.
        if (!store)
            throw std::runtime_error("no usage store");
        auto loading = store->load();
        records = co_await loading;
    } catch (...) {
        failed = true;
    }
    // self must be tested first, since m_generation is a member of the page. A differing
    // generation means a newer load has started, and this result is dropped.
    if (!self || generation != m_generation)
        co_return;
    m_state = failed ? State::failed : State::loaded;
    if (!failed)
        m_records = std::move(records);
    showState();
    emit stateChanged();
}

void ModelUsagePage::clearList()
{
    // These pointers refer to widgets inside m_list, so they are reset before it goes and cannot
    // dangle.
    m_details.clear();
    m_total = nullptr;
    m_empty = nullptr;
    m_retry = nullptr;
    m_loading = nullptr;
    if (m_list) {
        column()->removeWidget(m_list);
        // Deletion is deferred because this can run inside the clicked signal of the retry button,
        // which is a child of m_list. Hiding it takes it off the screen in the meantime.
        m_list->deleteLater();
        m_list->hide();
        m_list = nullptr;
    }
}

void ModelUsagePage::showState()
{
    using namespace model_usage_page_style;
    clearList();
    m_list = new QWidget(column()->parentWidget());
    m_list->setObjectName(QStringLiteral("usageList"));
    auto* list = new QVBoxLayout(m_list);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    // Index 0 keeps the list above the stretch, which stays in the column across rebuilds.
    column()->insertWidget(0, m_list);
    const AppLocalizations texts = l10n();
    switch (m_state) {
    case State::loading:
        list->addSpacing(kLoadingTop);
        m_loading = new ModelLoadingIndicator(m_list);
        list->addWidget(m_loading, 0, Qt::AlignHCenter);
        break;
    case State::failed: {
        m_retry = new QPushButton(escapeMnemonic(texts.toolRetry()), m_list);
        m_retry->setObjectName(QStringLiteral("usageRetry"));
        AppButtonStyles::setKind(m_retry, ButtonKind::text);
        connect(m_retry, &QPushButton::clicked, this, &ModelUsagePage::retry);
        m_empty = new AppEmptyState(AppIcon::warning, texts.modelUsageLoadFailed(), m_retry, m_list);
        list->addWidget(m_empty);
        break;
    }
    case State::loaded:
        buildList();
        break;
    }
    // A count of 1 means the list is alone, so the stretch is added then; on later rebuilds the
    // count is already 2 and no further stretch piles up.
    if (column()->count() < 2)
        column()->addStretch(1);
    m_list->show();
}

void ModelUsagePage::buildList()
{
    using namespace model_usage_page_style;
    const AppLocalizations texts = l10n();
    auto* list = static_cast<QVBoxLayout*>(m_list->layout());
    if (m_records.isEmpty()) {
        m_empty = new AppEmptyState(AppIcon::modelUsage, texts.modelUsageEmpty(), nullptr, m_list);
        list->addWidget(m_empty);
        return;
    }
    auto* card = new QFrame(m_list);
    card->setObjectName(QStringLiteral("usageTotalCard"));
    card->setProperty("appCard", "outlined");
    auto* inside = new QVBoxLayout(card);
    inside->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    inside->setSpacing(kTotalLineGap);
    inside->addWidget(new AiMetadataLabel(AppIcon::usageTokens, texts.modelUsageReported(), card), 0,
                      Qt::AlignLeading);
    // Tells a reported sum of zero from no report at all: totals of 100, none and 50 show 150, but
    // records without a single total show the unknown text.
    bool anyTotal = false;
    qint64 sum = 0;
    for (const ModelUsageRecord& record : m_records) {
        if (record.total) {
            anyTotal = true;
            sum += *record.total;
        }
    }
    const QString text =
        anyTotal ? formatTokenCount(ModelUsageLocales::current().ui, sum) : texts.modelUsageUnknown();
    m_total = new QLabel(text, card);
    m_total->setObjectName(QStringLiteral("usageTotal"));
    m_total->setTextFormat(Qt::PlainText);
    m_total->setWordWrap(true);
    m_total->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_total->setProperty("reported", anyTotal);
    inside->addWidget(m_total);
    // The label is captured by pointer rather than read from m_total, which clearList() resets and
    // a rebuild points at another label.
    onThemeChanged(m_total, [label = m_total, anyTotal] {
        const AppTheme& theme = ThemeContext::of(label);
        TextStyle style = theme.text.displaySmall.withColor(theme.scheme.primary);
        style.tabularFigures = true;
        if (!anyTotal)
            style = AppTypography::supportingText(theme);
        label->setFont(style.font(label->font()));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, style.color);
        label->setPalette(palette);
    });
    list->addWidget(card);
    list->addSpacing(kTotalGapBelow);
    addBatch();
}

void ModelUsagePage::addBatch()
{
    using namespace model_usage_page_style;
    // Scrolling can trigger this in any state, so it does nothing unless a loaded list is present
    // and records remain.
    if (m_state != State::loaded || !m_list || m_details.size() >= m_records.size())
        return;
    auto* list = static_cast<QVBoxLayout*>(m_list->layout());
    // Clamped to the record count, so the last batch may be shorter than kBatch.
    const qsizetype end = std::min<qsizetype>(m_details.size() + kBatch, m_records.size());
    for (qsizetype i = m_details.size(); i < end; ++i) {
        auto* card = new QFrame(m_list);
        card->setObjectName(QStringLiteral("usageRecordCard"));
        card->setProperty("appCard", "outlined");
        auto* inside = new QVBoxLayout(card);
        inside->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
        auto* details = new ModelUsageDetails(m_records[i], card);
        inside->addWidget(details);
        list->addWidget(card);
        list->addSpacing(kRecordGapBelow);
        // Moves the starting point of the next batch forward; without it the same records would be
        // added again.
        m_details.append(details);
    }
}

} // namespace velk
