/*
 * Shows the checklist as one list view as tall as all its rows, so the page around it scrolls and
 * painting covers just the exposed rows. The model holds the items and their reminder lines and
 * names each change to the view. Painting, hit tests and size hints share one table of row tops,
 * which layOutRows() fills from measured or guessed text heights; a width of -1 marks it stale.
 * Guesses are replaced when rows are about to show, and in timed slices after the first paint.
 * Clicks and keys emit signals; rows change when setItems() brings a new list.
 */
#include "features/toolbox/presentation/checklist/checklist_list.h"

#include "core/design/app_icons.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/localization/qt_translations.h"
#include "core/widgets/app_dropdown.h"
#include "core/widgets/keyboard_navigation.h"
#include "core/widgets/safe_text.h"
#include "features/toolbox/application/clock/clock_services.h"
#include "features/toolbox/presentation/shared/overflow_icon.h"

#include <QAbstractScrollArea>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringView>
#include <QStyledItemDelegate>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace velk {

namespace checklist_list_style {
constexpr int gap = 8;
// Space between a text and its reminder line, and also the padding above and below a row's
// content.
constexpr int lineGap = 2;
constexpr int divider = 1;
// The area that takes the click; the smaller box is drawn in its middle.
constexpr int doneArea = 24;
constexpr int doneBox = 18;
constexpr int doneBorder = 2;
constexpr int doneRadius = 2;
// Also the least height a row's content gets, so the button fits into a one-line row.
constexpr int menuButton = 40;
constexpr int menuIcon = 20;
constexpr int focusRadius = 8;
} // namespace checklist_list_style

namespace {

// Line breaks inside an item stay line breaks in its row.
QString checklistDisplayText(const QString& text)
{
    QString shown = text;
    // The pair has to go first: replaced one by one, its two characters would give two separators
    // and an empty line between "a" and "b" in "a\r\nb". QTextLayout breaks lines at this
    // separator and not at a newline character.
    shown.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    shown.replace(u'\n', QChar::LineSeparator);
    shown.replace(u'\r', QChar::LineSeparator);
    return shown;
}

QString checklistReminderLineOf(const ChecklistItem& item)
{
    // An empty result makes the row shorter, as no reminder line is laid out for it. The text
    // depends on the language and the 24-hour setting as well as on the item, which is why the
    // view sets its items again when either changes.
    if (!item.reminder || !item.reminder->enabled || item.done)
        return {};
    const QTimeZone zone = ClockServices::current().clock->localZone();
    return checklistReminderTime(Localization::instance().locale().toUnderscoreName(),
                                 PlatformAppearance::instance().use24HourFormat(), item.reminder->dueAt,
                                 zone);
}

// Lays a row's text out at `width`: words wrap, and a word longer than the row breaks anywhere.
void checklistLayOutText(QTextLayout& layout, int width, Qt::LayoutDirection direction = Qt::LeftToRight)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(direction);
    option.setAlignment(Qt::AlignLeft);
    layout.setTextOption(option);
    layout.setCacheEnabled(false);
    layout.beginLayout();
    qreal y = 0;
    // QTextLayout does not stack lines by itself: each one is placed under the last, or all of
    // them would be drawn at the top. createLine() gives an invalid line once the text is used up.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
}

// Row sizes come from the view, which measures every row once per width.
class ChecklistRowDelegate : public QStyledItemDelegate {
public:
    explicit ChecklistRowDelegate(ChecklistListView* view) : QStyledItemDelegate(view), m_view(view) {}

    // Takes the height as laid out, guess or not. Qt may ask for the size of every row, and
    // measuring here would cost the full text layout that the guesses put off.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        return {m_view->viewport()->width(), m_view->laidOutRowHeight(index.row())};
    }

private:
    ChecklistListView* m_view;
};

} // namespace

// ---------------------------------------------------------------- model

ChecklistModel::ChecklistModel(QObject* parent) : QAbstractListModel(parent) {}

