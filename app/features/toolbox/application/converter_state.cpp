/*
 * Keeps the chosen length units and records each setting as a use of the converter.
 */
#include "features/toolbox/application/converter_state.h"

#include "features/toolbox/application/dashboard_record.h"

namespace velk {

void ConverterState::setLengthUnits(LengthUnit from, LengthUnit to)
{
    m_lengthFrom = from;
    m_lengthTo = to;
    m_record.recordUse(DashboardTool::converter);
}

} // namespace velk
