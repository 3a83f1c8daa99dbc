#pragma once

#include <QByteArray>
#include <QUrl>

#include <optional>

namespace velk {

// Where a redirect leads: its "location" field (blanks around it ignored) resolved against the
// address that answered; none when the field is absent or not a valid address. Whether the
// target may be followed (scheme, host, hops) is the caller's rule.
std::optional<QUrl> httpRedirectTarget(const QUrl& from, const std::optional<QByteArray>& location);

} // namespace velk
