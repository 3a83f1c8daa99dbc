#pragma once

#include "core/time/instant.h"

namespace velk {

class DashboardRecord;

// The two dates the date difference last compared, for the run; both start as now.
class DateRangeState {
public:
    explicit DateRangeState(DashboardRecord& record);

    const Instant& startDate() const { return m_startDate; }
    const Instant& endDate() const { return m_endDate; }
    void setDates(const Instant& start, const Instant& end);

private:
    DashboardRecord& m_record;
    Instant m_startDate;
    Instant m_endDate;
};

} // namespace velk
