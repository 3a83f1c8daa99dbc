#pragma once

#include "core/design/app_icons.h"
#include "features/assistant/presentation/composer_view.h"
#include "features/assistant/presentation/conversation_entries.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;
class QToolButton;

namespace velk {

class AppEmptyState;
class AssistantWorkspaceState;
class ElidedLabel;
class IconView;

class BottomSheet;

// The words of a chat's notice.
QString chatNoticeText(const ChatError& error);

// The sources sheet of a reply: "AI sources", "Save to web directory" (which closes the sheet and
// then runs onSave), and one row per source that opens it and leaves the sheet open.
BottomSheet* openSourcesSheet(QWidget* context, const QList<WebsiteSource>& sources,
                              std::function<void()> onSave,
                              std::function<void(QWidget* context, const QUrl& address)> openWebsite);

// A raised card with an icon and a text read out when it changes, and an optional action below.
class FloatingNotice : public QWidget {
    Q_OBJECT
public:
    explicit FloatingNotice(QWidget* parent = nullptr);
    void setContent(AppIcon icon, const QColor& color, const QString& text);
    // Replaces the action view (the notice owns it); none removes it.
    void setAction(QWidget* action);
    QString text() const;
    QWidget* action() const { return m_action; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IconView* m_icon;
    QLabel* m_text;
    QWidget* m_action = nullptr;
};

// The middle column: the header, the entries (or the empty state), the chat's notice, the
// floating composer over the lower edge, and the drop overlay. The entries run under the
// composer, whose frame lets them show through.
class AssistantConversation : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxColumn = 720;
    static constexpr int kMinInset = 16;

    struct Services {
        ConversationEntryServices entries;
        std::function<void(const QString&)> searchDirectory;
        // The narrow layout's header buttons.
        std::function<void()> showHistory;
        std::function<void()> showAnalysis;
        // The model-settings link of a notice, calling back when the settings page closes.
        std::function<QWidget*(std::function<void()> onReturned)> settingsLink;
    };

    AssistantConversation(AssistantWorkspaceState* state, Services services, QWidget* parent = nullptr);

    // Three panes (no header buttons) or the conversation alone.
    void setWide(bool wide);
    bool wide() const { return m_wide; }

    AssistantComposer* composer() const { return m_composer; }
    ConversationEntries* entries() const { return m_entries; }
    AppEmptyState* emptyState() const { return m_empty; }
    QWidget* header() const { return m_header; }
    QString headerTitle() const;
    ElidedLabel* headerTitleLabel() const { return m_title; }
    QList<QToolButton*> headerButtons() const { return m_headerButtons; }
    FloatingNotice* notice() const { return m_notice; }
    bool noticeShown() const;
    QWidget* dropOverlay() const { return m_overlay; }
    bool overlayShown() const;

    // Whether a drop may land now: the destination shows, nothing covers it, no attachment action
    // runs and the chat on screen is not awaiting its reply. The drop adapter asks this.
    bool dropEnabled() const;
    // The composer's height now, by the height rule for this area's height.
    double composerHeight() const;
    // The least height this area needs: the conversation's minimum, the gap and the composer's least.
    int requiredHeight(int areaHeight) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void place();
    void resizeComposer(double delta);
    int minimumDisplay(double areaHeight, int least) const;

    QPointer<AssistantWorkspaceState> m_state;
    Services m_services;
    bool m_wide = false;
    QWidget* m_pane = nullptr;
    QWidget* m_header = nullptr;
    ElidedLabel* m_title = nullptr;
    QList<QToolButton*> m_headerButtons;
    ConversationEntries* m_entries = nullptr;
    AppEmptyState* m_empty = nullptr;
    QScrollArea* m_noticeBox = nullptr;
    FloatingNotice* m_notice = nullptr;
    std::optional<ChatError> m_noticeShown;
    AssistantComposer* m_composer = nullptr;
    QWidget* m_overlay = nullptr;
    FloatingNotice* m_overlayNotice = nullptr;
};

} // namespace velk
