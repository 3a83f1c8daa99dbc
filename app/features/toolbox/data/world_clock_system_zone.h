#pragma once

#include <QString>

#include <optional>

namespace velk {

// The IANA zone id the platform reports for the device. Nothing here reads one (Qt's own id is a
// guess from the TZ variable or /etc/localtime and may be an alias), so the device's city comes
// from its offset and its located place instead.
inline std::optional<QString> readWorldClockSystemZone()
{
    return std::nullopt;
}

} // namespace velk
