#include "features/assistant/presentation/conversation_entries.h"

#include "core/design/app_button_styles.h"
#include "core/design/app_icons.h"
#include "core/design/theme_context.h"
#include "core/localization/app_date_time_format.h"
#include "core/localization/bidi_isolate.h"
#include "core/localization/localization.h"
#include "core/widgets/long_text_view.h"
#include "core/widgets/safe_text.h"
#include "core/widgets/scroll_into_view.h"
#include "features/ai/presentation/assistant_markdown.h"
#include "features/ai/presentation/model_usage_format.h"
#include "features/ai/presentation/model_usage_views.h"
#include "features/assistant/application/assistant_workspace_state.h"
#include "features/assistant/presentation/assistant_message.h"
#include "features/assistant/presentation/assistant_progress.h"
#include "features/assistant/presentation/assistant_response_body.h"
#include "features/assistant/presentation/attachment_preview.h"
#include "features/assistant/presentation/entry_height_estimate.h"
#include "features/assistant/presentation/passage_words.h"
#include "features/assistant/presentation/proposal_card.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QStringView>
#include <QTimeZone>

#include <algorithm>
#include <iterator>
#include <optional>
#include <set>
#include <utility>

namespace velk {

namespace conversation_entries_style {
constexpr int kUsageIcon = 16;
} // namespace conversation_entries_style

bool hasUsage(const AssistantReply& reply)
{
    return !reply.usage.model.isEmpty();
}

QPushButton* replyUsageButton(const ModelUsageRecord& record, std::function<void()> onPressed,
                              QWidget* parent)
{
    const AppTheme& theme = ThemeContext::instance().theme();
    const QString label = record.total ? formatTokenTotal(ModelUsageLocales::current().ui, *record.total)
                                       : usageSummary(record);
    // One unit in its own order: in an Arabic window "33 Tokens" would otherwise read "Tokens 33".
    auto* button = new QPushButton(escapeMnemonic(isolatedUnit(label)), parent);
    button->setObjectName(QStringLiteral("replyUsage"));
    AppButtonStyles::setKind(button, ButtonKind::text);
    button->setIcon(AppIcons::icon(AppIcon::chatAnalysis, theme.scheme.primary));
    button->setIconSize(
        QSize(conversation_entries_style::kUsageIcon, conversation_entries_style::kUsageIcon));
    button->setToolTip(plainToolTip(l10n().modelUsageDetails()));
    button->setMinimumHeight(48);
    QObject::connect(button, &QPushButton::clicked, button, [onPressed = std::move(onPressed)] {
        if (onPressed)
            onPressed();
    });
    return button;
}

// One shown entry (or the live reply, which has no message) and where it sits.
namespace {

// The long text an entry's view shows: a finished reply's Markdown, else its plain text.
LongTextView* entryText(QWidget* content)
{
    auto* message = qobject_cast<AssistantMessage*>(content);
    if (!message)
        return nullptr;
    if (message->body() && message->body()->markdown())
        return message->body()->markdown();
    return message->textView();
}

} // namespace

struct ConversationEntries::Item {
    const void* key = nullptr;
    MessagePointer message;
    bool showsTime = false;
    bool expandedTime = false;
    int height = 0;
    // The width `height` was measured at; -1 while it is an estimate.
    int measuredWidth = -1;
    int top = 0;
};

// A height measured for an entry; the weak pointer tells a reused address from the entry.
struct ConversationEntries::Measure {
    std::weak_ptr<const Message> message;
    int width = -1;
    int height = 0;
    bool showsTime = false;
    bool expandedTime = false;
};

ConversationEntries::ConversationEntries(AssistantWorkspaceState* state, ConversationEntryServices services,
                                         QWidget* parent)
    : QScrollArea(parent), m_state(state), m_services(std::move(services))
{
    setObjectName(QStringLiteral("conversationEntries"));
    setFrameShape(QFrame::NoFrame);
    // The rows are placed by hand: a layout over every entry is what made long chats slow.
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    m_content = new QWidget(this);
    m_content->setAutoFillBackground(false);
    setWidget(m_content);
    // A row's size hint changing (text streaming in, a reasoning opened) lands here.
    m_content->installEventFilter(this);

    // While the content grows or shrinks: a view at the end follows the end, one at the very top
    // stays there, and any other keeps the entries it shows where they are (a reply streaming
    // below, or entries measured above, do not move what is being read).
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int maximum) {
        const bool placing = std::exchange(m_placing, true);
        const std::optional<int> anchored = m_distance > 0 ? anchoredValue() : std::nullopt;
        if (anchored && !m_atTop)
            scrollKeepingPlace(verticalScrollBar(), *anchored);
        else
            verticalScrollBar()->setValue(m_atTop ? 0 : std::max(0, maximum - m_distance));
        // Read again: setting the value lays out, which may have moved the range since.
        const int now = verticalScrollBar()->maximum();
        const std::optional<int> owed = anchored && !m_atTop ? anchoredValue() : std::nullopt;
        if (owed && *owed > now) {
            // The range fell short of the entry read (a long entry's estimate at a new width, its
            // text measured later): the view sits at the end only until the heights settle, and
            // keeps its anchor rather than following the end.
            m_distance = std::max(1, m_distance);
        } else {
            m_distance = m_atTop ? now : now - verticalScrollBar()->value();
        }
        m_placing = placing;
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (!m_placing) {
            m_distance = verticalScrollBar()->maximum() - value;
            m_atTop = value == 0 && m_distance > 0;
            rememberAnchor();
        }
        relayout();
    });
    // The reader moved on: a passage owed from before is no longer what is read.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this] { m_textPlace.reset(); });
    m_marginTimer.setSingleShot(true);
    m_marginTimer.setInterval(0);
    connect(&m_marginTimer, &QTimer::timeout, this, [this] {
        // A later turn: the finished reply may now be built in its stand-in's place.
        m_standInHeld = false;
        m_marginBudget = 1;
        relayout();
        m_marginBudget = 0;
    });
    connect(state, &AssistantWorkspaceState::changed, this, [this] { refresh(); });
    bindRetranslate(this, [this] {
        // Every text may change its height: the built rows are made again in the new language,
        // and the passage read is shown again at the top once its entry is written anew.
        if (m_anchor && m_distance > 0 && !m_atTop)
            takeTextPlace(m_standIn && m_standInFor == m_anchor ? m_standIn : m_built.value(m_anchor),
                          m_anchor);
        for (const Item& item : m_items)
            dropRow(item.key);
        dropStandIn();
        m_heights.clear();
        for (Item& item : m_items)
            item.measuredWidth = -1;
        refresh();
    });
    refresh();
}

