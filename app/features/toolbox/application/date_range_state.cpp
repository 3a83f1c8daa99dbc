#include "features/toolbox/application/date_range_state.h"

#include "features/toolbox/application/dashboard_record.h"

namespace velk {

DateRangeState::DateRangeState(DashboardRecord& record) : m_record(record)
{
    m_startDate = m_record.now();
    m_endDate = m_startDate;
}

void DateRangeState::setDates(const Instant& start, const Instant& end)
{
    m_startDate = start;
    m_endDate = end;
    m_record.recordUse(DashboardTool::dateDifference);
}

} // namespace velk