// Replaces the list and tells the view as little as possible, by comparing ids from the front and
// then from the back. One run of added or removed rows is sent as an insert or a remove, and
// changed contents under the same ids as dataChanged.
void ChecklistModel::setItems(const QList<ChecklistItem>& given)
{
    // The view passes the model's own items back in, so the given list has to be read to its end
    // before m_items is assigned.
    QList<ChecklistItem> items;
    QSet<QString> seen;
    for (const ChecklistItem& item : given) {
        if (seen.contains(item.id))
            continue; // a duplicated id shows once
        seen.insert(item.id);
        items.append(item);
    }
    // Kept index for index beside the items and built once here, so painting and measuring just
    // read them.
    QList<QString> lines;
    lines.reserve(items.size());
    for (const ChecklistItem& item : items)
        lines.append(checklistReminderLineOf(item));

    const auto sameIds = [](const QList<ChecklistItem>& a, qsizetype from, const QList<ChecklistItem>& b,
                            qsizetype bFrom, qsizetype count) {
        for (qsizetype i = 0; i < count; ++i)
            if (a.at(from + i).id != b.at(bFrom + i).id)
                return false;
        return true;
    };
    // Qt lists share their data until one is written to, so keeping the old state for the
    // comparison below copies no items.
    const QList<ChecklistItem> old = m_items;
    const QList<QString> oldLines = m_reminderLines;
    const qsizetype oldCount = old.size();
    const qsizetype newCount = items.size();
    // Rows that stay keep their place (and the view its current row); one run of rows added or
    // removed is told as such, anything else as a new list.
    qsizetype prefix = 0;
    while (prefix < oldCount && prefix < newCount && old.at(prefix).id == items.at(prefix).id)
        ++prefix;
    // What is left of the shorter list after the common start must match the ends of both lists.
    // From A B C to A B X C the prefix is 2 and the suffix min(3, 4) - 2 = 1; C matches C, so the
    // new rows run from 2 to 2 + 4 - 3 - 1 = 2.
    const qsizetype suffix = std::min(oldCount, newCount) - prefix;
    const bool tailKept = sameIds(old, oldCount - suffix, items, newCount - suffix, suffix);
    if (newCount > oldCount && tailKept) {
        // Items and lines change together between the begin and end calls, since the view may ask
        // for data as soon as the end signal is sent.
        beginInsertRows({}, int(prefix), int(prefix + newCount - oldCount - 1));
        m_items = items;
        m_reminderLines = lines;
        endInsertRows();
    } else if (newCount < oldCount && tailKept) {
        // From A B C D to A D the prefix is 1 and the suffix 1, so the rows from 1 to 1 + 4 - 2 -
        // 1 = 2 are removed.
        beginRemoveRows({}, int(prefix), int(prefix + oldCount - newCount - 1));
        m_items = items;
        m_reminderLines = lines;
        endRemoveRows();
    } else if (newCount != oldCount || prefix != newCount) {
        // Reached by a new order, by ids exchanged at the same count, or by rows added and removed
        // in separate places. The early return skips dataChanged, as a reset already makes the
        // view read everything anew.
        beginResetModel();
        m_items = items;
        m_reminderLines = lines;
        endResetModel();
        return;
    } else {
        // Same ids in the same order: no row comes or goes, so the loop over the prefix below
        // covers the entire list.
        m_items = items;
        m_reminderLines = lines;
    }
    // Rows that stayed: tell the ones whose contents changed.
    const auto changed = [&](qsizetype was, qsizetype now) {
        // Old and new row numbers are passed apart because the tail shifts when rows are added or
        // removed. The line is compared too, since a new language changes it while the item stays
        // equal.
        if (!(old.at(was) == items.at(now)) || oldLines.at(was) != lines.at(now))
            emit dataChanged(index(int(now)), index(int(now)));
    };
    for (qsizetype i = 0; i < prefix; ++i)
        changed(i, i);
    for (qsizetype i = 0; i < suffix; ++i)
        changed(oldCount - suffix + i, newCount - suffix + i);
}

// Ids are unique after setItems(), so the first match is the one row; -1 means that the id is not
// listed.
int ChecklistModel::rowOf(const QString& id) const
{
    for (qsizetype i = 0; i < m_items.size(); ++i)
        if (m_items.at(i).id == id)
            return int(i);
    return -1;
}

QString ChecklistModel::reminderLine(int row) const
{
    return row >= 0 && row < m_reminderLines.size() ? m_reminderLines.at(row) : QString();
}

int ChecklistModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: Qt asks for the children of a row with a valid parent, and there are none.
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant ChecklistModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const ChecklistItem& item = m_items.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole:
        return role == Qt::ToolTipRole ? QVariant() : QVariant(item.text);
    case Qt::AccessibleDescriptionRole:
    case ReminderLineRole:
        return m_reminderLines.at(index.row());
    case Qt::CheckStateRole:
        return item.done ? Qt::Checked : Qt::Unchecked;
    case IdRole:
        return item.id;
    default:
        return {};
    }
}

// Takes check-state edits and refuses the rest. The edit becomes a request, and the result is
// false because nothing in the model has changed at this point.
bool ChecklistModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole || index.row() >= m_items.size())
        return false;
    // The controller holds the checklist; the row follows when it reports the change.
    emit doneRequested(m_items.at(index.row()).id, value.toInt() == Qt::Checked);
    return false;
}

Qt::ItemFlags ChecklistModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren;
}

// ---------------------------------------------------------------- view