ConversationEntries::~ConversationEntries() = default;

int ConversationEntries::distanceFromBottom() const
{
    return verticalScrollBar()->maximum() - verticalScrollBar()->value();
}

void ConversationEntries::setBottomInset(int inset)
{
    if (inset == m_bottomInset)
        return;
    m_bottomInset = inset;
    relayout();
}

void ConversationEntries::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    relayout();
}

void ConversationEntries::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    relayout();
}

bool ConversationEntries::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_content && event->type() == QEvent::LayoutRequest) {
        // Only built rows can have changed; they are measured again.
        for (auto it = m_built.cbegin(); it != m_built.cend(); ++it) {
            if (Item* item = itemOf(it.key()))
                item->measuredWidth = -1;
        }
        relayout();
        return true;
    }
    return QScrollArea::eventFilter(watched, event);
}

int ConversationEntries::columnWidth() const
{
    const int inset = std::max((viewport()->width() - kMaxColumn) / 2, int(kMinInset));
    return std::max(0, viewport()->width() - 2 * inset);
}

QList<QWidget*> ConversationEntries::rows() const
{
    QList<QWidget*> rows;
    for (const void* key : builtInOrder())
        rows.append(m_built.value(key));
    return rows;
}

int ConversationEntries::entryCount() const
{
    return int(m_items.size());
}

QWidget* ConversationEntries::rowOf(const MessagePointer& message) const
{
    return m_built.value(message.get());
}

AssistantMessage* ConversationEntries::messageOf(const MessagePointer& message) const
{
    EntryRow* row = m_built.value(message.get());
    return row ? qobject_cast<AssistantMessage*>(row->content()) : nullptr;
}

QPushButton* ConversationEntries::timeButtonOf(const MessagePointer& message) const
{
    EntryRow* row = m_built.value(message.get());
    return row && !row->timeButton()->isHidden() ? row->timeButton() : nullptr;
}

AssistantMessage* ConversationEntries::liveReply() const
{
    return m_live.data();
}

