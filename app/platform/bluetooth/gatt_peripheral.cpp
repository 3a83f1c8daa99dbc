/*
 * Maps the adapter states handled here to fixed names spelled like their enumerators.
 */
#include "platform/bluetooth/gatt_peripheral.h"

namespace velk {

QString bleCentralStateName(BleCentralState state)
{
    switch (state) {
    case BleCentralState::unknown:
        return QStringLiteral("unknown");
    case BleCentralState::unsupported:
        return QStringLiteral("unsupported");
    case BleCentralState::unauthorized:
        return QStringLiteral("unauthorized");
    case BleCentralState::poweredOff:
        return QStringLiteral("poweredOff");
    case BleCentralState::poweredOn:
        return QStringLiteral("poweredOn");
    }
    // Covers a value outside the cases; without a default label, compilers can warn when an
    // enumerator is missed.
    return QStringLiteral("unknown");
}

} // namespace velk