ChecklistListView::ChecklistListView(QWidget* parent) : QListView(parent), m_model(new ChecklistModel(this))
{
    setObjectName(QStringLiteral("checklist.list"));
    setModel(m_model);
    setItemDelegate(new ChecklistRowDelegate(this));
    setFrameShape(QFrame::NoFrame);
    // The view has the height of its content, so scroll bars of its own would only take width from
    // the text.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Rows are not selected; the current index alone says where the keyboard is.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setAutoScroll(false);
    // Tab leaves the list for the next control; the arrows move between rows.
    setTabKeyNavigation(false);
    setUniformItemSizes(false);
    setResizeMode(QListView::Adjust);
    setLayoutMode(QListView::SinglePass);
    setSpacing(0);
    // mouseMoveEvent() picks the cursor by the part under it, so moves must arrive while no button
    // is held.
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Without this flag a layout does not ask heightForWidth(), and the list would not grow when
    // narrower text wraps.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));

    m_menu = new QMenu(this);
    m_edit = m_menu->addAction(QString());
    m_setReminder = m_menu->addAction(QString());
    m_delete = m_menu->addAction(QString());
    connect(m_edit, &QAction::triggered, this, [this] { chooseAction(ChecklistAction::edit); });
    connect(m_setReminder, &QAction::triggered, this, [this] { chooseAction(ChecklistAction::reminder); });
    connect(m_delete, &QAction::triggered, this, [this] { chooseAction(ChecklistAction::deleteItem); });

    m_measureTimer = new QTimer(this);
    m_measureTimer->setSingleShot(true);
    // An interval of zero fires when the event loop has worked through what is waiting, so
    // measuring yields to input and painting.
    m_measureTimer->setInterval(0);
    connect(m_measureTimer, &QTimer::timeout, this, &ChecklistListView::measureMoreRows);
    connect(m_model, &ChecklistModel::doneRequested, this, &ChecklistListView::doneToggled);
    const auto changed = [this] {
        // Makes the row tops stale but keeps m_textHeights: those are stored by text, so after an
        // added item only the new text needs measuring.
        m_rowsWidth = -1;
        updateGeometry();
        viewport()->update();
    };
    connect(m_model, &QAbstractItemModel::rowsInserted, this, changed);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(m_model, &QAbstractItemModel::modelReset, this, changed);
    connect(m_model, &QAbstractItemModel::dataChanged, this, changed);
    bindRetranslate(this, [this] { retranslate(); });
    onThemeChanged(this, [this] { restyle(); });
    connect(&PlatformAppearance::instance(), &PlatformAppearance::changed, this, [this] {
        // The due lines follow the 24-hour setting.
        setItems(m_model->items());
    });
}

void ChecklistListView::setItems(const QList<ChecklistItem>& items)
{
    // A model reset clears the current index, so the row is remembered by id and looked up
    // afterwards. If the item is gone, no row is made current.
    const QString current =
        currentIndex().isValid() ? currentIndex().data(ChecklistModel::IdRole).toString() : QString();
    m_model->setItems(items);
    if (!current.isEmpty() && !currentIndex().isValid()) {
        const int row = m_model->rowOf(current);
        if (row >= 0)
            setCurrentIndex(m_model->index(row));
    }
}

void ChecklistListView::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    m_textFont = theme.text.bodyLarge.font();
    m_reminderFont = theme.text.bodySmall.font();
    m_textColour = theme.scheme.onSurface;
    m_mutedColour = theme.scheme.onSurfaceVariant;
    m_reminderColour = theme.scheme.primary;
    m_primary = theme.scheme.primary;
    m_onPrimary = theme.scheme.onPrimary;
    m_divider = theme.scheme.outlineVariant;
    m_moreIcon = overflowIcon(m_mutedColour);
    // A layout guesses every row not measured yet, at each width it tries: the font's figures are
    // read once here rather than for each row.
    const QFontMetricsF textMetrics(m_textFont);
    m_textLineHeight = int(std::ceil(textMetrics.height()));
    // The guess in textHeight() divides by this, so a font that reports no average width must not
    // give zero.
    m_averageAdvance = std::max<qreal>(1.0, textMetrics.averageCharWidth());
    m_reminderLineHeight = int(std::ceil(QFontMetricsF(m_reminderFont).height()));
    forgetHeights();
}

void ChecklistListView::retranslate()
{
    m_edit->setText(escapeMnemonic(l10n().personalEditItem()));
    m_setReminder->setText(escapeMnemonic(l10n().checklistReminder()));
    m_delete->setText(escapeMnemonic(l10n().personalDelete()));
    setAccessibleName(l10n().checklistTool());
    // Due lines are worded in the language shown.
    setItems(m_model->items());
}

// Goes further than the handler for model changes: heights measured with the old font are dropped
// as well, for all widths.
void ChecklistListView::forgetHeights()
{
    m_textHeights.clear();
    m_rowsWidth = -1;
    updateGeometry();
    viewport()->update();
}

void ChecklistListView::changeEvent(QEvent* event)
{
    QListView::changeEvent(event);
    // Mirroring moves the parts of a row but leaves the text width alone, so the heights hold and
    // a repaint is enough.
    if (event->type() == QEvent::LayoutDirectionChange)
        viewport()->update();
}

int ChecklistListView::textWidthFor(int width) const
{
    namespace style = checklist_list_style;
    // The two gaps stand on either side of the text: a 400px row leaves 400 - 24 - 40 - 16 = 320.
    // The floor of 1 keeps the width positive when the view is narrower than its fixed parts.
    return qMax(1, width - style::doneArea - style::menuButton - 2 * style::gap);
}

