/*
 * Turns a usage record into text and widgets: a one-line summary, flowing icon labels, a grid of
 * token cells, and a details view that combines the labels and the grid in a bottom sheet.
 * Optional counts decide what is built: an absent one is left out or drawn as a dash, while a
 * reported zero is shown as a number. Texts and locales are read once, when a widget is made, so a
 * language change needs new widgets. Fonts and colours are applied apart from that, mostly in
 * theme callbacks, and can change on a living widget. The grid has no layout of its own and
 * measures and positions its cells by hand.
 */
#include "features/ai/presentation/model_usage_views.h"

#include "core/design/app_typography.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/app_date_time_format.h"
#include "core/localization/app_language.h"
#include "core/localization/localization.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/flow_layout.h"
#include "features/ai/presentation/model_identity.h"
#include "features/ai/presentation/model_usage_format.h"

#include <QCoroSignal>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace velk {

namespace model_usage_views_style {
constexpr int kLabelGapHorizontal = 12;
constexpr int kLabelGapVertical = 4;
constexpr int kDetailsGap = 8;
// Height of the box around the divider; the line itself is one pixel, centred inside it.
constexpr int kDividerBox = 8;
constexpr int kExtrasGapHorizontal = 12;
constexpr int kExtrasGapVertical = 8;
// Narrowest cell before text scaling. The column count multiplies it by the text scale, the grid's
// size hints use it as it is.
constexpr int kCellMinimum = 96;
constexpr int kMaxColumns = 3;
constexpr qreal kFallbackTitleSize = 18;
constexpr int kCellLineGap = 2;
constexpr double kSheetShare = 0.65;
constexpr int kSheetPadding = 16;
constexpr int kSheetTitleGap = 12;
} // namespace model_usage_views_style

namespace detail {

// Ends the wait for a sheet once it has gone. Named rather than file-local: it lives in a
// coroutine frame, and unity builds warn about file-local types there.
class UsageSheetLatch : public QObject {
    Q_OBJECT
public:
    void finish() { emit done(); }
signals:
    void done();
};

} // namespace detail

namespace {

const QString kUsagePartSeparator = QStringLiteral(" · ");
const QString kUsageNoValue = QStringLiteral("—");

// Starts from the label's present font, so whatever the style leaves open is kept. The colour goes
// to both text roles, so it holds whichever of the two the label is painted with.
void usageViewsStyle(QLabel* label, const TextStyle& style)
{
    label->setFont(style.font(label->font()));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    palette.setColor(QPalette::Text, style.color);
    label->setPalette(palette);
}

QLabel* usageViewsText(const QString& text, QWidget* parent, const char* name)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    // Model names and translations may hold characters such as < or &; as plain text they appear
    // literally instead of being read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Inside a button (a history row) a label would draw with the button's text colour, not the
    // colour its style gives it.
    label->setForegroundRole(QPalette::WindowText);
    return label;
}

// The cast drops the fraction rather than rounding: 1999 microseconds give 1 millisecond.
qint64 usageDurationMilliseconds(std::chrono::microseconds duration)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}

} // namespace

ModelUsageLocales ModelUsageLocales::current()
{
    // Both locales start from the same tag. The UI one goes through toolkitLocale first, the
    // number one is derived from the unmapped tag, so the two can differ.
    const LocaleTag tag = Localization::instance().locale();
    return {QLocale(toolkitLocale(tag).toUnderscoreName()), modelUsageNumberLocale(tag.toUnderscoreName())};
}

QString usageSummary(const ModelUsageRecord& r, const AppLocalizations& texts,
                     const ModelUsageLocales& locales)
{
    QStringList parts;
    // Plain counts share this formatter; the total below has its own, which also supplies the unit
    // word.
    const auto count = [&](qint64 value) { return formatTokenCount(locales.ui, value); };
    if (r.input)
        parts.append(texts.modelUsageInput() + u' ' + count(*r.input));
    if (r.output)
        parts.append(texts.modelUsageOutput() + u' ' + count(*r.output));
    if (r.total)
        parts.append(texts.modelUsageTotal() + u' ' + formatTokenTotal(locales.ui, *r.total));
    if (r.reasoning)
        parts.append(texts.modelUsageReasoning() + u' ' + count(*r.reasoning));
    if (r.cachedInput)
        parts.append(texts.modelUsageCached() + u' ' + count(*r.cachedInput));
    // Checked before the images are added, so a record with nothing but 2 images reads as the
    // unknown-usage text followed by the image count. Moving the image part above this test would
    // hide that the token counts are missing.
    if (parts.isEmpty())
        parts.append(texts.modelUsageUnknown());
    if (r.images)
        parts.append(texts.modelUsageImages() + u' ' + count(*r.images));
    return parts.join(kUsagePartSeparator);
}

