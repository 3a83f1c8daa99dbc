/*
 * Shows a chat's model usage records as a scrolling list with a total on top and one
 * custom-painted row per record. The model maps rows to records, newest first. layOutRecord()
 * turns a record and a width into boxes and wrapped lines, and both measuring and painting go
 * through it, so a row is drawn in the geometry its height came from. Heights are cached by width,
 * and a change of fonts or texts has to go through restyle(), which empties that cache. Clicks and
 * keys both end in open(), which hands the record to onOpen.
 */
#include "features/assistant/presentation/analysis_record_list.h"

#include "core/design/app_icons.h"
#include "core/design/app_typography.h"
#include "core/design/theme_context.h"
#include "core/localization/app_date_time_format.h"
#include "core/localization/localization.h"
#include "core/widgets/keyboard_navigation.h"
#include "core/widgets/safe_text.h"
#include "features/ai/presentation/model_identity.h"
#include "features/ai/presentation/model_usage_views.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace velk {

namespace analysis_record_list_style {
// Lies at the top of a row: part of the row's height, but left out of its highlight and focus
// ring.
constexpr int kRowGap = 4;
constexpr int kRowPadding = 8;
constexpr int kRowRadius = 12;
constexpr int kLineGap = 2;
constexpr int kIdentityIcon = ModelIdentity::iconSize;
constexpr int kIdentityGap = 12;
constexpr int kIdentityLineGap = 2;
constexpr int kMetaIcon = AiMetadataLabel::kIconSize;
constexpr int kMetaIconGap = AiMetadataLabel::kGap;
constexpr int kMetaGapHorizontal = 12;
constexpr int kMetaGapVertical = 4;
} // namespace analysis_record_list_style

// ---------------------------------------------------------------- model

AnalysisRecordModel::AnalysisRecordModel(QObject* parent) : QAbstractListModel(parent) {}

void AnalysisRecordModel::setChat(ChatPointer chat, qsizetype records)
{
    // More records in the same chat are inserted instead of resetting the model, so the view keeps
    // its state and the cached heights. Growing from 3 to 5 records inserts rows 1 and 2. A
    // different chat or a count that has not grown takes the reset below.
    if (chat == m_chat && records > m_records) {
        // Newest first: the new records go under the total, the newest on top.
        beginInsertRows({}, 1, int(records - m_records));
        // The count behind rowCount() must change between the begin and end calls, as Qt's model
        // contract demands.
        m_records = records;
        endInsertRows();
        return;
    }
    beginResetModel();
    m_chat = std::move(chat);
    m_records = records;
    endResetModel();
}

// Gives null for the total row, without a chat and for an index outside the chat's list, so
// callers must test the result. The pointer refers to an element of that list and should not be
// kept beyond the current use.
const ModelUsageRecord* AnalysisRecordModel::recordAt(int row) const
{
    const qsizetype index = recordIndexAt(row);
    if (!m_chat || row < 1 || index < 0 || index >= m_chat->usageRecords.size())
        return nullptr;
    return &m_chat->usageRecords.at(index);
}

int AnalysisRecordModel::rowCount(const QModelIndex& parent) const
{
    // The extra row is the total, which exists even for a chat without records: 3 records make 4
    // rows, none makes 1. Items of a flat list have no children, hence 0 for a valid parent.
    return parent.isValid() || !m_chat ? 0 : int(m_records) + 1;
}

QVariant AnalysisRecordModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    // The total is drawn by its own widget; the model supplies just its text, which also serves
    // accessibility.
    if (index.row() == 0)
        return role == Qt::DisplayRole || role == Qt::AccessibleTextRole
                   ? QVariant(l10n().modelUsageReported())
                   : QVariant();
    const ModelUsageRecord* record = recordAt(index.row());
    if (!record)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return record->model;
    case Qt::AccessibleDescriptionRole:
        // The same summary that is painted in the row, so a screen reader gets the same figures.
        return usageSummary(*record, l10n(), ModelUsageLocales::current());
    case RecordIndexRole:
        return recordIndexAt(index.row());
    default:
        return {};
    }
}

Qt::ItemFlags AnalysisRecordModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return index.row() == 0 ? Qt::ItemIsEnabled | Qt::ItemNeverHasChildren
                            : Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

// ---------------------------------------------------------------- layout

