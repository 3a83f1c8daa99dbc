/*
 * Computes a lap's split from two running totals and tells listeners when the text of its shared
 * note changes.
 */
#include "features/toolbox/domain/stopwatch/stopwatch_lap.h"

namespace velk {

void LapNote::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit changed(m_text);
}

StopwatchLap::StopwatchLap(Duration total, Duration previousTotal)
    : m_total(total), m_split(total - previousTotal), m_note(std::make_shared<LapNote>())
{
}

} // namespace velk
