#pragma once

#include <QString>

namespace velk {

// The toolkit's own short labels (Cancel, Copy, Close). The catalog has no keys for them yet, so
// English stands here; switch each body to its catalog accessor once the keys exist.
namespace toolkitLabels {
inline QString cancel() { return QStringLiteral("Cancel"); } // PENDING catalog key
inline QString copy() { return QStringLiteral("Copy"); }     // PENDING catalog key
inline QString close() { return QStringLiteral("Close"); }   // PENDING catalog key
inline QString moreOptions() { return QStringLiteral("More options"); } // PENDING catalog key
} // namespace toolkitLabels

} // namespace velk
