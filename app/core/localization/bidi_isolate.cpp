#include "core/localization/bidi_isolate.h"

namespace velk {

QString isolatedUnit(const QString& unit)
{
    if (unit.isEmpty())
        return unit;
    // FIRST STRONG ISOLATE and POP DIRECTIONAL ISOLATE; digits alone find no strong letter and so
    // lay out left to right.
    return QChar(0x2068) + unit + QChar(0x2069);
}

QString isolatedRange(const QString& low, QChar dash, const QString& high)
{
    const QChar leftToRightMark(0x200E);
    return isolatedUnit(low + leftToRightMark + dash + leftToRightMark + high);
}

} // namespace velk