void ConversationEntries::refresh()
{
    if (!m_state)
        return;
    const ChatPointer chat = m_state->currentChat();
    // A chat switch: remember where the old chat was, return to where the new one was.
    const bool switched = m_shownChat.lock() != chat;
    if (switched) {
        if (const ChatPointer old = m_shownChat.lock())
            m_distances.insert(old.get(), m_distance);
        m_distance = m_distances.value(chat.get(), 0);
        m_atTop = false;
        m_anchor = nullptr;
        m_textPlace.reset();
        m_shownChat = chat;
    }
    PendingReply* pending = chat == m_state->sendingChat() ? m_state->pendingReply() : nullptr;
    // The send's entries are in the chat and it is ending: the question is listed once, and the
    // live reply gives way to the answer.
    if (pending && chat->messages.size() >= 2 &&
        chat->messages[chat->messages.size() - 2] == pending->message())
        pending = nullptr;

    // Asked once: the system zone reads the zone file's link on every call.
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const bool sameZone = zone.id() == m_zoneId;
    m_zoneId = zone.id();
    // The entries that lead the chat as before (all of them when a send only appended) keep
    // what was worked out for them; only their expanded time is read again. A long chat's
    // refresh then costs what changed rather than a pass over every entry's time.
    qsizetype kept = 0;
    if (sameZone) {
        const qsizetype limit = std::min(qsizetype(m_items.size()), chat->messages.size());
        while (kept < limit && m_items[std::size_t(kept)].message == chat->messages[kept])
            ++kept;
    }
    const std::set<MessagePointer>& expanded = m_state->expandedTimestamps();
    for (qsizetype i = 0; i < kept; ++i) {
        Item& item = m_items[std::size_t(i)];
        const bool expandedTime = item.showsTime && expanded.count(item.message) > 0;
        if (expandedTime != item.expandedTime) {
            item.expandedTime = expandedTime;
            item.measuredWidth = -1;
            if (EntryRow* row = m_built.value(item.key))
                showTime(row, item);
        }
    }

    // The rest as they are now, each keeping what is known of its height. Only data is touched
    // per entry here; widgets only for the entries that changed.
    QHash<const void*, qsizetype> before;
    before.reserve(qsizetype(m_items.size()) - kept);
    for (qsizetype i = kept; i < qsizetype(m_items.size()); ++i)
        before.insert(m_items[std::size_t(i)].key, i);
    std::vector<Item> items;
    items.reserve(std::size_t(chat->messages.size() - kept) + 2);
    std::optional<QDateTime> previous;
    if (kept > 0)
        previous = chat->messages[kept - 1]->time.toDateTime();
    std::optional<EntryHeightEstimate> estimate;
    const auto add = [&](const MessagePointer& message) {
        Item item;
        item.key = message.get();
        item.message = message;
        const std::optional<QDateTime> time = message->time.toDateTime();
        item.showsTime = AppDateTimeFormat::showsMessageTime(*time, previous, zone);
        item.expandedTime = item.showsTime && expanded.count(message) > 0;
        previous = time;
        if (const auto found = before.constFind(item.key); found != before.cend()) {
            const Item& old = m_items[std::size_t(*found)];
            item.height = old.height;
            item.measuredWidth = old.measuredWidth;
            if (old.showsTime != item.showsTime || old.expandedTime != item.expandedTime) {
                item.measuredWidth = -1;
                if (EntryRow* row = m_built.value(item.key))
                    showTime(row, item);
            }
        } else if (const auto measured = m_heights.constFind(item.key);
                   measured != m_heights.cend() && measured->message.lock() == message) {
            item.height = measured->height;
            item.measuredWidth =
                measured->showsTime == item.showsTime && measured->expandedTime == item.expandedTime
                    ? measured->width
                    : -1;
        } else {
            if (!estimate)
                estimate.emplace(QFontMetrics(ThemeContext::of(this).text.bodyLarge.font()));
            item.height = estimate->of(item.message.get(), item.showsTime, m_estimateWidth);
        }
        items.push_back(std::move(item));
    };
    for (qsizetype i = kept; i < chat->messages.size(); ++i)
        add(chat->messages[i]);
    if (pending) {
        add(pending->message());
        Item live;
        live.key = pending;
        const auto found = before.constFind(live.key);
        live.height = found != before.cend() ? m_items[std::size_t(*found)].height : 0;
        items.push_back(std::move(live));
    }

    // The user's own new message (a send, or one added without sending) comes into view wherever
    // the reader was; the view then follows the end, so its reply follows too.
    if (!switched && std::any_of(items.cbegin(), items.cend(), [&before](const Item& item) {
            return item.message && !item.message->reply && !item.message->recommendedTool &&
                   !before.contains(item.key);
        })) {
        m_distance = 0;
        m_atTop = false;
        m_anchor = nullptr;
        m_textPlace.reset();
    }

    // Rows are dropped only from the part that changed: the kept entries keep theirs.
    QSet<const void*> stays;
    stays.reserve(qsizetype(items.size()));
    for (const Item& item : items)
        stays.insert(item.key);
    // The live reply's row stands in for the answer that replaces it until the answer's row is
    // built on the next turn; the turn that ends the send builds no row.
    const Item* answer = items.empty() ? nullptr : &items.back();
    for (const auto& [key, index] : before.asKeyValueRange()) {
        Q_UNUSED(index);
        if (stays.contains(key))
            continue;
        EntryRow* row = m_built.value(key);
        if (row && m_live && row->content() == m_live.data() && !m_standIn && answer && answer->message &&
            answer->message->reply && !m_built.contains(answer->key)) {
            m_standIn = m_built.take(key);
            m_standInFor = answer->key;
            m_standInHeld = true;
            // A reader inside the reply keeps the passage read: first where it is (the answer
            // takes the stand-in's place and height), then in the answer's own text once written.
            if (m_anchor == key) {
                m_anchor = answer->key;
                takeTextPlace(m_standIn, answer->key);
            }
            continue;
        }
        dropRow(key);
    }
    for (const auto& [key, index] : before.asKeyValueRange()) {
        Q_UNUSED(index);
        m_indexOf.remove(key);
    }
    m_items.resize(std::size_t(kept));
    std::move(items.begin(), items.end(), std::back_inserter(m_items));
    for (std::size_t i = std::size_t(kept); i < m_items.size(); ++i)
        m_indexOf.insert(m_items[i].key, i);
    followPendingReply();
    relayout();
}