QString usageSummary(const ModelUsageRecord& record)
{
    return usageSummary(record, l10n(), ModelUsageLocales::current());
}

AiMetadataLabel::AiMetadataLabel(AppIcon icon, const QString& label, QWidget* parent)
    : QWidget(parent), m_icon(icon)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kGap);
    m_iconLabel = new QLabel(this);
    m_iconLabel->setFixedSize(kIconSize, kIconSize);
    // Decoration: the text says it all.
    m_iconLabel->setAccessibleName(QString());
    m_iconLabel->setAccessibleDescription(QString());
    m_text = usageViewsText(label, this, "aiMetadataText");
    // The text may be squeezed below its preferred width, which is what lets it wrap in a narrow
    // row.
    m_text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    row->addWidget(m_iconLabel, 0, Qt::AlignVCenter);
    row->addWidget(m_text, 0, Qt::AlignVCenter);
    // Maximum makes the width from sizeHint() a ceiling: spare room in a row is not taken up, but
    // the label can still shrink.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    setAccessibleName(label);
    // The pixmap, font and colours all come from restyle(); nothing above sets them.
    onThemeChanged(this, [this] { restyle(); });
}

QString AiMetadataLabel::label() const
{
    return m_text->text();
}

// The accessible name is a separate copy of the text and has to be changed along with it, or a
// screen reader would go on reading the old label.
void AiMetadataLabel::setLabel(const QString& label)
{
    m_text->setText(label);
    setAccessibleName(label);
}

// Measured by hand because a word-wrapping QLabel may prefer a narrower shape of several lines.
// The extra pixel is slack, so that a text given exactly its hint does not break. A text 50 wide
// without margins gives 16 + 4 + 50 + 1 = 71; the height is the taller of the icon and one line.
QSize AiMetadataLabel::sizeHint() const
{
    const QFontMetrics metrics(m_text->font());
    const QMargins margins = m_text->contentsMargins();
    const int textWidth = metrics.horizontalAdvance(m_text->text()) + margins.left() + margins.right() + 1;
    return {kIconSize + kGap + textWidth, std::max(kIconSize, metrics.height())};
}

// A style change can disturb the font and palette set on the text, so they are applied again.
// restyle() changes only the child labels, and those get font and palette events, so it does not
// lead back here.
void AiMetadataLabel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::StyleChange)
        restyle();
}

void AiMetadataLabel::setColor(const QColor& color)
{
    // An unchanged colour returns early, which saves drawing the icon again when a row sets the
    // same ink repeatedly.
    if (color == m_color)
        return;
    m_color = color;
    restyle();
}

// Reads the palette in use rather than m_color, so it also answers when no override is set and the
// theme's colour shows.
QColor AiMetadataLabel::textColor() const
{
    return m_text->palette().color(QPalette::WindowText);
}

void AiMetadataLabel::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    // Themes without a valid variant colour fall back to the main surface ink. An override set
    // through setColor() replaces both this and the text colour below.
    QColor iconColor =
        theme.scheme.onSurfaceVariant.isValid() ? theme.scheme.onSurfaceVariant : theme.scheme.onSurface;
    TextStyle style = AppTypography::technicalText(theme);
    if (m_color.isValid()) {
        iconColor = m_color;
        style.color = m_color;
    }
    // The icon is drawn for the pixel ratio at this moment; a later change of ratio shows only
    // after the next restyle.
    m_iconLabel->setPixmap(AppIcons::pixmap(m_icon, kIconSize, iconColor, devicePixelRatioF()));
    usageViewsStyle(m_text, style);
}

