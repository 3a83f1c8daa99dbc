/*
 * Gathers a streamed reply and announces it through changed(), at most once per repaint interval
 * for appended text, until dispose() silences it.
 */
#include "features/assistant/application/pending_reply.h"

namespace velk {

PendingReply::PendingReply(MessagePointer message, std::shared_ptr<TimerSource> timers, QObject* parent)
    : QObject(parent), m_message(std::move(message)), m_timers(std::move(timers))
{
}

PendingReply::~PendingReply() = default;

void PendingReply::append(const QString& content, const QString& reasoning)
{
    if (m_disposed)
        return;
    // Only the content passes through the hold-back; reasoning is added as it comes.
    m_content += m_holdBack.take(content);
    m_reasoning += reasoning;
    // Text arriving while a repaint is due is shown by that repaint.
    if (repaintScheduled() || !m_timers)
        return;
    m_repaint = m_timers->startSingleShot(repaintInterval, [this] {
        m_repaint.reset();
        emit changed();
    });
}

void PendingReply::watchForToolProposal()
{
    m_holdBack.watch();
}

void PendingReply::showImageGeneration()
{
    if (m_disposed)
        return;
    m_generatingImage = true;
    emit changed();
}

void PendingReply::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    m_repaint.reset();
    disconnect(this, nullptr, nullptr, nullptr);
}

} // namespace velk