// Gives a height from the cache, from a real layout or, if exact is false, from a guess, and
// reports through measured whether it can be relied on. Guesses are not stored, so a later exact
// call still measures the text.
int ChecklistListView::textHeight(const QString& text, int textWidth, bool exact, bool* measured) const
{
    // A layout asks at a few widths in turn (with and without a scroll bar, the old width): each
    // keeps its measures, the least recently asked giving way.
    qsizetype at = -1;
    for (qsizetype i = 0; i < m_textHeights.size(); ++i)
        if (m_textHeights.at(i).first == textWidth)
            at = i;
    if (at < 0) {
        if (m_textHeights.size() == kMeasuredWidths)
            m_textHeights.removeFirst();
        m_textHeights.append(qMakePair(textWidth, QHash<QString, int>()));
    } else if (at + 1 != m_textHeights.size()) {
        m_textHeights.append(m_textHeights.takeAt(at));
    }
    // By now the asked width is the last entry, whether it was just added or moved there. The key
    // is the text as written, so items with equal texts share one measurement.
    QHash<QString, int>& heights = m_textHeights.last().second;
    if (measured)
        *measured = true;
    if (const auto found = heights.constFind(text); found != heights.cend())
        return *found;
    if (!exact) {
        if (measured)
            *measured = false;
        // Lines by length at the font's average advance, each written line break counted.
        const qreal perLine = std::max<qreal>(1.0, textWidth / m_averageAdvance);
        qsizetype lines = 0;
        qsizetype start = 0;
        for (;;) {
            const qsizetype end = text.indexOf(u'\n', start);
            const qsizetype length = (end < 0 ? text.size() : end) - start;
            // With 320px and an average advance of 8, perLine is 40: a part of 90 characters
            // counts as ceil(2.25) = 3 lines, and an empty part between two breaks still counts as
            // 1.
            lines += std::max<qsizetype>(1, qsizetype(std::ceil(length / perLine)));
            if (end < 0)
                break;
            start = end + 1;
        }
        // The cap comes before the conversion to int, so an enormous text cannot overflow the
        // product; its real height follows once it is measured.
        return m_textLineHeight * int(std::min<qsizetype>(lines, 1000));
    }
    const QFontMetricsF metrics(m_textFont);
    const QString shown = checklistDisplayText(text);
    int height = 0;
    // Most items are one short line: measuring the advance is enough to know.
    if (!shown.contains(QChar::LineSeparator) && metrics.horizontalAdvance(shown) <= textWidth) {
        height = int(std::ceil(metrics.height()));
    } else {
        QTextLayout layout(shown, m_textFont);
        checklistLayOutText(layout, textWidth);
        height = int(std::ceil(layout.boundingRect().height()));
    }
    // Only exact heights get here, which is what lets measuredRowCount() count rows by looking
    // into the cache.
    heights.insert(text, height);
    return height;
}

int ChecklistListView::rowHeightFor(int row, int textWidth, bool exact, bool* measured) const
{
    namespace style = checklist_list_style;
    const ChecklistItem& item = m_model->items().at(row);
    int content = textHeight(item.text, textWidth, exact, measured);
    if (!m_model->reminderLine(row).isEmpty())
        content += style::lineGap + m_reminderLineHeight;
    const int divider = row > 0 ? style::divider : 0;
    // A second row with a 24px text and a 16px reminder has a content of 24 + 2 + 16 = 42 and
    // comes to 1 + 4 + 42 = 47, before the minimum is applied. geometryOf() takes the same divider
    // and padding off again, so the two must stay in step.
    return qMax(kMinimumRowHeight, divider + 2 * style::lineGap + qMax(content, style::menuButton));
}

// Fills m_rowTops with one entry more than there are rows: row r reaches from entry r to entry r +
// 1, and the last entry is the total height. Rows of 48, 69 and 48 give 0, 48, 117, 165. It is
// const because size hints need it, and what it writes are caches.
void ChecklistListView::layOutRows(int width) const
{
    // Width and row count decide whether the table still holds. A change that leaves both alone,
    // such as an edited text, has to set m_rowsWidth to -1 first.
    if (m_rowsWidth == width && m_rowTops.size() == m_model->rowCount() + 1)
        return;
    const int textWidth = textWidthFor(width);
    const int count = m_model->rowCount();
    m_rowTops.resize(count + 1);
    int y = 0;
    // At the shown width the rows that can show are measured now, and those the slices reached;
    // the rest keep a guess (or what was measured before). A layout trying other widths gets
    // guesses and what was measured there.
    const bool shown = width == viewport()->width();
    const QPair<int, int> visible = shown ? visibleRange() : QPair<int, int>(0, -1);
    if (shown && m_measureWidth != width) {
        // The slices start again at a new width.
        m_measureWidth = width;
        m_measureUntil = 0;
    }
    // The row count itself means that no guessed row was found.
    int firstGuessed = count;
    for (int row = 0; row < count; ++row) {
        m_rowTops[row] = y;
        bool measured = true;
        // The cheap height comes first, because the row's position and guessed size decide whether
        // it is in sight and worth measuring.
        int height = rowHeightFor(row, textWidth, false, &measured);
        // Rows the page shows (by their guess) and those the slices reached are measured now.
        if (!measured && shown &&
            ((y < visible.second && y + height > visible.first) || row < m_measureUntil))
            height = rowHeightFor(row, textWidth, true, &measured);
        y += height;
        if (!measured && firstGuessed == count)
            firstGuessed = row;
    }
    m_rowTops[count] = y;
    m_rowsWidth = width;
    // The place where measureMoreRows() begins its next slice.
    m_firstGuessed = firstGuessed;
    m_rowsGuessed = firstGuessed < count;
}

// Gives the part of the list that can be in sight, as a top and an exclusive bottom in the list's
// own coordinates.
QPair<int, int> ChecklistListView::visibleRange() const
{
    // The page that scrolls the list shows its view's height of it at most; without one, the
    // window's.
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(up);
        // A scroll area counts only if the list lies inside its content; mapFrom() below also
        // relies on the view being an ancestor.
        if (!area || !area->widget() || !area->widget()->isAncestorOf(this))
            continue;
        const QWidget* view = area->viewport();
        // With the list scrolled 300px past the top of a 600px view this is 300 and the range is
        // 300 to 900. A list that starts 100px down the view gives -100, and the range becomes 0
        // to 500.
        const int top = mapFrom(view, QPoint(0, 0)).y();
        return {std::max(0, top), std::max(0, top + view->height())};
    }
    return {0, window()->height()};
}