namespace {

// A text wrapped as the pane's labels wrap it: each paragraph runs in its own direction, breaking
// between words or, for one longer than the line, anywhere, and every line sits at the window's
// leading edge (an English line in an Arabic window too).
struct TextBlock {
    QStringList lines;
    // Runs parallel to `lines`: a paragraph's direction is repeated for each line it wraps into,
    // so both must be appended to together.
    std::vector<Qt::LayoutDirection> directions;
    // The side on which the lines sit. It is separate from the direction of their text.
    Qt::LayoutDirection placed = Qt::LeftToRight;
    QFont font;
    QColor colour;
    int advance = 0;
    // Filled in by the caller after wrapping, because its height depends on the number of lines.
    // Coordinates are relative to the row's top left corner.
    QRect box;

    int height() const { return int(lines.size()) * advance; }
};

TextBlock wrapText(const QString& text, const TextStyle& style, const QColor& fallback, int width,
                   Qt::LayoutDirection window, bool styledLineHeight)
{
    TextBlock block;
    block.placed = window;
    block.font = style.font();
    block.colour = style.color.isValid() ? style.color : fallback;
    const QFontMetricsF metrics(block.font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    qreal tallest = 0;
    QString plain = text;
    // The pair is replaced before the single carriage return; the other way round "\r\n" would
    // turn into two line feeds and add a blank line.
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString& paragraph : plain.split(QLatin1Char('\n'))) {
        const Qt::LayoutDirection direction = paragraphDirection(paragraph, window);
        option.setTextDirection(direction);
        QTextLayout layout(paragraph, block.font);
        layout.setTextOption(option);
        layout.setCacheEnabled(false);
        layout.beginLayout();
        bool any = false;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max(1, width));
            // Characters taken from a substitute font can be taller than the block's own font, so
            // the real line heights are collected too.
            tallest = std::max(tallest, line.ascent() + line.descent());
            QString piece = paragraph.mid(line.textStart(), line.textLength());
            // White space left at a break would push a right-aligned line away from its edge.
            while (!piece.isEmpty() && piece.back().isSpace())
                piece.chop(1);
            block.lines.append(piece);
            block.directions.push_back(direction);
            any = true;
        }
        layout.endLayout();
        // Every paragraph contributes at least one line, so blank lines in the text keep their
        // height.
        if (!any) {
            block.lines.append(QString());
            block.directions.push_back(direction);
        }
    }
    const int lineAdvance = styledLineHeight && style.height ? std::max(int(std::ceil(style.lineHeight())),
                                                                        int(std::ceil(metrics.height())))
                                                             : int(std::ceil(metrics.lineSpacing()));
    // One advance serves all lines of the block and is large enough for the tallest. With a styled
    // height of 20, a font height of 17 and a tallest line of 23, it is 23.
    block.advance = std::max(lineAdvance, int(std::ceil(tallest)));
    return block;
}

void paintBlock(QPainter& painter, const TextBlock& block)
{
    painter.setFont(block.font);
    painter.setPen(block.colour);
    for (qsizetype i = 0; i < block.lines.size(); ++i) {
        const Qt::LayoutDirection direction = block.directions[std::size_t(i)];
        const QRect line(block.box.left(), block.box.top() + int(i) * block.advance, block.box.width(),
                         block.advance);
        painter.setLayoutDirection(direction);
        // AlignAbsolute stops Qt from swapping left and right when the painter's direction is
        // right-to-left. An English line in an Arabic window is thus ordered left to right and
        // still sits at the right edge.
        const int align = (block.placed == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) |
                          Qt::AlignVCenter | Qt::TextSingleLine | Qt::AlignAbsolute;
        painter.drawText(line, align, block.lines.at(i));
    }
}

} // namespace

// The finished geometry of one record row, relative to the row's top left corner. It holds no
// reference to the record, only copied texts, boxes and styles.
struct AnalysisRecordList::Laid {
    int height = 0;
    QRect icon;
    std::optional<QString> iconName;
    std::vector<TextBlock> blocks;
    struct Meta {
        AppIcon icon;
        QRect iconBox;
        TextBlock text;
    };
    std::vector<Meta> metas;
};

