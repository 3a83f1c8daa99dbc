/*
 * Holds the draft and its selection, passing every offset through clamped() before changed() tells
 * the listeners.
 */
#include "features/assistant/application/draft_model.h"

#include <algorithm>

namespace velk {

DraftModel::DraftModel(QObject* parent) : QObject(parent) {}

void DraftModel::setText(const QString& text)
{
    setText(text, text.size(), text.size());
}

void DraftModel::setText(const QString& text, qsizetype start, qsizetype end)
{
    // Stored first, because clamped() measures against the new text.
    m_text = text;
    m_start = clamped(start);
    m_end = clamped(end);
    emit changed();
}

void DraftModel::setSelection(qsizetype start, qsizetype end)
{
    m_start = clamped(start);
    m_end = clamped(end);
    emit changed();
}

qsizetype DraftModel::clamped(qsizetype offset) const
{
    offset = std::clamp<qsizetype>(offset, 0, m_text.size());
    // An offset inside a surrogate pair moves before it: with a pair at 2 and 3, offset 3 becomes
    // 2.
    if (offset > 0 && offset < m_text.size() && m_text.at(offset - 1).isHighSurrogate() &&
        m_text.at(offset).isLowSurrogate())
        --offset;
    return offset;
}

} // namespace velk
