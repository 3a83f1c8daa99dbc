#pragma once

#include "core/time/instant.h"

namespace velk {

class DashboardRecord;

// The two dates the date difference last compared, for the run. Until the user sets them both are
// now, read from the clock each time, so a window left open overnight starts from the new day.
class DateRangeState {
public:
    explicit DateRangeState(DashboardRecord& record);

    Instant startDate() const;
    Instant endDate() const;
    // Whether the user has set the dates (they no longer follow the clock).
    bool chosen() const { return m_chosen; }
    void setDates(const Instant& start, const Instant& end);

private:
    DashboardRecord& m_record;
    bool m_chosen = false;
    Instant m_startDate;
    Instant m_endDate;
};

} // namespace velk