AnalysisRecordList::Laid AnalysisRecordList::layOutRecord(const ModelUsageRecord& record, int width) const
{
    using namespace analysis_record_list_style;
    const AppTheme& theme = ThemeContext::of(this);
    const AppLocalizations texts = l10n();
    const QColor onSurface = theme.scheme.onSurface;
    const Qt::LayoutDirection pane = layoutDirection();
    // Mirrors a box horizontally for right-to-left panes, which is why the bounding height of 1
    // does not matter. In a row 300 wide, a box at 8 with width 24 moves to 300 - 8 - 24 = 268.
    const auto visual = [width](Qt::LayoutDirection direction, const QRect& logical) {
        return QStyle::visualRect(direction, QRect(0, 0, width, 1), logical);
    };
    Laid laid;
    // Padding comes off both sides: 300 leaves 284. The lower bound of 1 keeps very narrow views
    // from producing negative widths.
    const int inner = std::max(1, width - 2 * kRowPadding);
    int y = kRowGap + kRowPadding;

    // The identity: the icon at the leading edge and the names beside it, a Latin model name in an
    // Arabic window too (as the history's rows and the pane's heading).
    const Qt::LayoutDirection identity = pane;
    laid.iconName = ModelIdentity::iconNameFor(record.provider);
    laid.icon = visual(identity, QRect(kRowPadding, y, kIdentityIcon, kIdentityIcon));
    const int textLeft = kRowPadding + kIdentityIcon + kIdentityGap;
    const int textWidth = std::max(1, inner - kIdentityIcon - kIdentityGap);
    int lineTop = y;
    // Stacks one wrapped text under the previous one by moving lineTop down. The gap is added only
    // after the first line, and the box is made after wrapping, when the height is known.
    const auto identityLine = [&](const QString& text, const TextStyle& style) {
        if (lineTop > y)
            lineTop += kIdentityLineGap;
        TextBlock block = wrapText(text, style, onSurface, textWidth, identity, true);
        block.box = visual(identity, QRect(textLeft, lineTop, textWidth, block.height()));
        lineTop += block.height();
        laid.blocks.push_back(std::move(block));
    };
    identityLine(record.model, theme.text.titleSmall);
    identityLine(record.provider ? *record.provider : texts.modelUsageProviderUnknown(),
                 AppTypography::supportingText(theme));
    const QString separator = QStringLiteral(" · ");
    // Shown only when it adds something: the provider is unknown or differs from the upstream one.
    if (record.upstreamProvider && (!record.provider || *record.upstreamProvider != *record.provider))
        identityLine(texts.modelUsageUpstream() + separator + *record.upstreamProvider,
                     AppTypography::technicalText(theme));
    // Left out when the model that answered is the one that was asked for.
    if (record.requestedModel && *record.requestedModel != record.model)
        identityLine(texts.modelUsageRequestedModel() + separator + *record.requestedModel,
                     AppTypography::technicalText(theme));
    // The icon may be taller than the names beside it or the reverse; the lower edge of the two
    // decides where the summary starts.
    y = std::max(y + kIdentityIcon, lineTop) + kLineGap;

    // The token summary, wrapped as a label in the pane's direction.
    TextBlock summary = wrapText(usageSummary(record, texts, ModelUsageLocales::current()),
                                 AppTypography::supportingText(theme), onSurface, inner, pane, false);
    summary.box = visual(pane, QRect(kRowPadding, y, inner, summary.height()));
    y += summary.height() + kLineGap;
    laid.blocks.push_back(std::move(summary));

    // Status and time, flowing from the leading edge and wrapping as a whole.
    std::vector<std::pair<AppIcon, QString>> metas;
    switch (record.status) {
    case ModelUsageStatus::completed:
        metas.emplace_back(AppIcon::usageCompleted, texts.modelUsageCompleted());
        break;
    case ModelUsageStatus::failed:
        metas.emplace_back(AppIcon::error, texts.modelUsageFailed());
        break;
    case ModelUsageStatus::cancelled:
        metas.emplace_back(AppIcon::usageCancelled, texts.modelUsageCancelled());
        break;
    }
    metas.emplace_back(AppIcon::timeOfDay, AppDateTimeFormat::of(texts).timestamp(record.time.toDateTime()));
    const TextStyle technical = AppTypography::technicalText(theme);
    const QFontMetrics technicalMetrics(technical.font());
    const int metaHeight = std::max(kMetaIcon, technicalMetrics.height());
    int x = 0;
    int rowTop = y;
    for (const auto& [icon, text] : metas) {
        const int textRoom = std::max(1, inner - kMetaIcon - kMetaIconGap);
        // The advance is rounded to whole pixels; the spare pixel keeps wrapText() from breaking a
        // text that just fits.
        const int natural = technicalMetrics.horizontalAdvance(text) + 1;
        const int itemWidth = kMetaIcon + kMetaIconGap + std::min(natural, textRoom);
        // Testing x > 0 keeps an item that is too wide from leaving an empty row above it. With an
        // inner width of 200, a first item of 90 and the gap of 12 put x at 102; a second item of
        // 110 would reach 212 and moves to the next row.
        if (x > 0 && x + itemWidth > inner) {
            x = 0;
            rowTop += metaHeight + kMetaGapVertical;
        }
        Laid::Meta meta{
            icon, {}, wrapText(text, technical, onSurface, std::min(natural, textRoom), pane, false)};
        const int height = std::max(metaHeight, meta.text.height());
        meta.iconBox =
            visual(pane, QRect(kRowPadding + x, rowTop + (metaHeight - kMetaIcon) / 2, kMetaIcon, kMetaIcon));
        // A single line is centred against the icon. A text taller than the row gets an offset of
        // 0 and grows downwards only.
        meta.text.box =
            visual(pane, QRect(kRowPadding + x + kMetaIcon + kMetaIconGap,
                               rowTop + (metaHeight - std::min(metaHeight, meta.text.height())) / 2,
                               std::min(natural, textRoom), meta.text.height()));
        x += itemWidth + kMetaGapHorizontal;
        laid.metas.push_back(std::move(meta));
        // Extra lines of a wrapped text push rowTop down, so what follows clears them. With a row
        // height of 18 and a text of 36, rowTop moves by 18.
        if (height > metaHeight)
            rowTop += height - metaHeight;
    }
    // rowTop is the top of the last row of items, so its height is still to be added.
    y = rowTop + metaHeight + kRowPadding;
    laid.height = y;
    return laid;
}