int ChecklistListView::visibleBottom() const
{
    return visibleRange().second;
}

// Counts the rows whose text has an exact height at the shown width. Rows with equal texts all
// count, since they share the cached height.
int ChecklistListView::measuredRowCount() const
{
    const int width = viewport()->width();
    layOutRows(width);
    const int textWidth = textWidthFor(width);
    for (const auto& [measuredWidth, heights] : m_textHeights) {
        if (measuredWidth != textWidth)
            continue;
        int count = 0;
        for (const ChecklistItem& item : m_model->items())
            count += heights.contains(item.text) ? 1 : 0;
        return count;
    }
    return 0;
}

// Measures one slice and starts the timer again while guesses remain. The slice begins at the
// first guessed row, so rows that painting has measured in the meantime are not counted against
// it.
void ChecklistListView::measureMoreRows()
{
    // Rows measured before come from the cache; the slice measures the next few.
    layOutRows(viewport()->width());
    if (!m_rowsGuessed)
        return;
    ++m_slices;
    const QList<int> before = m_rowTops;
    // layOutRows() measures guessed rows below this limit; the stale mark set next forces it to
    // run although width and count are unchanged.
    m_measureUntil = m_firstGuessed + kRowsPerSlice;
    m_rowsWidth = -1;
    layOutRows(viewport()->width());
    // Where the guesses were right nothing moves, and the page is spared another layout.
    if (m_rowTops != before) {
        updateGeometry();
        viewport()->update();
    }
    // One slice a turn: input and paint come between them.
    if (m_rowsGuessed)
        m_measureTimer->start();
}

// Measures the given rows and returns true if the table had to be rebuilt, in which case row tops
// read earlier no longer hold. layOutRows() must have run before, since the text width is taken
// from m_rowsWidth.
bool ChecklistListView::measureRows(int from, int to) const
{
    if (!m_rowsGuessed)
        return false;
    const int textWidth = textWidthFor(m_rowsWidth);
    bool changed = false;
    // The comparison stands before "|| changed" on purpose: the other way round, the first
    // difference would short-circuit the rest and leave those rows unmeasured.
    for (int row = std::max(0, from); row <= to && row < m_model->rowCount(); ++row)
        changed = rowHeightFor(row, textWidth, true) != m_rowTops.at(row + 1) - m_rowTops.at(row) || changed;
    if (changed) {
        const int width = m_rowsWidth;
        // The exact heights are in the cache now, so laying out again at the same width picks them
        // up in place of the guesses.
        m_rowsWidth = -1;
        layOutRows(width);
        // The page places the list again at its new height.
        const_cast<ChecklistListView*>(this)->updateGeometry();
    }
    return changed;
}

// Layouts call this with trial widths, and each one refills the shared table. Methods that work on
// the shown rows therefore call layOutRows() with the viewport's width before they read it.
int ChecklistListView::heightForWidth(int width) const
{
    layOutRows(width);
    return m_rowTops.constLast();
}

QSize ChecklistListView::sizeHint() const
{
    // Before the widget has been given a size, width() is just Qt's default, so the hint is worked
    // out for 400px.
    const int width = testAttribute(Qt::WA_Resized) ? this->width() : 400;
    return {width, heightForWidth(width)};
}

QSize ChecklistListView::minimumSizeHint() const
{
    return {0, 0};
}

// Measures the row first where needed, so the result is exact; laidOutRowHeight() reads the same
// table but may return a guess.
int ChecklistListView::rowHeight(int row) const
{
    layOutRows(viewport()->width());
    measureRows(row, row);
    if (row < 0 || row + 1 >= m_rowTops.size())
        return 0;
    return m_rowTops.at(row + 1) - m_rowTops.at(row);
}

int ChecklistListView::laidOutRowHeight(int row) const
{
    layOutRows(viewport()->width());
    if (row < 0 || row + 1 >= m_rowTops.size())
        return 0;
    return m_rowTops.at(row + 1) - m_rowTops.at(row);
}

int ChecklistListView::rowAt(int y) const
{
    layOutRows(viewport()->width());
    // An empty list has the single entry 0, and a point at or below the total height belongs to no
    // row.
    if (m_rowTops.size() < 2 || y < 0 || y >= m_rowTops.constLast())
        return -1;
    // Finds the first top beyond y; the row before it holds the point. With tops 0, 48, 117, 165,
    // a y of 47 gives row 0 and a y of 48 gives row 1.
    const auto after = std::upper_bound(m_rowTops.cbegin(), m_rowTops.cend(), y);
    return int(after - m_rowTops.cbegin()) - 1;
}