void ConversationEntries::showTime(EntryRow* row, const Item& item)
{
    std::optional<QDateTime> time;
    if (item.showsTime && item.message)
        time = item.message->time.toDateTime();
    row->showTime(time, item.expandedTime);
}

void ConversationEntries::remember(const Item& item)
{
    if (!item.message || item.measuredWidth < 0)
        return;
    // Entries gone from every chat leave the cache now and then.
    if (m_heights.size() > 2 * qsizetype(m_items.size()) + 256) {
        for (auto it = m_heights.begin(); it != m_heights.end();)
            it = it->message.expired() ? m_heights.erase(it) : std::next(it);
    }
    m_heights.insert(
        item.key, Measure{item.message, item.measuredWidth, item.height, item.showsTime, item.expandedTime});
}

ConversationEntries::Item* ConversationEntries::itemOf(const void* key)
{
    const auto found = m_indexOf.constFind(key);
    return found == m_indexOf.cend() ? nullptr : &m_items[*found];
}

const ConversationEntries::Item* ConversationEntries::itemOf(const void* key) const
{
    const auto found = m_indexOf.constFind(key);
    return found == m_indexOf.cend() ? nullptr : &m_items[*found];
}

QList<const void*> ConversationEntries::builtInOrder() const
{
    QList<std::pair<std::size_t, const void*>> order;
    order.reserve(m_built.size());
    for (auto it = m_built.cbegin(); it != m_built.cend(); ++it) {
        if (const auto found = m_indexOf.constFind(it.key()); found != m_indexOf.cend())
            order.append({*found, it.key()});
    }
    std::sort(order.begin(), order.end());
    QList<const void*> keys;
    keys.reserve(order.size());
    for (const auto& [index, key] : order)
        keys.append(key);
    return keys;
}

void ConversationEntries::dropRow(const void* key)
{
    EntryRow* row = m_built.take(key);
    if (!row)
        return;
    const Item* found = itemOf(key);
    if (found && found->message) {
        if (auto* message = qobject_cast<AssistantMessage*>(row->content());
            message && message->progress() && message->progress()->expanded())
            m_openReasoning.insert(key, found->message);
        else
            m_openReasoning.remove(key);
    }
    // Hiding the focus would pass it on to the next entry and scroll there; the list keeps it.
    if (row->isAncestorOf(QApplication::focusWidget()))
        setFocus(Qt::OtherFocusReason);
    // Later: the row may be dropped from inside one of its own buttons.
    row->hide();
    row->deleteLater();
}