// Labels are added in reading order: kind, status, time, duration. labels() keeps that order, and
// since the first and last depend on the arguments, a position in it does not identify a label;
// the object names do.
ModelUsageMetadata::ModelUsageMetadata(const ModelUsageRecord& record, bool detailed, QWidget* parent)
    : QWidget(parent)
{
    using namespace model_usage_views_style;
    auto* flow = new FlowLayout(this, kLabelGapHorizontal, kLabelGapVertical);
    flow->setContentsMargins(0, 0, 0, 0);
    const AppLocalizations texts = l10n();
    const auto add = [&](AppIcon icon, const QString& text, const char* name) {
        auto* label = new AiMetadataLabel(icon, text, this);
        label->setObjectName(QString::fromLatin1(name));
        flow->addWidget(label);
        m_labels.append(label);
    };
    if (detailed) {
        switch (record.kind) {
        case ModelUsageKind::chat:
            add(AppIcon::usageChat, texts.modelUsageChat(), "usageKind");
            break;
        case ModelUsageKind::connectionTest:
            add(AppIcon::usageConnectionTest, texts.modelUsageConnectionTest(), "usageKind");
            break;
        case ModelUsageKind::image:
            add(AppIcon::usageImage, texts.modelUsageImage(), "usageKind");
            break;
        case ModelUsageKind::webSearch:
            add(AppIcon::webSearch, texts.chatWebSearch(), "usageKind");
            break;
        }
    }
    // Like the switch on the kind, this has no default, so a new enumerator gets no label until a
    // case is added for it.
    switch (record.status) {
    case ModelUsageStatus::completed:
        add(AppIcon::usageCompleted, texts.modelUsageCompleted(), "usageStatus");
        break;
    case ModelUsageStatus::failed:
        add(AppIcon::error, texts.modelUsageFailed(), "usageStatus");
        break;
    case ModelUsageStatus::cancelled:
        add(AppIcon::usageCancelled, texts.modelUsageCancelled(), "usageStatus");
        break;
    }
    add(AppIcon::timeOfDay, AppDateTimeFormat::of(texts).timestamp(record.time.toDateTime()), "usageTime");
    if (detailed && record.duration) {
        const ModelUsageLocales locales = ModelUsageLocales::current();
        add(AppIcon::usageDuration,
            formatUsageDuration(locales.ui, locales.number, usageDurationMilliseconds(*record.duration)),
            "usageDuration");
    }
}

// A cell appears when either its main or its detail count is known. With only 5 cached input
// tokens reported, the input cell has an empty value, drawn as a dash, above a detail line with
// the 5. The total has no detail and is the one emphasized cell.
QList<ModelUsageTokenMetric> modelUsageTokenMetrics(const ModelUsageRecord& r, const AppLocalizations& texts)
{
    QList<ModelUsageTokenMetric> metrics;
    if (r.input || r.cachedInput)
        metrics.append({texts.modelUsageInput(), r.input, texts.modelUsageCached(), r.cachedInput, false});
    if (r.output || r.reasoning)
        metrics.append({texts.modelUsageOutput(), r.output, texts.modelUsageReasoning(), r.reasoning, false});
    if (r.total)
        metrics.append({texts.modelUsageTotal(), r.total, QString(), std::nullopt, true});
    return metrics;
}

// n cells with their gaps need n * cell + (n - 1) * gap, so adding one gap to the width lets a
// plain division count them. At scale 1, width 304 gives 312 / 104 = 3 columns and 303 gives 2; at
// scale 2 the divisor is 200 and 304 holds one. A width too small for a single cell still gives
// one column, and a negative scale counts as zero, which leaves the gap as a positive divisor.
int modelUsageGridColumns(int width, qreal textScale)
{
    using namespace model_usage_views_style;
    const qreal cell = kCellMinimum * std::max<qreal>(textScale, 0.0) + ModelUsageTokenGrid::kGap;
    const int columns = int(std::floor((width + ModelUsageTokenGrid::kGap) / cell));
    return std::clamp(columns, 1, kMaxColumns);
}