// Works out where a row's parts lie, first from left to right and then mirrored for right-to-left
// layouts. Painting and hit tests both use it, so a click lands on what is drawn. A row out of
// range gives an untouched default box.
ChecklistListView::RowGeometry ChecklistListView::geometryOf(int row) const
{
    namespace style = checklist_list_style;
    layOutRows(viewport()->width());
    // Comes before any top is read, because it may rebuild the table.
    measureRows(row, row);
    RowGeometry box;
    if (row < 0 || row + 1 >= m_rowTops.size())
        return box;
    const int width = viewport()->width();
    // The divider belongs to the row's full rectangle but not to the space in which the content is
    // centred.
    const int top = m_rowTops.at(row) + (row > 0 ? style::divider : 0);
    const int bottom = m_rowTops.at(row + 1);
    box.row = QRect(0, m_rowTops.at(row), width, bottom - m_rowTops.at(row));
    const QRect inner(0, top + style::lineGap, width, bottom - top - 2 * style::lineGap);
    const auto visual = [this, width](const QRect& logical) {
        // Mirrors along x only, so the height of the bounding rectangle does not matter: in a
        // 400px view the menu button moves from x 360 to x 0.
        return QStyle::visualRect(layoutDirection(), QRect(0, 0, width, 1), logical);
    };
    const int centre = inner.center().y();
    box.doneBox = visual(QRect(0, centre - style::doneArea / 2, style::doneArea, style::doneArea));
    box.menuButton = visual(QRect(width - style::menuButton, centre - style::menuButton / 2,
                                  style::menuButton, style::menuButton));
    const int textWidth = textWidthFor(width);
    const int textHeight = this->textHeight(m_model->items().at(row).text, textWidth);
    const bool hasLine = !m_model->reminderLine(row).isEmpty();
    const int lineHeight = hasLine ? m_reminderLineHeight : 0;
    const int content = textHeight + (hasLine ? style::lineGap + lineHeight : 0);
    // Text and reminder are centred as one block: a 24px text in a 40px inner height starts 8px
    // down.
    const int textTop = inner.top() + (inner.height() - content) / 2;
    const int textLeft = style::doneArea + style::gap;
    box.text = visual(QRect(textLeft, textTop, textWidth, textHeight));
    if (hasLine)
        box.reminder = visual(QRect(textLeft, textTop + textHeight + style::lineGap, textWidth, lineHeight));
    return box;
}

// The geometry is in viewport coordinates. This and the two methods below move it into the list's
// own, from which revealRow() and openMenu() go on to place things.
QRect ChecklistListView::rowRect(int row) const
{
    return geometryOf(row).row.translated(viewport()->pos());
}

QRect ChecklistListView::doneBoxRect(int row) const
{
    return geometryOf(row).doneBox.translated(viewport()->pos());
}

QRect ChecklistListView::menuButtonRect(int row) const
{
    return geometryOf(row).menuButton.translated(viewport()->pos());
}

int ChecklistListView::textLineCount(int row) const
{
    if (row < 0 || row >= m_model->rowCount())
        return 0;
    // Laid out afresh, since the cache keeps heights and no line counts.
    QTextLayout layout(checklistDisplayText(m_model->items().at(row).text), m_textFont);
    checklistLayOutText(layout, textWidthFor(viewport()->width()));
    return layout.lineCount();
}

void ChecklistListView::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    // Asks for a new layout only if the new width needs another height than the one given; asking
    // on each resize could keep layout and resize triggering each other.
    if (heightForWidth(width()) != height())
        updateGeometry();
}

void ChecklistListView::paintEvent(QPaintEvent* event)
{
    // Only the rows the exposed part of the page shows: the rest costs nothing.
    QPainter painter(viewport());
    const QRect exposed = event->rect();
    // The lookup also lays the rows out if they are stale, so m_rowsGuessed is up to date for the
    // test below.
    int row = rowAt(qMax(0, exposed.top()));
    // The rows out of sight are measured once the list is up, a slice a turn.
    if (m_rowsGuessed && !m_measureTimer->isActive())
        m_measureTimer->start();
    if (row < 0)
        return;
    // A guessed row is measured before it shows; the page places the list again after.
    if (measureRows(row, std::max(row, rowAt(exposed.bottom()) + 1))) {
        // Measuring has moved the row tops, so the first exposed row has to be found again.
        row = rowAt(qMax(0, exposed.top()));
        if (row < 0)
            return;
    }
    // The top is read from the table on each pass, as geometryOf() may measure a row and shift the
    // ones after it.
    for (; row < m_model->rowCount() && m_rowTops.at(row) <= exposed.bottom(); ++row)
        paintRow(painter, row, geometryOf(row));
}

