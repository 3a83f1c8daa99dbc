#pragma once

#include "core/design/app_icons.h"
#include "features/ai/domain/model_usage_record.h"
#include "features/assistant/application/assistant_chat.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace velk {

class AiMetadataLabel;
class AppHeading;
class AssistantWorkspaceState;
class BottomSheet;
class ElidedLabel;

// The row on top of a side pane: a one-line heading taking the free width (or a gap), then actions.
class PaneHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinHeight = 48;

    PaneHeader(std::optional<QString> title, QList<QWidget*> actions, QWidget* parent = nullptr);
    AppHeading* heading() const { return m_heading; }

private:
    AppHeading* m_heading = nullptr;
};

// What an empty pane says: its icon in the primary colour above a centred supporting line.
class PaneEmpty : public QWidget {
    Q_OBJECT
public:
    PaneEmpty(AppIcon icon, const QString& message, QWidget* parent = nullptr);
    QString message() const;

private:
    ElidedLabel* m_message;
};

// One remembered chat: its title on one line and the time of its last entry (of the entry being
// answered while its request runs). Shown selected for the chat on screen.
class HistoryRow : public QAbstractButton {
    Q_OBJECT
public:
    explicit HistoryRow(QWidget* parent = nullptr);

    void setChat(const QString& title, const std::optional<QString>& time, bool selected);
    QString title() const;
    // The time label; none when the chat has no entry.
    std::optional<QString> time() const;
    bool selected() const { return m_selected; }
    ElidedLabel* titleLabel() const { return m_title; }
    AiMetadataLabel* timeLabel() const { return m_time; }
    // What the row is filled with now; none when it is not.
    QColor fill() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();

    ElidedLabel* m_title;
    AiMetadataLabel* m_time;
    bool m_selected = false;
};

// The chats of this run, newest remembered first. As the side pane it starts with "New chat";
// as the content of the history sheet it has no such button.
class HistoryPane : public QWidget {
    Q_OBJECT
public:
    HistoryPane(AssistantWorkspaceState* state, std::function<void(ChatPointer)> onSelect,
                std::function<void()> onNewChat = {}, QWidget* parent = nullptr);

    bool isSheet() const { return !m_onNewChat; }
    QAbstractButton* newChatButton() const { return m_newChat; }
    ElidedLabel* emptyLine() const { return m_empty; }
    // The rows in list order.
    QList<HistoryRow*> rows() const;

    void refresh();

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    QPointer<AssistantWorkspaceState> m_state;
    std::function<void(ChatPointer)> m_onSelect;
    std::function<void()> m_onNewChat;
    QAbstractButton* m_newChat = nullptr;
    ElidedLabel* m_empty = nullptr;
    QVBoxLayout* m_list = nullptr;
    // Rows kept by chat, so focus stays on a row across refreshes.
    std::map<ChatPointer, HistoryRow*> m_rows;
    QList<ChatPointer> m_order;
};

class AnalysisRecordList;

// The token usage of the chat on screen: the total reported, then every record newest first,
// each opening its details. Without records, the empty message. The records are rows of one
// list that paints the rows in view: a record is measured once per width, so a new record
// measures only itself.
class AnalysisPane : public QWidget {
    Q_OBJECT
public:
    // `openUsage` opens the page of all stored usage records.
    AnalysisPane(AssistantWorkspaceState* state, std::function<void(QWidget* context)> openUsage,
                 bool asSheet = false, QWidget* parent = nullptr);

    bool isSheet() const { return m_asSheet; }
    QToolButton* usageButton() const { return m_usage; }
    PaneEmpty* emptyState() const { return m_emptyState; }
    // The total line's title and subtitle; none while there are no records.
    ElidedLabel* totalTitle() const { return m_totalTitle; }
    ElidedLabel* totalLine() const { return m_totalLine; }
    // The list of the total and the records; none while there are no records.
    AnalysisRecordList* recordList() const { return m_list; }
    // Records listed, newest first: the model name each row reads out, and its box in the list's
    // view.
    int recordCount() const;
    QString recordName(int index) const;
    QRect recordRect(int index) const;
    // Opens the details of the record at `index`, as a click on its row does.
    void openRecord(int index);

    // The sum of the records' reported totals; none when no record reports one.
    static std::optional<qint64> totalTokens(const QList<ModelUsageRecord>& records);

    // Follows the chat on screen; while the pane is hidden it only notes that it is behind.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void showTotal();

    QPointer<AssistantWorkspaceState> m_state;
    std::function<void(QWidget*)> m_openUsage;
    bool m_asSheet;
    QToolButton* m_usage = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    PaneEmpty* m_emptyState = nullptr;
    ElidedLabel* m_totalTitle = nullptr;
    ElidedLabel* m_totalLine = nullptr;
    AnalysisRecordList* m_list = nullptr;
    ChatPointer m_shownChat;
    qsizetype m_shownRecords = -1;
};

// The history as a bottom sheet; picking a chat closes it and then switches to that chat.
BottomSheet* showHistorySheet(QPointer<AssistantWorkspaceState> state, QWidget* context);
// The analysis as a bottom sheet, following new usage records while it is open.
BottomSheet* showAnalysisSheet(QPointer<AssistantWorkspaceState> state, QWidget* context,
                               std::function<void(QWidget* context)> openUsage);

} // namespace velk