int AnalysisRecordList::rowHeight(int row) const
{
    return rowHeightAt(row, viewport()->width());
}

int AnalysisRecordList::rowHeightAt(int row, int width) const
{
    if (row == 0) {
        // Until the owner supplies the total's widget, its row takes no space.
        if (!m_total)
            return 0;
        return m_total->hasHeightForWidth() ? m_total->heightForWidth(width) : m_total->sizeHint().height();
    }
    const ModelUsageRecord* record = m_model->recordAt(row);
    if (!record)
        return 0;
    // Heights for the last two widths: with and without the scroll bar.
    if (width != m_heightsWidth) {
        // Swapping first keeps both caches usable: if the width is the other remembered one, its
        // heights are back at once. Otherwise the older set is now in front and is cleared. Asking
        // for 300, 288 and 300 again measures nothing anew the third time.
        std::swap(m_heights, m_otherHeights);
        std::swap(m_heightsWidth, m_otherWidth);
        if (width != m_heightsWidth) {
            m_heights.clear();
            m_heightsWidth = width;
        }
    }
    // Keyed by the record's index and not by its row, because new records shift the rows of older
    // ones while their indexes stay.
    const qsizetype key = m_model->recordIndexAt(row);
    if (const auto found = m_heights.constFind(key); found != m_heights.cend())
        return *found;
    // Counts real layouts; answers from the cache do not raise it.
    ++m_measured;
    const int height = layOutRecord(*record, width).height;
    m_heights.insert(key, height);
    return height;
}

