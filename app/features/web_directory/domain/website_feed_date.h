#pragma once

#include "core/time/instant.h"

#include <QStringView>

#include <optional>

namespace velk {

// One of the HTTP standard's three date forms, always UTC: "Sun, 06 Nov 1994 08:49:37 GMT",
// "Sunday, 06-Nov-94 08:49:37 GMT" and "Sun Nov  6 08:49:37 1994". Names are English with the
// first letter upper-case and nothing else is accepted; years start at 1; never throws.
std::optional<Instant> httpDate(QStringView text);

// The date of a feed entry: ISO-8601 and the W3C forms of reduced precision ("2003", "2003-12";
// local without a zone), the RSS form of RFC 822 as RFC 2822 reads it ("Tue, 5 Mar 24 10:00
// EST": weekday optional, one-digit day, two-digit year, no seconds) and as feeds bend it (no
// blank after the weekday's comma or two before a one-digit day, long month names, a comma after
// the month, no time and zone at all for the local midnight), asctime with a zone before the year
// and an ISO date-time with its zone after a blank. Zones: UT, GMT, Z, UTC, Etc/GMT, Etc/UTC, EST
// to PDT, ET, CT, MT, PT, MET, MEST, "+hhmm" or "+hh:mm", and either offset after "GMT" or "UTC".
// Else an HTTP date, where a trailing numeric zone stands in for "GMT". None for an empty text, a
// year below 1, or a text that fits no form (names in another letter case, a zone such as
// "Etc/GMT+5" whose sign reads both ways, a time without a zone).
std::optional<Instant> websiteFeedDate(QStringView text);

} // namespace velk
