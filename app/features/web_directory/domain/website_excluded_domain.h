#pragma once

#include <QStringView>

namespace velk {

// The registrable domain of the catalogue's "apple" entry: its pages, and those of its
// subdomains, are never fetched for a preview in the reader or for link import.
inline constexpr QStringView websiteExcludedDomain = u"apple.com";

} // namespace velk