void AnalysisRecordList::paintRecord(QPainter& painter, const ModelUsageRecord& record, const QRect& box,
                                     bool lit, bool ring) const
{
    using namespace analysis_record_list_style;
    const AppTheme& theme = ThemeContext::of(this);
    // Laid out again for painting, as only heights are cached. The width must be the one that was
    // measured, or the content would not fit the row.
    const Laid laid = layOutRecord(record, box.width());
    painter.save();
    // The boxes in Laid start at 0, 0, so the painter is moved to the row instead. The save and
    // restore around this keep the shift from reaching the next row.
    painter.translate(box.topLeft());
    painter.setRenderHint(QPainter::Antialiasing);
    if (lit) {
        // The row under the pointer or holding the keyboard.
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.scheme.surfaceContainerHigh);
        painter.drawRoundedRect(QRectF(0, kRowGap, box.width(), laid.height - kRowGap), kRowRadius,
                                kRowRadius);
    }
    const qreal ratio = devicePixelRatioF();
    QPointer<const AnalysisRecordList> self(this);
    // The callback holds a QPointer, so a call that comes after the list is destroyed does
    // nothing.
    const QImage image =
        ModelIdentity::imageFor(laid.iconName, const_cast<AnalysisRecordList*>(this), [self] {
            if (self)
                const_cast<AnalysisRecordList*>(self.data())->viewport()->update();
        });
    if (!image.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(laid.icon), image);
    } else {
        // The substitute symbol takes the same box, so a row keeps its layout whether or not an
        // image is there.
        painter.drawPixmap(
            laid.icon, AppIcons::pixmap(AppIcon::modelService, kIdentityIcon, theme.scheme.primary, ratio));
    }
    for (const TextBlock& block : laid.blocks)
        paintBlock(painter, block);
    const QColor metaIcon =
        theme.scheme.onSurfaceVariant.isValid() ? theme.scheme.onSurfaceVariant : theme.scheme.onSurface;
    for (const Laid::Meta& meta : laid.metas) {
        painter.drawPixmap(meta.iconBox, AppIcons::pixmap(meta.icon, kMetaIcon, metaIcon, ratio));
        paintBlock(painter, meta.text);
    }
    if (ring) {
        // Where the keyboard is, drawn as every focused control's ring.
        painter.setPen(QPen(theme.scheme.onSurface, 2));
        painter.setBrush(Qt::NoBrush);
        // The pen is 2 wide and reaches 1 to either side of its path; the inset of 1 keeps the
        // ring inside the highlight's outline.
        painter.drawRoundedRect(QRectF(1, kRowGap + 1, box.width() - 2, laid.height - kRowGap - 2),
                                kRowRadius, kRowRadius);
    }
    painter.restore();
}

// ---------------------------------------------------------------- view

class AnalysisRecordList::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(AnalysisRecordList* list) : QStyledItemDelegate(list), m_list(list) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        // The viewport's width is used here and for the cached heights, so both change together
        // when a scroll bar appears.
        return {m_list->viewport()->width(), m_list->rowHeight(index.row())};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const ModelUsageRecord* record = m_list->m_model->recordAt(index.row());
        // Row 0 has no record; its index widget draws itself.
        if (!record)
            return;
        // The item's focus state counts only while the list itself has focus, so the highlight
        // goes away when the focus moves elsewhere.
        const bool lit = (option.state & QStyle::State_MouseOver) ||
                         ((option.state & QStyle::State_HasFocus) && m_list->hasFocus());
        // A row clicked with the mouse is lit but gets no ring, because m_keyboardFocus is off
        // then.
        const bool ring = m_list->hasFocus() && m_list->m_keyboardFocus && index == m_list->currentIndex();
        m_list->paintRecord(*painter, *record, option.rect, lit, ring);
    }

private:
    AnalysisRecordList* m_list;
};

AnalysisRecordList::AnalysisRecordList(QWidget* parent)
    : QListView(parent), m_model(new AnalysisRecordModel(this))
{
    setObjectName(QStringLiteral("assistantAnalysisPane.records"));
    setModel(m_model);
    setItemDelegate(new Delegate(this));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(false);
    // A long chat's records are measured a few a turn, not all in the turn that shows them.
    setLayoutMode(QListView::Batched);
    // Works with the batched mode set above: the number of items laid out before control returns
    // to the event loop.
    setBatchSize(kBatch);
    setResizeMode(QListView::Adjust);
    setSpacing(0);
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    connect(this, &QAbstractItemView::clicked, this, &AnalysisRecordList::open);
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        // After a reset the record indexes may belong to another chat, so heights cached under
        // them must go.
        restyle();
        updateGeometry();
    });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] {
        // New rows change the height the list asks for only when that height follows the rows.
        if (m_followsRows)
            updateGeometry();
    });
}

void AnalysisRecordList::setHeightFollowsRows(bool follows)
{
    m_followsRows = follows;
    updateGeometry();
}

bool AnalysisRecordList::hasHeightForWidth() const
{
    return m_followsRows || QListView::hasHeightForWidth();
}