void ConversationEntries::dropStandIn()
{
    EntryRow* row = std::exchange(m_standIn, nullptr);
    m_standInFor = nullptr;
    m_standInHeld = false;
    if (!row)
        return;
    if (row->isAncestorOf(QApplication::focusWidget()))
        setFocus(Qt::OtherFocusReason);
    row->hide();
    row->deleteLater();
}

void ConversationEntries::relayout()
{
    if (m_relayingOut) {
        m_again = true;
        return;
    }
    m_relayingOut = true;
    m_rowBudget = 1;
    bool madeRows = false;
    // Measuring built rows changes heights and so the scroll range; a few rounds settle it.
    for (int round = 0; round < 4; ++round) {
        m_again = false;
        madeRows = placeItems() || madeRows;
        if (!m_again)
            break;
    }
    m_relayingOut = false;
    if (madeRows)
        orderFocus();
    // A view placed away from the end (a chat opened where it was left) keeps what it shows from
    // here on.
    if (!m_anchor && m_distance > 0 && !m_atTop)
        rememberAnchor();
}

void ConversationEntries::rememberAnchor()
{
    const int viewTop = verticalScrollBar()->value() - m_offset;
    // A text showing a passage again scrolls the view itself, by heights its entry has yet to
    // take: the view stays anchored in that entry, however far into it.
    if (m_textPlace && m_textPlace->shown) {
        if (const Item* held = itemOf(m_textPlace->key)) {
            m_anchor = held->key;
            m_anchorOffset = viewTop - held->top;
            return;
        }
    }
    m_anchor = nullptr;
    const auto found = std::upper_bound(m_items.begin(), m_items.end(), viewTop,
                                        [](int y, const Item& item) { return y < item.top + item.height; });
    if (found == m_items.end())
        return;
    m_anchor = found->key;
    m_anchorOffset = viewTop - found->top;
}

void ConversationEntries::takeTextPlace(EntryRow* row, const void* to)
{
    m_textPlace.reset();
    LongTextView* text = row ? entryText(row->content()) : nullptr;
    int onScreen = 0;
    std::optional<LongTextView::Spot> top =
        text && text->isVisible() ? text->spotAtPageTop(&onScreen) : std::nullopt;
    if (!top)
        return;
    qsizetype skipped = 0;
    const QString words = passageWords(text->textFrom(*top, 400), &skipped);
    // The line the words start on (past empty lines and marks) is the one to show where it was.
    if (skipped > 0) {
        const LongTextView::Spot first{top->piece, top->position + int(skipped)};
        if (const std::optional<int> line = text->lineOnScreen(first)) {
            top = first;
            onScreen = *line;
        }
    }
    m_textPlace = TextPlace{to, words, top->piece, std::max(1, text->pieceCount()), top->position, onScreen};
}

void ConversationEntries::showTextPlace(const void* key)
{
    if (!m_textPlace || m_textPlace->key != key)
        return;
    EntryRow* row = m_built.value(key);
    LongTextView* text = row ? entryText(row->content()) : nullptr;
    if (!text || text->pieceCount() == 0)
        return;
    if (m_textPlace->shown)
        return;
    // Kept, shown, until the reader scrolls: its entry stays built while the text keeps the
    // passage where it is and the heights around it settle.
    m_textPlace->shown = true;
    const TextPlace place = *m_textPlace;
    // Where the old text's place would fall in the new one, by its share of the pieces: the search
    // for the words starts there.
    const int pieces = text->pieceCount();
    const int near = std::clamp(int(std::lround(double(place.piece) * pieces / place.pieces)), 0, pieces - 1);
    LongTextView::Spot spot{near, place.pieces == pieces ? place.position : 0};
    // The whole of the words, else their start.
    for (const qsizetype length : {qsizetype(40), qsizetype(16)}) {
        if (const std::optional<LongTextView::Spot> found =
                text->find(QStringView(place.words).left(length), spot, kPassageFormattingMarks)) {
            spot = *found;
            break;
        }
    }
    text->showSpotAt(spot, place.onScreen);
}

std::optional<int> ConversationEntries::anchoredValue() const
{
    if (!m_anchor)
        return std::nullopt;
    const Item* found = itemOf(m_anchor);
    if (!found)
        return std::nullopt;
    return m_offset + found->top + m_anchorOffset;
}

