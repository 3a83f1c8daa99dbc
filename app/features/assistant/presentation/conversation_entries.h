#pragma once

#include "features/assistant/application/assistant_chat.h"
#include "features/assistant/presentation/artifact_card.h"
#include "features/assistant/presentation/conversation_entry_row.h"

#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPushButton;

namespace velk {

class AssistantMessage;
class AssistantWorkspaceState;
class Clipboard;
class PendingReply;

// What the entries need besides the workspace.
struct ConversationEntryServices {
    ArtifactServices artifacts;
    std::shared_ptr<Clipboard> clipboard;
    // The recommendation card of a recommendation entry; none shows nothing.
    std::function<QWidget*(const ChatPointer& chat, const MessagePointer& message, DashboardTool tool)>
        recommendationCard;
    // A tool's label in the current language.
    std::function<QString(DashboardTool tool)> toolLabel;
    // Opens the sources sheet of a reply.
    std::function<void(QWidget* context, const QList<WebsiteSource>& sources)> showSources;
    // Opens the details of a usage record.
    std::function<void(QWidget* context, const ModelUsageRecord& record)> showUsage;
};

// The usage button of a reply: the total tokens, or the summary when no total was reported.
QPushButton* replyUsageButton(const ModelUsageRecord& record, std::function<void()> onPressed,
                              QWidget* parent = nullptr);
// Whether a reply carries a usage record.
bool hasUsage(const AssistantReply& reply);

// The entries of the chat on screen, oldest at the top, the newest (then the live reply) at the
// bottom, with the column pushed down when it is shorter than the view. A chat may hold hundreds
// of entries, so only the entries in view and a margin around them have widgets; the others are
// places of a known height (measured when the entry was last built at this width, else
// estimated from its text). Rows are built one a turn: the entries in view first (from the
// bottom, or from the top when the view sits there), then the margin's. Scrolling builds the
// entries that come into the margin and drops the ones that leave it, and a refresh works only
// on the entries after those it already knew, so a send builds the new entries and the cost of
// the screen follows what is on it. The turn that ends a send builds no row: the live reply's row holds the
// answer's place until the answer's own row is built on the next turn. A built entry keeps its widget while
// it stays in the margin, so copy feedback and an opened reasoning survive new entries; an opened reasoning
// is also opened again when the entry is built anew. The entry holding the focus and the live reply stay
// built wherever they are. Only the live reply's widget follows the pending reply. The position is kept per
// chat as the distance from the bottom. A view at its end follows the end while entries arrive and the live
// reply grows; scrolled away from it, the view keeps the entries it shows where they are until it is scrolled
// back. Each entry's text is selectable on its own; no selection spans two entries.
class ConversationEntries : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kMaxColumn = 720;
    static constexpr int kMinInset = 16;

    ConversationEntries(AssistantWorkspaceState* state, ConversationEntryServices services,
                        QWidget* parent = nullptr);
    ~ConversationEntries() override;

    // Room kept under the last entry for the floating composer.
    void setBottomInset(int inset);
    int bottomInset() const { return m_bottomInset; }

    // The built rows, top to bottom (entries, then the live reply); entries far from the view
    // have none.
    QList<QWidget*> rows() const;
    // Entries shown, built or not, and the live reply.
    int entryCount() const;
    QWidget* rowOf(const MessagePointer& message) const;
    // The entry's message view, when it is built and is one.
    AssistantMessage* messageOf(const MessagePointer& message) const;
    QPushButton* timeButtonOf(const MessagePointer& message) const;
    // The live reply's view while the chat on screen awaits its reply.
    AssistantMessage* liveReply() const;
    int distanceFromBottom() const;

    void refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Item;
    using EntryRow = ConversationEntryRow;

    EntryRow* makeRow(const Item& item);
    QWidget* messageContent(const ChatPointer& chat, const MessagePointer& message, QWidget* parent);
    QWidget* proposalCard(const ChatPointer& chat, const MessagePointer& message, QWidget* parent);
    static void showTime(EntryRow* row, const Item& item);
    void dropRow(const void* key);
    void dropStandIn();
    void followPendingReply();
    void updateLiveReply();
    int columnWidth() const;
    void remember(const Item& item);
    Item* itemOf(const void* key);
    const Item* itemOf(const void* key) const;
    // The built rows' keys, top to bottom.
    QList<const void*> builtInOrder() const;
    // Takes a built row's height at `width` for its entry; whether the entry's height changed.
    bool measure(Item& item, const EntryRow* row, int width);
    // Places every entry by its height and builds (and measures) the ones in view.
    void relayout();
    bool placeItems();
    void orderFocus();
    // The entry at the top of the view and how far into it the view starts, and the scroll value
    // that shows it there again.
    void rememberAnchor();
    std::optional<int> anchoredValue() const;
    // The passage of the anchor's text at the top of the view, to show again in the text that
    // replaces it (a finished reply's, or one written again in another language) once it is written.
    void takeTextPlace(EntryRow* row, const void* to);
    void showTextPlace(const void* key);

    QPointer<AssistantWorkspaceState> m_state;
    ConversationEntryServices m_services;
    QWidget* m_content = nullptr;
    std::vector<Item> m_items;
    // Where each entry is in m_items, so the work of a placing follows the rows built, not the chat.
    QHash<const void*, std::size_t> m_indexOf;
    // The built rows by key.
    QHash<const void*, EntryRow*> m_built;
    struct Measure;
    // Heights of entries measured before, per entry, across chats.
    QHash<const void*, Measure> m_heights;
    // Entries whose reasoning the user opened, to open again when built anew.
    QHash<const void*, std::weak_ptr<const Message>> m_openReasoning;
    QPointer<PendingReply> m_followed;
    QPointer<AssistantMessage> m_live;
    // The live reply's row, kept in the finished reply's place until the reply's own row is
    // built on a later turn: the turn that ends a send does not also build its reply.
    EntryRow* m_standIn = nullptr;
    const void* m_standInFor = nullptr;
    bool m_standInHeld = false;
    std::weak_ptr<Chat> m_shownChat;
    // Per chat: how far from the bottom the view was when the chat was left.
    QHash<const Chat*, int> m_distances;
    int m_distance = 0;
    // Away from the end: the entry the view's top is in and the view's offset into it.
    const void* m_anchor = nullptr;
    int m_anchorOffset = 0;
    // A passage to show again at the top once the entry's new text is written: words of it to find
    // there, where they were in the old text (a piece of so many), and how far its line started
    // below the view's top, and whether it was shown. Dropped when the reader scrolls.
    struct TextPlace {
        const void* key = nullptr;
        QString words;
        int piece = 0;
        int pieces = 1;
        int position = 0;
        int onScreen = 0;
        bool shown = false;
    };
    std::optional<TextPlace> m_textPlace;
    int m_bottomInset = 0;
    // Where the first entry starts: the column is pushed down when it is short.
    int m_offset = 0;
    int m_total = 0;
    // The column width entries never measured were estimated at.
    int m_estimateWidth = kMaxColumn;
    // The time zone the entries' time buttons were worked out in.
    QByteArray m_zoneId;
    bool m_placing = false;
    // The view sits at the very top of a chat that scrolls.
    bool m_atTop = false;
    bool m_relayingOut = false;
    bool m_again = false;
    // Builds the entries left for later turns; how many of the margin's this pass may, and
    // how many rows in all.
    QTimer m_marginTimer;
    int m_marginBudget = 0;
    int m_rowBudget = 0;
};

} // namespace velk
