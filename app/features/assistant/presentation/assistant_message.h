#pragma once

#include <QCoroTask>
#include <QList>
#include <QStringView>
#include <QWidget>

#include <functional>
#include <memory>

class QGraphicsOpacityEffect;
class QLabel;
class QTimer;
class QToolButton;

namespace velk {

class AssistantProgress;
class AssistantResponseBody;
class Clipboard;
class LongTextView;

// One entry of the conversation as the user sees it: the progress card, the attachments, the
// reply body or the plain text, and the actions row (copy, sources, usage). The user's own entries
// sit in a tinted bubble at the end and show their actions only while hovered, while an action has
// the keyboard, or for two seconds after a copy; the row stays in the accessibility tree and takes
// clicks while transparent. The platform tells us of no request for accessible navigation, so that
// case counts as off.
class AssistantMessage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCopiedMs = 2000;
    static constexpr double kUserShare = 0.82;

    struct Parts {
        QString text;
        bool isUser = false;
        QList<QWidget*> attachments;
        AssistantProgress* progress = nullptr;
        AssistantResponseBody* body = nullptr;
        bool copyable = false;
        std::function<void()> onShowSources;
        QWidget* usage = nullptr;
    };

    AssistantMessage(Parts parts, std::shared_ptr<Clipboard> clipboard, QWidget* parent = nullptr);

    // The live reply's text as it streams.
    void setText(const QString& text);
    QString text() const { return m_text; }
    bool isUser() const { return m_isUser; }
    AssistantProgress* progress() const { return m_progress; }
    AssistantResponseBody* body() const { return m_body; }
    // The user's own text.
    QLabel* textLabel() const { return m_textLabel; }
    // The live reply's text as shown (long lines are folded there; text() holds it as received).
    LongTextView* textView() const { return m_textView; }
    QWidget* actionsRow() const { return m_actions; }
    QToolButton* copyButton() const { return m_copy; }
    QToolButton* sourcesButton() const { return m_sources; }
    bool copied() const { return m_copied; }
    bool hovered() const { return m_hovered; }
    // Whether the actions row can be seen now (opacity 1).
    bool actionsVisible() const;
    // The user's bubble: as wide as its text asks, up to kUserShare of the entry's width.
    QWidget* bubble() const { return m_bubble; }

    QCoro::Task<> copy();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class UserBubbleLayout;

    void refreshActions();
    // The user's bubble's width for its longest line (and its attachments), padding included.
    int naturalBubbleWidth() const;
    // Its text or font changed: the width is measured again.
    void refitBubble();
    void appendShown(QStringView piece);
    void retranslate();
    void restyle();

    QString m_text;
    bool m_isUser;
    bool m_copyable;
    std::shared_ptr<Clipboard> m_clipboard;
    QWidget* m_bubble = nullptr;
    QWidget* m_attachmentStrip = nullptr;
    UserBubbleLayout* m_bubbleRow = nullptr;
    // The longest line's advance, measured once per text and font; -1 until then.
    mutable int m_naturalText = -1;
    AssistantProgress* m_progress = nullptr;
    AssistantResponseBody* m_body = nullptr;
    QLabel* m_textLabel = nullptr;
    LongTextView* m_textView = nullptr;
    QWidget* m_actions = nullptr;
    QGraphicsOpacityEffect* m_actionsOpacity = nullptr;
    QToolButton* m_copy = nullptr;
    QToolButton* m_sources = nullptr;
    QTimer* m_copyTimer = nullptr;
    bool m_copied = false;
    bool m_hovered = false;
    bool m_actionsFocused = false;
};

} // namespace velk