bool ConversationEntries::placeItems()
{
    const int width = columnWidth();
    const int inset = (viewport()->width() - width) / 2;
    // Entries never measured are estimated again for a new width.
    if (isVisible() && width > 0 && width != m_estimateWidth) {
        m_estimateWidth = width;
        const EntryHeightEstimate estimate(QFontMetrics(ThemeContext::of(this).text.bodyLarge.font()));
        for (Item& item : m_items) {
            if (item.measuredWidth < 0 && !m_built.contains(item.key))
                item.height = estimate.of(item.message.get(), item.showsTime, width);
        }
    }
    const auto sumUp = [this] {
        int top = 0;
        for (Item& item : m_items) {
            item.top = top;
            top += item.height;
        }
        m_total = top;
        const int content = std::max(viewport()->height(), m_total + m_bottomInset);
        m_offset = content - m_bottomInset - m_total;
        // Resizing the content moves the scroll range, which keeps the distance from the bottom.
        m_content->resize(viewport()->width(), content);
    };
    sumUp();
    // Rows are built for a shown view only: before that its size means nothing.
    if (!isVisible() || viewport()->height() <= 0 || width <= 0)
        return false;

    // The view and half a screen on either side.
    const int margin = std::max(200, viewport()->height() / 2);
    const int from = verticalScrollBar()->value() - margin - m_offset;
    const int to = verticalScrollBar()->value() + viewport()->height() + margin - m_offset;
    const auto first = std::upper_bound(m_items.begin(), m_items.end(), from,
                                        [](int y, const Item& item) { return y < item.top + item.height; });
    const auto last =
        std::lower_bound(first, m_items.end(), to, [](const Item& item, int y) { return item.top < y; });
    QSet<const void*> wanted;
    bool made = false;
    bool resized = false;
    const int viewTop = verticalScrollBar()->value() - m_offset;
    const int viewBottom = viewTop + viewport()->height();
    const auto inView = [&](const Item& item) {
        return item.top < viewBottom && item.top + item.height > viewTop;
    };
    // One row is built a turn, so no turn pays for more than one entry (a send's question and
    // its live reply, an opening's screenful). First the entries in view: the newest unbuilt
    // one, as the view keeps its distance from the bottom, or the oldest when it sits at the
    // top; the live reply, which only says that the model is asked, after them; then the
    // margin's.
    // The answer a stand-in holds the place of waits for a later turn.
    const auto held = [this](const Item& item) { return m_standInHeld && item.key == m_standInFor; };
    auto pick = m_items.end();
    auto live = m_items.end();
    for (auto it = first; it != last; ++it) {
        if (m_built.contains(it->key) || !inView(*it) || held(*it))
            continue;
        if (!it->message)
            live = it;
        else if (pick == m_items.end() || !m_atTop)
            pick = it;
    }
    if (pick == m_items.end())
        pick = live;
    for (auto it = first; it != last; ++it) {
        Item& item = *it;
        EntryRow* row = m_built.value(item.key);
        if (!row) {
            const bool shown = inView(item);
            const bool now = m_rowBudget > 0 && !held(item) &&
                             (shown ? it == pick : pick == m_items.end() && m_marginBudget > 0);
            if (!now) {
                if (!m_marginTimer.isActive())
                    m_marginTimer.start();
                continue;
            }
            --m_rowBudget;
            if (!shown)
                --m_marginBudget;
            row = makeRow(item);
            m_built.insert(item.key, row);
            made = true;
        }
        wanted.insert(item.key);
        if (item.measuredWidth != width)
            resized = measure(item, row, width) || resized;
    }
    // The live reply, the row holding the focus and the one whose passage is still to be shown
    // again stay built out of view.
    QWidget* focus = QApplication::focusWidget();
    for (const void* key : m_built.keys()) {
        if (wanted.contains(key))
            continue;
        EntryRow* row = m_built.value(key);
        Item* item = itemOf(key);
        if (!item) {
            dropRow(key);
            continue;
        }
        if (item->message && !(focus && row->isAncestorOf(focus)) &&
            !(m_textPlace && m_textPlace->key == key)) {
            dropRow(key);
            continue;
        }
        if (item->measuredWidth != width)
            resized = measure(*item, row, width) || resized;
    }
    // The stand-in goes on the next turn, when the answer has its own row (or, out of view, keeps
    // its place); until then the answer's place is as tall as the stand-in, so nothing moves when
    // the row comes.
    if (m_standIn) {
        Item* answer = itemOf(m_standInFor);
        if (!answer || m_built.contains(m_standInFor) || !m_standInHeld) {
            dropStandIn();
        } else {
            if (!m_marginTimer.isActive())
                m_marginTimer.start();
            if (answer->measuredWidth < 0) {
                const int height = m_standIn->heightAt(width);
                if (height != answer->height) {
                    answer->height = height;
                    resized = true;
                }
            }
        }
    }
    if (resized) {
        sumUp();
        m_again = true;
    }
    QList<const void*> placed = m_built.keys();
    if (m_standIn)
        placed.append(m_standInFor);
    for (const void* key : std::as_const(placed)) {
        const Item* found = itemOf(key);
        EntryRow* row = m_built.value(key, m_standIn && key == m_standInFor ? m_standIn : nullptr);
        if (found && row) {
            const Item& item = *found;
            // A row still being written may be shorter than the room kept for it.
            const int height =
                item.measuredWidth == width ? item.height : std::min(item.height, row->heightAt(width));
            const QRect place(inset, m_offset + item.top, width, height);
            if (row->geometry() != place)
                row->setGeometry(place);
            // While it is written a row off screen stays hidden: its text would keep the place of
            // what follows it as it grows, and scroll the view on through the room kept for it.
            const int shownTop = verticalScrollBar()->value();
            const bool onScreen = place.top() < shownTop + viewport()->height() && place.bottom() >= shownTop;
            const bool hidden = !row->written() && !onScreen && !row->isAncestorOf(focus);
            if (row->isHidden() != hidden) {
                row->setVisible(!hidden);
                // Shown, it lays its text out: measured again in the next round.
                m_again = m_again || (!hidden && item.measuredWidth != width);
            }
        }
    }
    return made;
}