ModelUsageTokenGrid::ModelUsageTokenGrid(const QList<ModelUsageTokenMetric>& metrics,
                                         const ModelUsageLocales& locales, QWidget* parent)
    : QWidget(parent)
{
    using namespace model_usage_views_style;
    for (const ModelUsageTokenMetric& metric : metrics) {
        auto* cell = new QWidget(this);
        cell->setObjectName(QStringLiteral("tokenMetric"));
        auto* column = new QVBoxLayout(cell);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(kCellLineGap);
        QLabel* label = usageViewsText(metric.label, cell, "tokenMetricLabel");
        QLabel* value =
            usageViewsText(metric.value ? formatTokenCount(locales.ui, *metric.value) : kUsageNoValue, cell,
                           "tokenMetricValue");
        value->setProperty("emphasized", metric.emphasized);
        column->addWidget(label);
        column->addWidget(value);
        QLabel* detail = nullptr;
        if (metric.detailValue) {
            detail =
                usageViewsText(metric.detailLabel + u' ' + formatTokenCount(locales.ui, *metric.detailValue),
                               cell, "tokenMetricDetail");
            column->addWidget(detail);
        }
        // Cells in a row share one height; the stretch keeps the texts at the top when a neighbour
        // is taller, as when only that one has a detail line.
        column->addStretch(1);
        // Registered on the cell, which is also the parent of the captured labels. The emphasis is
        // copied because the metric belongs to the caller's list, and detail is null for a cell
        // without a detail line.
        onThemeChanged(cell, [cell, label, value, detail, emphasized = metric.emphasized] {
            const AppTheme& theme = ThemeContext::of(cell);
            usageViewsStyle(label, AppTypography::technicalText(theme));
            TextStyle title = theme.text.titleMedium;
            title.tabularFigures = true;
            if (emphasized)
                title = title.withColor(theme.scheme.primary);
            usageViewsStyle(value, title);
            if (detail)
                usageViewsStyle(detail, AppTypography::technicalText(theme));
        });
        m_cells.append(cell);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

qreal ModelUsageTokenGrid::textScale()
{
    // The scaler is linear, so the scaled title size over the title size is the scale itself.
    return PlatformAppearance::instance().textScale();
}

// Measuring and placing share this one pass, so the height reported to a parent layout matches
// what resizing produces. Three cells at width 304 and scale 1 are 96 wide, at x 0, 104 and 208;
// right to left, the first cell starts at 304 - 0 - 96 = 208. With apply false no cell is moved.
int ModelUsageTokenGrid::place(int width, bool apply) const
{
    if (m_cells.isEmpty())
        return 0;
    const int columns = modelUsageGridColumns(width, textScale());
    // Whole-pixel division: at width 305 the cells stay 96 wide and one pixel is left over at the
    // row's end.
    const int cellWidth = std::max(0, (width - (columns - 1) * kGap) / columns);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    int y = 0;
    for (int start = 0; start < m_cells.size(); start += columns) {
        int rowHeight = 0;
        const int end = std::min<int>(start + columns, m_cells.size());
        for (int i = start; i < end; ++i) {
            QWidget* cell = m_cells[i];
            // The cells hold wrapping labels, so their height has to be asked for at the final
            // cell width.
            const int h =
                cell->hasHeightForWidth() ? cell->heightForWidth(cellWidth) : cell->sizeHint().height();
            rowHeight = std::max(rowHeight, h);
        }
        if (apply) {
            // A second loop is needed because the row height is known only once its last cell has
            // been measured.
            for (int i = start; i < end; ++i) {
                const int x = (i - start) * (cellWidth + kGap);
                m_cells[i]->setGeometry(rtl ? width - x - cellWidth : x, y, cellWidth, rowHeight);
            }
        }
        // The gap goes between rows, not after the last: rows 50 and 40 high add up to 98.
        y += rowHeight + (end < m_cells.size() ? kGap : 0);
    }
    return y;
}

int ModelUsageTokenGrid::heightForWidth(int width) const
{
    return place(width, false);
}

// Prefers one row of unscaled cells: three need 3 * 96 + 2 * 8 = 304. At a larger text scale that
// width holds fewer columns, and the height from place() then counts the extra rows.
QSize ModelUsageTokenGrid::sizeHint() const
{
    const int width = model_usage_views_style::kCellMinimum * int(m_cells.size()) +
                      kGap * int(std::max<qsizetype>(0, m_cells.size() - 1));
    return {width, place(width, false)};
}

QSize ModelUsageTokenGrid::minimumSizeHint() const
{
    return {model_usage_views_style::kCellMinimum, place(model_usage_views_style::kCellMinimum, false)};
}

void ModelUsageTokenGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // No layout manages the cells, so this call is what gives them their geometry.
    place(width(), true);
    // A new column count changes the height the grid needs.
    updateGeometry();
}

// Exactly one of m_grid and m_unknown is set here, and the other stays null. The record is copied,
// so the view does not depend on the caller's.
ModelUsageDetails::ModelUsageDetails(const ModelUsageRecord& record, QWidget* parent)
    : QWidget(parent), m_record(record)
{
    using namespace model_usage_views_style;
    setObjectName(QStringLiteral("modelUsageDetails"));
    const AppLocalizations texts = l10n();
    const ModelUsageLocales locales = ModelUsageLocales::current();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kDetailsGap);
    column->addWidget(new ModelIdentity(record.model, record.provider, record.upstreamProvider,
                                        record.requestedModel, this));
    column->addWidget(new ModelUsageMetadata(record, true, this));

    auto* divider = new QFrame(this);
    divider->setFixedHeight(kDividerBox);
    auto* line = new QFrame(divider);
    line->setProperty("appDivider", "true");
    line->setFixedHeight(1);
    auto* dividerLayout = new QVBoxLayout(divider);
    dividerLayout->setContentsMargins(0, 0, 0, 0);
    dividerLayout->addWidget(line, 0, Qt::AlignVCenter);
    column->addWidget(divider);

    const QList<ModelUsageTokenMetric> metrics = modelUsageTokenMetrics(record, texts);
    if (!metrics.isEmpty()) {
        m_grid = new ModelUsageTokenGrid(metrics, locales, this);
        m_grid->setObjectName(QStringLiteral("tokenGrid"));
        column->addWidget(m_grid);
    } else {
        m_unknown = usageViewsText(texts.modelUsageUnknown(), this, "usageUnknown");
        column->addWidget(m_unknown);
    }

    // The row is made only when it has something to show; an empty one would still add the
    // column's spacing at the bottom.
    if (record.images || record.costUsd) {
        auto* extras = new QWidget(this);
        auto* flow = new FlowLayout(extras, kExtrasGapHorizontal, kExtrasGapVertical);
        flow->setContentsMargins(0, 0, 0, 0);
        if (record.images) {
            auto* images = new AiMetadataLabel(
                AppIcon::usageImage,
                texts.modelUsageImages() + u' ' + formatTokenCount(locales.ui, *record.images), extras);
            images->setObjectName(QStringLiteral("usageImages"));
            flow->addWidget(images);
            m_extras.append(images);
        }
        if (record.costUsd) {
            // The cost is written in the number locale, the image count above in the UI locale.
            auto* cost = new AiMetadataLabel(
                AppIcon::usageCost,
                texts.modelUsageCost() + u' ' + formatUsageCost(locales.number, *record.costUsd), extras);
            cost->setObjectName(QStringLiteral("usageCost"));
            flow->addWidget(cost);
            m_extras.append(cost);
        }
        column->addWidget(extras);
    }
    // The other parts made from this file's classes style themselves, so only the plain
    // unknown-usage line is handled here, and it is null when there is a grid.
    onThemeChanged(this, [this] {
        if (m_unknown)
            usageViewsStyle(m_unknown, AppTypography::supportingText(ThemeContext::of(this)));
    });
}

