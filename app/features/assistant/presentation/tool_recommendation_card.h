#pragma once

#include "features/assistant/application/assistant_chat.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace velk {

class AssistantWorkspaceState;

// The card of a local recommendation: "Open Stopwatch?" with Cancel, which takes the card out of
// the chat, and Open, which takes it out and opens the tool (or says it is unavailable). The
// user's own entry stays either way.
class ToolRecommendationCard : public QWidget {
    Q_OBJECT
public:
    ToolRecommendationCard(AssistantWorkspaceState* state, ChatPointer chat, MessagePointer message,
                           DashboardTool tool, QWidget* parent = nullptr);

    const MessagePointer& message() const { return m_message; }
    QLabel* prompt() const { return m_prompt; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* openButton() const { return m_open; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void retranslate();

    QPointer<AssistantWorkspaceState> m_state;
    ChatPointer m_chat;
    MessagePointer m_message;
    DashboardTool m_tool;
    QLabel* m_prompt;
    QPushButton* m_cancel;
    QPushButton* m_open;
};

} // namespace velk
