#include "features/toolbox/application/date_range_state.h"

#include "features/toolbox/application/dashboard_record.h"

namespace velk {

DateRangeState::DateRangeState(DashboardRecord& record) : m_record(record) {}

Instant DateRangeState::startDate() const
{
    // Marked local, so the calendar day read from it is the user's day rather than UTC's.
    return m_chosen ? m_startDate : m_record.now().toLocal();
}

Instant DateRangeState::endDate() const
{
    return m_chosen ? m_endDate : m_record.now().toLocal();
}

void DateRangeState::setDates(const Instant& start, const Instant& end)
{
    m_chosen = true;
    m_startDate = start;
    m_endDate = end;
    m_record.recordUse(DashboardTool::dateDifference);
}

} // namespace velk
