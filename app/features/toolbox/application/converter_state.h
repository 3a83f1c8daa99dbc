#pragma once

#include "features/toolbox/domain/calculation/length_unit.h"

namespace velk {

class DashboardRecord;

// The units the length converter last converted between, for the run.
class ConverterState {
public:
    explicit ConverterState(DashboardRecord& record) : m_record(record) {}

    LengthUnit lengthFrom() const { return m_lengthFrom; }
    LengthUnit lengthTo() const { return m_lengthTo; }
    void setLengthUnits(LengthUnit from, LengthUnit to);

private:
    DashboardRecord& m_record;
    LengthUnit m_lengthFrom = LengthUnit::mile;
    LengthUnit m_lengthTo = LengthUnit::kilometer;
};

} // namespace velk