bool ConversationEntries::measure(Item& item, const EntryRow* row, int width)
{
    // Until its text is written whole an entry keeps the room it had (its estimate, or its height
    // before it was written again) when that is more: a column that shrank under the reader would
    // bring far entries into view, drop the one read and leave the far ones measured short.
    const int height = row->heightAt(width);
    const bool whole = row->settled();
    const int room = whole ? height : std::max(height, item.height);
    const bool changed = room != item.height;
    item.height = room;
    item.measuredWidth = whole ? width : -1;
    remember(item);
    return changed;
}

void ConversationEntries::orderFocus()
{
    // Rows are made in any order as the view moves; the keyboard walks them top to bottom.
    QWidget* previous = nullptr;
    for (const void* key : builtInOrder()) {
        EntryRow* row = m_built.value(key);
        if (!row)
            continue;
        const QList<QWidget*> children = row->findChildren<QWidget*>();
        for (QWidget* child : children) {
            if (!(child->focusPolicy() & Qt::TabFocus))
                continue;
            if (previous)
                QWidget::setTabOrder(previous, child);
            previous = child;
        }
    }
}

ConversationEntries::EntryRow* ConversationEntries::makeRow(const Item& item)
{
    auto* row = new EntryRow(m_content);
    if (item.message) {
        const MessagePointer message = item.message;
        connect(row->timeButton(), &QPushButton::clicked, this,
                [this, weak = std::weak_ptr<const Message>(message)] {
                    if (const MessagePointer entry = weak.lock(); entry && m_state)
                        m_state->toggleTimestamp(entry);
                });
        row->setContent(messageContent(m_state->currentChat(), message, row));
        showTime(row, item);
        // Its written height replaces the room kept for it.
        if (AssistantMarkdown* markdown = row->markdown(); markdown && !markdown->complete())
            connect(markdown, &AssistantMarkdown::completed, this, [this] { relayout(); });
        if (m_textPlace && m_textPlace->key == item.key && !m_textPlace->shown) {
            // Shown once the text is written whole and the row has taken its height.
            const void* key = item.key;
            const auto show = [this, key] {
                QTimer::singleShot(0, this, [this, key] { showTextPlace(key); });
            };
            auto* content = qobject_cast<AssistantMessage*>(row->content());
            AssistantMarkdown* markdown = content && content->body() ? content->body()->markdown() : nullptr;
            if (markdown && !markdown->complete())
                connect(markdown, &AssistantMarkdown::completed, this, show, Qt::SingleShotConnection);
            else
                show();
        }
        if (const auto open = m_openReasoning.constFind(item.key);
            open != m_openReasoning.cend() && open->lock() == message) {
            m_openReasoning.remove(item.key);
            if (auto* shown = qobject_cast<AssistantMessage*>(row->content()); shown && shown->progress())
                shown->progress()->toggle();
        }
    } else {
        // The live reply.
        AssistantMessage::Parts parts;
        parts.progress = new AssistantProgress(AssistantProgress::Values{{}, true, false, false});
        auto* live = new AssistantMessage(std::move(parts), m_services.clipboard, row);
        live->setObjectName(QStringLiteral("liveReply"));
        row->setContent(live);
        m_live = live;
        updateLiveReply();
    }
    row->show();
    // A text written before its row showed left the sizes its row's layouts hold at the empty text's.
    for (QWidget* widget = row->markdown(); widget && widget != row; widget = widget->parentWidget())
        widget->updateGeometry();
    return row;
}

