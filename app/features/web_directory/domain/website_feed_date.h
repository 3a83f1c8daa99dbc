#pragma once

#include "core/time/instant.h"

#include <QStringView>

#include <optional>

namespace velk {

// One of the HTTP standard's three date forms, always UTC: "Sun, 06 Nov 1994 08:49:37 GMT",
// "Sunday, 06-Nov-94 08:49:37 GMT" and "Sun Nov  6 08:49:37 1994". Names are English with the
// first letter upper-case and nothing else is accepted; never throws.
std::optional<Instant> httpDate(QStringView text);

// The date of a feed entry: ISO-8601 (local without a zone), else an HTTP date, where a trailing
// numeric zone ("+0800") stands in for "GMT" and moves the time to UTC. None for an empty text or
// one that fits no form.
std::optional<Instant> websiteFeedDate(QStringView text);

} // namespace velk