void ChecklistListView::paintRow(QPainter& painter, int row, const RowGeometry& box) const
{
    namespace style = checklist_list_style;
    const ChecklistItem& item = m_model->items().at(row);
    painter.save();
    if (row > 0)
        painter.fillRect(QRect(box.row.left(), box.row.top(), box.row.width(), style::divider), m_divider);

    // The done box, drawn as the theme draws tick boxes.
    painter.setRenderHint(QPainter::Antialiasing);
    // The 18px box is centred in the 24px click area, 3px in from each side.
    const QRectF tick(QRectF(box.doneBox).center() - QPointF(style::doneBox / 2.0, style::doneBox / 2.0),
                      QSizeF(style::doneBox, style::doneBox));
    // A pen draws half its width to either side of the path, so the path moves in by 1px to keep
    // the 2px border within the box.
    const QRectF inset = tick.adjusted(style::doneBorder / 2.0, style::doneBorder / 2.0,
                                       -style::doneBorder / 2.0, -style::doneBorder / 2.0);
    if (item.done) {
        painter.setPen(QPen(m_primary, style::doneBorder));
        painter.setBrush(m_primary);
        painter.drawRoundedRect(inset, style::doneRadius, style::doneRadius);
        AppIcons::paint(painter, tick.adjusted(1, 1, -1, -1), AppIcon::check, m_onPrimary);
    } else {
        painter.setPen(QPen(m_mutedColour, style::doneBorder));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(inset, style::doneRadius, style::doneRadius);
    }

    // The text, struck through once done; plain text whatever it holds.
    QFont font = m_textFont;
    // Strike-out draws a line over the glyphs and leaves their widths alone, so the height
    // measured with the plain font still holds.
    font.setStrikeOut(item.done);
    QTextLayout layout(checklistDisplayText(item.text), font);
    checklistLayOutText(layout, box.text.width(), layoutDirection());
    painter.setPen(m_textColour);
    layout.draw(&painter, box.text.topLeft());

    const QString line = m_model->reminderLine(row);
    if (!line.isEmpty()) {
        painter.setFont(m_reminderFont);
        painter.setPen(m_reminderColour);
        const Qt::Alignment align = Qt::AlignVCenter | Qt::AlignLeading;
        // The row reserves a single line for the reminder, so a longer one is cut with an ellipsis
        // and does not wrap.
        painter.drawText(box.reminder, int(align) | Qt::TextSingleLine,
                         QFontMetrics(m_reminderFont).elidedText(line, Qt::ElideRight, box.reminder.width()));
    }

    m_moreIcon.paint(&painter,
                     QRect(box.menuButton.center() - QPoint(style::menuIcon / 2, style::menuIcon / 2),
                           QSize(style::menuIcon, style::menuIcon)));

    // Where the keyboard is: the current row while the list holds the focus from the keyboard.
    if (showsRowRing() && currentIndex().row() == row) {
        painter.setPen(QPen(m_textColour, 2));
        painter.setBrush(Qt::NoBrush);
        // The 2px pen needs 1px of room inside the row; rows after the first leave one more at the
        // top, so the ring clears the divider.
        painter.drawRoundedRect(QRectF(box.row).adjusted(1, row > 0 ? 2 : 1, -1, -1), style::focusRadius,
                                style::focusRadius);
    }
    painter.restore();
}

// Takes a point in viewport coordinates, as mouse events give it, and writes the row in any case,
// -1 for none. The box and the button lie within the row, so they are tested before the row itself
// is the answer.
ChecklistListView::Part ChecklistListView::partAt(const QPoint& point, int* row) const
{
    *row = rowAt(point.y());
    if (*row < 0)
        return Part::none;
    const RowGeometry box = geometryOf(*row);
    if (box.doneBox.contains(point))
        return Part::doneBox;
    if (box.menuButton.contains(point))
        return Part::menuButton;
    return Part::row;
}

// Only remembers the part and row under the press; the action waits for a release on the same
// spot, so dragging away cancels it.
void ChecklistListView::mousePressEvent(QMouseEvent* event)
{
    m_pressedPart = Part::none;
    m_pressedRow = -1;
    if (event->button() != Qt::LeftButton) {
        // Passed on to the parent, so other mouse buttons stay available to the page.
        event->ignore();
        return;
    }
    m_pressedPart = partAt(event->position().toPoint(), &m_pressedRow);
    if (m_pressedRow >= 0) {
        // Cleared by hand, because a list that already has the focus gets no focusInEvent() that
        // would do it.
        m_keyboardFocus = false;
        setFocus(Qt::MouseFocusReason);
        setCurrentIndex(m_model->index(m_pressedRow));
    }
    event->accept();
}

void ChecklistListView::mouseReleaseEvent(QMouseEvent* event)
{
    int row = -1;
    const Part part = partAt(event->position().toPoint(), &row);
    const bool same =
        event->button() == Qt::LeftButton && part == m_pressedPart && row == m_pressedRow && row >= 0;
    // Forgotten before the early return, so one press answers to one release at most.
    m_pressedPart = Part::none;
    m_pressedRow = -1;
    event->accept();
    if (!same)
        return;
    switch (part) {
    case Part::doneBox:
        toggle(row);
        break;
    case Part::menuButton:
        openMenu(row);
        break;
    case Part::row:
        edit(row);
        break;
    case Part::none:
        break;
    }
}

// Qt sends this event in place of the second press, so without forwarding it the second release
// would find nothing to match.
void ChecklistListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A second click is a click again: it ticks the box back, as a tick box does.
    mousePressEvent(event);
}

void ChecklistListView::mouseMoveEvent(QMouseEvent* event)
{
    int row = -1;
    const Part part = partAt(event->position().toPoint(), &row);
    viewport()->setCursor(part == Part::row ? Qt::PointingHandCursor : Qt::ArrowCursor);
    event->accept();
}

