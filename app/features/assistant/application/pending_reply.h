#pragma once

#include "core/system/timer_source.h"
#include "features/assistant/application/assistant_chat.h"
#include "features/assistant/domain/tool_tag_hold_back.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

namespace velk {

// The reply of the request in flight as the conversation shows it while it streams. Pieces only
// fill buffers; listeners hear changed() at most once per repaint interval, the first time one
// interval after the first piece, so a fast stream does not repaint per piece.
class PendingReply : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds repaintInterval{32};

    PendingReply(MessagePointer message, std::shared_ptr<TimerSource> timers, QObject* parent = nullptr);
    ~PendingReply() override;

    // The user entry being answered; it joins the chat only with a successful reply.
    const MessagePointer& message() const { return m_message; }
    const QString& content() const { return m_content; }
    const QString& reasoning() const { return m_reasoning; }
    bool generatingImage() const { return m_generatingImage; }
    // The reply began with the tool tag: no more content is shown.
    bool routed() const { return m_holdBack.routed(); }
    // The start of the reply held back while it may become the tool tag; none when not watching.
    const std::optional<QString>& heldPrefix() const { return m_holdBack.held(); }
    bool repaintScheduled() const { return m_repaint && m_repaint->isActive(); }
    bool disposed() const { return m_disposed; }

    // The chat client's onUpdate: one content piece and one reasoning piece, either may be empty.
    void append(const QString& content, const QString& reasoning);
    // Holds back the start of the reply while it may still become the tool tag.
    void watchForToolProposal();
    // The request generates an image; notifies at once.
    void showImageGeneration();
    // Later pieces are ignored, the scheduled repaint is dropped and nobody is notified any more.
    void dispose();

signals:
    void changed();

private:
    MessagePointer m_message;
    std::shared_ptr<TimerSource> m_timers;
    QString m_content;
    QString m_reasoning;
    ToolTagHoldBack m_holdBack;
    std::unique_ptr<TimerHandle> m_repaint;
    bool m_generatingImage = false;
    bool m_disposed = false;
};

} // namespace velk
