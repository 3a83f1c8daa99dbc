#pragma once

#include <QString>

namespace velk {

// Toolkit texts the catalog has no keys for yet: English stands here. Switch each body to its
// catalog accessor once the key exists.
namespace manageLabels {
inline QString back() { return QStringLiteral("Back"); }   // PENDING catalog key
inline QString clear() { return QStringLiteral("Clear"); } // PENDING catalog key
} // namespace manageLabels

} // namespace velk
