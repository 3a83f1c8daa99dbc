/*
 * Decides for each piece of a streamed reply whether its text is shown, held back or dropped, by
 * comparing everything held so far with the open tag.
 */
#include "features/assistant/domain/tool_tag_hold_back.h"

#include "core/text/text_measures.h"
#include "features/assistant/domain/tool_planning.h"

namespace velk {

QString ToolTagHoldBack::take(const QString& piece)
{
    QString shown = piece;
    if (m_held && !piece.isEmpty()) {
        QString& held = *m_held;
        held.append(piece);
        while (m_blank < held.size() && isTrimWhiteSpace(held.at(m_blank).unicode()))
            ++m_blank;
        // An empty rest is a prefix of the tag too, so leading blanks stay held. "<velk" waits as
        // well, while "<b" releases the text.
        const QStringView rest = QStringView(held).mid(m_blank);
        if (rest.startsWith(ToolPlanning::openTag)) {
            m_routed = true;
            m_held.reset();
        } else if (QStringView(ToolPlanning::openTag).startsWith(rest)) {
            // Held whole, leading white space included, in case it is not the tag after all.
            return {};
        } else {
            shown = std::move(held);
            m_held.reset();
        }
    }
    return m_routed ? QString() : shown;
}

} // namespace velk