int AnalysisRecordList::heightForWidth(int width) const
{
    if (!m_followsRows)
        return QListView::heightForWidth(width);
    // The first rows only: a sheet is never taller than its window, and a long chat's far rows
    // are measured as they scroll into view.
    const int inner = std::max(1, width - 2 * frameWidth());
    int height = 2 * frameWidth();
    const int rows = std::min(m_model->rowCount(), kFollowedRows + 1);
    // The limit of kFollowedRows + 1 counts the total as well. The loop also stops once
    // kFollowedHeight is reached, so the last row added may take the sum beyond it.
    for (int row = 0; row < rows && height < kFollowedHeight; ++row)
        height += rowHeightAt(row, inner);
    return height;
}

QSize AnalysisRecordList::sizeHint() const
{
    const QSize hint = QListView::sizeHint();
    if (!m_followsRows)
        return hint;
    // Before its first layout the list may have no width yet; the base class's hint then stands in
    // for it.
    return {hint.width(), heightForWidth(width() > 0 ? width() : hint.width())};
}

void AnalysisRecordList::setTotalRow(QWidget* row)
{
    m_total = row;
    // Without rows there is no index to attach the widget to, so it is merely remembered. To have
    // it placed, call this once the chat is set. setIndexWidget() passes ownership of the widget
    // to the view.
    if (m_model->rowCount() > 0)
        setIndexWidget(m_model->index(0), row);
}

void AnalysisRecordList::restyle()
{
    m_heights.clear();
    m_otherHeights.clear();
    // No view has a width of -1, so the next query finds neither cache valid and measures again.
    m_heightsWidth = -1;
    m_otherWidth = -1;
    // The layout is put off to the event loop, so several calls in one turn cost one layout.
    scheduleDelayedItemsLayout();
    viewport()->update();
}

void AnalysisRecordList::open(const QModelIndex& index)
{
    const ModelUsageRecord* record = index.isValid() ? m_model->recordAt(index.row()) : nullptr;
    // The total row and an invalid index have no record, and onOpen may be unset; in these cases
    // nothing happens.
    if (record && onOpen)
        onOpen(*record);
}

void AnalysisRecordList::keyPressEvent(QKeyEvent* event)
{
    // Any key press marks the keyboard as in use, so the ring appears even after the list got its
    // focus by mouse.
    if (!m_keyboardFocus) {
        m_keyboardFocus = true;
        viewport()->update();
    }
    const bool opens = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                       (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier);
    // Handled before the base class sees the key. Space together with a modifier is not taken as
    // opening and goes on to the base class.
    if (opens && currentIndex().isValid() && currentIndex().row() > 0) {
        open(currentIndex());
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
    // The total is no stop for the keyboard.
    if (currentIndex().row() == 0 && m_model->rowCount() > 1)
        setCurrentIndex(m_model->index(1));
}

void AnalysisRecordList::focusInEvent(QFocusEvent* event)
{
    // When the whole window becomes active again, the ring stays as it was, since that event does
    // not tell whether keys or mouse are in use.
    if (event->reason() != Qt::ActiveWindowFocusReason)
        m_keyboardFocus = KeyboardNavigation::focusFromKeys(event->reason());
    QListView::focusInEvent(event);
    // Tab lands on the first record (the total is no stop), so Return opens it at once.
    if ((!currentIndex().isValid() || currentIndex().row() == 0) && m_model->rowCount() > 1)
        setCurrentIndex(m_model->index(1));
    viewport()->update();
}

void AnalysisRecordList::focusOutEvent(QFocusEvent* event)
{
    QListView::focusOutEvent(event);
    // Highlight and ring both depend on hasFocus(), so the current row has to be repainted without
    // them.
    viewport()->update();
}

void AnalysisRecordList::mousePressEvent(QMouseEvent* event)
{
    // Cleared before the base class handles the press, so the row that becomes current is not
    // drawn with a ring.
    m_keyboardFocus = false;
    QListView::mousePressEvent(event);
    viewport()->update();
}

void AnalysisRecordList::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    // Rows are as wide as the view: a new width lays them out again.
    scheduleDelayedItemsLayout();
}

bool AnalysisRecordList::viewportEvent(QEvent* event)
{
    // The row that was lit under the pointer needs a repaint to lose its highlight once the
    // pointer has left.
    if (event->type() == QEvent::Leave || event->type() == QEvent::HoverLeave)
        viewport()->update();
    return QListView::viewportEvent(event);
}

} // namespace velk