void ChecklistListView::keyPressEvent(QKeyEvent* event)
{
    // The first key after mouse use brings the ring back, even if the key itself does nothing
    // here.
    if (!m_keyboardFocus) {
        m_keyboardFocus = true;
        viewport()->update();
    }
    // Without a current row this is -1, and the key then falls through to QListView, which also
    // handles the arrows.
    const int row = currentIndex().row();
    const bool menuKey = event->key() == Qt::Key_Menu ||
                         (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    if (row >= 0 && event->modifiers() == Qt::NoModifier &&
        (event->key() == Qt::Key_Space || event->key() == Qt::Key_Select)) {
        toggle(row);
    } else if (row >= 0 && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        edit(row);
    } else if (row >= 0 && menuKey) {
        openMenu(row);
    } else {
        QListView::keyPressEvent(event);
        return;
    }
    event->accept();
}

QModelIndex ChecklistListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    if (action != MovePageUp && action != MovePageDown)
        return QListView::moveCursor(action, modifiers);
    // The list is as tall as all its rows, so its own page was the whole list: a page is what the
    // page around it shows.
    const int count = m_model->rowCount();
    if (count == 0)
        return {};
    // An invalid index has row -1, which the clamp turns into the first row.
    const int row = std::clamp(currentIndex().row(), 0, count - 1);
    const QPair<int, int> visible = visibleRange();
    const QRect box = rowRect(row);
    // One row less than the visible height, so some context stays in sight: 600px shown and a 48px
    // row give a page of 552. A row taller than the view moves on by its own height.
    const int page = std::max(visible.second - visible.first - box.height(), box.height());
    const int y = action == MovePageDown ? box.top() + page : box.top() - page;
    int target = rowAt(std::clamp(y, 0, std::max(0, height() - 1)));
    // rowAt() finds nothing if the list is taller than its rows, so the move ends at the last or
    // first row.
    if (target < 0)
        target = action == MovePageDown ? count - 1 : 0;
    // Always at least one row on, as the arrows would go.
    if (target == row)
        target = std::clamp(action == MovePageDown ? row + 1 : row - 1, 0, count - 1);
    return m_model->index(target);
}

void ChecklistListView::wheelEvent(QWheelEvent* event)
{
    // Every row is always in the list's own view: the turn scrolls the page.
    event->ignore();
}

void ChecklistListView::focusInEvent(QFocusEvent* event)
{
    // Coming back to the window is neither a click nor a Tab, so the ring stays as it was before.
    if (event->reason() != Qt::ActiveWindowFocusReason)
        m_keyboardFocus = KeyboardNavigation::focusFromKeys(event->reason());
    QListView::focusInEvent(event);
    // Gives the keys a row to act on when the list is first entered.
    if (!currentIndex().isValid() && m_model->rowCount() > 0)
        setCurrentIndex(m_model->index(0));
    viewport()->update();
}

// Repaints because the ring moves with the current row. The page is scrolled only while the list
// has the focus, so restoring the current row in setItems() does not pull the page away from
// someone working elsewhere.
void ChecklistListView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QListView::currentChanged(current, previous);
    viewport()->update();
    if (current.isValid() && hasFocus())
        revealRow(current.row());
}

// Replaces QListView's scrolling of its own viewport, which has nothing hidden to scroll to.
void ChecklistListView::scrollTo(const QModelIndex& index, ScrollHint)
{
    if (index.isValid() && hasFocus())
        revealRow(index.row());
}

void ChecklistListView::scrollContentsBy(int, int)
{
    // Every row is laid out where it is painted; nothing to move.
}

void ChecklistListView::revealRow(int row)
{
    // The list is as tall as its rows: the page around it scrolls the row into view.
    const QRect box = rowRect(row);
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(up);
        if (!area || !area->widget())
            continue;
        const QPoint centre = mapTo(area->widget(), box.center());
        // The margin reaches from the row's centre to its edge and 8px beyond: a 48px row asks for
        // 24 + 8 = 32 above and below, so the full row shows with a little air.
        area->ensureVisible(centre.x(), centre.y(), 0, box.height() / 2 + checklist_list_style::gap);
        return;
    }
}

// Sends the opposite of the state shown and leaves the model alone; the box changes when the new
// list arrives.
void ChecklistListView::toggle(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const ChecklistItem& item = m_model->items().at(row);
    emit doneToggled(item.id, !item.done);
}

void ChecklistListView::edit(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    emit actionChosen(m_model->items().at(row), ChecklistAction::edit);
}

// Leaves out the reminder for a done item, as openMenu() does and in line with done rows showing
// no reminder line. A row out of range still gets edit and delete.
QList<ChecklistAction> ChecklistListView::menuActions(int row) const
{
    QList<ChecklistAction> actions{ChecklistAction::edit};
    if (row >= 0 && row < m_model->rowCount() && !m_model->items().at(row).done)
        actions.append(ChecklistAction::reminder);
    actions.append(ChecklistAction::deleteItem);
    return actions;
}

void ChecklistListView::openMenu(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    // The item is copied, not its row number: popup() returns at once and the list may change
    // while the menu is open, yet the choice must apply to the item it was opened for.
    m_menuItem = m_model->items().at(row);
    m_setReminder->setVisible(!m_menuItem->done);
    const QRect button = menuButtonRect(row);
    // Inside the window: above the row's button when there is no room under it, and drawn back from
    // the window's end, which a menu from the button's start edge ran past.
    m_menu->popup(appMenuGeometry(this, m_menu->sizeHint(), button).topLeft());
}

QAction* ChecklistListView::action(ChecklistAction action) const
{
    switch (action) {
    case ChecklistAction::edit:
        return m_edit;
    case ChecklistAction::reminder:
        return m_setReminder;
    case ChecklistAction::deleteItem:
        return m_delete;
    }
    return nullptr;
}

// Does nothing unless a menu was opened before. The item is moved to a local copy and cleared
// first, so one opening leads to one action and a slot that opens the menu again starts from a
// clear state.
void ChecklistListView::chooseAction(ChecklistAction action)
{
    if (!m_menuItem)
        return;
    const ChecklistItem item = *m_menuItem;
    m_menuItem.reset();
    emit actionChosen(item, action);
}

} // namespace velk