void ConversationEntries::followPendingReply()
{
    PendingReply* pending =
        m_state && m_state->currentChat() == m_state->sendingChat() ? m_state->pendingReply() : nullptr;
    if (pending == m_followed.data())
        return;
    if (m_followed)
        disconnect(m_followed, nullptr, this, nullptr);
    m_followed = pending;
    if (pending)
        connect(pending, &PendingReply::changed, this, [this] { updateLiveReply(); });
    updateLiveReply();
}

void ConversationEntries::updateLiveReply()
{
    if (!m_live || !m_followed)
        return;
    m_live->setText(m_followed->content());
    AssistantProgress::Values values;
    values.reasoning = m_followed->reasoning();
    values.active = true;
    values.writing = !m_followed->content().isEmpty();
    values.generatingImage = m_followed->generatingImage();
    m_live->progress()->setValues(values);
}

QWidget* ConversationEntries::messageContent(const ChatPointer& chat, const MessagePointer& message,
                                             QWidget* parent)
{
    if (message->recommendedTool) {
        QWidget* card = m_services.recommendationCard
                            ? m_services.recommendationCard(chat, message, *message->recommendedTool)
                            : nullptr;
        if (!card)
            card = new QWidget;
        card->setParent(parent);
        return card;
    }
    if (message->proposal)
        return proposalCard(chat, message, parent);

    AssistantMessage::Parts parts;
    parts.text = message->text;
    parts.isUser = !message->reply.has_value();
    for (const AssistantAttachment& attachment : message->attachments)
        parts.attachments.append(new AttachmentPreview(attachment));
    if (message->reply) {
        const AssistantReply& reply = *message->reply;
        if (!reply.reasoning.trimmed().isEmpty())
            parts.progress =
                new AssistantProgress(AssistantProgress::Values{reply.reasoning, false, false, false});
        parts.body =
            new AssistantResponseBody(reply, message->endpoint.value_or(QUrl()), m_services.artifacts);
        if (!reply.sources.isEmpty()) {
            QPointer<ConversationEntries> self(this);
            parts.onShowSources = [self, sources = reply.sources] {
                if (self && self->m_services.showSources)
                    self->m_services.showSources(self, sources);
            };
        }
        if (hasUsage(reply)) {
            QPointer<ConversationEntries> self(this);
            parts.usage = replyUsageButton(reply.usage, [self, record = reply.usage] {
                if (self && self->m_services.showUsage)
                    self->m_services.showUsage(self, record);
            });
        }
    }
    parts.copyable = true;
    return new AssistantMessage(std::move(parts), m_services.clipboard, parent);
}

QWidget* ConversationEntries::proposalCard(const ChatPointer& chat, const MessagePointer& message,
                                           QWidget* parent)
{
    const std::weak_ptr<Chat> weakChat = chat;
    const std::weak_ptr<const Message> weakMessage = message;
    QPointer<ConversationEntries> self(this);
    ProposalCard::Actions actions;
    actions.toolLabel = m_services.toolLabel;
    actions.close = [self, weakChat, weakMessage] {
        if (self && self->m_state)
            self->m_state->removeMessage(weakChat.lock(), weakMessage.lock());
    };
    actions.review = [self, weakMessage] {
        const MessagePointer entry = weakMessage.lock();
        if (self && self->m_state && entry && entry->proposal)
            self->m_state->reviewTool(entry, *entry->proposal);
    };
    std::optional<ModelUsageRecord> usage;
    if (message->reply && hasUsage(*message->reply)) {
        usage = message->reply->usage;
        actions.showUsage = [self, record = message->reply->usage] {
            if (self && self->m_services.showUsage)
                self->m_services.showUsage(self, record);
        };
    }
    return new ProposalCard(*message->proposal, usage, std::move(actions), parent);
}

} // namespace velk