// The record is taken by value so that the coroutine holds its own copy. The context is used only
// before the wait, so it need not outlive the sheet; a null one completes the task without opening
// anything.
QCoro::Task<> ModelUsageDetails::show(QWidget* context, ModelUsageRecord record)
{
    using namespace model_usage_views_style;
    if (!context)
        co_return;
    auto* content = new QScrollArea;
    content->setObjectName(QStringLiteral("modelUsageSheet"));
    content->setFrameShape(QFrame::NoFrame);
    // The body follows the width of the sheet, so long texts wrap and only vertical scrolling is
    // needed.
    content->setWidgetResizable(true);
    content->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(kSheetPadding, kSheetPadding, kSheetPadding, kSheetPadding);
    column->setSpacing(0);
    QLabel* title = usageViewsText(l10n().modelUsageDetails(), body, "usageSheetTitle");
    usageViewsStyle(title, ThemeContext::of(context).text.titleLarge);
    column->addWidget(title);
    column->addSpacing(kSheetTitleGap);
    column->addWidget(new ModelUsageDetails(record, body));
    column->addStretch(1);
    content->setWidget(body);

    // The latch belongs to the coroutine, while the callback given to the sheet may run after that
    // coroutine is gone. The callback therefore holds a QPointer, which turns null with the latch
    // and makes a late call do nothing.
    auto latch = std::make_unique<detail::UsageSheetLatch>();
    QPointer<detail::UsageSheetLatch> latchRef = latch.get();
    BottomSheet* sheet = BottomSheet::open(context, content, [latchRef] {
        if (latchRef)
            latchRef->finish();
    });
    sheet->setHeightShare(kSheetShare);
    auto doneSignal = qCoro(latch.get(), &detail::UsageSheetLatch::done);
    // Suspends here until the callback has called finish().
    co_await doneSignal;
}

} // namespace velk

#include "model_usage_views.moc"
