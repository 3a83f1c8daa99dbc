#pragma once

#include "core/widgets/keyed_widgets.h"
#include "features/assistant/application/assistant_chat.h"
#include "features/assistant/presentation/artifact_card.h"

#include <QHash>
#include <QPointer>
#include <QScrollArea>

#include <functional>
#include <memory>

class QPushButton;
class QVBoxLayout;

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
// bottom, with the column pushed down when it is shorter than the view. One widget per entry,
// kept by the entry's identity, so copy feedback and an opened reasoning survive new entries.
// Only the live reply's widget follows the pending reply. The position is kept per chat as the
// distance from the bottom, so a chat at its newest entry stays there while entries arrive.
// Each entry's text is selectable on its own; no selection spans two entries.
class ConversationEntries : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kMaxColumn = 720;
    static constexpr int kMinInset = 16;

    ConversationEntries(AssistantWorkspaceState* state, ConversationEntryServices services, QWidget* parent = nullptr);

    // Room kept under the last entry for the floating composer.
    void setBottomInset(int inset);
    int bottomInset() const { return m_bottomInset; }

    // The shown rows, top to bottom: entries, then the live reply.
    QList<QWidget*> rows() const { return m_rows->widgets(); }
    QWidget* rowOf(const MessagePointer& message) const;
    // The entry's message view, when it is one.
    AssistantMessage* messageOf(const MessagePointer& message) const;
    QPushButton* timeButtonOf(const MessagePointer& message) const;
    // The live reply's view while the chat on screen awaits its reply.
    AssistantMessage* liveReply() const;
    int distanceFromBottom() const;

    void refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* makeRow(const void* key);
    QWidget* messageContent(const ChatPointer& chat, const MessagePointer& message, QWidget* parent);
    QWidget* proposalCard(const ChatPointer& chat, const MessagePointer& message, QWidget* parent);
    void followPendingReply();
    void updateLiveReply();
    void placeColumn();

    QPointer<AssistantWorkspaceState> m_state;
    ConversationEntryServices m_services;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_column = nullptr;
    std::unique_ptr<KeyedWidgets<const void*>> m_rows;
    QHash<const void*, MessagePointer> m_messages;
    QPointer<PendingReply> m_followed;
    QPointer<AssistantMessage> m_live;
    std::weak_ptr<Chat> m_shownChat;
    // Per chat: how far from the bottom the view was when the chat was left.
    QHash<const Chat*, int> m_distances;
    int m_distance = 0;
    int m_bottomInset = 0;
    bool m_placing = false;
};

} // namespace velk
